// The matting tool: transparent texels take the alpha-weighted mean colour.
#include "Zandrift/scene/matting.h"

#include <gtest/gtest.h>

#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/resample.h"

namespace {

// 3 x 3: a red opaque texel, a blue half-transparent one, a green one of
// alpha 1, and six fully transparent white ones. Mean colour:
// red 1 / (1 + 128/255 + 1/255), green (1/255) / ..., blue (128/255) / ...
gfx::Image Fixture() {
    gfx::Image image(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            gfx::WriteARGB(image, x, y, 0x00FFFFFFu);
    gfx::WriteARGB(image, 0, 0, 0xFFFF0000u);
    gfx::WriteARGB(image, 1, 0, 0x800000FFu);
    gfx::WriteARGB(image, 2, 0, 0x0100FF00u);
    return image;
}

std::uint32_t ExpectedMean() {
    const double a0 = 1.0, a1 = 128 / 255.0, a2 = 1 / 255.0, sum = a0 + a1 + a2;
    auto byte = [](double c) { return static_cast<std::uint32_t>(c * 255.0 + 0.5); };
    return byte(a0 / sum) << 16 | byte(a2 / sum) << 8 | byte(a1 / sum);
}

void ExpectMatted(const gfx::Image& image) {
    const gfx::Image original = Fixture();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t before = gfx::ReadARGB(original, x, y);
            const std::uint32_t want = (before >> 24) == 0 ? ExpectedMean() : before;
            EXPECT_EQ(gfx::ReadARGB(image, x, y), want) << x << "," << y;
        }
    }
}

TEST(Matting, TransparentTexelsTakeTheAlphaWeightedMeanColourAndKeepAlphaZero) {
    gfx::Image image = Fixture();
    ASSERT_TRUE(MatteImage(image));
    EXPECT_EQ(ExpectedMean(), 0xA90155u);  // 169, 1, 85 worked by hand
    ExpectMatted(image);
}

TEST(Matting, AWhollyTransparentImageIsLeftAsItIs) {
    gfx::Image image(2, 2);
    gfx::WriteARGB(image, 1, 1, 0x00123456u);
    const gfx::Image before = image;
    EXPECT_FALSE(MatteImage(image));
    EXPECT_EQ(image.pixels, before.pixels);
}

TEST(Matting, TheCopyIsATgaBesideTheFileWithMattedInItsName) {
    EXPECT_EQ(MattedFileName("textures\\Leaf.png"), "textures\\Leaf_Matted.tga");
    EXPECT_EQ(MattedFileName("a.dir/leaf"), "a.dir/leaf_Matted.tga");
    EXPECT_EQ(MattedFileName("leaf.tga"), "leaf_Matted.tga");

    ASSERT_TRUE(platform::MakeDirectories("textures"));
    ASSERT_TRUE(gfx::SaveImageToFile("textures/Leaf.png", Fixture(), gfx::ImageFileType::Png));
    gfx::RecordingDevice device;
    ASSERT_EQ(MakeMattedTexture(device, "textures\\Leaf.png"), gfx::kOk);
    gfx::Image matted;
    std::string error;
    ASSERT_TRUE(gfx::LoadImageFromFile("textures/Leaf_Matted.tga", matted, &error)) << error;
    gfx::ImageInfo info;
    ASSERT_TRUE(gfx::GetImageInfoFromFile("textures/Leaf_Matted.tga", info));
    EXPECT_EQ(info.type, gfx::ImageFileType::Tga);
    ExpectMatted(matted);
}

TEST(Matting, AFileThatCannotBeReadIsReportedAndNothingIsWritten) {
    platform::MessageRecorder boxes;
    gfx::RecordingDevice device;
    ASSERT_TRUE(platform::WriteFileAtomic("broken.png", "not an image"));
    for (const char* path : {"missing.png", "broken.png"}) {
        boxes.Clear();
        EXPECT_TRUE(gfx::Failed(MakeMattedTexture(device, path))) << path;
        ASSERT_EQ(boxes.Messages().size(), 1u) << path;
        EXPECT_EQ(boxes.Messages()[0].caption, "Error");
        EXPECT_NE(boxes.Messages()[0].text.find(path), std::string::npos);
        EXPECT_FALSE(platform::FileExists(MattedFileName(path)));
    }
}

}  // namespace
