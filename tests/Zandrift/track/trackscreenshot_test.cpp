// The default track drawn by the application on a headless OpenGL device at
// 1024 x 768: a scene script creates "tracks/long.tra", the view looks along
// the course from behind its start, and the application's own screenshots
// show the sky, the terrain and the start gate, then, in the track render
// mode that draws the course line, the ribbon along the course. There is no
// camera object yet: the test sets the view and keeps the sky at the eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../../platform/gfx/pixels.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/scene/mesh9.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/imagefile.h"
#include "platform/math/math.h"

namespace {

using gfxtest::PixelAt;
using gfxtest::Rgba;

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kFrameTime = 0.01f;

constexpr char kScene[] = R"(
function InitApp() end
function InitScene() zd.TerrainCreateDB("tracks/long.tra") end
function UpdateScene(dt) end
function PreRenderScene() end
function RenderScene() end
)";

int Brightness(Rgba c) {
    return c.r + c.g + c.b;
}

std::string Describe(Rgba c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class TrackScreenshotTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        for (const char* folder : {"models", "textures", "skinning"})
            fs::copy(fs::path(ZD_STAGE_DIR) / folder, folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories("tracks");
        fs::copy_file(fs::path(ZD_STAGE_DIR) / "tracks/long.tra", "tracks/long.tra",
                      fs::copy_options::overwrite_existing);
        // The loading screen's picture, shown while the shadow jobs run.
        if (!fs::exists("textures/zandrift1.jpg")) {
            gfx::Image splash(4, 4);
            ASSERT_TRUE(gfx::SaveImageToFile("textures/zandrift1.jpg", splash, gfx::ImageFileType::Png));
        }
        fs::create_directories("scripts");
        ASSERT_TRUE(platform::WriteFileAtomic("scripts/trackscene.lua", kScene));

        g_ProgressBars.clear();
        std::string error;
        device = gfx::CreateHeadlessDevice(kWidth, kHeight, &error);
        ASSERT_NE(device, nullptr) << error;
        app = std::make_unique<CZandrift>();
        app->InitApp("scripts/trackscene.lua", "");
        app->OnCreateDevice(device.get());
        app->OnResetDevice();
        ASSERT_TRUE(app->m_DirtBike.HasTerrain());
        // The shadow data and the side file first, behind the loading screen.
        for (int frame = 0; frame < 10000 && !g_ProgressBars.empty(); ++frame)
            Frame();
        ASSERT_TRUE(g_ProgressBars.empty());
    }

    void TearDown() override {
        if (!app) return;
        app->OnLostDevice();
        app->OnDestroyDevice();
        app.reset();
        g_ProgressBars.clear();
    }

    void Frame() {
        app->LoadingFrameMove(time, kFrameTime);
        PlaceSkyAtTheEye();
        app->LoadingFrameRender(time, kFrameTime);
        device->Present();
        time += kFrameTime;
    }

    // Looks along the course from behind its start, a little upwards so
    // that the sky dome (which starts 20 degrees above the horizon) fills
    // the top of the picture.
    void LookAtTheStart() {
        CDirtBike& track = app->m_DirtBike;
        const SWayPoint& start = track.GetWayPoint(0);
        const math::Vec3 ahead = start.m_Direction;
        const math::Vec3 eye = start.m_Position - ahead * 3000 + math::Vec3{0, 0, 300};
        const math::Vec3 target = start.m_Position + ahead * 2000 + math::Vec3{0, 0, 600};
        const math::Matrix view = math::MatrixLookAtRH(eye, target, {0, 0, 1});
        // The camera holds this view through the frames.
        app->m_Camera.SetTransform(*math::MatrixInverse(view));
        app->m_Frustum.SetView(view);
        app->SetTransform(gfx::TransformType::View, view);
        app->SetTransform(gfx::TransformType::Projection, app->m_Frustum.m_Projection);
    }

    // The sky dome goes with the camera; while the view is set here rather
    // than by a camera, the test moves it to the eye after the frame move.
    void PlaceSkyAtTheEye() {
        CMesh* sky = app->m_DirtBike.m_pSkyMesh;
        const std::optional<math::Matrix> camera = math::MatrixInverse(app->m_Frustum.m_View);
        if (!sky || !camera) return;
        sky->SetTranslation({(*camera)[3][0], (*camera)[3][1], (*camera)[3][2]});
        sky->UpdateFrameMatrices(1);
    }

    // A frame, captured through the application's screenshot request.
    gfx::Image Shot(const char* prefix) {
        app->RequestScreenshot(prefix, false, -1, -1);
        Frame();
        gfx::Image image;
        std::string error;
        EXPECT_TRUE(gfx::LoadImageFromFile(std::string(prefix) + ".bmp", image, &error)) << error;
        return image;
    }

    // Screen position of a world point in the view set.
    math::Vec2 Project(const math::Vec3& point) const {
        const math::Vec3 p =
            math::Vec3TransformCoord(point, app->m_Frustum.m_View * app->m_Frustum.m_Projection);
        return {(p.x + 1) / 2 * kWidth, (1 - p.y) / 2 * kHeight};
    }

    Rgba At(const gfx::Image& image, const math::Vec2& at) const {
        return PixelAt(image, std::clamp(static_cast<int>(at.x), 0, kWidth - 1),
                       std::clamp(static_cast<int>(at.y), 0, kHeight - 1));
    }

    platform::MessageRecorder boxes;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<CZandrift> app;
    double time = 0;
};

TEST_F(TrackScreenshotTest, TheStartOfTheDefaultTrackShowsSkyTerrainGateAndCourseLine) {
    CDirtBike& track = app->m_DirtBike;
    ASSERT_GT(track.GetNumWayPoints(), 100);
    ASSERT_EQ(track.GetNumGateObjects(), 1);
    LookAtTheStart();
    Frame();
    const gfx::Image scene = Shot("Start");
    ASSERT_EQ(scene.width, kWidth);
    ASSERT_EQ(scene.height, kHeight);

    // The sky across the top.
    for (int x : {8, kWidth / 2, kWidth - 8}) {
        const Rgba sky = PixelAt(scene, x, 6);
        EXPECT_GT(Brightness(sky), 150) << x << ": " << Describe(sky);
        EXPECT_GE(sky.b, sky.r) << x << ": " << Describe(sky);
    }
    // The gate's red posts stand at both ends of its width (within a few
    // pixels of the projected ends, which lie at the posts' outer faces).
    const CMesh& gate = *track.GetGateObject(0);
    const math::Matrix& world = gate.GetTransform();
    const auto isRed = [](Rgba c) { return c.r > 120 && c.r > 2 * c.g && c.r > 2 * c.b; };
    for (float side : {-0.5f, 0.5f}) {
        for (float z : {100.0f, 200.0f, 300.0f}) {
            const math::Vec2 at = Project(math::Vec3TransformCoord({side * gate.extent.x, 0, z}, world));
            int red = 0;
            for (int dx = -24; dx <= 24; ++dx)
                red += isRed(At(scene, {at.x + static_cast<float>(dx), at.y})) ? 1 : 0;
            EXPECT_GE(red, 8) << side << ", " << z;
        }
    }
    // Between them, at the same height, the view passes through the gate.
    const Rgba through = At(scene, Project(math::Vec3TransformCoord({0, 0, 100}, world)));
    EXPECT_FALSE(isRed(through)) << Describe(through);
    // The terrain: ground (the road ahead of the gate, grass beside the
    // course) where without it the lower part of the sky dome shows; the
    // dome there is bluish, the ground is not.
    const SWayPoint& ahead = track.GetWayPoint(15);
    const math::Vec3 side{ahead.m_Direction.y, -ahead.m_Direction.x, 0};
    const math::Vec2 ground[] = {Project(ahead.m_Position), Project(ahead.m_Position + side * 2500),
                                 Project(ahead.m_Position - side * 2500)};
    track.m_bFlat = 1;  // a flat track draws nothing of itself
    const gfx::Image withoutTerrain = Shot("WithoutTerrain");
    track.m_bFlat = 0;
    for (const math::Vec2& at : ground) {
        const Rgba earth = At(scene, at), dome = At(withoutTerrain, at);
        EXPECT_GT(std::max(earth.r, earth.g), earth.b + 20)
            << at.x << ", " << at.y << ": " << Describe(earth);
        EXPECT_LE(dome.r, dome.b + 20) << at.x << ", " << at.y << ": " << Describe(dome);
    }

    // The track render mode of the course line: the ribbon along the
    // course, in the editor's yellow, over the terrain.
    app->SetTrackRenderMode(2);
    const gfx::Image course = Shot("Course");
    int yellow = 0;
    for (int i = 5; i < 40; ++i) {
        const Rgba line = At(course, Project(track.GetWayPoint(i).m_Position));
        if (line.r > line.b + 40 && line.g > line.b + 40) ++yellow;
    }
    EXPECT_GT(yellow, 25);
    for (const auto& message : boxes.Messages())
        ADD_FAILURE() << message.caption << ": " << message.text;
}

}  // namespace
