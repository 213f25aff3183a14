// Stereograms of synthetic depth images: the dots repeat at the separation
// of each depth, every pixel is one of the four mixtures of three dots, and
// the display mode replaces the back buffer (of a headless OpenGL device)
// before a screenshot is saved.
#include "Zandrift/scene/stereogram.h"

#include <gtest/gtest.h>

#include <set>

#include "Zandrift/scene/immediatedraw.h"
#include "platform/core/rand.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/resample.h"

namespace {

// 512 pixels wide: the far separation is 282 oversampled columns (94
// pixels), the near one 222 (74 pixels).
constexpr int kWidth = 512, kHeight = 4;
constexpr int kFarShift = 94, kNearShift = 74;
constexpr int kNearLeft = 160, kNearRight = 352;

// Depth-shaded frame: grey level = depth index (white near).
gfx::Image DepthImage(int nearLeft, int nearRight) {
    gfx::Image image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t z = x >= nearLeft && x < nearRight ? 255 : 0;
            gfx::WriteARGB(image, x, y, 0xFF000000u | z << 16 | z << 8 | z);
        }
    }
    return image;
}

// k light dots of three: (255, 85k, 102 + 51k, 85k).
bool IsDotMixture(std::uint32_t argb) {
    for (std::uint32_t k = 0; k <= 3; ++k) {
        if (argb == (0xFF000000u | (85 * k) << 16 | (102 + 51 * k) << 8 | 85 * k)) return true;
    }
    return false;
}

// Columns c whose pixel equals the pixel `shift` to the right, in [from, to).
int RepeatingColumns(const gfx::Image& image, int y, int from, int to, int shift) {
    int same = 0;
    for (int c = from; c < to; ++c)
        same += gfx::ReadARGB(image, c, y) == gfx::ReadARGB(image, c + shift, y) ? 1 : 0;
    return same;
}

TEST(Stereogram, SeparationShrinksFromFarToNear) {
    EXPECT_EQ(StereogramSeparation(kWidth, 0), 3 * kFarShift);
    EXPECT_EQ(StereogramSeparation(kWidth, 255), 3 * kNearShift);
    EXPECT_EQ(StereogramSeparation(1024, 0), 563);
    for (int z = 1; z < 256; ++z)
        EXPECT_LE(StereogramSeparation(kWidth, z), StereogramSeparation(kWidth, z - 1)) << z;
}

TEST(Stereogram, AFarFrameIsTwoColouredDotsRepeatedAtTheFarSeparation) {
    gfx::Image image = DepthImage(0, 0);
    platform::srand(7);
    ASSERT_TRUE(MakeStereogramImage(image));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < kHeight; ++y) {
        EXPECT_EQ(RepeatingColumns(image, y, 0, kWidth - kFarShift, kFarShift), kWidth - kFarShift) << y;
        for (int x = 0; x < kWidth; ++x) {
            colours.insert(gfx::ReadARGB(image, x, y));
            ASSERT_TRUE(IsDotMixture(gfx::ReadARGB(image, x, y))) << x << "," << y;
        }
    }
    EXPECT_GE(colours.size(), 3u);  // random, not a flat colour
    int sameAsRowAbove = 0;         // each row draws its own dots
    for (int x = 0; x < kWidth; ++x)
        sameAsRowAbove += gfx::ReadARGB(image, x, 0) == gfx::ReadARGB(image, x, 1) ? 1 : 0;
    EXPECT_LT(sameAsRowAbove, kWidth);
}

TEST(Stereogram, ANearBandRepeatsAtTheNearSeparationAndTheBackgroundAtTheFarOne) {
    gfx::Image image = DepthImage(kNearLeft, kNearRight);
    platform::srand(11);
    ASSERT_TRUE(MakeStereogramImage(image));
    for (int y = 0; y < kHeight; ++y) {
        // Pairs whose midpoint lies well inside the band repeat at the near
        // separation, pairs left of it at the far one.
        const int nearFrom = kNearLeft + 8, nearTo = kNearRight - kNearShift - 8;
        EXPECT_EQ(RepeatingColumns(image, y, nearFrom, nearTo, kNearShift), nearTo - nearFrom) << y;
        EXPECT_EQ(RepeatingColumns(image, y, 0, kNearLeft - kFarShift - 8, kFarShift),
                  kNearLeft - kFarShift - 8)
            << y;
        // The band does not repeat at the far separation.
        EXPECT_LT(RepeatingColumns(image, y, nearFrom, nearTo, kFarShift), (nearTo - nearFrom) * 3 / 4) << y;
        for (int x = 0; x < kWidth; ++x)
            ASSERT_TRUE(IsDotMixture(gfx::ReadARGB(image, x, y))) << x << "," << y;
    }
}

TEST(Stereogram, OnlyThirtyTwoBitColourImagesAreConverted) {
    gfx::Image image(8, 2, gfx::Format::R5G6B5);
    EXPECT_FALSE(MakeStereogramImage(image));
    gfx::Image empty;
    EXPECT_FALSE(MakeStereogramImage(empty));
}

TEST(Stereogram, TheDisplayModeReplacesTheBackBufferBeforeTheScreenshotIsSaved) {
    std::string error;
    auto headless = gfx::CreateHeadlessDevice(kWidth, kHeight, &error);
    ASSERT_TRUE(headless) << error;
    gfx::Device& device = *headless;
    gfx::SurfacePtr back;
    ASSERT_EQ(device.GetBackBuffer(&back), gfx::kOk);
    const gfx::Image depth = DepthImage(kNearLeft, kNearRight);
    ASSERT_EQ(device.UpdateSurface(depth, back), gfx::kOk);

    CImmediateDraw draw;
    draw.Init(nullptr, 100, 100);
    ASSERT_EQ(draw.CreateDeviceObjects(&device), gfx::kOk);
    draw.EnableSIRDS(true);
    draw.RequestScreenshot("Captures\\Capture", true, 0, 0);
    platform::srand(3);
    draw.TakeScreenshot();

    gfx::Image expected = depth;
    platform::srand(3);
    ASSERT_TRUE(MakeStereogramImage(expected));
    gfx::Image shown, saved;
    ASSERT_EQ(device.GetRenderTargetData(back, &shown), gfx::kOk);
    ASSERT_TRUE(gfx::LoadImageFromFile("Captures/Capture00000.bmp", saved));
    for (const gfx::Image* image : {&shown, &saved}) {
        ASSERT_EQ(image->width, kWidth);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(gfx::ReadARGB(*image, x, y), gfx::ReadARGB(expected, x, y)) << x << "," << y;
    }
    draw.DeleteDeviceObjects();
}

}  // namespace
