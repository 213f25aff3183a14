// Scene scripts that create the track, load it from a file or make it flat,
// hand gate meshes to the waypoint table, place meshes along the track and
// set the map display.
#include <cmath>

#include "../track/trackfixture.h"

namespace {

class TrackScriptApiTest : public TrackTest {
protected:
    // A created image track whose waypoints run along +x, 100 apart.
    void CreateStraight(int count) {
        Lua("zd.DirtBikeCreate(2)");
        for (int i = 0; i < count; ++i)
            Track().AddWayPoint({2400, {100.0f * i, 50, 0}, {1, 0, 0}});
    }
    const math::Matrix& MeshTransform(const char* global) {
        return app.GetMesh(static_cast<int>(Global(global)))->GetTransform();
    }
};

TEST_F(TrackScriptApiTest, ScriptsCreateTheTrackWithTheDeviceAndSetItsCloseSwitch) {
    Lua("zd.DirtBikeCreate(2)");
    EXPECT_EQ(Track().IsCreated(), 1);
    EXPECT_EQ(Track().m_nTrackKind, 2);
    EXPECT_EQ(Track().m_pd3dDevice, app.m_pd3dDevice);
    EXPECT_NE(app.m_pd3dDevice, nullptr);
    const int geoms = dSpaceGetNumGeoms(app.m_Physic.GetSpace());
    Lua("zd.DirtBikeCreate(1)");  // the first track goes: one ground plane
    EXPECT_EQ(dSpaceGetNumGeoms(app.m_Physic.GetSpace()), geoms);
    EXPECT_EQ(Track().m_nTrackKind, 1);

    Lua("zd.DirtBikeEnableClose(0)");
    EXPECT_EQ(Track().m_bCloseLoop, 0);
    Lua("zd.DirtBikeEnableClose(1)");
    EXPECT_EQ(Track().m_bCloseLoop, 1);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(TrackScriptApiTest, ATrackFileIsLoadedAndBuiltThroughTheScript) {
    WriteFile("tracks/oval.tra",
              "1,5000,0,2400,0\n"
              "0,1500,180,2400,0\n"
              "1,5000,0,2400,0\n"
              "0,1500,180,2400,0\n");
    Lua("zd.TerrainCreateDB('tracks/oval.tra')");
    EXPECT_EQ(Track().IsCreated(), 1);
    EXPECT_EQ(Track().m_nTrackKind, 1);
    EXPECT_EQ(Track().m_pd3dDevice, app.m_pd3dDevice);
    EXPECT_EQ(Track().GetNumGates(), 4);
    EXPECT_GT(Track().GetNumWayPoints(), 100);
    EXPECT_EQ(Track().GetNumGateObjects(), 1);
}

TEST_F(TrackScriptApiTest, AFlatTerrainThroughTheScript) {
    Lua("zd.TerrainCreateFlat()");
    EXPECT_EQ(Track().IsCreated(), 1);
    EXPECT_EQ(Track().m_bFlat, 1);
    EXPECT_FLOAT_EQ(Track().m_fTerrainSide, 3200);
    EXPECT_NE(Track().m_pGroundTexture, nullptr);
}

TEST_F(TrackScriptApiTest, GateMeshesBecomeWayPointsInArgumentOrder) {
    Lua("zd.DirtBikeCreate(2)");
    Lua("zd.GateSetGates()");
    EXPECT_EQ(Track().GetNumWayPoints(), 0);
    EXPECT_TRUE(boxes.Messages().empty());

    Lua(R"(
        a = zd.MeshCreate('models/gates/gatelarge.x') zd.MeshSetTransform(a, 300, 0, 0, 0)
        b = zd.MeshCreate('models/gates/gatelarge.x') zd.MeshSetTransform(b, 100, 0, 0, 0)
    )");
    for (const char* mesh : {"a", "b"})  // as the frame loop does before the script runs on
        app.GetMesh(static_cast<int>(Global(mesh)))->UpdateFrameMatrices(0);
    Lua("zd.GateSetGates(a, 99, -1, b)");
    ASSERT_EQ(boxes.Messages().size(), 1u);  // the lookup reports mesh 99; both are skipped
    EXPECT_EQ(boxes.Messages()[0].caption, "ASSERT");
    ASSERT_EQ(Track().GetNumWayPoints(), 2);
    EXPECT_FLOAT_EQ(Track().GetWayPoint(0).m_Position.x, 300);
    EXPECT_FLOAT_EQ(Track().GetWayPoint(1).m_Position.x, 100);
}

TEST_F(TrackScriptApiTest, MeshesArePlacedAtAWayPointAndCanFaceTheStart) {
    CreateStraight(5);
    Lua("m = zd.MeshCreate('models/gates/gatelarge.x')");

    Lua("zd.MeshSetTransformDB(m, 3, 25)");
    math::Matrix frame;
    app.m_WayPoints.GetWayPointTransform(&frame, 3, 0);
    frame[3][2] += 25;  // no terrain: the waypoint's own height, then lifted
    ExpectMatrix(MeshTransform("m"), frame);

    Lua("zd.MeshSetTransformDB(m, 3, 25, 0)");  // a zero switch does not turn it
    ExpectMatrix(MeshTransform("m"), frame);

    Lua("zd.MeshSetTransformDB(m, 3, 25, 1)");
    math::Matrix facing = At(300, 50, 25);
    facing[0][0] = 0;  // side (d.y, -d.x, 0) with d = (-1, 0, 0)
    facing[0][1] = 1;
    facing[1][0] = -1;  // forward: back to waypoint 0
    facing[1][1] = 0;
    ExpectMatrix(MeshTransform("m"), facing);

    // At waypoint 0 there is no direction to the start: the waypoint's axes stay.
    Lua("zd.MeshSetTransformDB(m, 0, 0, 1)");
    app.m_WayPoints.GetWayPointTransform(&frame, 0, 0);
    ExpectMatrix(MeshTransform("m"), frame);
}

TEST_F(AppTest, MapDisplayArgumentsFillTheRecordInMemberOrder) {
    StartCounting();
    // record, x, y, width, height, dot size, enabled, alpha, alpha of kind 2, last drawing flag
    Lua("zd.MapSetDispParameters(0, 0.1, 0.2, 0.3, 0.4, 5, 0, 0.5, 1, 1)");
    const SMapDisplay& map = app.m_MapDisplay[0];
    EXPECT_FLOAT_EQ(map.x, 0.1f);
    EXPECT_FLOAT_EQ(map.height, 0.4f);
    EXPECT_EQ(map.dotSize, 5);
    EXPECT_EQ(map.enabled, 0);
    EXPECT_EQ(map.lastDrawFlag, 1);
    EXPECT_EQ(map.color, 0x80FFFFFFu);
    EXPECT_EQ(map.colorKind2, 0xFFFFFFFFu);
    Lua("zd.MapSetDispParameters(0, 0.1, 0.2, 0.3, 0.4, 5, 1, 0.5, 1, 0)");
    EXPECT_EQ(map.enabled, 1);
    EXPECT_EQ(map.lastDrawFlag, 0);
}

TEST_F(AppTest, PhysicsPropertiesTakeFourOrSixArgumentsAndRefuseImpossibleValues) {
    StartCounting();
    CPhysic& physic = app.m_Physic;
    const dWorldID world = physic.GetWorld();
    const auto gravityZ = [&] {
        dVector3 g;
        dWorldGetGravity(world, g);
        return g[2];
    };

    Lua("zd.PhysicSetProperties(-500, 0.002, 20, 0)");
    EXPECT_FLOAT_EQ(static_cast<float>(gravityZ()), -500);
    EXPECT_FLOAT_EQ(physic.m_fDefaultDensity, 0.002f);
    EXPECT_FLOAT_EQ(physic.m_fDepthLimit, 20);
    EXPECT_EQ(physic.m_bObjectCollisions, 0);
    // Four arguments leave the world's softness at its defaults.
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetCFM(world)), 1e-5f);
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetERP(world)), 0.2f);

    Lua("zd.PhysicSetProperties(-981, 0.001, 10, 1, 0.0001, 0.5)");
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetCFM(world)), 1e-4f);
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetERP(world)), 0.5f);
    EXPECT_EQ(physic.m_bObjectCollisions, 1);
    EXPECT_TRUE(boxes.Messages().empty());

    // Five: the count box, then the missing sixth argument is a script error
    // and nothing is set.
    Lua("ok5, e5 = pcall(zd.PhysicSetProperties, -1, 0.5, 1, 0, 0.1)");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA Error");
    EXPECT_EQ(Global("ok5"), 0);
    // A density that is not positive or a negative depth limit is refused
    // before anything changes.
    Lua("okd = pcall(zd.PhysicSetProperties, -1, 0, 1, 0) okl = pcall(zd.PhysicSetProperties, -1, 1, -1, 0)");
    EXPECT_EQ(Global("okd"), 0);
    EXPECT_EQ(Global("okl"), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(gravityZ()), -981);
    EXPECT_FLOAT_EQ(physic.m_fDefaultDensity, 0.001f);
    EXPECT_FLOAT_EQ(physic.m_fDepthLimit, 10);

    Lua("zd.PhysicEnableCollisionBetweenObjects(0)");
    EXPECT_EQ(physic.m_bObjectCollisions, 0);
}

TEST_F(AppTest, ScriptsRecordAndPlayBackThePhysicsWorld) {
    StartCounting();
    // One free body falling, so the record holds poses.
    Lua("ball = zd.ObjectPreCreate(8, -1, -1) zd.ObjectSetLength(-1, ball, 10, 10, 10) "
        "zd.ObjectSetPosition(-1, ball, 0, 0, 100) zd.ObjectsCreate()");
    Lua("before = zd.PhysicRecordIsStopped() zd.PhysicRecordStartRecording('run.rec') during = "
        "zd.PhysicRecordIsStopped()");
    EXPECT_EQ(Global("before"), 1);
    EXPECT_EQ(Global("during"), 0);
    EXPECT_EQ(app.m_Physic.IsPlaying(), 0);
    for (int i = 0; i < 4; ++i)
        app.m_Physic.Step(0.01f);
    app.m_Physic.StopRecord();

    Lua("zd.PhysicRecordStartPlaying('run.rec') playing = zd.PhysicRecordIsStopped()");
    EXPECT_EQ(Global("playing"), 0);
    EXPECT_EQ(app.m_Physic.IsPlaying(), 1);
    app.m_Physic.StopRecord();
    Lua("zd.PhysicRecordStartPlayingAndMakeVideo('run.rec')");
    EXPECT_EQ(app.m_Physic.IsPlaying(), 1);
    // Two steps per rendered frame while a playback makes video.
    EXPECT_FLOAT_EQ(app.m_Physic.GetTimeStep(0.05f), 0.02f);
    app.m_Physic.StopRecord();
    EXPECT_TRUE(boxes.Messages().empty());
}

}  // namespace
