// The track object on a headless application: creation and reset, gate
// access, the profile table, the track script and its restricted
// environment, the meshes placed on the course, drawing, the texture
// helpers and the build of a track that has no terrain yet.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Zandrift/track/trackcolor.h"
#include "trackfixture.h"

namespace {

// ---- Profiles and gate access -------------------------------------------------------

TEST(GateProfile, KindsGiveTheRampNothingOrTheirTableRow) {
    const struct {
        int kind, sample;
        float height;
    } cases[] = {
        {0, 0, 0.0f},      {0, 27, 1.0f},     {0, 9, 1.0f / 3},  {-1, 0, 0.0f},  {-1, 13, 0.0f},
        {1, 13, 0.916f},   {29, 1, 0.144f},   {29, 27, 0.0f},    {16, 10, 0.0f}, {19, 27, 0.0f},
        {23, 27, -0.924f}, {27, 26, -0.948f}, {28, 27, -0.012f}, {2, 27, 0.2f},  {24, 27, 0.948f},
        {30, 5, 0.0f},     {-2, 5, 0.0f},     {1000, 1, 0.0f},   {3, -4, 0.0f},  {22, 99, 0.924f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CDirtBike::GetProfileHeight(c.kind, c.sample), c.height, 1e-6)
            << "kind " << c.kind << " sample " << c.sample;
}

TEST_F(TrackTest, CreateMakesOneSelectedGateAtTheStartOfADefaultTrack) {
    Track().Create(&app, 1);
    CDirtBike& t = Track();
    EXPECT_EQ(t.IsCreated(), 1);
    EXPECT_EQ(t.m_nTrackKind, 1);
    ASSERT_EQ(t.GetNumGates(), 1);
    EXPECT_EQ(t.m_nCurrentGate, 0);
    const SGate& gate = t.GetGate(0);
    EXPECT_TRUE(gate.IsSelected());
    EXPECT_EQ(gate.m_nProfileKind, 0);
    EXPECT_EQ(gate.m_nLength, 1000);
    EXPECT_EQ(gate.m_nHeight, 100);
    EXPECT_EQ(gate.m_nWidth, 2400);
    ExpectMatrix(gate.m_BuildFrame, At(25600, 25600));
    ExpectMatrix(t.m_StartTransform, At(25600, 25600));
    EXPECT_FLOAT_EQ(t.m_fTerrainSide, 51200);
    EXPECT_EQ(t.m_nGridSize, 512);
    EXPECT_FLOAT_EQ(t.m_fStartHeight, -100);
    EXPECT_FLOAT_EQ(t.m_fHeightScale, 1000);
    EXPECT_EQ(PackARGB(t.m_RoadColor), 0xFFDFD0B5u);
    EXPECT_EQ(PackARGB(t.m_GateLineColor), 0xFFFFFFFFu);
    EXPECT_EQ(PackARGB(t.m_GroundColor), 0xFFB5965Fu);
    EXPECT_EQ(t.m_GateMeshName, "models/gates/gatelarge.x");
    EXPECT_EQ(t.m_SkyMeshName, "models/sky/sky.x");
    EXPECT_EQ(t.m_DetailTextureName, "textures/detail.jpg");
    EXPECT_EQ(t.m_TrackVertices.size(), 10000u);
    EXPECT_EQ(t.m_TrackIndices.size(), 10000u);
    EXPECT_FLOAT_EQ(t.m_BoxMin.x, 1e10f);
    EXPECT_FLOAT_EQ(t.m_BoxMax.z, -1e10f);
    EXPECT_EQ(t.GetScript(), kDefaultTrackScript);
    EXPECT_EQ(t.m_bLoadGraphics, 1);
    EXPECT_EQ(t.m_bCloseLoop, 1);
    ASSERT_NE(t.m_GroundPlane, nullptr);
    EXPECT_FALSE(dGeomIsEnabled(t.m_GroundPlane));
    EXPECT_EQ(dGeomGetSpace(t.m_GroundPlane), app.m_Physic.GetSpace());
}

TEST_F(TrackTest, ASecondCreateReleasesTheFirstTrack) {
    Track().Create(&app, 1);
    Track().AddGateObject(nullptr, nullptr, 1);
    ASSERT_EQ(LiveMeshes(), 1);
    Track().m_Gates.resize(4);
    const int geoms = dSpaceGetNumGeoms(app.m_Physic.GetSpace());

    Track().Create(&app, 2);

    EXPECT_EQ(LiveMeshes(), 0);  // the old gate mesh is gone from the application
    EXPECT_EQ(Track().GetNumGateObjects(), 0);
    EXPECT_EQ(Track().GetNumGates(), 1);
    EXPECT_EQ(Track().m_nTrackKind, 2);
    // One ground plane, and the old gate mesh's geom is gone.
    EXPECT_EQ(dSpaceGetNumGeoms(app.m_Physic.GetSpace()), geoms - 1);
}

TEST_F(TrackTest, DestroyingTheSceneDestroysTheTrack) {
    Track().Create(&app, 1);
    app.DestroyScene(0);
    EXPECT_EQ(Track().IsCreated(), 0);
    EXPECT_EQ(Track().GetNumGates(), 0);
    EXPECT_EQ(Track().m_GroundPlane, nullptr);
}

TEST_F(TrackTest, GateIndicesWrapModuloTheCount) {
    Track().Create(&app, 1);
    AddGates(5);
    const struct {
        int index, gate;
    } cases[] = {{0, 0}, {4, 4}, {5, 0}, {-1, 4}, {-5, 0}, {-7, 3}, {-16, 4}, {12, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(Track().GetGate(c.index).m_nLength, 100 * (c.gate + 1)) << c.index;
        EXPECT_FLOAT_EQ(Track().GetGateTransform(c.index)[3][0], static_cast<float>(c.gate)) << c.index;
    }
    Track().m_Gates[4].m_nWidth = 3000;
    EXPECT_FLOAT_EQ(Track().GetGateWidth(-1), 3000);

    for (float x : {1.0f, 2.0f, 3.0f}) {
        const math::Matrix m = At(x);
        Track().AddGateObject(nullptr, &m, 1);
    }
    EXPECT_EQ(Track().GetGateObject(-1), Track().m_GateObjects[2]);
    EXPECT_EQ(Track().GetGateObject(-4), Track().m_GateObjects[2]);
    EXPECT_EQ(Track().GetGateObject(3), Track().m_GateObjects[0]);

    for (int i = 0; i < 3; ++i)
        Track().AddWayPoint({static_cast<float>(i), {}, {}});
    EXPECT_FLOAT_EQ(Track().GetWayPoint(-1).m_fWidth, 2);
    EXPECT_FLOAT_EQ(Track().GetWayPoint(-4).m_fWidth, 2);
}

TEST_F(TrackTest, EmptyListsAnswerTheStartAndNothing) {
    Track().Create(&app, 1);
    Track().m_Gates.clear();
    Track().m_StartTransform = At(7, 8, 9);
    ExpectMatrix(Track().GetGateTransform(3), At(7, 8, 9));
    EXPECT_EQ(Track().GetGate(-1).m_nLength, 1000);  // a default gate, no division by zero
    EXPECT_EQ(Track().GetGateObject(0), nullptr);
    EXPECT_FLOAT_EQ(Track().GetWayPoint(5).m_fWidth, 0);
}

// ---- Track script -------------------------------------------------------------------

class TrackScriptTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        Track().Create(&app, 1);
        app.SetAmbientLight(0, 0, 0, 0, 0, 0, 0, 0, 0);
        app.SetDirectionalLightColor(0, 0, 0);
        app.SetDirectionalLightDirection(0, 0, -1);
    }
    void ExpectDefaultLighting() {
        EXPECT_FLOAT_EQ(app.m_AmbientColor.r, 0.5f);
        EXPECT_FLOAT_EQ(app.m_ProjectedShadowColor.b, 0.95f);
        EXPECT_FLOAT_EQ(app.m_Light.diffuse.g, 1.2f);
        EXPECT_NEAR(app.m_Light.direction.y, 2 / std::sqrt(6.0f), 1e-6);
    }
};

TEST_F(TrackScriptTest, TheBuiltInScriptLightsTheScene) {
    Track().RunTrackScript();
    ExpectDefaultLighting();
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(TrackScriptTest, AFailingScriptIsReportedAndTheDefaultLightingRuns) {
    for (const char* script :
         {"zd.DirectionalLightSetColor(2, 2, 2) error('track script broke')", "this is not Lua"}) {
        boxes.Clear();
        Track().SetScript(script);
        Track().RunTrackScript();
        ASSERT_EQ(boxes.Messages().size(), 1u) << script;
        ExpectDefaultLighting();
    }
    EXPECT_NE(boxes.Messages()[0].text.find("near"), std::string::npos);
    EXPECT_EQ(lua_gettop(app.GetLua()), 0);
}

// Also one that catches the error that stops it: the default lighting
// still runs, with an allowance of its own.
TEST_F(TrackScriptTest, AScriptThatNeverReturnsIsStoppedAndTheDefaultLightingRuns) {
    app.SetScriptInstructionLimit(100000);
    Track().SetScript("while true do pcall(function() while true do end end) end");
    Track().RunTrackScript();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("more than 100000 instructions"), std::string::npos);
    ExpectDefaultLighting();
    EXPECT_EQ(lua_gettop(app.GetLua()), 0);
}

TEST_F(TrackScriptTest, AScriptReachesOnlyTheGameAndTheSafeLibraries) {
    Track().SetScript(
        "local s = string.format('%d', math.floor(2.5)) "
        "zd.DirectionalLightSetColor(tonumber(s), select('#', 1, 2), #table.concat({'a', 'b'}))");
    Track().RunTrackScript();
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_FLOAT_EQ(app.m_Light.diffuse.r, 2);
    EXPECT_FLOAT_EQ(app.m_Light.diffuse.b, 2);
}

TEST_F(TrackScriptTest, ScriptsThatReachOutsideTheGameAreRefused) {
    const char* scripts[] = {
        "os.execute('touch escaped')",
        "io.open('escaped', 'w'):close()",
        "require('escaped')",
        "loadstring('x = 1')()",
        "dofile('escaped.lua')",
        "loadfile('escaped.lua')",
        "package.loadlib('libc.so.6', 'system')",
        "debug.getinfo(1)",
        "setfenv(1, {})",
        "getfenv(0)",
        "collectgarbage()",
        "rawset(_G, 'x', 1) rawset(nil, 'x', 1)",
        "load(function() end)",
        // Game functions that write files, end the scene or remake the track
        // being built.
        "zd.ButtonRecordStartRecording('escaped')",
        "zd.PhysicRecordStartRecording('escaped')",
        "zd.TerrainCreateFlat()",
        "zd.DirtBikeCreate(2)",
        "zd.Exit()",
    };
    for (const char* script : scripts) {
        boxes.Clear();
        Track().SetScript(script);
        Track().RunTrackScript();
        EXPECT_EQ(boxes.Messages().size(), 1u) << script;
        ExpectDefaultLighting();
    }
    EXPECT_FALSE(platform::FileExists("escaped"));
    EXPECT_EQ(Track().m_nTrackKind, 1);
    EXPECT_EQ(Track().m_bFlat, 0);
    EXPECT_EQ(app.GetFramework().m_nCloseRequests, 0);
    // The scene's own script still has them.
    Lua("offered = type(zd.Exit) == 'function' and type(zd.DirtBikeCreate) == 'function' and 1 or 0");
    EXPECT_EQ(Global("offered"), 1);
}

TEST_F(TrackScriptTest, AScriptCannotChangeTheGamesGlobalsOrLibraries) {
    Track().SetScript("leaked = 1 string.rep = nil zd.AmbientLightSetColor = nil _G.print = nil math.pi = 3");
    Track().RunTrackScript();
    EXPECT_TRUE(boxes.Messages().empty());
    Lua("leaked_seen = leaked == nil and 1 or 0 "
        "works = string.rep('a', 2) == 'aa' and type(zd.AmbientLightSetColor) == 'function' "
        "and type(print) == 'function' and math.pi > 3.14 and 1 or 0");
    EXPECT_EQ(Global("leaked_seen"), 1);
    EXPECT_EQ(Global("works"), 1);
}

// ---- Meshes on the course ---------------------------------------------------------------

TEST_F(TrackTest, WithoutGraphicsNoMeshIsMade) {
    Track().Create(&app, 1);
    Track().m_bLoadGraphics = 0;
    Track().AddGateObject(nullptr, nullptr, 1);
    Track().AddSceneObject(nullptr, nullptr, "models/scenery/rock.x", 0, 1.0f);
    Track().CreateSky();
    EXPECT_EQ(LiveMeshes(), 0);
    EXPECT_EQ(Track().GetNumGateObjects(), 0);
    EXPECT_TRUE(Track().m_SceneObjects.empty());
    EXPECT_EQ(Track().m_pSkyMesh, nullptr);
}

TEST_F(TrackTest, GateMeshesGoInAfterTheCursorInCallOrder) {
    Track().Create(&app, 1);
    for (float x : {1.0f, 2.0f, 3.0f}) {
        const math::Matrix m = At(x);
        Track().AddGateObject(nullptr, &m, 1);
    }
    EXPECT_EQ(GateObjectXs(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Track().m_nCurrentGateObject, 2);
    Track().m_nCurrentGateObject = 0;
    const math::Matrix m = At(4);
    Track().AddGateObject(nullptr, &m, 1);
    EXPECT_EQ(GateObjectXs(), (std::vector<float>{1, 4, 2, 3}));
    EXPECT_EQ(Track().m_nCurrentGateObject, 1);

    // A gate mesh with physics is a drawn gate with objects and a width;
    // without, it is kept but not drawn.
    const CMesh& gate = *Track().m_GateObjects[0];
    EXPECT_EQ(gate.flags & (CDirtBike::kMeshGate | CDirtBike::kMeshPhysics | CDirtBike::kMeshRender),
              CDirtBike::kMeshGate | CDirtBike::kMeshPhysics | CDirtBike::kMeshRender);
    EXPECT_EQ(gate.flags & CDirtBike::kMeshTrackObject, 0u);
    EXPECT_FLOAT_EQ(gate.extent.x, 2400);
    Track().AddGateObject(nullptr, &m, 0);
    EXPECT_EQ(Track().m_GateObjects[2]->flags & CDirtBike::kMeshRender, 0u);
}

TEST_F(TrackTest, DeletingSelectedGateMeshesLeavesTheCursorOnTheFirstLeft) {
    Track().Create(&app, 1);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) {
        const math::Matrix m = At(x);
        Track().AddGateObject(nullptr, &m, 1);
    }
    Track().m_GateObjects[0]->flags |= CDirtBike::kMeshSelected;
    Track().m_GateObjects[2]->flags |= CDirtBike::kMeshSelected;
    Track().DeleteGateObjects(0);
    EXPECT_EQ(GateObjectXs(), (std::vector<float>{2, 4}));
    EXPECT_EQ(LiveMeshes(), 2);
    EXPECT_EQ(Track().m_nCurrentGateObject, 0);

    Track().DeleteGateObjects(0);  // none selected: nothing goes
    EXPECT_EQ(GateObjectXs(), (std::vector<float>{2, 4}));

    Track().DeleteGateObjects(1);
    EXPECT_TRUE(Track().m_GateObjects.empty());
    EXPECT_EQ(Track().m_nCurrentGateObject, -1);
    EXPECT_EQ(LiveMeshes(), 0);
}

TEST_F(TrackTest, RebuiltGateMeshesKeepTheCourseOrder) {
    Track().Create(&app, 1);
    for (float x : {10.0f, 20.0f, 30.0f}) {
        const math::Matrix m = At(x);
        Track().AddGateObject(nullptr, &m, 1);
    }
    Track().RebuildGateObjects();
    EXPECT_EQ(GateObjectXs(), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(LiveMeshes(), 3);
}

TEST_F(TrackTest, SceneMeshesComeFromTheirFileOrASourceWithStaticObjects) {
    Track().Create(&app, 1);
    const math::Matrix m = At(5);
    Track().AddSceneObject(nullptr, &m, "models/scenery/rock.x", 0x100 | CDirtBike::kMeshSelected, 1.5f);
    Track().AddSceneObject(nullptr, nullptr, "", 0, 1.0f);  // no file: nothing
    ASSERT_EQ(Track().m_SceneObjects.size(), 1u);
    CMesh& rock = *Track().m_SceneObjects[0];
    EXPECT_FLOAT_EQ(rock.GetPriority(), 1.5f);
    EXPECT_EQ(rock.flags & 0x100u, 0x100u);
    EXPECT_EQ(rock.flags & (CDirtBike::kMeshTrackObject | CDirtBike::kMeshPhysics),
              CDirtBike::kMeshTrackObject | CDirtBike::kMeshPhysics);
    EXPECT_EQ(rock.flags & CDirtBike::kMeshSelected, 0u);
    EXPECT_FLOAT_EQ(rock.extent.x, 0);  // only gate meshes measure their width

    Track().m_nCurrentSceneObject = -1;
    Track().AddSceneObject(&rock, nullptr, "", 0, 9.0f);
    ASSERT_EQ(Track().m_SceneObjects.size(), 2u);
    const CMesh& copy = *Track().m_SceneObjects[0];
    EXPECT_NE(&copy, &rock);
    EXPECT_FLOAT_EQ(copy.GetPriority(), 1.5f);
    EXPECT_FLOAT_EQ(copy.GetTransform()[3][0], 5);

    int objects = 0;
    for (int i = 0; i < app.m_pPhysicObject.GetSize(); ++i)
        objects += app.m_pPhysicObject[i] && !app.m_pPhysicObject[i]->m_bDynamic ? 1 : 0;
    EXPECT_EQ(objects, 2);
    Track().DeleteSceneObjects(1);
    EXPECT_EQ(LiveMeshes(), 0);
    EXPECT_EQ(Track().m_nCurrentSceneObject, -1);
}

TEST_F(TrackTest, NoSkyWithoutItsSecondTexture) {
    Track().Create(&app, 1);
    Track().m_SkyTextureName[1].clear();
    Track().CreateSky();
    EXPECT_EQ(Track().m_pSkyMesh, nullptr);
    EXPECT_EQ(LiveMeshes(), 0);
}

// ---- Drawing --------------------------------------------------------------------------------

TEST_F(TrackTest, AFlatTrackDrawsNothing) {
    Track().Create(&app, 2);
    Track().AddWayPoint({});
    Track().AddWayPoint({});
    Track().m_bFlat = 1;
    device.ClearCalls();
    for (int pass : {0, 1, 2})
        Track().Render(pass);
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(TrackTest, TheImageTrackShowsItsMarkedGatesAndWayPointsWithoutDepthTest) {
    Track().Create(&app, 2);
    for (float x : {1.0f, 2.0f}) {
        const math::Matrix m = At(x);
        Track().AddGateObject(nullptr, &m, 1);
    }
    CMesh& marked = *Track().m_GateObjects[0];
    CMesh& plain = *Track().m_GateObjects[1];
    marked.flags |= CDirtBike::kMeshShowWayPoints;
    plain.flags |= CDirtBike::kMeshDrawn;
    for (float x : {0.0f, 100.0f, 200.0f})
        Track().AddWayPoint({0, {x, 0, 0}, {1, 0, 0}});

    device.ClearCalls();
    Track().Render(0);  // no terrain: drawn as pass 1
    EXPECT_NE(marked.flags & CDirtBike::kMeshDrawn, 0u);
    EXPECT_EQ(plain.flags & CDirtBike::kMeshDrawn, 0u);
    std::vector<std::int64_t> depthTests;
    for (const gfx::DeviceCall& call : device.CallsNamed("SetRenderState"))
        if (call.args.size() >= 2 && call.args[0] == static_cast<int>(gfx::RenderState::ZFunc))
            depthTests.push_back(call.args[1]);
    ASSERT_GE(depthTests.size(), 2u);
    EXPECT_EQ(depthTests[depthTests.size() - 2], static_cast<int>(gfx::Cmp::Always));
    EXPECT_EQ(depthTests.back(), static_cast<int>(gfx::Cmp::LessEqual));
}

TEST_F(TrackTest, TheEditorViewDrawsTheGateTrackAsAnOpaqueOpenRibbon) {
    Track().Create(&app, CDirtBike::kKindGates);
    Track().m_nBuildMode = 0;
    Track().FlushTrackBatch(nullptr);  // the waypoint trace has no batch to hand on
    std::vector<int> flushed;
    Track().m_OnFlushTrackBatch = [&](CDirtBike& t, SGate*) { flushed.push_back(t.m_nTriangles); };
    Track().m_RoadColor.w = 0.25f;
    Track().m_fRibbonAlpha = 0.25f;
    Track().m_bCloseLoop = 1;
    Track().Render(2);
    ASSERT_FALSE(flushed.empty());
    EXPECT_GT(*std::max_element(flushed.begin(), flushed.end()), 0);
    EXPECT_EQ(Track().m_nBuildMode, 2);
    EXPECT_EQ(Track().m_bCloseLoop, 0);
    EXPECT_EQ(Track().m_nRibbonAlpha, 255);
    EXPECT_FLOAT_EQ(Track().m_RoadColor.w, 1);
    EXPECT_EQ(Track().m_nTriangles, 0);  // emptied after each flush
    EXPECT_EQ(Track().m_nVertexPos, 0);
}

// ---- Terrain queries -----------------------------------------------------------------------

TEST_F(TrackTest, LightRecordsAreFoundByCellAndNeverOutsideTheirGrid) {
    Track().Create(&app, 1);
    // A grid of 3 x 3 records addressed with the shift of 4 nodes a row.
    Track().m_nGridSize = 3;
    Track().m_nGridShift = 2;
    Track().m_nGridMask = 2;
    Track().m_TrackLights.assign(9, STerrainLight{});
    Track().m_TrackLights[2].m_fLayer = 0.25f;
    EXPECT_FLOAT_EQ(Track().GetLightRecord(2.5f, 0.2f).m_fLayer, 0.25f);
    EXPECT_FLOAT_EQ(Track().GetLayerHeight(2.5f, 0.2f), 250);
    EXPECT_FLOAT_EQ(Track().GetLightRecord(2, 2).m_fLayer, 0);  // index 10: past the grid
    EXPECT_FLOAT_EQ(Track().GetLightRecord(std::numeric_limits<float>::quiet_NaN(), 1e30f).m_fLayer, 0);
    EXPECT_FLOAT_EQ(Track().GetHeight(5, 5), -100);  // no terrain: the start height
}

// ---- Texture helpers --------------------------------------------------------------------

TEST(TrackColor, ComponentsBecomeBytesByTheFillRule) {
    const struct {
        float value;
        int byte;
    } cases[] = {{0, 0},
                 {-0.1f, 0},
                 {1, 255},
                 {1.2f, 255},
                 {0.5f, 128},
                 {0.2f, 51},
                 {0.998f, 254},
                 {0.001f, 0},
                 {0.002f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 255},
                 {-std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorByte(c.value), c.byte) << c.value;
    EXPECT_EQ(PackARGB(0.5f, 1, 0, 0.2f), 0x3380FF00u);
    const math::Vec4 back = UnpackARGB(0x3380FF00u);
    EXPECT_EQ(PackARGB(back), 0x3380FF00u);
}

TEST_F(TrackTest, FillTextureWritesEveryTexelOfEveryLevel) {
    Track().Create(&app, 1);
    Track().SetDevice(&device);
    gfx::TexturePtr texture;
    ASSERT_EQ(Track().CreateEmptyTexture(&texture, 8, 4), gfx::kOk);
    ASSERT_EQ(texture->LevelCount(), 4);  // 8x4, 4x2, 2x1, 1x1
    CDirtBike::FillTexture(texture.get(), 0.5f, 1.5f, -1, 1);
    for (int level = 0; level < texture->LevelCount(); ++level) {
        gfx::SurfaceDesc desc;
        gfx::LockedRect locked;
        texture->GetLevelDesc(level, &desc);
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), gfx::kOk);
        for (int y = 0; y < desc.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch);
            for (int x = 0; x < desc.width; ++x)
                ASSERT_EQ(row[x], 0xFF80FF00u) << level << ":" << x << "," << y;
        }
        texture->UnlockRect(level);
    }
}

TEST_F(TrackTest, TexturesThatCannotBeLoadedAreReportedAndAbsent) {
    Track().Create(&app, 1);
    Track().SetDevice(&device);
    gfx::TexturePtr texture;
    EXPECT_EQ(Track().LoadTexture("", &texture, 0, 0), gfx::kOk);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(boxes.Messages().empty());

    EXPECT_EQ(Track().LoadTexture("textures/missing.jpg", &texture, 0, 0), gfx::kFail);
    EXPECT_EQ(texture, nullptr);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Error");
    EXPECT_EQ(boxes.Messages()[0].text.rfind("File textures/missing.jpg not found (dirtbike: ", 0), 0u);

    // A track without a device (a tool's) makes no textures and blames no file.
    boxes.Clear();
    Track().SetDevicePointer(nullptr);
    EXPECT_EQ(Track().LoadTexture("textures/missing.jpg", &texture, 0, 0), gfx::kFail);
    EXPECT_EQ(Track().CreateEmptyTexture(&texture, 4, 4), gfx::kFail);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(boxes.Messages().empty());
}

}  // namespace

namespace {

// ---- The application drives the track ------------------------------------------------------

TEST_F(TrackTest, TheApplicationDrawsTheTrackAndPassesItsDeviceEvents) {
    Lua("zd.DirtBikeCreate(2)");
    Track().AddWayPoint({0, {0, 0, 0}, {1, 0, 0}});
    Track().AddWayPoint({0, {100, 0, 0}, {1, 0, 0}});
    device.ClearCalls();
    Frame(0.02f);
    bool drewWayPoints = false;
    for (const gfx::DeviceCall& call : device.CallsNamed("SetRenderState"))
        drewWayPoints |= call.args.size() >= 2 && call.args[0] == static_cast<int>(gfx::RenderState::ZFunc) &&
                         call.args[1] == static_cast<int>(gfx::Cmp::Always);
    EXPECT_TRUE(drewWayPoints);

    app.OnResetDevice();
    EXPECT_NE(Track().m_pTrackVB, nullptr);
    app.OnLostDevice();
    EXPECT_EQ(Track().m_pTrackVB, nullptr);
    app.OnDestroyDevice();
    EXPECT_EQ(Track().m_pd3dDevice, nullptr);
}

}  // namespace
