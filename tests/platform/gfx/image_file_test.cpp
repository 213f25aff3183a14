#include "platform/gfx/imagefile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/paths.h"
#include "platform/gfx/color.h"
#include "platform/gfx/resample.h"

namespace gfx {
namespace {

// 3 x 2 with distinct colours and alphas, zero and full included.
Image Sample() {
    Image image(3, 2);
    const std::uint32_t pixels[6] = {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu,
                                     0x01020304u, 0xFFFFFFFFu, 0x7F7F7F7Fu};
    for (int i = 0; i < 6; ++i)
        WriteARGB(image, i % 3, i / 3, pixels[i]);
    return image;
}

// Little-endian; bytes past the fourth are zero.
void Append(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 4 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0');
}

// A plain 24-bit BMP (40-byte header, bottom-up rows padded to 4 bytes), as
// other programs write them.
std::string Bmp24(int w, int h, std::uint32_t rgb) {
    const int rowBytes = (w * 3 + 3) & ~3;
    std::string out = "BM";
    Append(out, 54 + rowBytes * h, 4);
    Append(out, 0, 4);
    Append(out, 54, 4);
    Append(out, 40, 4);
    Append(out, w, 4);
    Append(out, h, 4);
    Append(out, 1, 2);
    Append(out, 24, 2);
    Append(out, 0, 4);
    Append(out, rowBytes * h, 4);
    Append(out, 0, 16);
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            Append(row, rgb + (h - 1 - y), 3);  // blue byte tells the row from the top
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

TEST(ImageFileTest, LosslessTypesRoundTripEveryByteIncludingAlpha) {
    for (ImageFileType type : {ImageFileType::Bmp, ImageFileType::Png, ImageFileType::Tga}) {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(SaveImageToMemory(Sample(), type, bytes, &error)) << error;
        Image loaded;
        ImageInfo info;
        ASSERT_TRUE(LoadImageFromMemory(bytes, loaded, &error, &info)) << error;
        EXPECT_EQ(info.type, type);
        EXPECT_EQ(loaded.format, Format::A8R8G8B8);
        EXPECT_EQ(loaded.width, 3);
        EXPECT_EQ(loaded.pixels, Sample().pixels) << static_cast<int>(type);
    }
}

TEST(ImageFileTest, BmpKeepsAlphaZeroEverywhere) {
    // A render target cleared to alpha 0 must come back with alpha 0, not as
    // an opaque image.
    Image clear(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            WriteARGB(clear, x, y, 0x00406080u);
    std::string bytes;
    ASSERT_TRUE(SaveImageToMemory(clear, ImageFileType::Bmp, bytes));
    EXPECT_EQ(bytes.size(), 122u + 4 * 4 * 4);
    Image loaded;
    ASSERT_TRUE(LoadImageFromMemory(bytes, loaded));
    EXPECT_EQ(ReadARGB(loaded, 3, 2), 0x00406080u);
}

TEST(ImageFileTest, ForeignFilesReadOpaqueWithRowsTopDown) {
    Image loaded;
    std::string error;
    ASSERT_TRUE(LoadImageFromMemory(Bmp24(3, 2, 0x102030), loaded, &error)) << error;
    EXPECT_EQ(ReadARGB(loaded, 0, 0), 0xFF102030u);
    EXPECT_EQ(ReadARGB(loaded, 2, 1), 0xFF102031u);

    // JPG is lossy: close, opaque.
    Image grey(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            WriteARGB(grey, x, y, 0x10808080u);
    std::string jpg;
    ASSERT_TRUE(SaveImageToMemory(grey, ImageFileType::Jpg, jpg));
    ASSERT_TRUE(LoadImageFromMemory(jpg, loaded, &error)) << error;
    EXPECT_EQ(AlphaOf(ReadARGB(loaded, 4, 4)), 255);
    EXPECT_NEAR(RedOf(ReadARGB(loaded, 4, 4)), 128, 2);
}

TEST(ImageFileTest, OtherFormatsAreConvertedBeforeSaving) {
    const Image x8 = ConvertImage(Sample(), Format::X8R8G8B8);
    const Image r565 = ConvertImage(Sample(), Format::R5G6B5);
    std::string bytes;
    Image loaded;
    ASSERT_TRUE(SaveImageToMemory(x8, ImageFileType::Png, bytes));
    ASSERT_TRUE(LoadImageFromMemory(bytes, loaded));
    EXPECT_EQ(ReadARGB(loaded, 0, 0), 0xFFFF0000u);
    ASSERT_TRUE(SaveImageToMemory(r565, ImageFileType::Bmp, bytes));
    ASSERT_TRUE(LoadImageFromMemory(bytes, loaded));
    EXPECT_EQ(ReadARGB(loaded, 1, 0), 0xFF00FF00u);

    std::string error;
    EXPECT_FALSE(SaveImageToMemory(Image(), ImageFileType::Png, bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SaveImageToMemory(Image(2, 2, Format::D24S8), ImageFileType::Bmp, bytes, &error));
}

TEST(ImageFileTest, BadInputIsRefusedWithAReason) {
    std::string png;
    ASSERT_TRUE(SaveImageToMemory(Sample(), ImageFileType::Png, png));
    std::string bmp;
    ASSERT_TRUE(SaveImageToMemory(Sample(), ImageFileType::Bmp, bmp));
    std::string tga;
    ASSERT_TRUE(SaveImageToMemory(Sample(), ImageFileType::Tga, tga));
    std::string jpg;
    ASSERT_TRUE(SaveImageToMemory(Sample(), ImageFileType::Jpg, jpg));
    std::string hugeBmp = bmp;
    hugeBmp[18] = hugeBmp[19] = hugeBmp[20] = '\x7F';  // width about 8 million
    std::string negativeWidth = bmp;
    negativeWidth[21] = '\x80';
    const std::string cases[] = {
        "",
        "plain text, not an image",
        png.substr(0, png.size() / 2),
        png.substr(0, 20),
        bmp.substr(0, 30),
        bmp.substr(0, bmp.size() - 5),
        hugeBmp,
        negativeWidth,
        Bmp24(3, 2, 0).substr(0, 60),
        tga.substr(0, tga.size() - 3),
        jpg.substr(0, jpg.size() - 2),
        std::string("\xFF\xD8\xFF\xE0 garbage", 12),
    };
    for (const std::string& bytes : cases) {
        Image image = Sample();
        std::string error;
        EXPECT_FALSE(LoadImageFromMemory(bytes, image, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.pixels, Sample().pixels);  // untouched
        if (bytes.size() < 12) {
            ImageInfo info;
            EXPECT_FALSE(GetImageInfoFromMemory(bytes, info));
        }
    }
}

TEST(ImageFileTest, FilesAreFoundThroughThePathHelperAndWrittenWhole) {
    ASSERT_TRUE(platform::MakeDirectories("Shots"));
    std::string error;
    ASSERT_TRUE(SaveImageToFile("Shots/frame00001.bmp", Sample(), ImageFileType::Bmp, &error)) << error;

    ImageInfo info;
    ASSERT_TRUE(GetImageInfoFromFile("shots\\FRAME00001.BMP", info, &error)) << error;
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.type, ImageFileType::Bmp);
    Image loaded;
    ASSERT_TRUE(LoadImageFromFile("shots\\frame00001.bmp", loaded, &error)) << error;
    EXPECT_EQ(loaded.pixels, Sample().pixels);

    // A failed save names the file and leaves the existing one as it was.
    EXPECT_FALSE(SaveImageToFile("Shots/frame00001.bmp", Image(), ImageFileType::Bmp, &error));
    EXPECT_NE(error.find("frame00001.bmp"), std::string::npos);
    EXPECT_FALSE(SaveImageToFile("no/such/folder/x.png", Sample(), ImageFileType::Png, &error));
    ASSERT_TRUE(LoadImageFromFile("Shots/frame00001.bmp", loaded));
    EXPECT_EQ(loaded.pixels, Sample().pixels);

    EXPECT_FALSE(LoadImageFromFile("Shots/missing.png", loaded, &error));
    EXPECT_NE(error.find("missing.png"), std::string::npos);
}

TEST(ImageFileTest, TypeFromExtension) {
    struct Case {
        const char* path;
        std::optional<ImageFileType> type;
    };
    const Case cases[] = {
        {"a.bmp", ImageFileType::Bmp},   {"Shots\\A.BMP", ImageFileType::Bmp},
        {"t/x.Png", ImageFileType::Png}, {"x_Matted.tga", ImageFileType::Tga},
        {"d.jpeg", ImageFileType::Jpg},  {"d.jpg", ImageFileType::Jpg},
        {"d.dds", std::nullopt},         {"folder.v2/file", std::nullopt},
        {"noext", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageFileTypeFromExtension(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace gfx
