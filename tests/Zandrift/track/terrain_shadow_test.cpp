// Terrain light: shadow marches, the lit test for objects, the lighting job
// with its bake into the colour texture, and projected shadows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../app/appfixture.h"
#include "Zandrift/track/trackcolor.h"
#include "platform/gfx/recording.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "terrainfixture.h"

namespace {

// Runs a queued job to its end; returns the number of calls it took.
int RunJobs(std::string* firstText = nullptr) {
    int calls = 0;
    while (!g_ProgressBars.empty()) {
        const SProgressBar job = g_ProgressBars.front();
        char text[kProgressTextBytes] = {};
        float progress = -1;
        const int done = job.callback(job.data, text, &progress, job.steps);
        if (calls++ == 0 && firstText) *firstText = text;
        if (done) g_ProgressBars.erase(g_ProgressBars.begin());
        if (calls > 10000) break;
    }
    return calls;
}

class TerrainLight : public testing::Test {
protected:
    void SetUp() override { g_ProgressBars.clear(); }
    void TearDown() override { g_ProgressBars.clear(); }
};

TEST_F(TerrainLight, ShadowMarchFindsTheLastOccluderTowardsTheLight) {
    // Node length 10. Walls: column 8 (100 high) in a 16-grid; in a
    // 64-grid column 37 (30 high) and column 30 (50 high).
    TerrainGrid wall(16, 160, [](int i, int) { return i == 8 ? 100.0f : 0.0f; });
    CTerrain& t = wall.Create(0);
    const math::Vec3 steep = math::Vec3Normalize({1, 0, -1});  // travelling +x and down
    EXPECT_EQ(t.ComputeShadowAt(10, 3, steep), 0);             // the wall stands towards the light
    EXPECT_EQ(wall.C(10, 3).m_nShadowHeight, 10);
    EXPECT_EQ(t.ComputeShadowAt(4, 3, steep), 1);  // the ray climbs past the top before reaching it
    EXPECT_EQ(wall.C(4, 3).m_nShadowHeight, 0);
    EXPECT_EQ(t.ComputeShadowAt(10, 3, {0, 0, -1}), 1);  // light from straight above

    TerrainGrid walls(64, 640, [](int i, int) { return i == 37 ? 30.0f : i == 30 ? 50.0f : 0.0f; });
    CTerrain& u = walls.Create(0);
    EXPECT_EQ(u.ComputeShadowAt(40, 0, math::Vec3Normalize({1, 0, -0.2f})), 0);
    EXPECT_EQ(walls.C(40, 0).m_nShadowHeight, 5);
}

TEST_F(TerrainLight, ObjectsAreLitUnlessAllFourGroundNodesHoldAHigherShadow) {
    // Flat ground with one spike (so the ground lies below the maximum);
    // every cell unlit with shadow height 10 (an occluder 100 high).
    TerrainGrid grid(16, 160, [](int i, int j) { return i == 12 && j == 12 ? 200.0f : 0.0f; });
    for (STerrainCell& c : grid.cells)
        c.m_nShadowHeight = 10, c.m_bLit = 0;
    grid.C(4, 5).m_bLit = 1;
    grid.C(7, 3).m_nShadowHeight = 2;
    CTerrain& t = grid.Create(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const math::Vec3 down{0, 0, -1};
    struct Case {
        const char* what;
        float x, y, z;
        math::Vec3 d;
        int lit;
    } cases[] = {
        {"below the shadows of four unlit nodes", 21, 21, 50, down, 0},
        {"above the shadows", 21, 21, 150, down, 1},
        {"above the terrain's maximum", 21, 21, 250, down, 1},
        {"a lit node among the four", 31, 41, 50, down, 1},      // nodes (3..4, 4..5)
        {"a lower shadow among the four", 61, 21, 50, down, 1},  // nodes (6..7, 2..3)
        {"light going up never reaches ground", 21, 21, 50, {0, 0, 1}, 1},
        {"position not a number", nan, 21, 50, down, 1},
        {"direction not a number", 21, 21, 50, {nan, 0, -1}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.IsLit(c.x, c.y, c.z, c.d), c.lit) << c.what;
}

// A 4 x 4 colour texture with three mip levels, every texel's bytes known.
struct ColourTexture {
    explicit ColourTexture(gfx::Device& device) {
        EXPECT_EQ(device.CreateTexture(4, 4, 0, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture),
                  gfx::kOk);
        for (int level = 0; level < texture->LevelCount(); ++level) {
            gfx::LockedRect locked;
            texture->LockRect(level, &locked, nullptr, 0);
            const int size = 4 >> level;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    Texel(locked, x, y) = Original(level, x, y);
            texture->UnlockRect(level);
        }
    }
    static std::uint32_t& Texel(const gfx::LockedRect& locked, int x, int y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) +
                                                y * locked.pitch)[x];
    }
    // Alpha 64 and 63 alternate; colours differ per texel and level.
    static std::uint32_t Original(int level, int x, int y) {
        const int alpha = (x + y) % 2 ? 63 : 64;
        return gfx::ColorArgb(alpha, 200 - 10 * x, 180 - 20 * y, 100 + 30 * level);
    }
    std::uint32_t Read(int level, int x, int y) {
        gfx::LockedRect locked;
        texture->LockRect(level, &locked, nullptr, gfx::Lock::ReadOnly);
        const std::uint32_t value = Texel(locked, x, y);
        texture->UnlockRect(level);
        return value;
    }
    gfx::TexturePtr texture;
};

TEST_F(TerrainLight, LightingJobIsQueuedOnceAndBakedOnceIntoEveryLevel) {
    gfx::RecordingDevice device;
    ColourTexture colour(device);
    // Rows rise in y, so every grid row has its own normal and light.
    TerrainGrid grid(4, 40, [](int, int j) { return 4.0f * (j == 3 ? 1 : j); });
    grid.params.m_pTrackColorTexture = colour.texture;
    grid.params.m_LightDirection = math::Vec3Normalize({0, 1, -1});
    grid.params.m_Ambient = {0.25f, 0.2f, 0.1f, 0.0f};
    grid.params.m_Diffuse = {0.75f, 0.6f, 0.5f, 0.0f};
    CTerrain& t = grid.Create(0);

    t.GenerateShadowData(1);
    t.GenerateShadowData(1);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_TRUE(t.IsShadowJobQueued());
    std::string text;
    EXPECT_EQ(RunJobs(&text), 4);  // 4 columns, one a call
    EXPECT_EQ(text, "Generating Shadow Data...\n Track\n");
    EXPECT_FALSE(t.IsShadowJobQueued());

    for (int level = 0; level < 3; ++level)
        for (int y = 0; y < (4 >> level); ++y)
            for (int x = 0; x < (4 >> level); ++x) {
                // Texture rows run top down, grid rows bottom up.
                const STerrainLight& light = grid.L(x << level, 3 - (y << level));
                const math::Vec4 original = UnpackARGB(ColourTexture::Original(level, x, y));
                const std::uint32_t expected =
                    PackARGB(original.x * light.m_Color[0], original.y * light.m_Color[1],
                             original.z * light.m_Color[2], original.w * 4);
                EXPECT_EQ(colour.Read(level, x, y), expected) << level << ":" << x << "," << y;
                EXPECT_EQ(colour.Read(level, x, y) >> 24, (x + y) % 2 ? 252u : 255u);
            }
    // Rows facing the light differ from the flat top row.
    EXPECT_NE(grid.L(0, 1).m_Color[0], grid.L(0, 3).m_Color[0]);
    EXPECT_EQ(grid.C(0, 1).m_bLit, 1);
}

TEST_F(TerrainLight, LightingJobColoursLitFacingAwayAndShadowedNodes) {
    // A wall at column 8 between two flat plains; light from the -x side.
    // Node 4 lies in the open, node 9 on the wall's far face, node 11 in
    // its shadow; only mode 2 looks for shadows.
    const float open = 0.2f + 0.6f * std::sqrt(0.5f), ambient = 0.2f, shadow = 0.5f;
    struct Case {
        int mode, node;
        float colour;
        int lit, shadowHeight;
    } cases[] = {
        {1, 4, open, 1, 0}, {1, 9, ambient, 0, 0}, {1, 11, open, 1, 0},
        {2, 4, open, 1, 0}, {2, 9, shadow, 0, 10}, {2, 11, shadow, 0, 10},
    };
    for (const Case& c : cases) {
        TerrainGrid grid(16, 160, [](int i, int) { return i == 8 ? 100.0f : 0.0f; });
        grid.params.m_LightDirection = math::Vec3Normalize({1, 0, -1});
        grid.params.m_Ambient = {0.2f, 0.2f, 0.2f, 1};
        grid.params.m_Diffuse = {0.6f, 0.6f, 0.6f, 1};
        grid.Create(1).GenerateShadowData(c.mode);
        RunJobs();
        EXPECT_NEAR(grid.L(c.node, 2).m_Color[1], c.colour, 1e-5f) << c.mode << ":" << c.node;
        EXPECT_EQ(grid.C(c.node, 2).m_bLit, c.lit) << c.mode << ":" << c.node;
        EXPECT_EQ(grid.C(c.node, 2).m_nShadowHeight, c.shadowHeight) << c.mode << ":" << c.node;
    }
}

TEST_F(TerrainLight, DestroyDropsTheQueuedJob) {
    TerrainGrid grid(4, 40, [](int, int) { return 0.0f; });
    grid.Create(0).GenerateShadowData(1);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    grid.terrain.Destroy();
    EXPECT_TRUE(g_ProgressBars.empty());
}

// ---- With the application ---------------------------------------------------------------

class TerrainAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
        f.params.m_pFrustum = &app.m_Frustum;
        ASSERT_EQ(f.pair.Create(&app, f.params), 1);
        f.pair.InitDeviceObjects(&device);
        ASSERT_EQ(f.pair.RestoreDeviceObjects(), gfx::kOk);
        // Every other node row of the track lit.
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                f.trackCells[i + 16 * j].m_bLit = j % 2;
    }
    void TearDown() override {
        app.m_DirtBike.DestroyCollisionGeom();
        AppTest::TearDown();
    }
    void DrawShadow(const math::Vec3& centre, const math::Vec3& light, int lod) {
        device.ClearCalls();
        device.BeginScene();
        f.pair.RenderProjectedShadow(math::Matrix(), texture, centre, 10, light, lod, 0);
        device.EndScene();
    }

    TerrainPairFixture f{16, 320, [](int, int) { return 0.0f; }, [](int, int) { return 0.0f; }};
    gfx::TexturePtr texture;
};

TEST_F(TerrainAppTest, ProjectedShadowThatMissesTheGroundDrawsNothing) {
    const math::Vec3 centre{100, 100, 50};
    DrawShadow(centre, {0, 0, -1}, 1);  // no collision geom yet: the ray finds nothing
    EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 0);

    app.m_DirtBike.m_TerrainGeom = dCreatePlane(nullptr, 0, 0, 1, 0);
    DrawShadow({100, 100, -50}, {0, 0, -1}, 1);  // below the ground, light from above
    EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 0);
    // Light along the horizon, or from below: no ray at all.
    for (const math::Vec3& light : {math::Vec3{1, 0, 0}, math::Vec3{1, 0, -0.001f}, math::Vec3{0, 0, 1}}) {
        DrawShadow(centre, light, 0);
        EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 0) << light.x << "," << light.z;
        EXPECT_EQ(f.trackLights[5 + 16 * 5].m_nObjectShadowHeight, 0);
    }
    // A shallow light: the ground (a plane at -15) lies 1503 along the ray,
    // past the longest ray of four sides (1280) though within the ray the
    // lowest height asks for (1702): no shadow.
    app.m_DirtBike.DestroyCollisionGeom();
    app.m_DirtBike.m_TerrainGeom = dCreatePlane(nullptr, 0, 0, 1, -15);
    const math::Vec3 shallow = math::Vec3Normalize({1, 0, -0.05f});
    DrawShadow({100, 100, 50}, shallow, 0);
    EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 0);
    DrawShadow({100, 100, -10}, shallow, 0);  // the same ground 300 away
    EXPECT_EQ(device.CountOf("DrawIndexedPrimitive"), 1);
}

TEST_F(TerrainAppTest, ProjectedShadowCoversTheGroundUnderTheObject) {
    app.m_DirtBike.m_TerrainGeom = dCreatePlane(nullptr, 0, 0, 1, 0);
    // Object shadow pass (no LOD): step 4 around (100, 100), radius 10:
    // nodes 4..5 (node length 20) rounded down to the step.
    DrawShadow({100, 100, 50}, {0, 0, -1}, 0);
    const auto draws = device.CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    const int vertices = static_cast<int>(draws[0].args[3]);
    ASSERT_GT(vertices, 3);
    const gfx::Color litColor = ProjectedShadowVertexColor(app.m_ShadowColor);
    const gfx::Color shadedColor = ProjectedShadowVertexColor(app.m_ProjectedShadowColor);
    for (int k = 0; k < vertices; ++k) {
        STerrainShadowVertex v;
        std::memcpy(&v, draws[0].data.data() + k * sizeof(v), sizeof(v));
        EXPECT_EQ(std::fmod(v.x, 80.0f), 0) << k;  // on the grid drawn at step 4
        EXPECT_EQ(v.z, 0);
        const int row = static_cast<int>(v.y / 20);
        EXPECT_EQ(v.color, row % 2 ? litColor : shadedColor) << k;
        EXPECT_FLOAT_EQ(v.u, (v.x + 1) / 2);
        EXPECT_FLOAT_EQ(v.v, (1 - v.y) / 2);
    }
    // The nodes under the object remember how high its shadow stands.
    EXPECT_EQ(f.trackLights[4 + 16 * 4].m_nObjectShadowHeight, 5);  // floor((50 + 5) / 10)
    EXPECT_EQ(f.trackLights[12 + 16 * 12].m_nObjectShadowHeight, 0);
    EXPECT_EQ(f.pair.GetNumDrawCalls(), 1);
    std::uint32_t bias = 1;
    device.GetRenderState(gfx::RenderState::DepthBias, &bias);
    EXPECT_EQ(bias, 0u);  // back to no bias after the draw
}

TEST_F(TerrainAppTest, ObjectShadowsAreSkippedWithoutARenderTarget) {
    device.MutableCaps().maxTextureWidth = 8;  // below the grid's 16 nodes
    for (STerrainCell& c : f.trackCells)
        c.m_bLit = 0;
    f.pair.GetTrack().GenerateShadowData(2);
    device.ClearCalls();
    int calls = 0;
    while (!g_ProgressBars.empty() && calls++ < 100)
        app.LoadingFrameMove(0, 0.01f);
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_EQ(device.CountOf("SetRenderTarget"), 0);
    for (const STerrainCell& c : f.trackCells)
        ASSERT_EQ(c.m_bLit, 1);  // flat ground lit from above
}

TEST_F(TerrainAppTest, InformationLineShowsTheTerrainStatistics) {
    app.m_bShowInfo[2] = 1;
    app.m_DirtBike.m_Terrain.Create(&app, f.params);
    app.m_DirtBike.m_Terrain.InitDeviceObjects(&device);
    app.m_DirtBike.m_Terrain.RestoreDeviceObjects();
    app.m_Frustum.SetView(math::MatrixLookAtRH({160, -200, 300}, {160, 160, 0}, {0, 0, 1}));
    app.m_Frustum.SetProjection(math::MatrixPerspectiveFovRH(0.8f, 1.3f, 10, 2000));
    app.m_Frustum.Update();
    CTerrainTrackAndPerimeter& t = app.m_DirtBike.m_Terrain;
    device.BeginScene();
    t.Render();
    device.EndScene();
    app.LoadingFrameRender(0, 0.01f);
    ASSERT_GT(t.GetNumTriangles(), 0);
    const std::string line =
        "P (" + std::to_string(t.GetNumDrawCalls()) + " " + std::to_string(t.GetNumTriangles()) + ") U (" +
        std::to_string(t.GetNumPatchesTested()) + " " + std::to_string(t.GetNumPatchesDrawn()) + ")\n";
    EXPECT_NE(app.m_Draw.GetOverlayText().find(line), std::string::npos) << app.m_Draw.GetOverlayText();
}

// The map shows the part of the colour texture around the course, square
// in pixels and centred in the display box.
TEST_F(TerrainAppTest, MapShowsTheCoursesPartOfTheTextureSquareInTheDisplayBox) {
    gfx::TexturePtr colour;
    ASSERT_EQ(device.CreateTexture(16, 16, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &colour),
              gfx::kOk);
    f.params.m_pTrackColorTexture = colour;
    ASSERT_EQ(f.pair.Create(&app, f.params), 1);
    app.m_DirtBike.m_BoxMin = {100, 200, 0};
    app.m_DirtBike.m_BoxMax = {300, 300, 0};  // extent 200 of a side of 320
    app.m_MapDisplay[0].colorKind2 = 0x30FFFFFF;
    struct Case {
        const char* what;
        int enabled, trackKind;
        std::size_t drawn;
        gfx::Color color;
    } cases[] = {
        {"enabled", 1, 1, 1, 0x7FFFFFFF},
        {"kind 2 colour", 1, 2, 1, 0x30FFFFFF},
        {"disabled", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        app.m_MapDisplay[0].enabled = c.enabled;
        app.m_DirtBike.m_nTrackKind = c.trackKind;
        device.ClearCalls();
        f.pair.RenderMap();
        ReplayRecorded();
        const auto drawn = DrawnRectangles();
        ASSERT_EQ(drawn.size(), c.drawn) << c.what;
        if (drawn.empty()) continue;
        // The box (0.6, 0, 0.4, 0.4) of 640 x 480 is 256 x 192 pixels at
        // (384, 0): the map is its middle 192-pixel square.
        EXPECT_NEAR(drawn[0].x * 640, 416, 1e-3f) << c.what;
        EXPECT_NEAR(drawn[0].y * 480, 0, 1e-3f) << c.what;
        EXPECT_NEAR(drawn[0].width * 640, 192, 1e-3f) << c.what;
        EXPECT_NEAR(drawn[0].height * 480, 192, 1e-3f) << c.what;
        // It shows the world square of side 220 around the course, moved
        // down onto the terrain: x from 90 to 310, y from 320 (the texture's
        // top row) down to 100.
        EXPECT_NEAR(drawn[0].u0 * 320, 90, 1e-3f) << c.what;
        EXPECT_NEAR(drawn[0].u1 * 320, 310, 1e-3f) << c.what;
        EXPECT_NEAR((1 - drawn[0].v0) * 320, 320, 1e-3f) << c.what;
        EXPECT_NEAR((1 - drawn[0].v1) * 320, 100, 1e-3f) << c.what;
        EXPECT_FLOAT_EQ(drawn[0].z, 0.1f) << c.what;
        EXPECT_EQ(drawn[0].color, c.color) << c.what;
    }
}

}  // namespace
