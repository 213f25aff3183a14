#include "platform/gfx/imagefile.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/paths.h"
#include "platform/gfx/color.h"
#include "platform/gfx/resample.h"

namespace gfx {
namespace {

// Larger images are refused before anything is allocated for them.
constexpr int kMaxEdge = 32768;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::uint32_t Read16(std::string_view b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}
std::uint32_t Read32(std::string_view b, std::size_t at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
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
// known image type are required before the decoder is asked.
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

// ---- 32-bit BMP with an alpha mask ------------------------------------------
//
// The general decoder treats a 32-bit BMP whose alpha bytes are all zero as
// opaque. Images written here (render targets cleared to alpha 0, for
// example) must keep their alpha exactly, so BMP files that declare the
// standard A8R8G8B8 masks including alpha are read here.

constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::size_t kFileHeaderSize = 14;

struct BmpLayout {
    int width = 0;
    int height = 0;  // positive
    bool topDown = false;
    std::size_t pixelOffset = 0;
};

// True when the file is a 32-bit BMP with the A8R8G8B8 masks, alpha included.
bool IsAlphaBmp(std::string_view b, BmpLayout& layout) {
    if (b.size() < kFileHeaderSize + 40) return false;
    const std::uint32_t headerSize = Read32(b, 14);
    const std::uint32_t bpp = Read16(b, 28);
    const std::uint32_t compression = Read32(b, 30);
    if (bpp != 32 || (compression != kBiBitfields && compression != kBiAlphaBitfields)) return false;
    // Masks sit inside a V3+ header, or right after a 40-byte one.
    const std::size_t masks = kFileHeaderSize + 40;
    const bool hasAlphaMask = headerSize >= 56 || compression == kBiAlphaBitfields;
    if (!hasAlphaMask || b.size() < masks + 16) return false;
    if (Read32(b, masks) != 0x00FF0000u || Read32(b, masks + 4) != 0x0000FF00u ||
        Read32(b, masks + 8) != 0x000000FFu || Read32(b, masks + 12) != 0xFF000000u) {
        return false;
    }
    const auto width = static_cast<std::int32_t>(Read32(b, 18));
    const auto height = static_cast<std::int32_t>(Read32(b, 22));
    layout.width = width;
    layout.topDown = height < 0;
    // A negative height marks top-down rows; INT_MIN has no positive form.
    layout.height = height == INT_MIN ? 0 : (height < 0 ? -height : height);
    layout.pixelOffset = Read32(b, 10);
    return true;
}

bool DecodeAlphaBmp(std::string_view b, const BmpLayout& layout, Image& image, std::string* error) {
    if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxEdge || layout.height > kMaxEdge) {
        SetError(error, "BMP image has an invalid size");
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * 4;
    if (layout.pixelOffset > b.size() ||
        (b.size() - layout.pixelOffset) / rowBytes < std::size_t(layout.height)) {
        SetError(error, "BMP image is truncated");
        return false;
    }
    Image result(layout.width, layout.height, Format::A8R8G8B8);
    for (int y = 0; y < layout.height; ++y) {
        const int fileRow = layout.topDown ? y : layout.height - 1 - y;
        std::memcpy(result.Row(y), b.data() + layout.pixelOffset + rowBytes * fileRow, rowBytes);
    }
    image = std::move(result);
    return true;
}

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

// ---- Truncation checks --------------------------------------------------------
//
// The general decoder reads zeros past the end of a BMP or TGA file and
// returns success with made-up pixels, and it stops quietly in a JPEG scan.
// Files whose size shows they were cut short are refused here.

bool UncompressedBmpComplete(std::string_view b) {
    if (b.size() < kFileHeaderSize + 16) return false;
    const std::uint32_t headerSize = Read32(b, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bpp = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {  // the oldest header: 16-bit sizes, never compressed
        width = Read16(b, 18);
        height = Read16(b, 20);
        bpp = Read16(b, 24);
    } else {
        if (b.size() < kFileHeaderSize + 40) return false;
        width = static_cast<std::int32_t>(Read32(b, 18));
        height = static_cast<std::int32_t>(Read32(b, 22));
        bpp = Read16(b, 28);
        compression = Read32(b, 30);
    }
    const bool uncompressed =
        compression == 0 || compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (!uncompressed) return true;  // left to the decoder
    if (width <= 0 || width > kMaxEdge || height == 0 || height > kMaxEdge || height < -kMaxEdge)
        return false;
    const std::int64_t rowBytes = (width * bpp + 31) / 32 * 4;
    const std::int64_t end =
        static_cast<std::int64_t>(Read32(b, 10)) + rowBytes * (height < 0 ? -height : height);
    return end <= static_cast<std::int64_t>(b.size());
}

// Walks the pixel data (raw, or run-length packets) without decoding it.
bool TgaComplete(std::string_view b) {
    const int imageType = static_cast<std::uint8_t>(b[2]);
    const std::int64_t idLength = static_cast<std::uint8_t>(b[0]);
    const std::int64_t mapBytes = b[1] ? Read16(b, 5) * ((static_cast<std::uint8_t>(b[7]) + 7) / 8) : 0;
    const std::int64_t pixelSize = (static_cast<std::uint8_t>(b[16]) + 7) / 8;
    const std::int64_t size = static_cast<std::int64_t>(b.size());
    std::int64_t pixels = std::int64_t{Read16(b, 12)} * Read16(b, 14);
    std::int64_t at = 18 + idLength + mapBytes;
    if (imageType <= 3) return at + pixels * pixelSize <= size;
    while (pixels > 0) {
        if (at >= size) return false;
        const int packet = static_cast<std::uint8_t>(b[at++]);
        const int count = (packet & 0x7F) + 1;
        at += (packet & 0x80) ? pixelSize : count * pixelSize;
        pixels -= count;
    }
    return at <= size;
}

// A complete JPEG ends its last scan with the end-of-image marker; inside
// scan data a 0xFF byte is always followed by 0x00 or a restart marker.
bool JpegComplete(std::string_view b) {
    const std::size_t scan = b.rfind("\xFF\xDA");
    return scan != std::string_view::npos && b.find("\xFF\xD9", scan) != std::string_view::npos;
}

bool Complete(std::string_view bytes, ImageFileType type) {
    switch (type) {
        case ImageFileType::Bmp:
            return UncompressedBmpComplete(bytes);
        case ImageFileType::Tga:
            return TgaComplete(bytes);
        case ImageFileType::Jpg:
            return JpegComplete(bytes);
        case ImageFileType::Png:
            break;  // chunks carry checksums: the decoder notices
    }
    return true;
}

// ---- Decoding through stb_image ---------------------------------------------

struct StbPixels {
    stbi_uc* data = nullptr;
    ~StbPixels() { stbi_image_free(data); }
};

bool DecodeWithStb(std::string_view bytes, Image& image, std::string* error) {
    int w = 0;
    int h = 0;
    int channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
        SetError(error, std::string("cannot decode the image: ") + stbi_failure_reason());
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxEdge || h > kMaxEdge) {
        SetError(error, "image has an invalid size");
        return false;
    }
    StbPixels pixels;
    pixels.data = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels.data) {
        SetError(error, std::string("cannot decode the image: ") + stbi_failure_reason());
        return false;
    }
    Image result(w, h, Format::A8R8G8B8);
    for (int y = 0; y < h; ++y) {
        const stbi_uc* in = pixels.data + static_cast<std::size_t>(y) * w * 4;
        std::uint8_t* out = result.Row(y);
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    image = std::move(result);
    return true;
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
    if (!Complete(bytes, type)) {
        SetError(error, "the image data is truncated or has an invalid size");
        return false;
    }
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
    int w = 0;
    int h = 0;
    int channels = 0;
    BmpLayout layout;
    if (type == ImageFileType::Bmp && IsAlphaBmp(bytes, layout)) {
        w = layout.width;
        h = layout.height;
    } else if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                      static_cast<int>(bytes.size()), &w, &h, &channels)) {
        SetError(error, std::string("cannot read the image header: ") + stbi_failure_reason());
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxEdge || h > kMaxEdge) {
        SetError(error, "image has an invalid size");
        return false;
    }
    info = ImageInfo{w, h, type};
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
    BmpLayout layout;
    const bool ok = type == ImageFileType::Bmp && IsAlphaBmp(bytes, layout)
                        ? DecodeAlphaBmp(bytes, layout, image, error)
                        : DecodeWithStb(bytes, image, error);
    if (ok && info) *info = ImageInfo{image.width, image.height, type};
    return ok;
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
