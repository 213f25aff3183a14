// The image decoders: what each accepts, and inputs built to break them
// (huge promised sizes, short data, malformed tables), which must be refused
// with a reason and without touching the output image.
#include <png.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/resample.h"

namespace gfx {
namespace {

// Little-endian; bytes past the fourth are zero.
void Append(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 4 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0');
}

void AppendBig32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The pixels as 0xAARRGGBB words, rows top to bottom.
std::vector<std::uint32_t> Words(const Image& image) {
    std::vector<std::uint32_t> words;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            words.push_back(ReadARGB(image, x, y));
    return words;
}

// A marker image that a refused decode must leave as it was.
Image Untouched() {
    Image image(2, 1);
    WriteARGB(image, 0, 0, 0x12345678u);
    return image;
}

// Refused with the reason; the size is refused too unless only the pixels
// show the fault (a colour index beyond the palette, say).
void ExpectRefused(const std::string& bytes, const std::string& reason) {
    Image image = Untouched();
    std::string error;
    EXPECT_FALSE(LoadImageFromMemory(bytes, image, &error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(image.pixels, Untouched().pixels);
    ImageInfo info;
    const bool pixelFault = error.find("colour index") != std::string::npos;
    EXPECT_EQ(GetImageInfoFromMemory(bytes, info, &error), pixelFault);
}

std::vector<std::uint32_t> Decoded(const std::string& bytes) {
    Image image;
    std::string error;
    EXPECT_TRUE(LoadImageFromMemory(bytes, image, &error)) << error;
    return Words(image);
}

// ---- BMP ----------------------------------------------------------------------

struct BmpSpec {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks = {};    // at offset 54: inside a larger header, after a 40-byte one
    std::vector<std::uint32_t> palette = {};  // 0x00RRGGBB
    std::vector<std::string> rows = {};       // in file order, each padded here to 4 bytes
};

std::string BuildBmp(const BmpSpec& spec) {
    std::string header;
    Append(header, spec.headerSize, 4);
    if (spec.headerSize == 12) {
        Append(header, static_cast<std::uint32_t>(spec.width), 2);
        Append(header, static_cast<std::uint32_t>(spec.height), 2);
        Append(header, spec.planes, 2);
        Append(header, spec.bpp, 2);
    } else {
        Append(header, static_cast<std::uint32_t>(spec.width), 4);
        Append(header, static_cast<std::uint32_t>(spec.height), 4);
        Append(header, spec.planes, 2);
        Append(header, spec.bpp, 2);
        Append(header, spec.compression, 4);
        Append(header, 0, 12);  // image size, resolution
        Append(header, spec.colorsUsed, 4);
        Append(header, 0, 4);  // important colours
        for (std::uint32_t mask : spec.masks)
            Append(header, mask, 4);
        if (header.size() < spec.headerSize) header.resize(spec.headerSize, '\0');
    }
    for (std::uint32_t colour : spec.palette)
        Append(header, colour, spec.headerSize == 12 ? 3 : 4);
    std::string out = "BM";
    std::string pixels;
    for (std::string row : spec.rows) {
        row.resize((row.size() + 3) & ~std::size_t{3}, '\0');
        pixels += row;
    }
    Append(out, static_cast<std::uint32_t>(14 + header.size() + pixels.size()), 4);
    Append(out, 0, 4);
    Append(out, static_cast<std::uint32_t>(14 + header.size()), 4);
    return out + header + pixels;
}

TEST(BmpDecodeTest, SupportedLayoutsGiveTheirPixels) {
    struct Case {
        const char* name;
        BmpSpec spec;
        std::vector<std::uint32_t> pixels;
    };
    const std::vector<std::uint32_t> three = {0x112233, 0x445566, 0x778899};
    const Case cases[] = {
        {"8-bit palette, bottom-up",
         {.width = 3,
          .height = 2,
          .bpp = 8,
          .palette = three,
          .rows = {std::string("\x00\x01\x02", 3), std::string("\x02\x01\x00", 3)}},
         {0xFF778899, 0xFF445566, 0xFF112233, 0xFF112233, 0xFF445566, 0xFF778899}},
        {"4-bit palette",
         {.width = 3, .bpp = 4, .palette = three, .rows = {std::string("\x12\x00", 2)}},
         {0xFF445566, 0xFF778899, 0xFF112233}},
        {"1-bit palette across a byte",
         {.width = 9, .bpp = 1, .palette = {0x000000, 0xFFFFFF}, .rows = {std::string("\xA0\x80", 2)}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
          0xFFFFFFFF}},
        {"16-bit 5-5-5",
         {.width = 2, .bpp = 16, .rows = {std::string("\x1F\x7C\x00\x02", 4)}},
         {0xFFFF00FF, 0xFF008400}},
        {"16-bit 5-6-5 bit fields",
         {.width = 2,
          .bpp = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .rows = {"\xE0\x07\x41\x08"}},
         {0xFF00FF00, 0xFF080808}},
        {"24-bit, top-down",
         {.height = -2, .rows = {"\x01\x02\x03", "\x04\x05\x06"}},
         {0xFF030201, 0xFF060504}},
        {"12-byte header", {.headerSize = 12, .rows = {"\x01\x02\x03"}}, {0xFF030201}},
        {"32-bit, fourth bytes all zero: opaque",
         {.width = 2, .bpp = 32, .rows = {std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8)}},
         {0xFF030201, 0xFF060504}},
        {"32-bit, fourth bytes used: alpha",
         {.width = 2, .bpp = 32, .rows = {std::string("\x01\x02\x03\x00\x04\x05\x06\x80", 8)}},
         {0x00030201, 0x80060504}},
        {"32-bit with an alpha mask keeps zero alpha",
         {.headerSize = 124,
          .width = 1,
          .bpp = 32,
          .compression = 3,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
          .rows = {std::string("\x01\x02\x03\x00", 4)}},
         {0x00010203}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(BuildBmp(c.spec)), c.pixels);
    }
}

TEST(BmpDecodeTest, HostileHeadersAreRefusedBeforeAllocating) {
    // 54 bytes promising 16384 x 16384 pixels, with the compression field's
    // top bit set so that no truncation rule applied: this decoded to 2 GB.
    BmpSpec bomb{.width = 16384, .height = 16384, .bpp = 32, .compression = 0x80000000u};
    const std::string bombBytes = BuildBmp(bomb);
    ASSERT_EQ(bombBytes.size(), 54u);
    const auto start = std::chrono::steady_clock::now();
    ExpectRefused(bombBytes, "8192");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    struct Case {
        const char* name;
        BmpSpec spec;
        const char* reason;
    };
    const std::string row(4, '\0');
    const Case cases[] = {
        {"unknown compression", {.compression = 0x80000000u, .rows = {row}}, "compressed"},
        {"run-length compression", {.bpp = 8, .compression = 1, .palette = {0}, .rows = {row}}, "compressed"},
        {"wider than 8192",
         {.width = 8193, .bpp = 1, .palette = {0, 0}, .rows = {std::string(1028, '\0')}},
         "8192"},
        {"zero height", {.height = 0}, "8192"},
        {"rows missing", {.width = 4, .height = 3, .rows = {std::string(12, '\0')}}, "truncated"},
        {"index beyond the palette",
         {.bpp = 8, .palette = {0, 0}, .rows = {std::string("\x05", 1)}},
         "palette"},
        {"palette larger than the depth",
         {.bpp = 1, .colorsUsed = 3, .palette = {0, 0, 0}, .rows = {row}},
         "palette"},
        {"mask with a gap",
         {.bpp = 32, .compression = 3, .masks = {0xF0F00000, 0xFF00, 0xFF}, .rows = {row}},
         "mask"},
        {"no red mask", {.bpp = 16, .compression = 3, .masks = {0, 0x7E0, 0x1F}, .rows = {row}}, "mask"},
        {"bit fields of 24 bits",
         {.bpp = 24, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}, .rows = {row}},
         "depth"},
        {"two planes", {.planes = 2, .rows = {row}}, "header"},
        {"unknown header size", {.headerSize = 20, .rows = {row}}, "header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(BuildBmp(c.spec), c.reason);
    }
    std::string longHeader = BuildBmp({.rows = {row}});
    longHeader[16] = '\x01';  // a header of 65576 bytes in a file of 58
    ExpectRefused(longHeader, "header");
}

// ---- TGA ----------------------------------------------------------------------

struct TgaSpec {
    int mapType = 0;
    int imageType = 2;
    int mapFirst = 0;
    std::string map = {};  // the entries' bytes
    int mapLength = 0;
    int mapDepth = 0;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0;
    std::string data = {};
};

std::string BuildTga(const TgaSpec& spec) {
    std::string out;
    Append(out, 0, 1);  // no image identifier
    Append(out, static_cast<std::uint32_t>(spec.mapType), 1);
    Append(out, static_cast<std::uint32_t>(spec.imageType), 1);
    Append(out, static_cast<std::uint32_t>(spec.mapFirst), 2);
    Append(out, static_cast<std::uint32_t>(spec.mapLength), 2);
    Append(out, static_cast<std::uint32_t>(spec.mapDepth), 1);
    Append(out, 0, 4);  // origin
    Append(out, static_cast<std::uint32_t>(spec.width), 2);
    Append(out, static_cast<std::uint32_t>(spec.height), 2);
    Append(out, static_cast<std::uint32_t>(spec.depth), 1);
    Append(out, static_cast<std::uint32_t>(spec.descriptor), 1);
    return out + spec.map + spec.data;
}

TEST(TgaDecodeTest, SupportedLayoutsGiveTheirPixels) {
    struct Case {
        const char* name;
        TgaSpec spec;
        std::vector<std::uint32_t> pixels;
    };
    const Case cases[] = {
        {"grey", {.imageType = 3, .width = 2, .depth = 8, .data = "\x10\x20"}, {0xFF101010, 0xFF202020}},
        {"grey with alpha", {.imageType = 3, .depth = 16, .data = std::string("\x10\x80", 2)}, {0x80101010}},
        {"24-bit, bottom-up", {.height = 2, .data = "\x01\x02\x03\x04\x05\x06"}, {0xFF060504, 0xFF030201}},
        {"24-bit, top-down",
         {.height = 2, .descriptor = 0x20, .data = "\x01\x02\x03\x04\x05\x06"},
         {0xFF030201, 0xFF060504}},
        {"16-bit",
         {.width = 2, .depth = 16, .data = std::string("\x00\x7C\x1F\x00", 4)},
         {0xFFFF0000, 0xFF0000FF}},
        {"32-bit run-length across rows",
         {.imageType = 10,
          .width = 2,
          .height = 2,
          .depth = 32,
          .descriptor = 0x28,
          .data = std::string("\x82\x01\x02\x03\x04\x00\x05\x06\x07\x08", 10)},
         {0x04030201, 0x04030201, 0x04030201, 0x08070605}},
        {"colour map from index 2",
         {.mapType = 1,
          .imageType = 1,
          .mapFirst = 2,
          .map = "\x01\x02\x03\x04\x05\x06",
          .mapLength = 2,
          .mapDepth = 24,
          .width = 2,
          .depth = 8,
          .data = "\x03\x02"},
         {0xFF060504, 0xFF030201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(BuildTga(c.spec)), c.pixels);
    }
}

TEST(TgaDecodeTest, HostileHeadersAreRefused) {
    struct Case {
        const char* name;
        TgaSpec spec;
        const char* reason;
    };
    const Case cases[] = {
        {"wider than 8192", {.width = 8193, .data = std::string(8193 * 3, '\0')}, "8192"},
        {"zero width", {.width = 0}, "8192"},
        {"raw data short", {.width = 2, .data = "\x01\x02\x03"}, "truncated"},
        {"runs short", {.imageType = 10, .width = 3, .data = "\x81\x01\x02\x03"}, "truncated"},
        {"run cut inside a pixel", {.imageType = 10, .width = 1, .data = "\x80\x01\x02"}, "truncated"},
        {"map promised, not there",
         {.mapType = 1, .imageType = 1, .mapLength = 200, .mapDepth = 24, .depth = 8, .data = "\x00"},
         "truncated"},
        {"mapped image without a map", {.imageType = 1, .depth = 8, .data = "\x00"}, "format"},
        {"12-bit pixels", {.depth = 12, .data = "\x00\x00"}, "format"},
        {"index beyond the map",
         {.mapType = 1,
          .imageType = 1,
          .mapFirst = 2,
          .map = "\x01\x02\x03",
          .mapLength = 1,
          .mapDepth = 24,
          .depth = 8,
          .data = std::string("\x01", 1)},
         "map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(BuildTga(c.spec), c.reason);
    }
}

// ---- PNG ----------------------------------------------------------------------

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One chunk with its length and checksum.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string out;
    AppendBig32(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    AppendBig32(out, Crc32(type + data));
    return out;
}

std::string Ihdr(std::uint32_t width, std::uint32_t height, int depth = 8, int colourType = 6) {
    std::string data;
    AppendBig32(data, width);
    AppendBig32(data, height);
    data += static_cast<char>(depth);
    data += static_cast<char>(colourType);
    data += std::string(3, '\0');  // deflate, adaptive filters, not interlaced
    return Chunk("IHDR", data);
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// The IDAT chunks of an encoded PNG, one after the other.
std::string IdatChunks(const std::string& png) {
    std::string chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length =
            static_cast<std::uint8_t>(png[at]) << 24 | static_cast<std::uint8_t>(png[at + 1]) << 16 |
            static_cast<std::uint8_t>(png[at + 2]) << 8 | static_cast<std::uint8_t>(png[at + 3]);
        if (png.compare(at + 4, 4, "IDAT") == 0) chunks += png.substr(at, 12 + length);
        at += 12 + length;
    }
    return chunks;
}

// libpng's own writer, for layouts our encoder does not produce.
std::string WritePng(std::uint32_t format, int width, int height, const void* pixels,
                     const void* colourMap = nullptr, int colours = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colours);
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colourMap));
    bytes.resize(size);
    return bytes;
}

TEST(PngDecodeTest, PalettesGreyAndSixteenBitsComeOutAsStored) {
    // A palette with transparency (tRNS): each entry's alpha is kept.
    const std::uint8_t map[] = {0x10, 0x20, 0x30, 0x40, 0xA0, 0xB0, 0xC0, 0xFF};
    const std::uint8_t indices[] = {1, 0};
    EXPECT_EQ(Decoded(WritePng(PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, 2, 1, indices, map, 2)),
              (std::vector<std::uint32_t>{0xFFA0B0C0, 0x40102030}));
    // Grey becomes opaque grey.
    const std::uint8_t grey[] = {0x00, 0x7F, 0xFF};
    EXPECT_EQ(Decoded(WritePng(PNG_FORMAT_GRAY, 3, 1, grey)),
              (std::vector<std::uint32_t>{0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}));
    // 16-bit samples keep their high byte; no gamma is applied.
    const std::uint16_t deep[] = {0xABCD, 0x1234};
    EXPECT_EQ(Decoded(WritePng(PNG_FORMAT_LINEAR_Y, 2, 1, deep)),
              (std::vector<std::uint32_t>{0xFFABABAB, 0xFF121212}));
}

TEST(PngDecodeTest, MissingOrHostileDataIsRefused) {
    std::string good;
    Image sample(3, 2);
    ASSERT_TRUE(SaveImageToMemory(sample, ImageFileType::Png, good));
    const std::string iend = Chunk("IEND", "");
    const std::string idat = IdatChunks(good);
    ASSERT_FALSE(idat.empty());
    std::string badChecksum = good;
    badChecksum[good.find("IDAT") + 6] ^= 0x40;  // inside the compressed data

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        // An empty IDAT chunk once had the decoder offset a null pointer.
        {"empty IDAT", kPngSignature + Ihdr(3, 2) + Chunk("IDAT", "") + iend, "less pixel data"},
        {"no IDAT", kPngSignature + Ihdr(3, 2) + iend, "less pixel data"},
        {"8000 x 8000 from a few bytes", kPngSignature + Ihdr(8000, 8000) + idat + iend, "less pixel data"},
        {"wider than 8192", kPngSignature + Ihdr(8193, 1) + idat + iend, "8192"},
        {"zero height", kPngSignature + Ihdr(4, 0) + idat + iend, "8192"},
        {"no IEND", kPngSignature + Ihdr(3, 2) + idat, "truncated"},
        {"chunk longer than the file", good.substr(0, good.size() - 20), "truncated"},
        {"first chunk not IHDR", kPngSignature + iend, "header"},
        {"colour type 5", kPngSignature + Ihdr(3, 2, 8, 5) + idat + iend, "header"},
        {"damaged compressed data", badChecksum, "cannot decode the PNG image"},
        {"rows that do not fit the size", kPngSignature + Ihdr(3, 3) + idat + iend,
         "cannot decode the PNG image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Untouched();
        std::string error;
        EXPECT_FALSE(LoadImageFromMemory(c.bytes, image, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(image.pixels, Untouched().pixels);
    }
}

// ---- JPEG ---------------------------------------------------------------------

TEST(JpegDecodeTest, MalformedTablesAndHugeFramesAreRefused) {
    Image grey(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            WriteARGB(grey, x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 8);
    std::string jpg;
    ASSERT_TRUE(SaveImageToMemory(grey, ImageFileType::Jpg, jpg));
    // The frame header: marker, length, precision, then height and width.
    const std::size_t frame = jpg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    auto withSize = [&](std::uint32_t width, std::uint32_t height) {
        std::string bytes = jpg;
        bytes[frame + 5] = static_cast<char>(height >> 8), bytes[frame + 6] = static_cast<char>(height);
        bytes[frame + 7] = static_cast<char>(width >> 8), bytes[frame + 8] = static_cast<char>(width);
        return bytes;
    };
    const std::size_t scan = jpg.find("\xFF\xDA");
    const std::string cutScan = jpg.substr(0, scan + (jpg.size() - scan) / 2) + "\xFF\xD9";

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        // Huffman code counts adding up to more than 256: Debian's stb
        // decoder wrote past its table on these nine bytes.
        {"overfull Huffman table", std::string("\xFF\xD8\xFF\xC4\xFF\xDA\x00\xFF\xD9", 9),
         "cannot decode the JPEG"},
        {"wider than 8192", withSize(8193, 16), "8192"},
        {"4000 x 4000 in a few hundred bytes", withSize(4000, 4000), "less pixel data"},
        {"zero width", withSize(0, 16), "cannot decode the JPEG"},
        {"no end marker", jpg.substr(0, jpg.size() - 2), "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes, c.reason);
    }
    // Its header is fine, but the decoder would fill the rest with grey.
    Image image = Untouched();
    std::string error;
    EXPECT_FALSE(LoadImageFromMemory(cutScan, image, &error));
    EXPECT_NE(error.find("Corrupt JPEG data"), std::string::npos) << error;
    EXPECT_EQ(image.pixels, Untouched().pixels);

    Image loaded;
    ASSERT_TRUE(LoadImageFromMemory(jpg, loaded, &error)) << error;
    EXPECT_NEAR(GreenOf(ReadARGB(loaded, 15, 8)), 240, 12);
    EXPECT_EQ(AlphaOf(ReadARGB(loaded, 15, 8)), 255);
}

}  // namespace
}  // namespace gfx
