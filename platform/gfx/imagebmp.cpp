// BMP reading. Accepted: the 12-byte header and headers of 40 bytes or more;
// uncompressed pixels (BI_RGB) of 1, 4 or 8 bits with a palette and of 16,
// 24 or 32 bits; bit fields (BI_BITFIELDS, BI_ALPHABITFIELDS) of 16 or 32
// bits. Every other compression is refused. Rows are bottom-up unless the
// height is negative.
//
// Alpha: a declared alpha mask is kept exactly, zeros included (images this
// module writes, render targets cleared to alpha 0 for example). A 32-bit
// BI_RGB image keeps its fourth bytes as alpha unless they are all zero: then
// they were never alpha, and the image is opaque. Everything else is opaque.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gfx/imagecodecs.h"

namespace gfx::codecs {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// One colour channel of a 16-, 24- or 32-bit pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

struct BmpLayout {
    std::uint32_t headerSize = 0;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    std::size_t pixelOffset = 0;
    std::size_t rowBytes = 0;
    Channel red, green, blue, alpha;
    bool zeroAlphaMeansOpaque = false;
    std::vector<std::uint32_t> palette;  // 0xAARRGGBB, alpha 255
};

bool MakeChannel(std::uint32_t mask, int bpp, Channel& channel) {
    channel = Channel{mask, 0, 0};
    if (mask == 0) return true;
    if (bpp < 32 && mask >> bpp != 0) return false;
    channel.shift = std::countr_zero(mask);
    channel.bits = std::popcount(mask);
    // One run of set bits, at most eight of them.
    const bool contiguous = std::countr_one(mask >> channel.shift) == channel.bits;
    return contiguous && channel.bits <= 8;
}

// The field's bits repeated from the top, so that 0 and its largest value
// become 0 and 255.
std::uint8_t Expand(std::uint32_t pixel, const Channel& channel) {
    const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
    std::uint32_t out = value;
    int have = channel.bits;
    while (have < 8) {
        out = (out << channel.bits) | value;
        have += channel.bits;
    }
    return static_cast<std::uint8_t>(out >> (have - 8));
}

// The masks in use: BI_RGB's fixed ones, or those of the header (V2 and
// later headers hold them; after a 40-byte header they follow it).
bool ReadMasks(std::string_view b, BmpLayout& layout, std::string& error) {
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (layout.compression == kBiRgb) {
        if (layout.bpp == 16) {
            masks[0] = 0x7C00u, masks[1] = 0x03E0u, masks[2] = 0x001Fu;
        } else {
            masks[0] = 0x00FF0000u, masks[1] = 0x0000FF00u, masks[2] = 0x000000FFu;
            if (layout.bpp == 32) masks[3] = 0xFF000000u;
            layout.zeroAlphaMeansOpaque = layout.bpp == 32;
        }
    } else {
        const bool alphaDeclared = layout.compression == kBiAlphaBitfields || layout.headerSize >= 56;
        const std::size_t count = alphaDeclared ? 4 : 3;
        const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        if (b.size() < at + 4 * count) return Refuse(error, "BMP image is truncated");
        for (std::size_t i = 0; i < count; ++i)
            masks[i] = Read32(b, at + 4 * i);
    }
    const bool valid =
        MakeChannel(masks[0], layout.bpp, layout.red) && MakeChannel(masks[1], layout.bpp, layout.green) &&
        MakeChannel(masks[2], layout.bpp, layout.blue) && MakeChannel(masks[3], layout.bpp, layout.alpha);
    if (!valid || layout.red.mask == 0 || layout.green.mask == 0 || layout.blue.mask == 0)
        return Refuse(error, "BMP image has invalid colour masks");
    return true;
}

// The palette between the header and the pixels: as many entries as the
// header names (all 2^bpp when it names none), or as fit before the pixels.
bool ReadPalette(std::string_view b, BmpLayout& layout, std::string& error) {
    const std::size_t entryBytes = layout.headerSize == kCoreHeaderSize ? 3 : 4;
    const std::size_t start = kFileHeaderSize + layout.headerSize;
    const std::size_t full = std::size_t{1} << layout.bpp;
    if (layout.colorsUsed > full) return Refuse(error, "BMP image has an invalid palette");
    std::size_t count = layout.colorsUsed != 0 ? layout.colorsUsed : full;
    const std::size_t end = std::min(layout.pixelOffset, b.size());
    count = std::min(count, end > start ? (end - start) / entryBytes : 0);
    if (count == 0) return Refuse(error, "BMP image has an invalid palette");
    layout.palette.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const std::uint8_t*>(b.data()) + start + i * entryBytes;
        layout.palette[i] = 0xFF000000u | entry[2] << 16 | entry[1] << 8 | entry[0];
    }
    return true;
}

bool ReadFormat(std::string_view b, BmpLayout& layout, std::string& error) {
    const int bpp = layout.bpp;
    switch (layout.compression) {
        case kBiRgb:
            if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
                return Refuse(error, "BMP image has an unsupported bit depth");
            if (layout.headerSize == kCoreHeaderSize && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
                return Refuse(error, "BMP image has an unsupported bit depth");
            break;
        case kBiBitfields:
        case kBiAlphaBitfields:
            if (bpp != 16 && bpp != 32) return Refuse(error, "BMP image has an unsupported bit depth");
            break;
        default:
            return Refuse(error, "BMP image is compressed in an unsupported way");
    }
    return bpp <= 8 ? ReadPalette(b, layout, error) : ReadMasks(b, layout, error);
}

bool ReadLayout(std::string_view b, BmpLayout& layout, std::string& error) {
    if (b.size() < kFileHeaderSize + kCoreHeaderSize) return Refuse(error, "BMP image is truncated");
    layout.pixelOffset = Read32(b, 10);
    layout.headerSize = Read32(b, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    if (layout.headerSize == kCoreHeaderSize) {
        width = Read16(b, 18);
        height = Read16(b, 20);
        planes = Read16(b, 22);
        layout.bpp = static_cast<int>(Read16(b, 24));
    } else {
        if (layout.headerSize < kInfoHeaderSize) return Refuse(error, "BMP image has an unknown header");
        if (b.size() < kFileHeaderSize + kInfoHeaderSize) return Refuse(error, "BMP image is truncated");
        width = static_cast<std::int32_t>(Read32(b, 18));
        height = static_cast<std::int32_t>(Read32(b, 22));
        planes = Read16(b, 26);
        layout.bpp = static_cast<int>(Read16(b, 28));
        layout.compression = Read32(b, 30);
        layout.colorsUsed = Read32(b, 46);
    }
    if (planes != 1 || layout.headerSize > b.size() - kFileHeaderSize)
        return Refuse(error, "BMP image has an invalid header");
    // A negative height marks top-down rows.
    layout.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (!EdgesAllowed(width, height))
        return Refuse(error, "image is empty or larger than 8192 x 8192 pixels");
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    if (!ReadFormat(b, layout, error)) return false;

    layout.rowBytes = (static_cast<std::size_t>(layout.width) * layout.bpp + 31) / 32 * 4;
    if (layout.pixelOffset > b.size() ||
        (b.size() - layout.pixelOffset) / layout.rowBytes < static_cast<std::size_t>(layout.height))
        return Refuse(error, "BMP image is truncated");
    return true;
}

std::uint32_t PixelValue(const std::uint8_t* row, int x, int bpp) {
    switch (bpp) {
        case 16:
            return row[2 * x] | static_cast<std::uint32_t>(row[2 * x + 1]) << 8;
        case 24:
            return row[3 * x] | static_cast<std::uint32_t>(row[3 * x + 1]) << 8 |
                   static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
        default:
            return row[4 * x] | static_cast<std::uint32_t>(row[4 * x + 1]) << 8 |
                   static_cast<std::uint32_t>(row[4 * x + 2]) << 16 |
                   static_cast<std::uint32_t>(row[4 * x + 3]) << 24;
    }
}

std::uint32_t PaletteIndex(const std::uint8_t* row, int x, int bpp) {
    const int bit = x * bpp;
    const int shift = 8 - bpp - bit % 8;
    return (row[bit / 8] >> shift) & ((1u << bpp) - 1);
}

// One row; false when a palette index points past the palette.
bool DecodeRow(const BmpLayout& layout, const std::uint8_t* row, std::uint8_t* out, std::uint8_t& alphaSeen) {
    for (int x = 0; x < layout.width; ++x, out += 4) {
        if (layout.bpp <= 8) {
            const std::uint32_t index = PaletteIndex(row, x, layout.bpp);
            if (index >= layout.palette.size()) return false;
            StorePixel(out, layout.palette[index]);
            continue;
        }
        const std::uint32_t pixel = PixelValue(row, x, layout.bpp);
        out[0] = Expand(pixel, layout.blue);
        out[1] = Expand(pixel, layout.green);
        out[2] = Expand(pixel, layout.red);
        out[3] = layout.alpha.mask != 0 ? Expand(pixel, layout.alpha) : 0xFF;
        alphaSeen |= out[3];
    }
    return true;
}

}  // namespace

bool ReadBmpSize(std::string_view bytes, ImageSize& size, std::string& error) {
    BmpLayout layout;
    if (!ReadLayout(bytes, layout, error)) return false;
    size = ImageSize{layout.width, layout.height};
    return true;
}

bool DecodeBmp(std::string_view bytes, Image& image, std::string& error) {
    BmpLayout layout;
    if (!ReadLayout(bytes, layout, error)) return false;
    Image result(layout.width, layout.height, Format::A8R8G8B8);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(bytes.data()) + layout.pixelOffset;
    std::uint8_t alphaSeen = 0;
    for (int y = 0; y < layout.height; ++y) {
        const int fileRow = layout.topDown ? y : layout.height - 1 - y;
        if (!DecodeRow(layout, pixels + layout.rowBytes * fileRow, result.Row(y), alphaSeen))
            return Refuse(error, "BMP image has a colour index beyond its palette");
    }
    if (layout.zeroAlphaMeansOpaque && alphaSeen == 0) {
        for (std::size_t i = 3; i < result.pixels.size(); i += 4)
            result.pixels[i] = 0xFF;
    }
    image = std::move(result);
    return true;
}

}  // namespace gfx::codecs
