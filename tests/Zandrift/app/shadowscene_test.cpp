// The shadow scene rendered headless at 1024 x 768 by the application object
// with each skinning method: a screenshot taken through the screenshot
// requests shows the posts lit from the light's side, their shadows on the
// ground beside them and the clear colour above the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "../../platform/gfx/pixels.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "platform/math/math.h"
#include "shadowscene.h"

namespace {

using gfxtest::PixelAt;
using gfxtest::Rgba;

constexpr int kFramesBeforeCapture = 30;
constexpr int kPosts = 10;
constexpr float kPostRadius = 0.5f;

int Brightness(Rgba c) {
    return c.r + c.g + c.b;
}

// The median (by brightness) of the 3 x 3 pixels around a point.
Rgba MedianAround(const gfx::Image& image, int x, int y) {
    std::array<Rgba, 9> around;
    for (int i = 0; i < 9; ++i)
        around[i] = PixelAt(image, std::clamp(x + i % 3 - 1, 0, image.width - 1),
                            std::clamp(y + i / 3 - 1, 0, image.height - 1));
    std::nth_element(around.begin(), around.begin() + 4, around.end(),
                     [](Rgba a, Rgba b) { return Brightness(a) < Brightness(b); });
    return around[4];
}

std::string Describe(Rgba c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class ShadowSceneTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(StageShadowScene(std::string(ZD_TEST_DIR) + "/scenes",
                                     std::string(ZD_SOURCE_DIR) + "/data", &error))
            << error;
        ASSERT_TRUE(scene.Start(GetParam(), &error)) << error;
    }

    // The colour of the screenshot at a world point.
    Rgba At(const math::Vec3& point) const {
        const math::Vec3 p = math::Vec3TransformCoord(point, viewProjection);
        const int x = static_cast<int>((p.x + 1) / 2 * static_cast<float>(image.width));
        const int y = static_cast<int>((1 - p.y) / 2 * static_cast<float>(image.height));
        return MedianAround(image, x, y);
    }

    platform::MessageRecorder boxes;
    CShadowScene scene;
    gfx::Image image;
    math::Matrix viewProjection;
};

TEST_P(ShadowSceneTest, AScreenshotShowsThePostsLitAndShadowed) {
    CZandrift& app = scene.App();
    EXPECT_EQ(app.m_nSkinningMethod, GetParam());
    for (int frame = 0; frame < kFramesBeforeCapture; ++frame)
        scene.Frame();
    app.RequestScreenshot("Captures\\Capture", true, -1, -1);
    scene.Frame();
    // Every post is a shadow cluster of its own, drawn onto the ground each frame.
    EXPECT_EQ(scene.Receiver().GetShadowsDrawn(), kPosts * (kFramesBeforeCapture + 1));

    std::string error;
    ASSERT_TRUE(gfx::LoadImageFromFile("Captures/Capture00000.bmp", image, &error)) << error;
    ASSERT_EQ(image.width, CShadowScene::kWidth);
    ASSERT_EQ(image.height, CShadowScene::kHeight);
    viewProjection = scene.ViewProjection();

    // The light travels along +x, a little +y, downwards: the posts' faces
    // towards -x are lit, those towards +x are not, and each post's lower
    // half (the bone that does not sway) shades the ground towards +x.
    const math::Vec3 light = app.m_Light.direction;
    const math::Vec3 towardsLight = math::Vec3Normalize({-1, -1, 0}),
                     awayFromLight = math::Vec3Normalize({1, -1, 0});
    for (int i = 0; i < app.m_pMesh.GetSize(); ++i) {
        const CMesh* mesh = app.m_pMesh[i];
        if (!mesh || !(mesh->GetFlags() & RenderFlags::kShadowCaster)) continue;
        const math::Vec3 base = mesh->GetWorldPosition();
        const math::Vec3 middle = base + math::Vec3{0, 0, 1};
        const Rgba lit = At(middle + towardsLight * kPostRadius),
                   unlit = At(middle + awayFromLight * kPostRadius);
        EXPECT_GT(Brightness(lit), Brightness(unlit) * 3 / 2)
            << "post at " << base.x << ", " << base.y << ": lit " << Describe(lit) << ", unlit "
            << Describe(unlit);
        EXPECT_GT(lit.r, lit.b + 60) << Describe(lit);  // the posts' orange, not grey ground

        const float height = 1.2f;
        const math::Vec3 shadowed = base + math::Vec3{0, 0, height} + light * (height / -light.z);
        const Rgba shade = At(shadowed), open = At(base + math::Vec3{0, -1.2f, 0});
        EXPECT_LT(Brightness(shade), Brightness(open) * 3 / 4)
            << "post at " << base.x << ", " << base.y << ": shadow " << Describe(shade) << ", open "
            << Describe(open);
        // Grey ground stays grey in its shadow: the casters leave no colour.
        EXPECT_LE(std::max({shade.r, shade.g, shade.b}) - std::min({shade.r, shade.g, shade.b}), 12)
            << Describe(shade);
        EXPECT_LE(std::abs(open.r - open.b), 6) << Describe(open);
    }
    // Above the far edge of the ground: the clear colour.
    for (int x : {4, CShadowScene::kWidth / 2, CShadowScene::kWidth - 5}) {
        const Rgba sky = PixelAt(image, x, 4);
        EXPECT_EQ(Brightness(sky), 0) << x << ": " << Describe(sky);
    }
    EXPECT_TRUE(boxes.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(SkinningMethods, ShadowSceneTest, testing::Values(0, 1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Method" + std::to_string(info.param);
                         });

}  // namespace
