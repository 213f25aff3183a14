// How the shipped courses read once the game has built them: in the
// terrain's colour image the road stands out from the ground around it by a
// clear margin, the start gate stands at the start, and markers stand along
// the whole lap, each beyond the road a rider sees, with a solid body the
// riders collide with and as a respawn obstacle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "platform/math/vector.h"
#include "tests/Zandrift/track/shippedtrackfixture.h"

namespace {

// The road the colour image paints reaches this far beyond the road's half
// width on each side.
constexpr float kPaintedMargin = 300;

struct Rgb {
    float r = 0, g = 0, b = 0;
    float Luminance() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

float Distance(const Rgb& a, const Rgb& b) {
    return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
}

// How far a point lies beyond the painted road of the route: its horizontal
// distance from the nearest piece of the closed waypoint line less half
// the road there and the painted margin.
float BeyondPaintedRoad(const math::Vec3& point, const std::vector<SWayPoint>& route) {
    float nearest = 1e30f;
    const std::size_t n = route.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SWayPoint& a = route[i];
        const SWayPoint& b = route[(i + 1) % n];
        const math::Vec2 ab{b.m_Position.x - a.m_Position.x, b.m_Position.y - a.m_Position.y};
        const math::Vec2 ap{point.x - a.m_Position.x, point.y - a.m_Position.y};
        const float lengthSq = math::Vec2LengthSq(ab);
        const float t = lengthSq > 0 ? std::clamp(math::Vec2Dot(ap, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const float half = (a.m_fWidth + (b.m_fWidth - a.m_fWidth) * t) / 2 + kPaintedMargin;
        nearest = std::min(nearest, math::Vec2Length(ap - ab * t) - half);
    }
    return nearest;
}

class ShippedCourseLook : public ShippedTrackTest {
protected:
    // The colour image's texel under a world point: its top row is the
    // terrain square's far edge, its left column x = 0.
    Rgb ColourAt(const gfx::LockedRect& image, int size, const math::Vec3& point) {
        const float cell = Track().m_fTerrainSide / static_cast<float>(size);
        const int column = std::clamp(static_cast<int>(point.x / cell), 0, size - 1);
        const int row = std::clamp(size - 1 - static_cast<int>(point.y / cell), 0, size - 1);
        const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(image.bits) + row * image.pitch)[column];
        return {static_cast<float>((argb >> 16) & 255), static_cast<float>((argb >> 8) & 255),
                static_cast<float>(argb & 255)};
    }
};

TEST_F(ShippedCourseLook, RoadStandsOutFromTheGroundInTheColourImage) {
    AttachDevice();
    for (const SShippedTrack& shipped : kShippedTracks) {
        SCOPED_TRACE(shipped.name);
        ASSERT_NO_FATAL_FAILURE(Load(shipped.name, 1));
        const std::vector<SWayPoint> route = Track().GetWayPointList().Items();
        ASSERT_NE(Track().m_pColorTexture, nullptr);
        gfx::SurfaceDesc desc;
        Track().m_pColorTexture->GetLevelDesc(0, &desc);
        gfx::LockedRect image;
        ASSERT_EQ(Track().m_pColorTexture->LockRect(0, &image, nullptr, gfx::Lock::ReadOnly), gfx::kOk);

        // The road under every waypoint; the ground 40 m to either side
        // wherever that lies well clear of every part of the course.
        Rgb road, ground;
        int roads = 0, grounds = 0;
        for (const SWayPoint& w : route) {
            const Rgb at = ColourAt(image, desc.width, w.m_Position);
            road.r += at.r, road.g += at.g, road.b += at.b, ++roads;
            const math::Vec3 across{w.m_Direction.y, -w.m_Direction.x, 0};
            for (const float side : {-4000.0f, 4000.0f}) {
                const math::Vec3 beside = w.m_Position + across * side;
                if (BeyondPaintedRoad(beside, route) < 1000) continue;
                const Rgb there = ColourAt(image, desc.width, beside);
                ground.r += there.r, ground.g += there.g, ground.b += there.b, ++grounds;
            }
        }
        Track().m_pColorTexture->UnlockRect(0);
        ASSERT_GT(grounds, roads / 2);
        road = {road.r / roads, road.g / roads, road.b / roads};
        ground = {ground.r / grounds, ground.g / grounds, ground.b / grounds};
        const std::string seen = "road (" + std::to_string(road.r) + ", " + std::to_string(road.g) + ", " +
                                 std::to_string(road.b) + "), ground (" + std::to_string(ground.r) + ", " +
                                 std::to_string(ground.g) + ", " + std::to_string(ground.b) + ")";
        // Apart in colour and in brightness: the road reads on any screen,
        // also to a viewer who tells the two hues apart poorly.
        EXPECT_GT(Distance(road, ground), 150) << seen;
        EXPECT_GT(road.Luminance(), 1.6f * ground.Luminance()) << seen;
    }
    EXPECT_EQ(Boxes(), "");
}

TEST_F(ShippedCourseLook, StartGateAndMarkersStandAlongTheLapBesideTheRoad) {
    AttachDevice();
    for (const SShippedTrack& shipped : kShippedTracks) {
        SCOPED_TRACE(shipped.name);
        ASSERT_NO_FATAL_FAILURE(Load(shipped.name, 1));
        CDirtBike& track = Track();
        const std::vector<SWayPoint> route = track.GetWayPointList().Items();
        const math::Vec3 start = route.front().m_Position;

        // The start gate, drawn and solid, across the road at the start.
        ASSERT_EQ(track.GetNumGateObjects(), 1);
        const CMesh& gate = *track.GetGateObject(0);
        const math::Matrix& world = gate.GetTransform();
        EXPECT_LT(std::hypot(world[3][0] - start.x, world[3][1] - start.y), 1);
        EXPECT_TRUE(gate.flags & CDirtBike::kMeshRender);
        EXPECT_TRUE(gate.flags & CDirtBike::kMeshPhysics);

        // Markers along the lap: at least one per 15 m, each standing on
        // the ground beyond the painted road, drawn and solid, and an
        // obstacle the respawn keeps clear of. Two obstacles per gate post.
        const float lap = static_cast<float>(route.size()) * 100;
        EXPECT_GE(static_cast<float>(track.m_SceneObjects.size()), lap / 1500);
        for (const CMesh* marker : track.m_SceneObjects) {
            const math::Matrix& at = marker->GetTransform();
            const math::Vec3 foot{at[3][0], at[3][1], at[3][2]};
            SCOPED_TRACE(marker->GetFileName() + " at " + std::to_string(foot.x) + ", " +
                         std::to_string(foot.y));
            EXPECT_GT(BeyondPaintedRoad(foot, route), 50) << "on the road a rider sees";
            EXPECT_NEAR(foot.z, track.GetHeight(foot.x, foot.y), 1) << "stands on the ground";
            EXPECT_TRUE(marker->flags & CDirtBike::kMeshRender);
            EXPECT_TRUE(marker->flags & CDirtBike::kMeshPhysics);
        }
        EXPECT_EQ(app.m_ObstacleList.m_First.size(), 2 + track.m_SceneObjects.size());
    }
    EXPECT_EQ(Boxes(), "") << "every marker model and texture found";
}

}  // namespace
