// The shadow pass and depth shading drawn by the OpenGL device (headless).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../scene/fakerenderable.h"
#include "Zandrift/app/zandrift.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/matrix.h"

namespace {

using gfx::RenderState;
using FakeMesh = TFakeRenderable<CMesh>;

struct NormalVertex {
    float x, y, z, nx, ny, nz;
};
constexpr std::uint32_t kNormalFvf = gfx::FVF::XYZ | gfx::FVF::Normal;

// Blue and alpha of a pixel of a 32-bit image (stored B, G, R, A).
int Blue(const gfx::Image& image, int x, int y) {
    return image.Row(y)[x * 4];
}
int Alpha(const gfx::Image& image, int x, int y) {
    return image.Row(y)[x * 4 + 3];
}

class LightsRenderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        device = gfx::CreateHeadlessDevice(128, 128, &error);
        ASSERT_TRUE(device) << error;
        platform::MakeDirectories("scripts");
        ASSERT_TRUE(platform::WriteFileAtomic("scripts/empty.lua", "function InitScene() end\n"));
        app = std::make_unique<CZandrift>();
        app->InitApp("scripts/empty.lua", "");
        app->OnCreateDevice(device.get());
        app->OnResetDevice();
    }
    void TearDown() override {
        if (!app) return;
        app->OnLostDevice();
        app->OnDestroyDevice();
        app.reset();  // before the device it drew with
    }

    // Both windings of a quad, so culling cannot hide it.
    void DrawQuad(const math::Vec3& a, const math::Vec3& b, const math::Vec3& c, const math::Vec3& d,
                  const math::Vec3& normal) {
        std::vector<NormalVertex> v;
        for (const math::Vec3* p : {&a, &b, &c, &a, &c, &d, &a, &c, &b, &a, &d, &c})
            v.push_back({p->x, p->y, p->z, normal.x, normal.y, normal.z});
        device->SetFVF(kNormalFvf);
        device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, 4, v.data(), sizeof(NormalVertex));
    }
    void SetWhiteMaterial() {
        gfx::Material material;
        material.diffuse = material.ambient = {1, 1, 1, 1};
        app->SetMaterial(material);
    }

    platform::MessageRecorder boxes;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<CZandrift> app;
};

TEST_F(LightsRenderTest, ShadowTextureReceivesTheCastersSilhouette) {
    auto* caster = new FakeMesh();
    caster->fake.position = {50, 20, 3};
    caster->fake.radius = 4;
    app->AddMesh(caster);
    app->SetDirectionalLightDirection(0.3f, 0.2f, -1);
    // A flat square half as wide as its bounding sphere, drawn like a mesh:
    // through the application's wrappers and with the flags it is given.
    caster->onRender = [this](const SFakeRenderState& state) {
        app->SetTransform(gfx::TransformType::World, math::MatrixTranslation(state.position));
        SetWhiteMaterial();
        if (state.flags & RenderFlags::kDepthAlways)
            device->SetRenderState(RenderState::ZFunc, gfx::Cmp::Always);
        if (state.flags & RenderFlags::kNoDepthWrite) device->SetRenderState(RenderState::ZWriteEnable, 0u);
        const float h = state.radius / 2;
        DrawQuad({-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, 1});
    };
    ASSERT_EQ(device->BeginScene(), gfx::kOk);
    app->RenderScene(1);
    device->EndScene();

    ASSERT_TRUE(app->m_pShadowTexture);
    gfx::Image shadow;
    ASSERT_EQ(device->GetRenderTargetData(app->m_pShadowTexture->GetSurfaceLevel(0), &shadow), gfx::kOk);
    ASSERT_EQ(shadow.width, 512);
    // The square spans about a quarter of the texture around its middle
    // (the projection is two radii wide on each side).
    EXPECT_GT(Alpha(shadow, 256, 256), 200);
    EXPECT_GT(Alpha(shadow, 256 + 40, 256 - 40), 200);
    for (const auto& [x, y] : {std::pair{4, 4}, {507, 4}, {4, 507}, {507, 507}, {256, 20}, {20, 256}})
        EXPECT_EQ(Alpha(shadow, x, y), 0) << x << "," << y;
}

TEST_F(LightsRenderTest, DepthShadingDrawsNearShapesBrightAndFarOnesDark) {
    // Camera at the origin looking along +y; no meshes, so the fog runs
    // from 400 to 1400.
    app->m_Frustum.m_View = math::MatrixLookAtRH({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    app->m_bDepthShading = 1;
    app->SetDepthShading();
    device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), gfx::kOk);
    app->SetDefaultRenderStates();
    app->SetTransform(gfx::TransformType::View, app->m_Frustum.m_View);
    app->SetTransform(gfx::TransformType::Projection, math::MatrixPerspectiveFovRH(1.5707963f, 1, 10, 10000));
    app->SetTransform(gfx::TransformType::World, math::Matrix());
    gfx::Material red;
    red.diffuse = {1, 0, 0, 1};
    app->SetMaterial(red);  // depth shading draws it white
    const math::Vec3 towardsCamera{0, -1, 0};
    // Near square on the left of the screen, far one on the right.
    DrawQuad({-400, 450, -100}, {-50, 450, -100}, {-50, 450, 100}, {-400, 450, 100}, towardsCamera);
    DrawQuad({150, 1350, -300}, {1200, 1350, -300}, {1200, 1350, 300}, {150, 1350, 300}, towardsCamera);
    device->EndScene();

    gfx::SurfacePtr back;
    ASSERT_EQ(device->GetBackBuffer(&back), gfx::kOk);
    gfx::Image image;
    ASSERT_EQ(device->GetRenderTargetData(back, &image), gfx::kOk);
    const int nearBlue = Blue(image, 32, 64), farBlue = Blue(image, 96, 64);
    // White lit by the ambient half only: 128 unfogged; 5 % fog near, 95 % far.
    EXPECT_NEAR(nearBlue, 128 * 0.95, 8);
    EXPECT_NEAR(farBlue, 128 * 0.05, 8);
    // The material's colour is gone: grey, not red.
    EXPECT_NEAR(image.Row(64)[32 * 4 + 2], nearBlue, 2);
}

}  // namespace
