// The decoders behind imagefile.h, one per file type. BMP and TGA are read by
// our own code, PNG by libpng and JPEG by libjpeg-turbo.
//
// Every decoder reads the header first and refuses, before anything is
// allocated for pixels, an image that is larger than kMaxImageEdge on either
// edge or whose header promises more pixel data than the file can hold.
// Only then is the image allocated and decoded. Decoders give A8R8G8B8
// images; on failure `error` says why and `image` is untouched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/gfx/image.h"

namespace gfx::codecs {

inline constexpr int kMaxImageEdge = 8192;

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Both edges from 1 to kMaxImageEdge.
inline bool EdgesAllowed(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageEdge && height <= kMaxImageEdge;
}

// Sets the reason and answers false.
inline bool Refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// A 0xAARRGGBB word as the B, G, R, A bytes of an A8R8G8B8 pixel.
inline void StorePixel(std::uint8_t* out, std::uint32_t argb) {
    out[0] = static_cast<std::uint8_t>(argb);
    out[1] = static_cast<std::uint8_t>(argb >> 8);
    out[2] = static_cast<std::uint8_t>(argb >> 16);
    out[3] = static_cast<std::uint8_t>(argb >> 24);
}

inline std::uint32_t Read16(std::string_view b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1]))
                                                  << 8;
}
inline std::uint32_t Read32(std::string_view b, std::size_t at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
}

// The header's size after the checks above, without decoding.
bool ReadBmpSize(std::string_view bytes, ImageSize& size, std::string& error);
bool ReadTgaSize(std::string_view bytes, ImageSize& size, std::string& error);
bool ReadPngSize(std::string_view bytes, ImageSize& size, std::string& error);
bool ReadJpegSize(std::string_view bytes, ImageSize& size, std::string& error);

bool DecodeBmp(std::string_view bytes, Image& image, std::string& error);
bool DecodeTga(std::string_view bytes, Image& image, std::string& error);
bool DecodePng(std::string_view bytes, Image& image, std::string& error);
bool DecodeJpeg(std::string_view bytes, Image& image, std::string& error);

}  // namespace gfx::codecs
