// The pilot's racing line over the oval: where it runs across the track,
// the speeds it plans, and the degenerate inputs that give no line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Pilot/Pilot.h"
#include "Pilot/RacingLine.h"
#include "fake_host.h"
#include "oval_track.h"

namespace {

constexpr float kWidth = 2400;  // the shipped tracks' width
constexpr float kBand = 0.6f;
constexpr int kSamples = 206;
constexpr float kSpacing = oval::kLength / kSamples;

std::vector<SCentrePoint> OvalCentre(int samples) {
    std::vector<SCentrePoint> centre;
    for (int j = 0; j < samples; ++j) {
        const oval::Point p = oval::At(static_cast<float>(j) * oval::kLength / static_cast<float>(samples));
        centre.push_back({p.position, p.direction, kWidth});
    }
    return centre;
}

CRacingLine OvalLine() {
    CRacingLine line;
    line.Build(OvalCentre(kSamples), kSpacing, kBand, SPilotTuning{});
    return line;
}

TEST(RacingLine, UsesTheWidthToStraightenTheBends) {
    const CRacingLine line = OvalLine();
    ASSERT_FALSE(line.Empty());
    EXPECT_NEAR(line.Length(), oval::kLength, 1);
    const float limit = kBand * kWidth / 2;
    float widest = 0;
    for (float s = 0; s < oval::kLength; s += 50)
        widest = std::max(widest, std::fabs(line.OffsetAt(s)));
    EXPECT_LE(widest, limit + 1);
    // The oval turns left, so the inside of its bends is to the left (a
    // negative offset): the line cuts to the inside in the middle of each
    // bend and swings outward on the straights to open the bends up.
    const float bendMiddle = oval::kStraight + oval::kPi * oval::kRadius / 2;
    EXPECT_LT(line.OffsetAt(bendMiddle), -0.8f * limit);
    EXPECT_LT(line.OffsetAt(bendMiddle + oval::kLength / 2), -0.8f * limit);
    EXPECT_GT(line.OffsetAt(oval::kStraight / 2), 0.5f * limit);
}

// A closed course of straights and bends: each piece's length and how far
// it turns left over that length (radians), sampled about every 500 units.
std::vector<SCentrePoint> Course(const std::vector<std::pair<float, float>>& pieces, float* spacing) {
    float total = 0;
    for (const auto& piece : pieces)
        total += piece.first;
    const int samples = static_cast<int>(std::lround(total / 500));
    *spacing = total / static_cast<float>(samples);
    std::vector<SCentrePoint> centre;
    SAIVector3 p{0, 0, 0};
    float heading = 0, travelled = 0, next = 0;
    constexpr float kStep = 1;
    for (const auto& [length, turn] : pieces) {
        for (float s = 0; s < length; s += kStep) {
            if (travelled >= next && static_cast<int>(centre.size()) < samples) {
                centre.push_back({p, {std::cos(heading), std::sin(heading), 0}, kWidth});
                next += *spacing;
            }
            heading += turn / length * kStep;
            p.x += std::cos(heading) * kStep;
            p.y += std::sin(heading) * kStep;
            travelled += kStep;
        }
    }
    return centre;
}

TEST(RacingLine, OpensUpBendsOfTheShippedKind) {
    // Right-angled bends of 30 m radius between 60 m straights, as on the
    // shipped tracks: the line opens each bend up.
    constexpr float kQuarter = oval::kPi / 2;
    std::vector<std::pair<float, float>> pieces;
    for (int k = 0; k < 4; ++k) {
        pieces.emplace_back(6000.0f, 0.0f);
        pieces.emplace_back(3000 * kQuarter, kQuarter);
    }
    float spacing = 0;
    const std::vector<SCentrePoint> centre = Course(pieces, &spacing);
    const SPilotTuning tuning;
    CRacingLine line, onCentre;
    line.Build(centre, spacing, kBand, tuning);
    onCentre.Build(centre, spacing, 0, tuning);  // no band: the centre line itself
    ASSERT_FALSE(line.Empty());
    ASSERT_FALSE(onCentre.Empty());
    float slowest = tuning.m_fTopSpeed, slowestOnCentre = tuning.m_fTopSpeed;
    for (float s = 0; s < line.Length(); s += spacing) {
        slowest = std::min(slowest, line.SpeedAt(s));
        slowestOnCentre = std::min(slowestOnCentre, onCentre.SpeedAt(s));
        EXPECT_EQ(onCentre.OffsetAt(s), 0) << s;
        EXPECT_LE(std::fabs(line.OffsetAt(s)), kBand * kWidth / 2 + 1) << s;
    }
    EXPECT_NEAR(slowestOnCentre, CornerSpeed(1 / 3000.0f, tuning), 0.1f * slowestOnCentre);
    EXPECT_GT(slowest, 1.3f * slowestOnCentre);
}

TEST(RacingLine, PlansSpeedsTheBrakesCanReach) {
    const CRacingLine line = OvalLine();
    const SPilotTuning tuning;
    const float bendMiddle = oval::kStraight + oval::kPi * oval::kRadius / 2;
    EXPECT_GT(line.SpeedAt(oval::kStraight / 2), line.SpeedAt(bendMiddle));
    // Nowhere faster than the brakes can bring down to the next point's speed.
    for (float s = 0; s < oval::kLength; s += kSpacing) {
        const float gap = std::hypot(line.PointAt(s + kSpacing).x - line.PointAt(s).x,
                                     line.PointAt(s + kSpacing).y - line.PointAt(s).y);
        EXPECT_LE(line.SpeedAt(s), SpeedBefore(line.SpeedAt(s + kSpacing), gap, tuning) + 1) << s;
    }
}

TEST(RacingLine, WrapsRoundTheLap) {
    const CRacingLine line = OvalLine();
    const struct {
        float a, b;
    } pairs[] = {
        {0, oval::kLength}, {-oval::kLength / 4, 3 * oval::kLength / 4}, {123, 123 + 5 * oval::kLength}};
    for (const auto& p : pairs) {
        EXPECT_NEAR(line.PointAt(p.a).x, line.PointAt(p.b).x, 1) << p.a;
        EXPECT_NEAR(line.PointAt(p.a).y, line.PointAt(p.b).y, 1) << p.a;
        EXPECT_NEAR(line.SpeedAt(p.a), line.SpeedAt(p.b), 1) << p.a;
    }
    // Not a number rides the lap's start rather than failing.
    EXPECT_NEAR(line.PointAt(NAN).x, line.PointAt(0).x, 1);
}

TEST(RacingLine, NoLineFromTooLittleTrack) {
    CRacingLine line = OvalLine();
    line.Build(OvalCentre(4), oval::kLength / 4, kBand, SPilotTuning{});
    EXPECT_TRUE(line.Empty());
    line.Build(OvalCentre(50), 0, kBand, SPilotTuning{});
    EXPECT_TRUE(line.Empty());
    // An empty line answers zeros, not garbage.
    EXPECT_EQ(line.SpeedAt(100), 0);
    EXPECT_EQ(line.PointAt(100).x, 0);
}

TEST(RacingLine, CountsTheHostsWayPointsOnlyWhereTheLapCloses) {
    ResetFakeHost();
    ASSERT_TRUE(BindHostFunctions());
    // The fake oval's length is no whole number of waypoints: it never closes.
    EXPECT_EQ(CountHostWayPoints(1000), 0);
    CRacingLine line;
    line.BuildFromHost(kBand, SPilotTuning{});
    EXPECT_TRUE(line.Empty());
    // Every waypoint in one spot: a lap of one waypoint, too short for a line.
    g_Fake.m_bFixedPoint = true;
    EXPECT_EQ(CountHostWayPoints(1000), 1);
    line.BuildFromHost(kBand, SPilotTuning{});
    EXPECT_TRUE(line.Empty());
}

}  // namespace
