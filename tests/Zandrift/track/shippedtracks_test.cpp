// The shipped tracks through the game's own loader on a headless
// application: each loads without a box, with and without graphics, and its
// route is a closed loop of waypoints 100 units apart whose raw trace ends
// on the start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/trackfile.h"
#include "platform/core/paths.h"
#include "platform/math/vector.h"
#include "tests/Zandrift/track/shippedtrackfixture.h"

namespace {

float Horizontal(const math::Vec3& a, const math::Vec3& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Length of the open polyline through the waypoints.
float PathLength(const std::vector<SWayPoint>& points) {
    float length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += math::Vec3Length(points[i].m_Position - points[i - 1].m_Position);
    return length;
}

TEST_F(ShippedTrackTest, EveryTrackLoadsAsAClosedLoopOfWaypoints) {
    // Without graphics on the application as it starts, with graphics on
    // its device (the sky's textures are made on one).
    for (int loadGraphics : {0, 1}) {
        if (loadGraphics) AttachDevice();
        for (const SShippedTrack& shipped : kShippedTracks) {
            SCOPED_TRACE(std::string(shipped.name) + ", load graphics " + std::to_string(loadGraphics));
            ASSERT_NO_FATAL_FAILURE(Load(shipped.name, loadGraphics));
            CDirtBike& track = Track();
            EXPECT_EQ(track.m_ShortName, shipped.name);
            EXPECT_EQ(track.GetNumGateObjects(), loadGraphics);
            EXPECT_EQ(track.m_pSkyMesh != nullptr, loadGraphics == 1);

            const std::vector<SWayPoint> route = track.GetWayPointList().Items();
            const int n = static_cast<int>(route.size());
            EXPECT_EQ(n, shipped.waypoints);
            ASSERT_GT(n, 100);
            // The loop closes: from the last waypoint back to the first is
            // no farther than from one waypoint to the next.
            EXPECT_LE(Horizontal(route[n - 1].m_Position, route[0].m_Position), 100.01f);
            for (int i = 0; i < n; ++i) {
                const SWayPoint& w = route[i];
                EXPECT_NEAR(math::Vec3Length(w.m_Direction), 1, 1e-5f) << "waypoint " << i;
                EXPECT_EQ(w.m_Direction.z, 0) << "waypoint " << i;
                EXPECT_GT(w.m_fWidth, 0) << "waypoint " << i;
            }

            // The trace alone from the loaded track's start: it begins and
            // ends on the start, and the last gate ends there too.
            track.m_nBuildMode = 0;
            track.m_bGrowBox = 0;
            track.BuildTerrain();
            const std::vector<SWayPoint> raw = track.GetWayPointList().Items();
            ASSERT_GT(raw.size(), 2u);
            const math::Vec3 start{track.m_StartTransform[3][0], track.m_StartTransform[3][1],
                                   track.m_StartTransform[3][2]};
            EXPECT_EQ(raw.front().m_Position, start);
            EXPECT_EQ(raw.back().m_Position, start);
            EXPECT_LT(Horizontal(raw[raw.size() - 2].m_Position, start), 5)
                << "the last gate ends at the start";

            // The route is that trace resampled every 100 units along it. A
            // chord across a crest or a kink of a profile is a little shorter.
            EXPECT_NEAR(n, PathLength(raw) / 100 + 1, 1);
            track.ResampleWayPoints();
            const std::vector<SWayPoint>& resampled = track.GetWayPointList().Items();
            ASSERT_EQ(static_cast<int>(resampled.size()), n);
            for (int i = 0; i < n; ++i) {
                EXPECT_LT(Horizontal(resampled[i].m_Position, route[i].m_Position), 0.05f)
                    << "waypoint " << i;
                if (i == 0) continue;
                const float apart = math::Vec3Length(resampled[i].m_Position - resampled[i - 1].m_Position);
                EXPECT_TRUE(apart > 90 && apart < 100.01f)
                    << "waypoints " << i - 1 << " and " << i << ": " << apart;
            }
        }
    }
    EXPECT_EQ(Boxes(), "");
}

// The shipped tracks stay well inside what a track file may make the game
// spend: a quarter of the terrain budget and of the meshes (with the two
// gate meshes the build adds), so a course can grow before it comes near.
TEST_F(ShippedTrackTest, EveryTrackLeavesRoomUnderTheLoadBudget) {
    for (const SShippedTrack& shipped : kShippedTracks) {
        SCOPED_TRACE(shipped.name);
        const std::string name = std::string("tracks/") + shipped.name + ".tra";
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(name, bytes));
        const trackfile::TrackFileResult read = trackfile::ReadTrackFile(bytes, name);
        ASSERT_EQ(read.status, trackfile::ReadStatus::Ok) << read.error;
        const trackfile::LoadCost cost = trackfile::EstimateLoadCost(read.record);
        EXPECT_LE(cost.terrainBytes, trackfile::kMaxTerrainBytes / 4);
        EXPECT_LE(cost.meshes + 2, trackfile::kMaxCourseMeshes / 4);
    }
}

}  // namespace
