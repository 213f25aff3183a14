// TGA reading: colour-mapped (8- or 16-bit indices into 15-, 16-, 24- or
// 32-bit entries), true-colour (15, 16, 24 or 32 bits) and grey (8 bits, or
// 16 with alpha) images, raw or run-length encoded. Rows are bottom-up unless
// bit 5 of the descriptor is set. 32-bit pixels and grey-with-alpha keep
// their alpha exactly; 15- and 16-bit colours are opaque (their top bit is
// rarely meant as alpha).
#include <cstdint>
#include <utility>

#include "platform/gfx/imagecodecs.h"

namespace gfx::codecs {
namespace {

constexpr std::size_t kHeaderSize = 18;

enum class Kind { Mapped = 1, TrueColour = 2, Grey = 3 };

struct TgaLayout {
    Kind kind = Kind::TrueColour;
    bool rle = false;
    bool topDown = false;
    int width = 0;
    int height = 0;
    int depth = 0;       // bits per pixel in the data
    int pixelBytes = 0;  // bytes per pixel in the data
    int mapFirst = 0;
    int mapLength = 0;
    int mapDepth = 0;
    std::size_t mapOffset = 0;
    std::size_t dataOffset = 0;
};

int BytesOf(int bits) {
    return (bits + 7) / 8;
}

bool ValidDepth(const TgaLayout& layout, bool hasMap) {
    switch (layout.kind) {
        case Kind::Mapped:
            return hasMap && (layout.depth == 8 || layout.depth == 16);
        case Kind::TrueColour:
            return layout.depth == 15 || layout.depth == 16 || layout.depth == 24 || layout.depth == 32;
        case Kind::Grey:
            return layout.depth == 8 || layout.depth == 16;
    }
    return false;
}

bool ValidMapDepth(int bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Walks the run-length packets without decoding them: the data must hold
// every pixel the header promises.
bool RunsComplete(std::string_view b, const TgaLayout& layout) {
    std::int64_t pixels = std::int64_t{layout.width} * layout.height;
    std::size_t at = layout.dataOffset;
    while (pixels > 0) {
        if (at >= b.size()) return false;
        const int packet = static_cast<std::uint8_t>(b[at++]);
        const int count = (packet & 0x7F) + 1;
        const std::size_t dataBytes =
            static_cast<std::size_t>((packet & 0x80) ? 1 : count) * layout.pixelBytes;
        if (dataBytes > b.size() - at) return false;
        at += dataBytes;
        pixels -= count;
    }
    return true;
}

bool ReadLayout(std::string_view b, TgaLayout& layout, std::string& error) {
    if (b.size() < kHeaderSize) return Refuse(error, "TGA image is truncated");
    const int idLength = static_cast<std::uint8_t>(b[0]);
    const int mapType = static_cast<std::uint8_t>(b[1]);
    const int imageType = static_cast<std::uint8_t>(b[2]);
    const int kind = imageType & 7;
    if (mapType > 1 || (imageType & ~0xB) != 0 || kind < 1 || kind > 3)
        return Refuse(error, "TGA image is of an unsupported type");
    layout.kind = static_cast<Kind>(kind);
    layout.rle = (imageType & 8) != 0;
    layout.mapFirst = static_cast<int>(Read16(b, 3));
    layout.mapLength = static_cast<int>(Read16(b, 5));
    layout.mapDepth = static_cast<std::uint8_t>(b[7]);
    layout.width = static_cast<int>(Read16(b, 12));
    layout.height = static_cast<int>(Read16(b, 14));
    layout.depth = static_cast<std::uint8_t>(b[16]);
    layout.topDown = (static_cast<std::uint8_t>(b[17]) & 0x20) != 0;
    layout.pixelBytes = BytesOf(layout.depth);

    const bool hasMap = mapType == 1;
    if (!ValidDepth(layout, hasMap) || (hasMap && (layout.mapLength == 0 || !ValidMapDepth(layout.mapDepth))))
        return Refuse(error, "TGA image has an unsupported pixel format");
    if (!EdgesAllowed(layout.width, layout.height))
        return Refuse(error, "image is empty or larger than 8192 x 8192 pixels");

    // A map in a true-colour or grey image is skipped.
    const std::size_t mapBytes =
        hasMap ? static_cast<std::size_t>(layout.mapLength) * BytesOf(layout.mapDepth) : 0;
    layout.mapOffset = kHeaderSize + idLength;
    layout.dataOffset = layout.mapOffset + mapBytes;
    if (layout.dataOffset > b.size()) return Refuse(error, "TGA image is truncated");
    const std::size_t rawBytes = static_cast<std::size_t>(layout.width) * layout.height * layout.pixelBytes;
    const bool complete = layout.rle ? RunsComplete(b, layout) : rawBytes <= b.size() - layout.dataOffset;
    if (!complete) return Refuse(error, "TGA image is truncated");
    return true;
}

std::uint8_t Five(std::uint32_t value) {
    return static_cast<std::uint8_t>((value & 31) * 255 / 31);
}

// A colour of `bits` bits as 0xAARRGGBB.
std::uint32_t Colour(const std::uint8_t* p, int bits) {
    switch (bits) {
        case 15:
        case 16: {
            const std::uint32_t v = p[0] | static_cast<std::uint32_t>(p[1]) << 8;
            return 0xFF000000u | static_cast<std::uint32_t>(Five(v >> 10)) << 16 |
                   static_cast<std::uint32_t>(Five(v >> 5)) << 8 | Five(v);
        }
        case 24:
            return 0xFF000000u | static_cast<std::uint32_t>(p[2]) << 16 |
                   static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        default:
            return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                   static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
}

// One pixel of the data as 0xAARRGGBB; false for an index outside the map.
bool Pixel(std::string_view b, const TgaLayout& layout, const std::uint8_t* p, std::uint32_t& argb) {
    switch (layout.kind) {
        case Kind::Grey: {
            const std::uint32_t grey = p[0];
            const std::uint32_t alpha = layout.depth == 16 ? p[1] : 0xFF;
            argb = alpha << 24 | grey << 16 | grey << 8 | grey;
            return true;
        }
        case Kind::TrueColour:
            argb = Colour(p, layout.depth);
            return true;
        case Kind::Mapped:
            break;
    }
    const int index = (layout.depth == 16 ? p[0] | p[1] << 8 : p[0]) - layout.mapFirst;
    if (index < 0 || index >= layout.mapLength) return false;
    const auto* entry = reinterpret_cast<const std::uint8_t*>(b.data()) + layout.mapOffset +
                        static_cast<std::size_t>(index) * BytesOf(layout.mapDepth);
    argb = Colour(entry, layout.mapDepth);
    return true;
}

// Fills the image in file order; the walk in ReadLayout has shown that the
// data holds every pixel.
bool DecodePixels(std::string_view b, const TgaLayout& layout, Image& image) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(b.data());
    const std::int64_t total = std::int64_t{layout.width} * layout.height;
    std::size_t at = layout.dataOffset;
    int run = 0;  // pixels left in the current packet
    bool repeat = false;
    std::uint32_t argb = 0;
    for (std::int64_t i = 0; i < total; ++i) {
        const bool readPixel = !layout.rle || run == 0 || !repeat;
        if (layout.rle && run == 0) {
            const int packet = data[at++];
            run = (packet & 0x7F) + 1;
            repeat = (packet & 0x80) != 0;
        }
        if (readPixel) {
            if (!Pixel(b, layout, data + at, argb)) return false;
            at += static_cast<std::size_t>(layout.pixelBytes);
        }
        --run;
        const int row = static_cast<int>(i / layout.width);
        const int x = static_cast<int>(i % layout.width);
        StorePixel(image.Row(layout.topDown ? row : layout.height - 1 - row) + 4 * x, argb);
    }
    return true;
}

}  // namespace

bool ReadTgaSize(std::string_view bytes, ImageSize& size, std::string& error) {
    TgaLayout layout;
    if (!ReadLayout(bytes, layout, error)) return false;
    size = ImageSize{layout.width, layout.height};
    return true;
}

bool DecodeTga(std::string_view bytes, Image& image, std::string& error) {
    TgaLayout layout;
    if (!ReadLayout(bytes, layout, error)) return false;
    Image result(layout.width, layout.height, Format::A8R8G8B8);
    if (!DecodePixels(bytes, layout, result))
        return Refuse(error, "TGA image has a colour index beyond its map");
    image = std::move(result);
    return true;
}

}  // namespace gfx::codecs
