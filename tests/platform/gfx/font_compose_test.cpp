// Text composited into CPU images.
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/color.h"
#include "platform/gfx/fontcompose.h"

namespace {

using namespace gfx;

Image Filled(int w, int h, std::uint32_t colour) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.Row(y));
        std::fill(row, row + w, colour);
    }
    return image;
}

std::uint32_t Pixel(const Image& image, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.Row(y))[x];
}

// Bounding box of the pixels that differ from `background`; empty (right <
// left) when none do.
Rect ChangedBox(const Image& image, std::uint32_t background) {
    Rect box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (Pixel(image, x, y) == background) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

class FontCompose : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(font.Create({"Arial", 20, 700, false}, error)) << error;
    }
    Font font;
};

TEST_F(FontCompose, TextPixelsLieInsideTheMeasuredBox) {
    constexpr std::uint32_t kBlack = 0xFF000000u;
    Image image = Filled(200, 100, kBlack);
    const Rect rect{30, 20, 190, 90};
    const int height = DrawTextToImage(image, font, "Hello Zandrift", rect, DT_CENTER, 0xFFFFFFFFu);
    EXPECT_EQ(height, 20);

    Rect measured = rect;
    font.CalcRect("Hello Zandrift", measured, 0);
    const int shift = (rect.Width() - measured.Width()) / 2;
    const Rect box = ChangedBox(image, kBlack);
    ASSERT_LT(box.left, box.right) << "nothing drawn";
    EXPECT_GE(box.left, rect.left + shift - 1);
    EXPECT_LE(box.right, rect.left + shift + measured.Width() + 1);
    EXPECT_GE(box.top, rect.top);
    EXPECT_LE(box.bottom, rect.top + 20);
    // Some pixel is fully covered and white.
    bool white = false;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x)
            white = white || Pixel(image, x, y) == 0xFFFFFFFFu;
    }
    EXPECT_TRUE(white);
}

TEST_F(FontCompose, ClippedTextStaysInsideItsRectangle) {
    constexpr std::uint32_t kBlue = 0xFF0000FFu;
    Image image = Filled(120, 60, kBlue);
    const Rect rect{10, 10, 50, 20};
    DrawTextToImage(image, font, "WWWWWWWWWW\nWWWW", rect, 0, 0xFFFF0000u);
    const Rect box = ChangedBox(image, kBlue);
    ASSERT_LT(box.left, box.right);
    EXPECT_GE(box.left, rect.left);
    EXPECT_GE(box.top, rect.top);
    EXPECT_LE(box.right, rect.right);
    EXPECT_LE(box.bottom, rect.bottom);

    // Without clipping the same text reaches beyond, and text running off the
    // image is skipped without harm.
    Image free = Filled(120, 60, kBlue);
    DrawTextToImage(free, font, "WWWWWWWWWW\nWWWW\nWWWW", rect, DT_NOCLIP, 0xFFFF0000u);
    const Rect wide = ChangedBox(free, kBlue);
    EXPECT_GT(wide.right, rect.right);
    EXPECT_GT(wide.bottom, rect.bottom);
    EXPECT_EQ(wide.right, 120);
    EXPECT_EQ(wide.bottom, 60);
}

TEST_F(FontCompose, ColourAlphaBlendsOverTheBackground) {
    Image image = Filled(100, 40, 0xFF000000u);
    DrawTextToImage(image, font, "I", {10, 5, 90, 35}, 0, 0x80FF0000u);
    int brightest = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = Pixel(image, x, y);
            EXPECT_EQ(GreenOf(p), 0);
            EXPECT_EQ(BlueOf(p), 0);
            brightest = std::max<int>(brightest, RedOf(p));
        }
    }
    EXPECT_EQ(brightest, 128);  // 255 x 128 / 255 over black
}

TEST_F(FontCompose, CalcRectAndWrongFormatsDrawNothing) {
    Image image = Filled(50, 30, 0xFF000000u);
    EXPECT_EQ(DrawTextToImage(image, font, "Hi", {0, 0, 50, 30}, DT_CALCRECT, 0xFFFFFFFFu), 20);
    EXPECT_EQ(ChangedBox(image, 0xFF000000u).right, -1);
    Image other(50, 30, Format::R5G6B5);
    EXPECT_EQ(DrawTextToImage(other, font, "Hi", {0, 0, 50, 30}, 0, 0xFFFFFFFFu), 0);
}

}  // namespace
