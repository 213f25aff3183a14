// Building a track's terrain end to end on a headless application: the
// route on the terrain, the side file and its jobs, the build without
// graphics, the flat terrain, the collision geom, the release of the device
// objects, and every shipped track.
#include <cstring>
#include <filesystem>

#include "Neural/diagnostics.h"
#include "Zandrift/track/terrain.h"
#include "ode-ext/terrain.h"
#include "trackfixture.h"

namespace {

constexpr char kTextOval[] =
    "1,5000,0,2400,1000\n"
    "0,1500,180,2400,1000\n"
    "1,5000,0,2400,1000\n"
    "0,1500,180,2400,1000\n";

// The six tracks the build stages.
constexpr const char* kShippedTracks[] = {"long", "short", "jumps", "fast", "hills", "mixed"};

class TrackTerrainTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        Track().Create(&app, CDirtBike::kKindGates);
        Track().SetDevice(app.m_pd3dDevice);
    }

    // Runs the queued jobs in order, as the loading screen does; returns how
    // many ran.
    static int RunJobs() {
        int ran = 0;
        char text[kProgressTextBytes] = {};
        float progress = 0;
        while (!g_ProgressBars.empty() && ran < 100000) {
            const SProgressBar job = g_ProgressBars.front();
            if (job.callback(job.data, text, &progress, 1 << 20))
                g_ProgressBars.erase(g_ProgressBars.begin());
            ++ran;
        }
        return ran;
    }

    static void CopyShipped(const std::string& name) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_STAGE_DIR) + "/tracks/" + name + ".tra", bytes));
        WriteFile("tracks/" + name + ".tra", bytes);
    }

    // The models and textures the shipped tracks name, from the stage.
    static void CopyShippedAssets() {
        namespace fs = std::filesystem;
        for (const char* folder : {"models", "textures"})
            fs::copy(fs::path(ZD_STAGE_DIR) / folder, folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    static std::string Bytes(const std::vector<STerrainCell>& cells) {
        return {reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(STerrainCell)};
    }

    // The collision geom answers the pair's height everywhere (inside the
    // square, on node and between nodes, and out on the perimeter).
    void ExpectGeomMatchesPair() {
        ASSERT_NE(Track().m_TerrainGeom, nullptr);
        const float side = Track().m_fTerrainSide;
        for (float fx : {0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.999f, 1.3f, -0.4f})
            for (float fy : {0.0f, 0.31f, 0.5f, 0.86f, 1.7f, -0.2f}) {
                const float x = fx * side, y = fy * side;
                EXPECT_NEAR(dGeomTerrainTrackAndPerimeterGetHeight(Track().m_TerrainGeom, x, y),
                            Track().GetHeight(x, y), 1e-2)
                    << x << ", " << y;
            }
    }
};

TEST_F(TrackTerrainTest, ATextOvalGetsTerrainAndWayPointsOnItEvery100) {
    WriteFile("tracks/oval.tra", kTextOval);
    ASSERT_EQ(Track().Serialize("tracks/oval.tra", 0, 1), 1);
    ASSERT_TRUE(Track().HasTerrain());
    EXPECT_TRUE(g_ProgressBars.empty());  // a text track writes no side file

    const std::vector<SWayPoint>& points = Track().GetWayPointList().Items();
    ASSERT_GT(points.size(), 100u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const SWayPoint& p = points[i];
        EXPECT_NEAR(p.m_Position.z, Track().GetHeight(p.m_Position.x, p.m_Position.y), 1e-3) << i;
        EXPECT_FLOAT_EQ(p.m_Direction.z, 0) << i;
        EXPECT_NEAR(math::Vec3Length(p.m_Direction), 1, 1e-5) << i;
        if (i + 1 < points.size()) {
            math::Vec3 step = points[i + 1].m_Position - p.m_Position;
            step.z = 0;
            EXPECT_NEAR(math::Vec3Length(step), 100, 1) << i;
        }
    }
    // The course is flat at the start height: the road lies there.
    EXPECT_NEAR(points[10].m_Position.z, Track().m_fStartHeight, 1);
    // The gate mesh stands on the terrain.
    const math::Matrix& gate = Track().GetGateObject(0)->GetTransform();
    EXPECT_FLOAT_EQ(gate[3][2], Track().GetHeight(gate[3][0], gate[3][1]));
    ExpectGeomMatchesPair();
    EXPECT_EQ(dGeomGetData(Track().m_TerrainGeom), nullptr);
    EXPECT_EQ(dGeomGetSpace(Track().m_TerrainGeom), app.m_Physic.GetSpace());
}

TEST_F(TrackTerrainTest, ABinaryTrackWithoutSideFileQueuesLightingThenTheSideFileWhichReloadsTheSame) {
    CopyShipped("long");
    Track().m_nShadowMode = 2;
    ASSERT_EQ(Track().Serialize("tracks/long.tra", 0, 1), 1);
    ASSERT_TRUE(Track().HasTerrain());
    // The lighting job of the track terrain, then of the perimeter, then
    // the side file.
    ASSERT_EQ(g_ProgressBars.size(), 3u);
    EXPECT_EQ(g_ProgressBars[0].callback, &CTerrain::ShadowDataProgress);
    EXPECT_EQ(g_ProgressBars[0].data, &Track().m_Terrain.GetTrack());
    EXPECT_EQ(g_ProgressBars[1].callback, &CTerrain::ShadowDataProgress);
    EXPECT_EQ(g_ProgressBars[1].data, &Track().m_Terrain.GetPerimeter());
    EXPECT_EQ(g_ProgressBars[2].callback, &CDirtBike::SaveDatTask);
    EXPECT_EQ(g_ProgressBars[2].data, &Track());
    RunJobs();
    EXPECT_EQ(Track().m_bTerrainDataPresent, 1);
    ASSERT_TRUE(platform::FileExists("tracks/long.dat"));
    const std::string track = Bytes(Track().m_TrackCells);
    const std::string perimeter = Bytes(Track().m_PerimeterCells);
    const std::vector<float> heights = Track().m_TrackHeights;

    ASSERT_EQ(Track().Serialize("tracks/long.tra", 0, 1), 1);
    EXPECT_TRUE(g_ProgressBars.empty());  // read from the side file: no job
    EXPECT_EQ(Track().m_bTerrainDataPresent, 1);
    EXPECT_TRUE(Bytes(Track().m_TrackCells) == track);
    EXPECT_TRUE(Bytes(Track().m_PerimeterCells) == perimeter);
    EXPECT_EQ(Track().m_TrackHeights, heights);
    ExpectGeomMatchesPair();
}

// Two shipped tracks have side files of the same size: the other track's,
// or one made before side files named their track, is not used but made
// again, and the remade one is used from then on.
TEST_F(TrackTerrainTest, AnotherTracksSideFileOfTheRightSizeIsMadeAgain) {
    CopyShipped("long");
    CopyShipped("short");
    Track().m_nShadowMode = 2;
    ASSERT_EQ(Track().Serialize("tracks/short.tra", 0, 1), 1);
    RunJobs();
    std::string own;
    ASSERT_TRUE(platform::ReadFileBytes("tracks/short.dat", own));
    const std::string shortCells = Bytes(Track().m_TrackCells);
    ASSERT_EQ(Track().Serialize("tracks/long.tra", 0, 1), 1);
    RunJobs();
    std::string longSide;
    ASSERT_TRUE(platform::ReadFileBytes("tracks/long.dat", longSide));
    ASSERT_EQ(longSide.size(), own.size());

    const std::string withoutKey = own.substr(0, own.size() - trackfile::kSideFileKeyBytes);
    OpenLogFile("side.log");
    for (const std::string& stale : {longSide, withoutKey}) {
        ASSERT_TRUE(platform::WriteFileAtomic("tracks/short.dat", stale));
        ASSERT_EQ(Track().Serialize("tracks/short.tra", 0, 1), 1);
        EXPECT_EQ(Track().m_bTerrainDataPresent, 0);
        RunJobs();
        std::string remade;
        ASSERT_TRUE(platform::ReadFileBytes("tracks/short.dat", remade));
        EXPECT_TRUE(remade == own);
        ASSERT_EQ(Track().Serialize("tracks/short.tra", 0, 1), 1);
        EXPECT_EQ(Track().m_bTerrainDataPresent, 1);
        EXPECT_TRUE(Bytes(Track().m_TrackCells) == shortCells);
    }
    CloseLogFile();
    std::string log;
    ASSERT_TRUE(platform::ReadFileBytes("side.log", log));
    for (const char* reason :
         {"it was made for another track", "it does not name the track it was made for"}) {
        EXPECT_NE(log.find("File tracks/short.dat is damaged: " + std::string(reason) +
                           ".\nIts terrain data is made again."),
                  std::string::npos)
            << log;
    }
}

TEST_F(TrackTerrainTest, WithoutGraphicsTheTerrainIsBuiltButNoDeviceObjectOrJobIsMade) {
    CopyShipped("short");
    Track().m_nShadowMode = 2;
    ASSERT_EQ(Track().Serialize("tracks/short.tra", 0, 0), 1);
    ASSERT_TRUE(Track().HasTerrain());
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_FALSE(Track().m_Terrain.GetTrack().AreDeviceObjectsReady());
    EXPECT_EQ(Track().m_pTrackVB, nullptr);
    EXPECT_EQ(Track().m_pColorTexture, nullptr);
    EXPECT_EQ(Track().m_pGroundTexture, nullptr);
    ASSERT_NE(Track().m_TerrainGeom, nullptr);
    const std::vector<STerrainCell> without = Track().m_TrackCells;

    // With graphics the same track gets the same heights.
    ASSERT_EQ(Track().Serialize("tracks/short.tra", 0, 1), 1);
    EXPECT_TRUE(Bytes(Track().m_TrackCells) == Bytes(without));
    EXPECT_TRUE(Track().m_Terrain.GetTrack().AreDeviceObjectsReady());
}

TEST_F(TrackTerrainTest, AFlatTerrainIs32By32NodesAtHeightZeroWithItsCollisionGeom) {
    ASSERT_EQ(Track().CreateFlat(), 1);
    ASSERT_TRUE(Track().HasTerrain());
    EXPECT_FLOAT_EQ(Track().m_Terrain.GetSize(), 3200);
    EXPECT_FLOAT_EQ(Track().m_Terrain.GetCellSize(), 100);
    ASSERT_EQ(Track().m_TrackHeights.size(), 32u * 32u);
    for (std::size_t i = 0; i < Track().m_TrackHeights.size(); ++i) {
        EXPECT_EQ(Track().m_TrackHeights[i], 0) << i;
        EXPECT_EQ(Track().m_PerimeterHeights[i], 0) << i;
        EXPECT_EQ(Track().m_TrackCells[i].m_bLit, 1) << i;
    }
    EXPECT_EQ(Track().GetHeight(1234, 2345), 0);
    EXPECT_EQ(Track().GetHeight(-5000, 9000), 0);
    ExpectGeomMatchesPair();
    EXPECT_TRUE(g_ProgressBars.empty());

    // A second flat terrain replaces the first: one collision geom in the space.
    const int geoms = dSpaceGetNumGeoms(app.m_Physic.GetSpace());
    ASSERT_EQ(Track().CreateFlat(), 1);
    EXPECT_EQ(dSpaceGetNumGeoms(app.m_Physic.GetSpace()), geoms);
}

TEST_F(TrackTerrainTest, ReleasingTheDeviceObjectsTakesTheTerrainWithTheCells) {
    WriteFile("tracks/oval.tra", kTextOval);
    ASSERT_EQ(Track().Serialize("tracks/oval.tra", 0, 1), 1);
    ASSERT_TRUE(Track().HasTerrain());
    const int geoms = dSpaceGetNumGeoms(app.m_Physic.GetSpace());

    Track().DeleteDeviceObjects();
    EXPECT_TRUE(Track().m_TrackCells.empty());
    // No terrain is left to read the freed cells: heights are the start
    // height, and the collision geom has left the space.
    EXPECT_FALSE(Track().HasTerrain());
    EXPECT_FLOAT_EQ(Track().GetHeight(3000, 3000), Track().m_fStartHeight);
    EXPECT_EQ(Track().m_TerrainGeom, nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(app.m_Physic.GetSpace()), geoms - 1);
}

TEST_F(TrackTerrainTest, EveryShippedTrackBuildsFromItsGatesAndReloadsTheSameFromItsSideFile) {
    CopyShippedAssets();
    for (const char* name : kShippedTracks) {
        SCOPED_TRACE(name);
        CopyShipped(name);
        const std::string file = std::string("tracks/") + name + ".tra";
        Track().m_nShadowMode = 2;
        ASSERT_EQ(Track().Serialize(file, 0, 1), 1);
        ASSERT_TRUE(Track().HasTerrain());
        EXPECT_EQ(Track().m_bTerrainDataPresent, 0);
        RunJobs();
        ASSERT_EQ(Track().m_bTerrainDataPresent, 1);
        const std::string track = Bytes(Track().m_TrackCells);
        const std::string perimeter = Bytes(Track().m_PerimeterCells);

        // Every node lies within the course's height span (with the ground
        // level), and every waypoint on the terrain.
        const float low = std::min(0.0f, Track().m_BoxMin.z) - 1,
                    high = std::max(0.0f, Track().m_BoxMax.z) + 1;
        for (const std::vector<STerrainCell>* grid : {&Track().m_TrackCells, &Track().m_PerimeterCells})
            for (const STerrainCell& cell : *grid)
                ASSERT_TRUE(cell.m_fHeight >= low && cell.m_fHeight <= high) << cell.m_fHeight;
        for (const SWayPoint& p : Track().GetWayPointList().Items())
            EXPECT_NEAR(p.m_Position.z, Track().GetHeight(p.m_Position.x, p.m_Position.y), 1e-3);
        EXPECT_GT(Track().GetNumWayPoints(), 100);

        ASSERT_EQ(Track().Serialize(file, 0, 1), 1);
        EXPECT_TRUE(g_ProgressBars.empty());
        EXPECT_TRUE(Bytes(Track().m_TrackCells) == track);
        EXPECT_TRUE(Bytes(Track().m_PerimeterCells) == perimeter);
        ExpectGeomMatchesPair();
    }
    for (const auto& message : boxes.Messages())
        ADD_FAILURE() << message.caption << ": " << message.text;
}

}  // namespace
