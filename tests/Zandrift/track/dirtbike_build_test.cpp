// Building a track while it has no terrain: the route from the gates, the
// gate mesh and its posts as obstacles, the waypoints on the ground, the
// second gate mesh of an image track, the flat terrain and the side file.
#include <cmath>

#include "Zandrift/track/trackcolor.h"
#include "trackfixture.h"

namespace {

class TrackBuildTest : public TrackTest {
protected:
    // A closed oval: straight, half turn right, straight, half turn right.
    void CreateOval(int loadGraphics = 1) {
        Track().Create(&app, CDirtBike::kKindGates);
        Track().SetDevice(app.m_pd3dDevice);
        Track().m_bLoadGraphics = loadGraphics;
        Track().m_Gates.clear();
        for (int i = 0; i < 4; ++i) {
            SGate gate;
            gate.m_nProfileKind = i % 2 == 0 ? SGate::kLinearRamp : SGate::kTurn;
            gate.m_nLength = 2000;
            gate.m_nHeight = i % 2 == 0 ? 0 : 180;
            Track().m_Gates.push_back(gate);
        }
    }
};

TEST_F(TrackBuildTest, AGateTrackGetsItsRouteOnTheGroundAndOneGateMeshWithTwoPosts) {
    CreateOval();
    app.SetDirectionalLightColor(0, 0, 0);
    Track().Build();

    EXPECT_FLOAT_EQ(app.m_Light.diffuse.r, 1.2f);  // the track's script ran
    const std::vector<SWayPoint>& points = Track().GetWayPointList().Items();
    ASSERT_GT(points.size(), 80u);  // about 4000 straight + 2 x pi x 2200 of turns, every 100
    for (const SWayPoint& point : points) {
        // No terrain yet: the ground is the start height; directions are level.
        EXPECT_FLOAT_EQ(point.m_Position.z, -100);
        EXPECT_FLOAT_EQ(point.m_Direction.z, 0);
        EXPECT_NEAR(math::Vec3Length(point.m_Direction), 1, 1e-5);
    }
    EXPECT_EQ(Track().m_nCurrentGate, 3);
    EXPECT_LT(Track().m_BoxMin.x, Track().m_BoxMax.x);

    ASSERT_EQ(Track().GetNumGateObjects(), 1);
    const math::Matrix& gate = Track().GetGateObject(0)->GetTransform();
    const math::Matrix& start = Track().GetGateTransform(0);
    EXPECT_FLOAT_EQ(gate[3][0], start[3][0]);
    EXPECT_FLOAT_EQ(gate[3][1], start[3][1]);
    EXPECT_FLOAT_EQ(gate[3][2], -100);
    // The posts stand at both ends of the gate's 2400 width, as thick as it is deep.
    const std::vector<SObstacle>& posts = app.m_ObstacleList.m_First;
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NEAR(posts[0].m_Position.x, gate[3][0] - 1200 * gate[0][0], 1e-2);
    EXPECT_NEAR(posts[1].m_Position.y, gate[3][1] + 1200 * gate[0][1], 1e-2);
    EXPECT_FLOAT_EQ(posts[0].m_fRadius, 100);

    EXPECT_NE(Track().m_UniqueIDs[4], 0);  // identifiers made
    EXPECT_NE(Track().m_pTrackVB, nullptr);
    EXPECT_NE(Track().m_pTrackIB, nullptr);
}

TEST_F(TrackBuildTest, ABuildEmptiesTheObstaclesFirst) {
    CreateOval();
    app.m_ObstacleList.AddToFirst({}, 1, nullptr);
    Track().Build();
    Track().Build();
    EXPECT_EQ(app.m_ObstacleList.m_First.size(), 2u);
    EXPECT_EQ(Track().GetNumGateObjects(), 1);
}

TEST_F(TrackBuildTest, WithoutGraphicsABuildMakesNoDeviceObjectsAndQueuesNothing) {
    CreateOval(0);
    Track().m_nShadowMode = 2;
    Track().m_SideFilePath = "tracks/oval.dat";
    Track().Build();
    EXPECT_FALSE(Track().GetWayPointList().IsEmpty());
    EXPECT_EQ(Track().GetNumGateObjects(), 0);
    EXPECT_EQ(Track().m_pTrackVB, nullptr);
    EXPECT_TRUE(g_ProgressBars.empty());
}

TEST_F(TrackBuildTest, AnImageTrackGetsTwoGateMeshesTheSecondAheadOfTheFirst) {
    Track().Create(&app, CDirtBike::kKindImages);
    // The start faces +x: its side axis is +y.
    math::Matrix start = At(1000, 2000, 0);
    start[0][0] = 0;
    start[0][1] = 1;
    start[1][0] = -1;
    start[1][1] = 0;
    Track().m_Gates[0].m_BuildFrame = start;
    Track().Build();
    ASSERT_EQ(Track().GetNumGateObjects(), 2);
    EXPECT_FLOAT_EQ(Track().GetGateObject(0)->GetTransform()[3][1], 2000);
    const math::Matrix& second = Track().GetGateObject(1)->GetTransform();
    EXPECT_NEAR(second[3][0], 1000, 1e-3);
    EXPECT_NEAR(second[3][1], 12000, 1e-3);
    EXPECT_EQ(Track().GetGateObject(1)->flags & CDirtBike::kMeshTrackObject, CDirtBike::kMeshTrackObject);
    EXPECT_FLOAT_EQ(Track().m_BoxMax.x, 51200);

    // A track that has its two gate meshes keeps them.
    Track().Build();
    EXPECT_EQ(Track().GetNumGateObjects(), 2);
}

TEST_F(TrackBuildTest, AnImageTrackWithoutGraphicsHasNoGateMeshToPlaceFrom) {
    Track().Create(&app, CDirtBike::kKindImages);
    Track().m_bLoadGraphics = 0;
    Track().Build();  // must not reach for a gate mesh that was never made
    EXPECT_EQ(Track().GetNumGateObjects(), 0);
}

TEST_F(TrackBuildTest, WayPointsLieOnTheGroundAndPointLevelAlongTheCourse) {
    // A track kind that builds no route keeps the waypoints it was given.
    Track().Create(&app, 0);
    Track().m_bLoadGraphics = 0;
    // A sloping line of eight, then a short list of coincident points.
    for (int i = 0; i < 8; ++i)
        Track().AddWayPoint({100, {100.0f * i, 0, 50.0f * i}, {0, 0, 1}});
    Track().Build();
    const std::vector<SWayPoint>& line = Track().GetWayPointList().Items();
    ASSERT_EQ(line.size(), 8u);
    EXPECT_FLOAT_EQ(line[3].m_Position.z, -100);
    EXPECT_FLOAT_EQ(line[3].m_Direction.x, 1);  // wp 6 minus wp 0, made level
    EXPECT_FLOAT_EQ(line[3].m_Direction.z, 0);
    EXPECT_FLOAT_EQ(line[0].m_Direction.x, -1);  // wp 3 minus wp 5 (wrapped)

    Track().GetWayPointList().Clear();
    for (int i = 0; i < 3; ++i)
        Track().AddWayPoint({100, {5, 5, 7}, {0, 1, 0}});
    Track().Build();
    for (const SWayPoint& point : Track().GetWayPointList().Items()) {
        EXPECT_FLOAT_EQ(point.m_Direction.y, 1);  // no direction to take: kept
        EXPECT_FLOAT_EQ(point.m_Position.z, -100);
    }
}

TEST_F(TrackBuildTest, AFlatTerrainIsASmallSquareInTheGroundColour) {
    Track().Create(&app, CDirtBike::kKindGates);
    Track().SetDevice(app.m_pd3dDevice);
    EXPECT_EQ(Track().CreateFlat(), 1);
    EXPECT_EQ(Track().m_bFlat, 1);
    EXPECT_FLOAT_EQ(Track().m_fTerrainSide, 3200);
    EXPECT_EQ(Track().m_nGridSize, 32);
    EXPECT_EQ(Track().m_nGridShift, 5);
    EXPECT_EQ(Track().m_nGridMask, 31);
    ASSERT_EQ(Track().m_TrackCells.size(), 32u * 32u);
    EXPECT_EQ(Track().m_PerimeterLights.size(), 32u * 32u);
    for (const STerrainCell& cell : Track().m_TrackCells)
        ASSERT_EQ(cell.m_fHeight, 0);
    for (const gfx::TexturePtr& texture : {Track().m_pColorTexture, Track().m_pGroundTexture}) {
        ASSERT_NE(texture, nullptr);
        gfx::SurfaceDesc desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.width, 32);
        gfx::LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), gfx::kOk);
        EXPECT_EQ(*static_cast<const std::uint32_t*>(locked.bits), PackARGB(Track().m_GroundColor));
        texture->UnlockRect(0);
    }
    EXPECT_EQ(Track().GetNumGateObjects(), 0);
    EXPECT_EQ(Track().m_UniqueIDs[4], 0);  // a flat terrain has no identifiers
}

TEST_F(TrackBuildTest, TheSideFileIsQueuedOnlyForNewTerrainDataAndMarksItPresent) {
    CreateOval();
    platform::MakeDirectories("tracks");
    Track().m_SideFilePath = "tracks/oval.dat";
    Track().UpdateShadowData(0);
    EXPECT_TRUE(g_ProgressBars.empty());
    Track().m_bTerrainDataPresent = 1;
    Track().UpdateShadowData(2);
    EXPECT_TRUE(g_ProgressBars.empty());

    Track().m_bTerrainDataPresent = 0;
    Track().UpdateShadowData(2);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    const SProgressBar job = g_ProgressBars[0];
    EXPECT_EQ(job.show, 0);
    EXPECT_EQ(job.callback(job.data, nullptr, nullptr, 1), 1);
    EXPECT_TRUE(platform::FileExists("tracks/oval.dat"));
    EXPECT_EQ(Track().m_bTerrainDataPresent, 1);

    // A side file that cannot be written leaves the data to be made again.
    Track().m_bTerrainDataPresent = 0;
    Track().m_SideFilePath = "missing-folder/oval.dat";
    EXPECT_EQ(job.callback(job.data, nullptr, nullptr, 1), 1);
    EXPECT_EQ(Track().m_bTerrainDataPresent, 0);
}

TEST_F(TrackBuildTest, DestroyingTheTrackDropsItsQueuedSideFile) {
    CreateOval();
    Track().m_SideFilePath = "tracks/oval.dat";
    Track().UpdateShadowData(2);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    Track().Destroy();
    EXPECT_TRUE(g_ProgressBars.empty());
}

}  // namespace
