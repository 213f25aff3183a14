// Laps ridden round the default track: a kinematic point driven at a fixed
// speed along long.tra's waypoints through the application's waypoint table
// passes every checkpoint in order, inside the band, and has its laps
// counted and timed; a point that cuts a corner is told it passed the
// checkpoints there outside the band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Zandrift/track/waypoints.h"
#include "platform/math/vector.h"
#include "tests/Zandrift/track/shippedtrackfixture.h"
#include "tests/Zandrift/track/testbike.h"

namespace {

constexpr float kStep = 0.01f;    // fixed step, seconds
constexpr float kSpeed = 3000;    // units a second (30 m/s)
constexpr float kStride = 30;     // units a step: kSpeed x kStep
constexpr float kStartBack = 15;  // the point starts half a stride behind waypoint 0

// A closed path through points, walked by distance from its first point.
class ClosedPath {
public:
    explicit ClosedPath(std::vector<math::Vec3> points) : m_Points(std::move(points)) {
        m_Along.push_back(0);
        for (std::size_t i = 0; i < m_Points.size(); ++i)
            m_Along.push_back(m_Along.back() + static_cast<double>(math::Vec3Length(Next(i) - m_Points[i])));
    }

    double Length() const { return m_Along.back(); }

    math::Vec3 At(double distance) const {
        distance -= std::floor(distance / Length()) * Length();
        const std::size_t found =
            std::upper_bound(m_Along.begin(), m_Along.end(), distance) - m_Along.begin();
        const std::size_t i = std::min(found, m_Points.size()) - 1;
        const float t = static_cast<float>((distance - m_Along[i]) / (m_Along[i + 1] - m_Along[i]));
        return m_Points[i] + (Next(i) - m_Points[i]) * t;
    }

private:
    const math::Vec3& Next(std::size_t i) const { return m_Points[(i + 1) % m_Points.size()]; }

    std::vector<math::Vec3> m_Points;
    std::vector<double> m_Along;  // distance of each point from the first; the last entry is the length
};

class LapTest : public ShippedTrackTest {
protected:
    void SetUp() override {
        ShippedTrackTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Load("long", 0));
        ASSERT_TRUE(table.IsEnabled());
        n = table.GetNumWayPoints();
        ASSERT_GT(n, 100);
        for (int i = 0; i < n; ++i)
            route.push_back(table.GetWayPointPosition(i, 0));
        rider.SetWayPoints(&table);
    }

    // Rides the path from half a stride behind its first point for as many
    // steps as cover the distance, one table update a step.
    void Ride(const ClosedPath& path, double distance) {
        const int steps = static_cast<int>(std::ceil(distance / kStride));
        for (int k = 0; k <= steps; ++k) {
            rider.m_Position = path.At(k * static_cast<double>(kStride) - kStartBack);
            table.Update(kStep, rider);
        }
    }

    CWayPoints& table = app.m_WayPoints;
    TestBike rider;
    int n = 0;
    std::vector<math::Vec3> route;
};

TEST_F(LapTest, TwoLapsPassEveryCheckpointInOrderAndAreTimed) {
    const ClosedPath path(route);
    Ride(path, 2 * path.Length() + 200);

    // The first pass of waypoint 0 starts lap 1; then every checkpoint in
    // order, twice round, each near the middle of its band.
    EXPECT_TRUE(rider.EventsOf(TestBike::kEventOutside).empty());
    const std::vector<TestBike::Event> passes = rider.EventsOf(TestBike::kEventInside);
    ASSERT_GE(passes.size(), 2u * n + 1);
    for (std::size_t i = 0; i < passes.size(); ++i) {
        ASSERT_EQ(passes[i].next, static_cast<int>((i + 1) % n)) << "pass " << i;
        EXPECT_LT(passes[i].value, 0.05f) << "pass " << i;
    }
    EXPECT_EQ(rider.m_Checkpoint.m_nPassesInside, static_cast<int>(passes.size()));
    EXPECT_EQ(rider.m_Checkpoint.m_nPassesOutside, 0);

    // Each later pass of waypoint 0 ends a lap ridden in the lap length at
    // the point's speed, to within a step.
    const std::vector<TestBike::Event> laps = rider.EventsOf(TestBike::kEventLap);
    ASSERT_EQ(laps.size(), 2u);
    const double lapTime = path.Length() / kSpeed;
    for (const TestBike::Event& lap : laps) {
        EXPECT_NEAR(lap.value, lapTime, kStep);
        EXPECT_EQ(lap.next, 1);
    }
    const std::vector<float>& times = rider.m_Checkpoint.m_LapTimes;
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(rider.m_nLapWrites, 3);
    EXPECT_EQ(times[0], laps[0].value);
    EXPECT_EQ(times[1], laps[1].value);
    EXPECT_LT(times[2], 200 / kSpeed + kStep) << "the lap being ridden";
}

TEST_F(LapTest, CuttingACornerPassesItsCheckpointsOutsideTheBand) {
    // The corner where a straight line from `reach` waypoints before a
    // waypoint to `reach` after it passes farthest from that waypoint.
    constexpr int reach = 40;
    int apex = reach;
    float cut = 0;
    for (int k = reach; k < n - reach; ++k) {
        const math::Vec3 a = route[k - reach], b = route[k + reach], p = route[k];
        const math::Vec3 ab{b.x - a.x, b.y - a.y, 0}, ap{p.x - a.x, p.y - a.y, 0};
        const float distance = std::fabs(math::Vec3Cross(ab, ap).z) / math::Vec3Length(ab);
        if (distance > cut) cut = distance, apex = k;
    }
    const float band = 0.4f * table.GetWayPointWidth(apex, 0);
    ASSERT_GT(cut, 1.5f * band) << "long.tra has a corner to cut";

    // The route with the waypoints between the two ends of the cut left out.
    std::vector<math::Vec3> shortcut(route.begin(), route.begin() + apex - reach + 1);
    shortcut.insert(shortcut.end(), route.begin() + apex + reach, route.end());
    const ClosedPath path(shortcut);
    Ride(path, path.Length() + 200);

    // Every checkpoint is still passed in order and the lap counts; the
    // apex is passed outside, and nothing away from the cut is.
    int outside = 0, count = 0;
    for (const TestBike::Event& e : rider.m_Events) {
        if (e.kind == TestBike::kEventLap) continue;
        const int passed = count++ % n;
        ASSERT_EQ(e.next, (passed + 1) % n) << "pass " << count;
        const bool inCut = passed > apex - reach && passed < apex + reach;
        if (passed == apex) {
            EXPECT_EQ(e.kind, TestBike::kEventOutside) << "the apex";
            // Square across the road there: the offset is the cut in bands.
            EXPECT_NEAR(e.value, cut / band, 0.02f);
        }
        if (!inCut) {
            EXPECT_EQ(e.kind, TestBike::kEventInside) << "checkpoint " << passed;
        }
        outside += e.kind == TestBike::kEventOutside;
    }
    EXPECT_GT(count, n);
    EXPECT_GT(outside, 1);
    // The bike's own tally of the passes agrees with the events.
    EXPECT_EQ(rider.m_Checkpoint.m_nPassesOutside, outside);
    EXPECT_EQ(rider.m_Checkpoint.m_nPassesInside, count - outside);
    EXPECT_EQ(rider.EventsOf(TestBike::kEventLap).size(), 1u);
}

}  // namespace
