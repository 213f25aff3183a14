// Terrain on the OpenGL device (headless): a ridge lit from one side after
// the lighting job, seen from straight above; and the object shadows the
// lighting job renders from above.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "../scene/fakerenderable.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/services.h"
#include "Zandrift/app/zandrift.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "terrainfixture.h"

namespace {

constexpr int kSize = 128;

gfx::TexturePtr WhiteTexture(gfx::Device& device, int size) {
    gfx::TexturePtr texture;
    EXPECT_EQ(device.CreateTexture(size, size, 0, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture),
              gfx::kOk);
    for (int level = 0; level < texture->LevelCount(); ++level) {
        gfx::SurfaceDesc desc;
        texture->GetLevelDesc(level, &desc);
        gfx::LockedRect locked;
        texture->LockRect(level, &locked, nullptr, 0);
        for (int y = 0; y < desc.height; ++y)
            for (int x = 0; x < desc.width; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) +
                                                 y * locked.pitch)[x] =
                    0x40FFFFFF;  // alpha a quarter: the bake makes it opaque
        texture->UnlockRect(level);
    }
    return texture;
}

TEST(TerrainRender, RidgeShowsItsLitAndItsShadedSlope) {
    std::string error;
    std::unique_ptr<gfx::Device> device = gfx::CreateHeadlessDevice(kSize, kSize, &error);
    ASSERT_TRUE(device) << error;
    g_ProgressBars.clear();

    // A ridge along y at x = 160, its slopes facing -x and +x; the light
    // travels +x and down, so the -x slope faces it.
    TerrainGrid grid(
        32, 320, [](int i, int) { return 100.0f - 6.0f * std::abs(i - 16); }, 8);
    CFrustum frustum;
    const math::Vec3 eye{160, 160, 900};
    frustum.SetView(math::MatrixLookAtRH(eye, {160, 160, 0}, {0, 1, 0}));
    frustum.SetProjection(math::MatrixPerspectiveFovRH(0.5f, 1, 10, 2000));
    frustum.Update();
    grid.params.m_pFrustum = &frustum;
    grid.params.m_pTrackColorTexture = WhiteTexture(*device, 32);
    grid.params.m_pDetailTexture = WhiteTexture(*device, 4);
    grid.params.m_LightDirection = math::Vec3Normalize({1, 0, -1});
    grid.params.m_Ambient = {0.3f, 0.3f, 0.3f, 0};
    grid.params.m_Diffuse = {0.7f, 0.7f, 0.7f, 0};
    CTerrain& terrain = grid.Create(0);
    terrain.GenerateShadowData(1);
    while (!g_ProgressBars.empty()) {
        const SProgressBar job = g_ProgressBars.front();
        char text[kProgressTextBytes];
        float progress;
        if (job.callback(job.data, text, &progress, 64)) g_ProgressBars.erase(g_ProgressBars.begin());
    }

    terrain.InitDeviceObjects(device.get(), device->GetCaps());
    ASSERT_EQ(terrain.RestoreDeviceObjects(), gfx::kOk);
    device->SetTransform(gfx::TransformType::View, frustum.m_View);
    device->SetTransform(gfx::TransformType::Projection, frustum.m_Projection);
    device->SetRenderState(gfx::RenderState::ZEnable, 1u);
    ASSERT_EQ(device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0),
              gfx::kOk);
    ASSERT_EQ(device->BeginScene(), gfx::kOk);
    ASSERT_EQ(terrain.Render(), gfx::kOk);
    ASSERT_EQ(device->EndScene(), gfx::kOk);
    EXPECT_GT(terrain.GetNumTriangles(), 0);

    gfx::SurfacePtr back;
    ASSERT_EQ(device->GetBackBuffer(&back), gfx::kOk);
    gfx::Image image;
    ASSERT_EQ(device->GetRenderTargetData(back, &image), gfx::kOk);
    auto redAt = [&](float x, float y) {
        const math::Vec3 p = math::Vec3TransformCoord({x, y, 100.0f - 6.0f * std::abs(x / 10 - 16)},
                                                      frustum.m_View * frustum.m_Projection);
        const int px = static_cast<int>((p.x + 1) / 2 * kSize), py = static_cast<int>((1 - p.y) / 2 * kSize);
        return static_cast<int>(image.Row(py)[px * 4 + 2]);
    };
    // Slopes of 0.6: normals (-+0.6, 0, -1) / |..|; the light meets the
    // one facing it at dot 1.6 / (sqrt 2 x 1.166), the other at 0.4 / ...
    const float denominator = std::sqrt(2.0f) * std::sqrt(1.36f);
    const int lit = redAt(100, 160), shaded = redAt(220, 160);
    EXPECT_NEAR(lit, 255 * (0.3f + 0.7f * 1.6f / denominator), 8) << lit;
    EXPECT_NEAR(shaded, 255 * (0.3f + 0.7f * 0.4f / denominator), 8) << shaded;
    // Outside the 320 x 320 grid this terrain owns nothing: background.
    const math::Vec3 corner = math::Vec3TransformCoord({-40, -40, 0}, frustum.m_View * frustum.m_Projection);
    if (std::abs(corner.x) < 1 && std::abs(corner.y) < 1) {
        const int px = static_cast<int>((corner.x + 1) / 2 * kSize),
                  py = static_cast<int>((1 - corner.y) / 2 * kSize);
        EXPECT_EQ(image.Row(py)[px * 4 + 2], 0);
    }
}

using FakeMesh = TFakeRenderable<CMesh>;

TEST(TerrainRender, ObjectsMarkTheGroundBeneathThemAsShadowed) {
    std::string error;
    std::unique_ptr<gfx::Device> device = gfx::CreateHeadlessDevice(kSize, kSize, &error);
    ASSERT_TRUE(device) << error;
    g_ProgressBars.clear();
    platform::MessageRecorder boxes;
    platform::MakeDirectories("scripts");
    ASSERT_TRUE(platform::WriteFileAtomic("scripts/empty.lua", "function InitScene() end\n"));
    auto app = std::make_unique<CZandrift>();
    app->InitApp("scripts/empty.lua", "");
    app->OnCreateDevice(device.get());
    app->OnResetDevice();

    app->SetDirectionalLightDirection(0, 0, -1);
    // A dark square 20 wide, 20 above the ground at (120, 200).
    auto* object = new FakeMesh();
    object->fake.position = {120, 200, 20};
    object->fake.radius = 10;
    object->fake.shadow.pass = 0;
    app->AddMesh(object);
    object->onRender = [&](const SFakeRenderState& state) {
        app->SetTransform(gfx::TransformType::World, math::MatrixTranslation(state.position));
        gfx::Material dark;
        dark.diffuse = dark.ambient = {0.1f, 0.1f, 0.1f, 1};
        app->SetMaterial(dark);
        struct V {
            float x, y, z, nx, ny, nz;
        } v[12];
        const float h = 10;
        const math::Vec3 corners[6] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0},
                                       {-h, -h, 0}, {h, h, 0},  {-h, h, 0}};
        for (int k = 0; k < 6; ++k) {
            v[k] = {corners[k].x, corners[k].y, 0, 0, 0, 1};
            v[11 - k] = v[k];
        }
        device->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
        device->SetFVF(gfx::FVF::XYZ | gfx::FVF::Normal);
        device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, 4, v, sizeof(V));
    };

    TerrainPairFixture f(
        32, 320, [](int, int) { return 0.0f; }, [](int, int) { return 0.0f; });
    f.params.m_pFrustum = &app->m_Frustum;
    f.params.m_LightDirection = {0, 0, -1};
    CTerrainTrackAndPerimeter& terrain = app->m_DirtBike.m_Terrain;
    ASSERT_EQ(terrain.Create(app.get(), f.params), 1);
    terrain.InitDeviceObjects(device.get());
    ASSERT_EQ(terrain.RestoreDeviceObjects(), gfx::kOk);
    app->m_DirtBike.m_TerrainGeom = dCreatePlane(nullptr, 0, 0, 1, 0);
    const math::Matrix view = app->m_Frustum.m_View;

    terrain.GetTrack().GenerateShadowData(2);
    int calls = 0;
    while (!g_ProgressBars.empty() && calls++ < 1000)
        app->LoadingFrameMove(0, 0.01f);
    ASSERT_TRUE(g_ProgressBars.empty());

    // Under the square (nodes 11..12, 19..20): shadowed. The object pass
    // draws its ground at step 4, so node (12, 20) also holds the height of
    // the shadow the object casts (shadow radius 20: (20 + 10) / 10).
    for (const auto& [i, j] : {std::pair{12, 20}, {11, 19}, {12, 19}}) {
        EXPECT_EQ(f.trackCells[i + 32 * j].m_bLit, 0) << i << "," << j;
        EXPECT_FLOAT_EQ(f.trackLights[i + 32 * j].m_Color[0], app->m_ShadowColor.r);
    }
    EXPECT_EQ(f.trackCells[12 + 32 * 20].m_nShadowHeight, 3);
    for (const auto& [i, j] : {std::pair{25, 5}, {10, 5}, {25, 20}})
        EXPECT_EQ(f.trackCells[i + 32 * j].m_bLit, 1) << i << "," << j;
    // The frame's target and view are back.
    gfx::SurfacePtr target, back;
    device->GetRenderTarget(0, &target);
    device->GetBackBuffer(&back);
    EXPECT_EQ(target, back);
    EXPECT_EQ(std::memcmp(&app->m_Frustum.m_View, &view, sizeof(view)), 0);

    app->m_DirtBike.DestroyCollisionGeom();
    app->OnLostDevice();
    app->OnDestroyDevice();
    app.reset();
}

}  // namespace
