// Dialogs drawn on the headless device: the control texture's button face,
// text, four-colour backgrounds, a missing texture, device loss and font
// rebuilds, and the game's states surviving a dialog pass.
#include "platform/framework/dialogdevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"
#include "platform/framework/dialog.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/imagefile.h"
#include "tools/controltexture/controltexture.h"

namespace framework {
namespace {

using namespace gfx;

constexpr int kWidth = 320, kHeight = 160;
// Long enough for every colour to reach its state's colour.
constexpr float kSettled = 1.0f;

// Where the dialog sits on the screen and where its controls sit in it.
constexpr int kDialogX = 20, kDialogY = 10;
constexpr gfx::Rect kStaticRect{10, 10, 150, 40};
constexpr gfx::Rect kButtonRect{10, 60, 146, 114};  // the face's own size: texels map 1:1

struct Rgba {
    int r, g, b, a;
};

Rgba PixelAt(const Image& image, int x, int y) {
    const std::uint8_t* p = image.Row(y) + x * 4;
    return {p[2], p[1], p[0], p[3]};
}

::testing::AssertionResult NearRgb(Rgba got, Rgba want, int tolerance = 4) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

// Pixels of a screen rectangle whose red, green and blue all exceed `level`.
int BrightPixels(const Image& image, const gfx::Rect& rect, int level) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const Rgba p = PixelAt(image, x, y);
            if (p.r > level && p.g > level && p.b > level) ++count;
        }
    }
    return count;
}

gfx::Rect OnScreen(const gfx::Rect& r) {
    return {r.left + kDialogX, r.top + kDialogY, r.right + kDialogX, r.bottom + kDialogY};
}

class DeviceDialog : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        device_ = CreateHeadlessDevice(kWidth, kHeight, &error);
        ASSERT_TRUE(device_) << error;
        manager_.SetRenderer(&renderer_);
        dialog_.Init(&manager_);
        dialog_.SetLocation(kDialogX, kDialogY);
        dialog_.SetSize(200, 130);
        dialog_.AddStatic(1, "Zandrift", kStaticRect.left, kStaticRect.top, kStaticRect.Width(),
                          kStaticRect.Height());
        dialog_.AddButton(2, "OK", kButtonRect.left, kButtonRect.top, kButtonRect.Width(),
                          kButtonRect.Height());
    }

    void TearDown() override { manager_.OnDestroyDevice(); }

    // The control texture where the dialogs look for it.
    void WriteControlTexture() {
        ASSERT_TRUE(platform::MakeDirectories("UI"));
        std::string error;
        ASSERT_TRUE(SaveImageToFile("UI/DXUTControls7.png", texture_, ImageFileType::Png, &error)) << error;
    }

    void CreateDevice() { ASSERT_TRUE(manager_.OnCreateDevice(device_.get())); }

    Image Render(float elapsed = kSettled) {
        EXPECT_EQ(device_->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0), kOk);
        EXPECT_EQ(device_->BeginScene(), kOk);
        dialog_.OnRender(elapsed);
        EXPECT_EQ(device_->EndScene(), kOk);
        SurfacePtr back;
        EXPECT_EQ(device_->GetBackBuffer(&back), kOk);
        Image image;
        EXPECT_EQ(device_->GetRenderTargetData(back, &image), kOk);
        return image;
    }

    // The button face's texel at (x, y) of the face, tinted by the normal
    // state's 0x96FFFFFF and blended over black.
    Rgba FaceOverBlack(int x, int y) const {
        const Rgba t = PixelAt(texture_, x, y);
        const double a = t.a / 255.0 * 0x96 / 255.0;
        return {static_cast<int>(t.r * a + 0.5), static_cast<int>(t.g * a + 0.5),
                static_cast<int>(t.b * a + 0.5), 255};
    }

    // Checks what a settled frame with the control texture shows.
    void ExpectButtonAndText(const Image& image) {
        const gfx::Rect button = OnScreen(kButtonRect);
        // Left of the centred label: face only, texel for pixel (the rim
        // pixels catch a one-texel shift).
        for (auto [fx, fy] : {std::pair{2, 27}, {8, 27}, {20, 10}, {30, 45}, {20, 51}}) {
            EXPECT_TRUE(NearRgb(PixelAt(image, button.left + fx, button.top + fy), FaceOverBlack(fx, fy)))
                << "face texel " << fx << ", " << fy;
        }
        // The white label stands out of the dark face; the face alone never
        // gets that bright.
        const gfx::Rect label{button.left + 48, button.top + 12, button.right - 48, button.bottom - 12};
        EXPECT_GT(BrightPixels(image, label, 200), 15);
        EXPECT_GT(BrightPixels(image, OnScreen(kStaticRect), 128), 40);
        EXPECT_TRUE(NearRgb(PixelAt(image, kWidth - 2, kHeight - 2), {0, 0, 0, 255}));
        EXPECT_TRUE(NearRgb(PixelAt(image, kDialogX + 5, kDialogY + 50), {0, 0, 0, 255}));
    }

    std::unique_ptr<Device> device_;
    DialogResourceManager manager_;
    DeviceDialogRenderer renderer_;
    Dialog dialog_;
    const Image texture_ = tools::PaintControlTexture();
};

TEST_F(DeviceDialog, DrawsTheButtonFaceFromTheControlTextureAndTheTexts) {
    WriteControlTexture();
    CreateDevice();
    ASSERT_TRUE(renderer_.Texture(dialog_.GetTextureNodeIndex(0)));
    ExpectButtonAndText(Render());
}

TEST_F(DeviceDialog, BackgroundInterpolatesItsFourCornerColours) {
    CreateDevice();
    dialog_.RemoveAllControls();
    dialog_.SetBackgroundColors(0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
    const Image image = Render();
    const int l = kDialogX, t = kDialogY, r = kDialogX + 199, b = kDialogY + 129;
    EXPECT_TRUE(NearRgb(PixelAt(image, l, t), {255, 0, 0, 255}, 6));
    EXPECT_TRUE(NearRgb(PixelAt(image, r, t), {0, 255, 0, 255}, 6));
    EXPECT_TRUE(NearRgb(PixelAt(image, l, b), {0, 0, 255, 255}, 6));
    EXPECT_TRUE(NearRgb(PixelAt(image, r, b), {255, 255, 255, 255}, 6));
    // Exactly the dialog's rectangle: the pixels around it stay black.
    for (auto [x, y] : {std::pair{l - 1, t}, {l, t - 1}, {r + 1, b}, {r, b + 1}})
        EXPECT_TRUE(NearRgb(PixelAt(image, x, y), {0, 0, 0, 255})) << x << ", " << y;
}

TEST_F(DeviceDialog, MissingTextureIsLoggedOnceAndTextStillDraws) {
    OpenLogFile("log.txt");
    CreateDevice();
    Render();
    const Image image = Render();
    CloseLogFile();

    EXPECT_FALSE(renderer_.Texture(dialog_.GetTextureNodeIndex(0)));
    EXPECT_GT(BrightPixels(image, OnScreen(kStaticRect), 128), 40);
    EXPECT_GT(BrightPixels(image, OnScreen(kButtonRect), 200), 15) << "the button's label";
    const gfx::Rect button = OnScreen(kButtonRect);
    EXPECT_TRUE(NearRgb(PixelAt(image, button.left + 8, button.top + 27), {0, 0, 0, 255})) << "no face";

    // One line names the texture, however often the dialog is drawn.
    std::ifstream log("log.txt");
    int lines = 0;
    for (std::string line; std::getline(log, line);)
        lines += line.find("DXUTControls7.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Device loss, reset and the dialogs' periodic font rebuild (which replaces
// every font node) leave the renderer drawing the same picture.
TEST_F(DeviceDialog, KeepsDrawingAfterLostResetAndFontRebuild) {
    WriteControlTexture();
    CreateDevice();
    ExpectButtonAndText(Render());

    manager_.OnLostDevice();
    ASSERT_TRUE(manager_.OnResetDevice());
    ExpectButtonAndText(Render());

    Render(7.0f);  // past the rebuild interval: the next frame rebuilds
    const FontNode* before = manager_.GetFontNode(0);
    ASSERT_NE(before, nullptr);
    const int heightBefore = before->height;
    ExpectButtonAndText(Render());
    EXPECT_NE(manager_.GetFontNode(0)->height, heightBefore) << "the fonts were rebuilt";
}

TEST_F(DeviceDialog, PutsTheGameStatesBack) {
    WriteControlTexture();
    CreateDevice();
    dialog_.SetBackgroundColors(0x80102030);
    device_->SetRenderState(RenderState::ZEnable, 1u);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0u);
    device_->SetRenderState(RenderState::Lighting, 1u);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_->SetTexture(0, nullptr);
    device_->SetFVF(FVF::XYZ | FVF::Normal);

    Render();

    std::uint32_t value = 0;
    device_->GetRenderState(RenderState::ZEnable, &value);
    EXPECT_EQ(value, 1u);
    device_->GetRenderState(RenderState::AlphaBlendEnable, &value);
    EXPECT_EQ(value, 0u);
    device_->GetRenderState(RenderState::Lighting, &value);
    EXPECT_EQ(value, 1u);
    device_->GetTextureStageState(0, TextureStageState::ColorOp, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(TextureOp::Modulate));
    device_->GetTextureStageState(0, TextureStageState::AlphaOp, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    EXPECT_FALSE(device_->GetTexture(0));
    EXPECT_EQ(device_->GetFVF(), FVF::XYZ | FVF::Normal);
}

}  // namespace
}  // namespace framework
