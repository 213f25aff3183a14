// Textures and surfaces from and to image files on the headless device:
// save/load round trips, sizes, filters, mip levels, colour key, rectangle
// loads between textures and render targets, and the error results.
#include "platform/gfx/texturefile.h"

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "platform/gfx/resample.h"
#include "tests/platform/gfx/draw2d_support.h"

namespace {

using namespace draw2d_test;

constexpr Color kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kClear = 0x00000000;

Image MakeImage(int w, int h, const std::vector<Color>& pixels) {
    Image image(w, h);
    for (int i = 0; i < w * h; ++i)
        WriteARGB(image, i % w, i / w, pixels[i]);
    return image;
}

Color TexelOf(const TexturePtr& texture, int level, int x, int y) {
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, Lock::ReadOnly), kOk);
    Color c;
    std::memcpy(&c, static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
    texture->UnlockRect(level);
    return c;
}

class TextureFileTest : public HeadlessTest {};

TEST_F(TextureFileTest, SaveAndLoadKeepEveryPixelAndAlpha) {
    const std::vector<Color> pixels = {kRed, 0x80102030, kClear, 0xFFFFFFFF, kBlue, 0x01FEDCBA};
    TexturePtr texture;
    ASSERT_EQ(CreateTextureFromImage(*device_, MakeImage(3, 2, pixels), {}, &texture), kOk);
    struct Case {
        const char* name;
        ImageFileType type;
    };
    for (const Case c : {Case{"out.bmp", ImageFileType::Bmp}, Case{"out.png", ImageFileType::Png},
                         Case{"out.tga", ImageFileType::Tga}}) {
        std::string error;
        ASSERT_EQ(SaveTextureToFile(*device_, c.name, c.type, texture, &error), kOk) << error;
        TexturePtr back;
        TextureLoadParams params;
        params.mipLevels = kFromFile;
        ImageInfo info;
        ASSERT_EQ(CreateTextureFromFileEx(*device_, c.name, params, &back, &info, &error), kOk) << error;
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(back->LevelCount(), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(TexelOf(back, 0, i % 3, i / 3), pixels[i]) << c.name << " " << i;
    }
}

TEST_F(TextureFileTest, MemoryRoundTripAndDefaultFullMipChain) {
    TexturePtr texture;
    ASSERT_EQ(CreateTextureFromImage(*device_, MakeImage(4, 2, std::vector<Color>(8, kGreen)), {}, &texture),
              kOk);
    std::string bytes;
    ASSERT_EQ(SaveTextureToFileInMemory(*device_, ImageFileType::Bmp, texture, &bytes), kOk);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    TexturePtr back;
    ASSERT_EQ(CreateTextureFromFileInMemory(*device_, bytes, &back), kOk);
    EXPECT_EQ(back->LevelCount(), 3) << "4 x 2, 2 x 1, 1 x 1";
    EXPECT_EQ(TexelOf(back, 2, 0, 0), kGreen);
}

// Requested sizes resample with the filter; mip levels average (box).
TEST_F(TextureFileTest, SizeFilterMipLevelsAndColourKey) {
    const Image image = MakeImage(2, 2, {kRed, kBlue, kRed, kBlue});
    struct Case {
        int filter;
        Color left, right;  // of a 4 x 1 texture
    };
    for (const Case c : {Case{static_cast<int>(Filter::Point), kRed, kBlue},
                         Case{static_cast<int>(Filter::Box), kRed, kBlue}, Case{kFilterNone, kRed, kClear}}) {
        TextureLoadParams p;
        p.width = 4;
        p.height = 1;
        p.filter = c.filter;
        p.mipLevels = 1;
        TexturePtr t;
        ASSERT_EQ(CreateTextureFromImage(*device_, image, p, &t), kOk);
        EXPECT_EQ(TexelOf(t, 0, 0, 0), c.left) << c.filter;
        EXPECT_EQ(TexelOf(t, 0, 3, 0), c.right) << c.filter;
    }

    TextureLoadParams keyed;
    keyed.colorKey = kBlue;
    TexturePtr t;
    ASSERT_EQ(CreateTextureFromImage(*device_, image, keyed, &t), kOk);
    EXPECT_EQ(t->LevelCount(), 2);
    EXPECT_EQ(TexelOf(t, 0, 1, 0), kClear) << "the key colour turns transparent black";
    EXPECT_EQ(TexelOf(t, 0, 0, 0), kRed);
    EXPECT_EQ(TexelOf(t, 1, 0, 0), 0x80800000u) << "level 1 averages red and transparent black";

    TextureLoadParams small;
    small.format = Format::R5G6B5;
    ASSERT_EQ(CreateTextureFromImage(*device_, image, small, &t), kOk);
    SurfaceDesc desc;
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.format, Format::R5G6B5);
}

TEST_F(TextureFileTest, FailuresReportTheFileAndLeaveTheOutputAlone) {
    TexturePtr texture;
    std::string error;
    EXPECT_EQ(CreateTextureFromFile(*device_, "textures/missing.png", &texture, &error), kNotFound);
    EXPECT_NE(error.find("textures/missing.png"), std::string::npos) << error;
    EXPECT_FALSE(texture);

    ASSERT_TRUE(platform::WriteFileAtomic("garbage.png", "not an image at all"));
    EXPECT_EQ(CreateTextureFromFile(*device_, "garbage.png", &texture, &error), kInvalidData);
    EXPECT_NE(error.find("garbage.png"), std::string::npos) << error;
    EXPECT_FALSE(texture);

    TextureLoadParams bad;
    bad.filter = 9;
    EXPECT_EQ(CreateTextureFromImage(*device_, MakeImage(1, 1, {kRed}), bad, &texture), kInvalidCall);
    bad = {};
    bad.format = Format::D16;
    EXPECT_EQ(CreateTextureFromImage(*device_, MakeImage(1, 1, {kRed}), bad, &texture), kInvalidCall);
    EXPECT_FALSE(texture);

    // A save that cannot be written keeps nothing half-written.
    ASSERT_EQ(CreateTextureFromImage(*device_, MakeImage(1, 1, {kRed}), {}, &texture), kOk);
    EXPECT_EQ(SaveTextureToFile(*device_, "no/such/folder/x.bmp", ImageFileType::Bmp, texture, &error),
              kFail);
    EXPECT_FALSE(platform::FileExists("no/such/folder/x.bmp"));
}

// The back buffer resampled into a texture (a reduced screenshot), and an
// image file loaded into the top-left part of a larger texture.
TEST_F(TextureFileTest, SurfaceToSurfaceAndFileIntoARectangle) {
    ASSERT_EQ(device_->Clear(ClearFlags::Target, kBlue, 1, 0), kOk);
    const Viewport left{0, 0, kWidth / 2, kHeight, 0, 1};
    device_->SetViewport(left);
    ASSERT_EQ(device_->Clear(ClearFlags::Target, kRed, 1, 0), kOk);
    SurfacePtr back;
    ASSERT_EQ(device_->GetBackBuffer(&back), kOk);

    TexturePtr shot;
    ASSERT_EQ(device_->CreateTexture(8, 6, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &shot), kOk);
    ASSERT_EQ(LoadSurfaceFromSurface(*device_, shot->GetSurfaceLevel(0), nullptr, back, nullptr, kDefault),
              kOk);
    EXPECT_EQ(TexelOf(shot, 0, 1, 3) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(TexelOf(shot, 0, 6, 3) & 0xFFFFFF, kBlue & 0xFFFFFF);
    ASSERT_EQ(SaveSurfaceToFile(*device_, "Captures/shot.bmp", ImageFileType::Bmp, shot->GetSurfaceLevel(0)),
              kFail)
        << "no Captures folder yet";
    platform::MakeDirectories("Captures");
    ASSERT_EQ(SaveSurfaceToFile(*device_, "Captures/shot.bmp", ImageFileType::Bmp, back), kOk);
    ImageInfo info;
    ASSERT_TRUE(GetImageInfoFromFile("Captures/shot.bmp", info));
    EXPECT_EQ(info.width, kWidth);

    // A 2 x 2 file point-scaled into (0, 0)-(4, 4) of a cleared 8 x 8 texture.
    ASSERT_TRUE(
        SaveImageToFile("tile.png", MakeImage(2, 2, {kRed, kGreen, kBlue, kRed}), ImageFileType::Png));
    TexturePtr preview;
    ASSERT_EQ(CreateTextureFromImage(*device_, MakeImage(1, 1, {kClear}), {8, 8, 1}, &preview), kOk);
    const Rect topLeft{0, 0, 4, 4};
    ASSERT_EQ(LoadSurfaceFromFile(*device_, preview->GetSurfaceLevel(0), &topLeft, "tile.png", nullptr,
                                  static_cast<int>(Filter::Point), 0, &info),
              kOk);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(TexelOf(preview, 0, 3, 0), kGreen);
    EXPECT_EQ(TexelOf(preview, 0, 0, 3), kBlue);
    EXPECT_EQ(TexelOf(preview, 0, 4, 0), kClear);
    const Rect outside{6, 6, 9, 9};
    EXPECT_EQ(
        LoadSurfaceFromFile(*device_, preview->GetSurfaceLevel(0), &outside, "tile.png", nullptr, kDefault),
        kInvalidCall);

    // Into a render target: the back buffer takes the image through the device.
    ASSERT_EQ(
        LoadSurfaceFromFile(*device_, back, nullptr, "tile.png", nullptr, static_cast<int>(Filter::Point)),
        kOk);
    const Image image = BackBuffer();
    EXPECT_TRUE(NearRgb(PixelAt(image, 0, 0), {255, 0, 0, 0}));
    EXPECT_TRUE(NearRgb(PixelAt(image, kWidth - 1, 0), {0, 255, 0, 0}));
}

// The terrain-image path: a texture's pixels copied into a render target,
// the render target written to an in-memory BMP and read back at another
// size with a full mip chain; alpha survives the trip.
TEST_F(TextureFileTest, RenderTargetThroughMemoryBmpAtAnotherSize) {
    TexturePtr source;
    ASSERT_EQ(CreateTextureFromImage(
                  *device_, MakeImage(2, 2, {0x40FF0000, 0x40FF0000, 0xC00000FF, 0xC00000FF}), {}, &source),
              kOk);
    TexturePtr target;
    ASSERT_EQ(device_->CreateTexture(6, 6, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target),
              kOk);
    ASSERT_EQ(LoadSurfaceFromSurface(*device_, target->GetSurfaceLevel(0), nullptr,
                                     source->GetSurfaceLevel(0), nullptr, static_cast<int>(Filter::Point)),
              kOk);
    std::string bytes;
    ASSERT_EQ(SaveTextureToFileInMemory(*device_, ImageFileType::Bmp, target, &bytes), kOk);

    TextureLoadParams params;
    params.width = params.height = 4;
    params.mipLevels = 0;
    params.format = Format::A8R8G8B8;
    params.filter = static_cast<int>(Filter::Point);
    TexturePtr terrain;
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(*device_, bytes, params, &terrain), kOk);
    EXPECT_EQ(terrain->LevelCount(), 3);
    EXPECT_EQ(TexelOf(terrain, 0, 0, 0), 0x40FF0000u) << "top row from the source's top row, alpha kept";
    EXPECT_EQ(TexelOf(terrain, 0, 3, 3), 0xC00000FFu);
}

}  // namespace
