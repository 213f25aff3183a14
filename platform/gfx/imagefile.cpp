#include "platform/gfx/imagefile.h"

#include <stb/stb_image_write.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/paths.h"
#include "platform/gfx/color.h"
#include "platform/gfx/imagecodecs.h"
#include "platform/gfx/resample.h"

namespace gfx {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool StartsWith(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

// Content sniffing. TGA has no signature: a colour-map type of 0 or 1 and a
// known image type are required before its decoder is asked.
std::optional<ImageFileType> DetectType(std::string_view bytes) {
    if (StartsWith(bytes, "BM")) return ImageFileType::Bmp;
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return ImageFileType::Png;
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return ImageFileType::Jpg;
    if (bytes.size() >= 18) {
        const int mapType = static_cast<std::uint8_t>(bytes[1]);
        const int imageType = static_cast<std::uint8_t>(bytes[2]);
        const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                               imageType == 10 || imageType == 11;
        if (mapType <= 1 && knownType) return ImageFileType::Tga;
    }
    return std::nullopt;
}

// ---- Decoding ---------------------------------------------------------------

struct Codec {
    bool (*readSize)(std::string_view bytes, codecs::ImageSize& size, std::string& error);
    bool (*decode)(std::string_view bytes, Image& image, std::string& error);
};

// The decoders in the order of the ImageFileType numbers.
const Codec& CodecOf(ImageFileType type) {
    static constexpr Codec kCodecs[] = {
        {codecs::ReadBmpSize, codecs::DecodeBmp},
        {codecs::ReadJpegSize, codecs::DecodeJpeg},
        {codecs::ReadTgaSize, codecs::DecodeTga},
        {codecs::ReadPngSize, codecs::DecodePng},
    };
    static_assert(static_cast<int>(ImageFileType::Bmp) == 0 && static_cast<int>(ImageFileType::Jpg) == 1 &&
                  static_cast<int>(ImageFileType::Tga) == 2 && static_cast<int>(ImageFileType::Png) == 3);
    return kCodecs[static_cast<int>(type)];
}

// Checks shared by every entry point; gives the detected type.
bool CheckInput(std::string_view bytes, ImageFileType& type, std::string* error) {
    if (bytes.empty()) {
        SetError(error, "the image data is empty");
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetError(error, "the image data is too large");
        return false;
    }
    const std::optional<ImageFileType> detected = DetectType(bytes);
    if (!detected) {
        SetError(error, "not a BMP, PNG, JPG or TGA image");
        return false;
    }
    type = *detected;
    return true;
}

bool ReadFile(std::string_view path, std::string& bytes, std::string* error) {
    if (platform::ReadFileBytes(path, bytes)) return true;
    SetError(error, std::string(path) + ": cannot read the file");
    return false;
}

void PrefixError(std::string* error, std::string_view path) {
    if (error) *error = std::string(path) + ": " + *error;
}

// ---- Encoding -----------------------------------------------------------------

constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kFileHeaderSize = 14;

// 32 bits per pixel with the A8R8G8B8 masks in a V4 header, rows bottom-up.
std::string EncodeAlphaBmp(const Image& argb) {
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(argb.width) * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(argb.height);
    const std::uint32_t offset = kFileHeaderSize + kV4HeaderSize;
    std::string out;
    out.reserve(offset + pixelBytes);
    out += "BM";
    Put32(out, offset + pixelBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, kV4HeaderSize);
    Put32(out, static_cast<std::uint32_t>(argb.width));
    Put32(out, static_cast<std::uint32_t>(argb.height));  // positive: rows bottom-up
    Put16(out, 1);                                        // planes
    Put16(out, 32);
    Put32(out, kBiBitfields);
    Put32(out, pixelBytes);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);  // palette size
    Put32(out, 0);  // important colours
    Put32(out, 0x00FF0000u);
    Put32(out, 0x0000FF00u);
    Put32(out, 0x000000FFu);
    Put32(out, 0xFF000000u);
    Put32(out, 0x73524742u);    // colour space 'sRGB'
    out.append(36 + 12, '\0');  // end points and gammas, unused with sRGB
    for (int y = argb.height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(argb.Row(y)), rowBytes);
    return out;
}

void AppendToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// RGBA bytes (stb's layout) of an A8R8G8B8 image, `channels` 3 or 4 per pixel.
std::vector<std::uint8_t> ToRgba(const Image& argb, int channels) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(argb.width) * argb.height * channels);
    std::uint8_t* o = out.data();
    for (int y = 0; y < argb.height; ++y) {
        const std::uint8_t* in = argb.Row(y);
        for (int x = 0; x < argb.width; ++x, in += 4, o += channels) {
            o[0] = in[2];
            o[1] = in[1];
            o[2] = in[0];
            if (channels == 4) o[3] = in[3];
        }
    }
    return out;
}

bool EncodeWithStb(const Image& argb, ImageFileType type, std::string& out) {
    const int channels = type == ImageFileType::Jpg ? 3 : 4;
    const std::vector<std::uint8_t> rgba = ToRgba(argb, channels);
    const int w = argb.width;
    const int h = argb.height;
    switch (type) {
        case ImageFileType::Png:
            return stbi_write_png_to_func(AppendToString, &out, w, h, channels, rgba.data(), w * channels) !=
                   0;
        case ImageFileType::Tga:
            return stbi_write_tga_to_func(AppendToString, &out, w, h, channels, rgba.data()) != 0;
        case ImageFileType::Jpg:
            return stbi_write_jpg_to_func(AppendToString, &out, w, h, channels, rgba.data(), 90) != 0;
        case ImageFileType::Bmp:
            break;
    }
    return false;
}

}  // namespace

std::optional<ImageFileType> ImageFileTypeFromExtension(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "bmp") return ImageFileType::Bmp;
    if (ext == "png") return ImageFileType::Png;
    if (ext == "tga") return ImageFileType::Tga;
    if (ext == "jpg" || ext == "jpeg") return ImageFileType::Jpg;
    return std::nullopt;
}

bool GetImageInfoFromMemory(std::string_view bytes, ImageInfo& info, std::string* error) {
    ImageFileType type;
    if (!CheckInput(bytes, type, error)) return false;
    codecs::ImageSize size;
    std::string reason;
    if (!CodecOf(type).readSize(bytes, size, reason)) {
        SetError(error, reason);
        return false;
    }
    info = ImageInfo{size.width, size.height, type};
    return true;
}

bool GetImageInfoFromFile(std::string_view path, ImageInfo& info, std::string* error) {
    std::string bytes;
    if (!ReadFile(path, bytes, error)) return false;
    if (GetImageInfoFromMemory(bytes, info, error)) return true;
    PrefixError(error, path);
    return false;
}

bool LoadImageFromMemory(std::string_view bytes, Image& image, std::string* error, ImageInfo* info) {
    ImageFileType type;
    if (!CheckInput(bytes, type, error)) return false;
    std::string reason;
    if (!CodecOf(type).decode(bytes, image, reason)) {
        SetError(error, reason);
        return false;
    }
    if (info) *info = ImageInfo{image.width, image.height, type};
    return true;
}

bool LoadImageFromFile(std::string_view path, Image& image, std::string* error, ImageInfo* info) {
    std::string bytes;
    if (!ReadFile(path, bytes, error)) return false;
    if (LoadImageFromMemory(bytes, image, error, info)) return true;
    PrefixError(error, path);
    return false;
}

bool SaveImageToMemory(const Image& image, ImageFileType type, std::string& bytes, std::string* error) {
    if (image.Empty()) {
        SetError(error, "cannot save an empty image");
        return false;
    }
    const Image argb = image.format == Format::A8R8G8B8 ? image : ConvertImage(image, Format::A8R8G8B8);
    if (argb.Empty()) {
        SetError(error, "cannot save an image of this pixel format");
        return false;
    }
    std::string out;
    if (type == ImageFileType::Bmp) {
        out = EncodeAlphaBmp(argb);
    } else if (!EncodeWithStb(argb, type, out)) {
        SetError(error, "cannot encode the image");
        return false;
    }
    bytes = std::move(out);
    return true;
}

bool SaveImageToFile(std::string_view path, const Image& image, ImageFileType type, std::string* error) {
    std::string bytes;
    if (!SaveImageToMemory(image, type, bytes, error)) {
        PrefixError(error, path);
        return false;
    }
    if (platform::WriteFileAtomic(path, bytes)) return true;
    SetError(error, std::string(path) + ": cannot write the file");
    return false;
}

}  // namespace gfx
