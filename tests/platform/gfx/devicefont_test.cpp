// Text drawn through the device: the pixels match the CPU compositor's for
// the same layout, clipping and alpha hold, measuring draws nothing, and a
// sprite batches texts; the text helper moves down one line per line.
#include "platform/gfx/devicefont.h"

#include <gtest/gtest.h>

#include "platform/gfx/fontcompose.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/texthelper.h"
#include "tests/platform/gfx/draw2d_support.h"

namespace {

using namespace draw2d_test;

constexpr Color kWhite = 0xFFFFFFFF;

FontDesc Arial(int height) {
    FontDesc d;
    d.height = height;
    d.weight = 700;
    return d;
}

// Pixels of the image where some channel is above the threshold, and the
// box around them.
struct Ink {
    int count = 0;
    Rect box{1 << 30, 1 << 30, -1, -1};
};
Ink InkOf(const Image& image, int threshold = 40) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgba p = PixelAt(image, x, y);
            if (std::max({p.r, p.g, p.b}) <= threshold) continue;
            ++ink.count;
            ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x + 1),
                       std::max(ink.box.bottom, y + 1)};
        }
    return ink;
}

class DeviceFontTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        font_ = std::make_unique<DeviceFont>(*device_);
        std::string error;
        ASSERT_EQ(font_->Create(Arial(15), &error), kOk) << error;
    }
    int Draw(const std::string& text, Rect rect, std::uint32_t format, Color color,
             Sprite* sprite = nullptr) {
        EXPECT_EQ(device_->BeginScene(), kOk);
        const int height = font_->DrawText(sprite, text, -1, &rect, format, color);
        EXPECT_EQ(device_->EndScene(), kOk);
        return height;
    }
    std::unique_ptr<DeviceFont> font_;
};

TEST_F(DeviceFontTest, PixelsMatchTheCpuCompositor) {
    const Rect rect{3, 5, 60, 40};
    const std::uint32_t format = DT_CENTER | DT_WORDBREAK;
    const std::string text = "Lap 3\nGo!";
    EXPECT_EQ(Draw(text, rect, format, kWhite), font_->GetFont().Layout(text, rect, format).height);
    const Image drawn = BackBuffer();

    Image expected(kWidth, kHeight, Format::X8R8G8B8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            reinterpret_cast<std::uint32_t*>(expected.Row(y))[x] = 0xFF000000;
    DrawTextToImage(expected, font_->GetFont(), text, rect, format, kWhite);

    ASSERT_GT(InkOf(expected).count, 50);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, std::abs(PixelAt(drawn, x, y).r - PixelAt(expected, x, y).r));
    EXPECT_LE(worst, 6);
}

TEST_F(DeviceFontTest, ClipsToTheRectangleUnlessNoClip) {
    const Rect narrow{10, 10, 30, 30};
    Draw("WWWWWWWW", narrow, DT_SINGLELINE, kWhite);
    const Ink clipped = InkOf(BackBuffer());
    ASSERT_GT(clipped.count, 0);
    EXPECT_GE(clipped.box.left, 10);
    EXPECT_LE(clipped.box.right, 30);

    device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
    Draw("WWWWWWWW", narrow, DT_SINGLELINE | DT_NOCLIP, kWhite);
    EXPECT_GT(InkOf(BackBuffer()).box.right, 30);
}

TEST_F(DeviceFontTest, ColourAlphaBlendsTheText) {
    const Rect rect{2, 2, 60, 40};
    Draw("H", rect, DT_LEFT, 0xFFFF0000);
    const Image opaque = BackBuffer();
    device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
    Draw("H", rect, DT_LEFT, 0x80FF0000);
    const Image half = BackBuffer();
    // The stem of the H: full coverage, so the red channel shows the alpha.
    const Ink ink = InkOf(opaque, 250);
    ASSERT_GT(ink.count, 0);
    const int x = ink.box.left, y = (ink.box.top + ink.box.bottom) / 2 - 3;
    EXPECT_TRUE(NearRgb(PixelAt(opaque, x, y), {255, 0, 0, 0}));
    EXPECT_TRUE(NearRgb(PixelAt(half, x, y), {128, 0, 0, 0}));
}

TEST_F(DeviceFontTest, CalcRectMeasuresWithoutDrawing) {
    RecordingDevice recorder;
    DeviceFont font(recorder);
    ASSERT_EQ(font.Create(Arial(15)), kOk);
    Rect rect{4, 6, 4, 6};
    const int height = font.DrawText(nullptr, "two\nlines", -1, &rect, DT_CALCRECT, kWhite);
    EXPECT_EQ(height, 2 * font.GetFont().LineHeight());
    EXPECT_EQ(rect.bottom - rect.top, height);
    EXPECT_GT(rect.right, 4);
    EXPECT_EQ(recorder.CountOf("DrawPrimitiveUP"), 0);

    // A count cuts the text: only "two" is measured.
    Rect first{0, 0, 0, 0};
    EXPECT_EQ(font.DrawText(nullptr, "two\nlines", 3, &first, DT_CALCRECT, kWhite),
              font.GetFont().LineHeight());
}

TEST_F(DeviceFontTest, TextsThroughOneSpriteShareItsBatch) {
    RecordingDevice recorder;
    DeviceFont font(recorder);
    ASSERT_EQ(font.Create(Arial(15)), kOk);
    ASSERT_EQ(recorder.BeginScene(), kOk);
    Sprite sprite(recorder);
    ASSERT_EQ(sprite.Begin(SpriteFlag::AlphaBlend | SpriteFlag::SortTexture), kOk);
    Rect a{0, 0, 200, 20}, b{0, 20, 200, 40};
    font.DrawText(&sprite, "first", -1, &a, DT_LEFT, kWhite);
    font.DrawText(&sprite, "second", -1, &b, DT_LEFT, kWhite);
    EXPECT_EQ(recorder.CountOf("DrawPrimitiveUP"), 0) << "nothing drawn before the sprite flushes";
    ASSERT_EQ(sprite.End(), kOk);
    EXPECT_EQ(recorder.CountOf("DrawPrimitiveUP"), 1);

    recorder.ClearCalls();
    font.DrawText(nullptr, "alone", -1, &a, DT_LEFT, kWhite);
    EXPECT_EQ(recorder.CountOf("DrawPrimitiveUP"), 1) << "without a sprite the font draws at once";
}

TEST_F(DeviceFontTest, MissingFaceFileIsReported) {
    DeviceFont font(*device_);
    std::string error;
    EXPECT_EQ(font.Create(Arial(15), &error, {"no-such-folder"}), kFail);
    EXPECT_NE(error.find("LiberationSans-Bold.ttf"), std::string::npos) << error;
    Rect r{0, 0, 10, 10};
    EXPECT_EQ(font.DrawText(nullptr, "x", -1, &r, 0, kWhite), 0);
}

TEST_F(DeviceFontTest, TextHelperDrawsLineBelowLine) {
    Sprite sprite(*device_);
    TextHelper helper(font_.get(), &sprite, 15);
    ASSERT_EQ(device_->BeginScene(), kOk);
    ASSERT_EQ(helper.Begin(), kOk);
    helper.SetInsertionPos(5, 2);
    helper.SetForegroundColor(0xFF00FF00);
    EXPECT_EQ(helper.DrawTextLine("I"), kOk);
    EXPECT_EQ(helper.DrawFormattedTextLine("%d", 1), kOk);
    ASSERT_EQ(helper.End(), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    EXPECT_EQ(helper.InsertionY(), 32);

    const Image image = BackBuffer();
    const Ink upper = InkOf(image);
    ASSERT_GT(upper.count, 0);
    EXPECT_GE(upper.box.top, 2);
    EXPECT_GE(upper.box.bottom, 17 + 5) << "the second line starts one line height lower";
    EXPECT_LT(upper.box.bottom, 32);
    EXPECT_TRUE(NearRgb(PixelAt(image, upper.box.left, upper.box.top + 5), {0, 255, 0, 0}, 40));
}

}  // namespace
