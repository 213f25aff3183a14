// The hand-written rider on the oval of the fake host: where it steers, when
// it drives and when it brakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Pilot/Pilot.h"
#include "fake_host.h"
#include "oval_track.h"

namespace {

constexpr float kBendStart = oval::kStraight;  // arc length where the first half circle begins

class PilotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakeHost();
        ASSERT_TRUE(BindHostFunctions());
    }

    // The controls for a bike at arc length s, `offset` units to the right of
    // the centre line, heading `heading` radians to the right of the track,
    // moving at `speed` along its heading.
    static SBikeState Decide(float s, float offset, float heading, float speed,
                             const CRacingLine* line = nullptr) {
        const oval::Point p = oval::At(s);
        const SAIVector3 d = p.direction;
        const SAIVector3 right{d.y, -d.x, 0};
        const float c = std::cos(heading), sn = std::sin(heading);
        const SAIVector3 ahead{c * d.x + sn * right.x, c * d.y + sn * right.y, 0};
        SBikeState state{};
        state.m_nNextWayPoint = static_cast<int>(std::ceil(s / oval::kWayPointSpacing));
        state.m_vPosition = {p.position.x + offset * right.x, p.position.y + offset * right.y, 0};
        state.m_vYAxis = {-ahead.x, -ahead.y, 0};
        state.m_vXAxis = {-ahead.y, ahead.x, 0};
        state.m_vVelocity = {ahead.x * speed, ahead.y * speed, 0};
        const SAIMatrix forward =
            oval::ForwardTransform(state.m_vYAxis, state.m_vVelocity, state.m_vPosition);
        CPilot pilot;
        if (line) pilot.SetRacingLine(*line);
        pilot.DecisionMaking(state, forward);
        return state;
    }
};

TEST(PilotSpeeds, BendsAndBrakingDistancesSetTheSpeed) {
    const SPilotTuning t;
    EXPECT_EQ(CornerSpeed(0, t), t.m_fTopSpeed);
    EXPECT_EQ(CornerSpeed(1, t), t.m_fMinCornerSpeed);  // a hairpin of 1 unit radius
    // A bend of 20 m radius: the grip's speed, v^2 / r = grip.
    EXPECT_NEAR(CornerSpeed(1 / 2000.0f, t), std::sqrt(t.m_fLateralGrip * 2000), 1);
    EXPECT_GT(CornerSpeed(1 / 4000.0f, t), CornerSpeed(1 / 2000.0f, t));
    // Crests: level or dipping ground sets no limit; the sharper the ground
    // falls away, the slower, never below the least bend speed.
    EXPECT_EQ(CrestSpeed(0, t), t.m_fTopSpeed);
    EXPECT_EQ(CrestSpeed(1e-4f, t), t.m_fTopSpeed);
    EXPECT_NEAR(CrestSpeed(-1e-4f, t), std::sqrt(t.m_fCrestGrip / 1e-4f), 1);
    EXPECT_LT(CrestSpeed(-2e-4f, t), CrestSpeed(-1e-4f, t));
    EXPECT_EQ(CrestSpeed(-1, t), t.m_fMinCornerSpeed);
    EXPECT_EQ(SpeedBefore(800, 0, t), 800);
    EXPECT_EQ(SpeedBefore(800, -50, t), 800);
    // From the speed allowed 30 m before a bend the brakes just reach its speed.
    const float before = SpeedBefore(800, 3000, t);
    EXPECT_NEAR(before * before - 800 * 800, 2 * t.m_fBraking * 3000, 1);
}

// The look-ahead for braking is bounded: a wild speed or braking figure once
// made its step count overflow (and the samples be read far past their end).
TEST_F(PilotTest, AWildSpeedOrBrakingLooksAheadABoundedWay) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float speed, braking;
    };
    for (const Case& c : {Case{1e30f, 550}, Case{inf, 550}, Case{nan, 550}, Case{1000, 0}, Case{1000, -1}}) {
        SPilotTuning tuning;
        tuning.m_fBraking = c.braking;
        const float allowed = AllowedSpeed(1, 0, c.speed, tuning);
        EXPECT_LE(allowed, tuning.m_fTopSpeed) << c.speed << " braking " << c.braking;
    }
}

TEST_F(PilotTest, FindsTheNearestCentreLinePointAroundTheNextWaypoint) {
    const oval::Point p = oval::At(1000);
    // Next waypoint 15 (1500 units along), bike at 1000, 200 units off the line.
    const SAIVector3 position{p.position.x, p.position.y + 200, 0};
    EXPECT_NEAR(NearestTrackDistance(15, position), -500, 50);
}

struct SSteerCase {
    const char* what;
    float offset, heading;
    int steerSign;  // +1 right, -1 left, 0 about straight on
};

TEST_F(PilotTest, SteersBackTowardTheCentreLine) {
    const SSteerCase cases[] = {
        {"on the line, straight on", 0, 0, 0},    {"left of the line", -250, 0, 1},
        {"right of the line", 250, 0, -1},        {"heading off to the right", 0, 0.3f, -1},
        {"heading off to the left", 0, -0.3f, 1},
    };
    for (const SSteerCase& c : cases) {
        const SBikeState state = Decide(1000, c.offset, c.heading, 1500);
        if (c.steerSign == 0)
            EXPECT_NEAR(state.m_fSteering, 0, 0.05f) << c.what;
        else
            EXPECT_GT(state.m_fSteering * static_cast<float>(c.steerSign), 0.1f) << c.what;
        EXPECT_GE(state.m_fSteering, -1) << c.what;
        EXPECT_LE(state.m_fSteering, 1) << c.what;
    }
}

TEST_F(PilotTest, SteersIntoTheBendAndLeansForward) {
    // The oval turns left (counter-clockwise) at the end of the straight.
    const SBikeState state = Decide(kBendStart + 500, 0, 0, 1000);
    EXPECT_LT(state.m_fSteering, -0.1f);
    EXPECT_LT(state.m_fPitch, 0);  // negative pitch: the rider leans forward
    EXPECT_LT(state.m_fLean, 0);   // to the left, into the bend
    const SBikeState straight = Decide(1000, 0, 0, 1000);
    EXPECT_NEAR(straight.m_fPitch, 0, 0.05f);
    EXPECT_NEAR(straight.m_fLean, 0, 0.05f);
}

struct SThrottleCase {
    const char* what;
    float s, heading, speed;
    bool brakes;  // positive throttle brakes, negative drives
};

TEST_F(PilotTest, DrivesOnStraightsAndBrakesInTimeForBends) {
    const SThrottleCase cases[] = {
        {"slow at the start of the straight", 100, 0, 500, false},
        {"fast far from the bend", 100, 0, 2000, false},
        {"fast just before the bend", kBendStart - 500, 0, 2500, true},
        {"slow just before the bend", kBendStart - 500, 0, 500, false},
        {"too fast in the bend", kBendStart + 1500, 0, 2500, true},
        {"fast and facing backward", 1000, 3.1f, 1500, true},
    };
    for (const SThrottleCase& c : cases) {
        const SBikeState state = Decide(c.s, 0, c.heading, c.speed);
        if (c.brakes)
            EXPECT_GT(state.m_fThrottle, 0.5f) << c.what;
        else
            EXPECT_LT(state.m_fThrottle, -0.5f) << c.what;
    }
}

// A bike on the flat oval ridden by the pilot's controls, as the game's bike
// behaves in the large: steering leans the bike with a delay, the lean turns
// it, and the turn is limited by the sideways acceleration the tyres give
// (about 3.5 m/s^2, what the game's bike reaches at full steering).
class CRide {
public:
    CRide(float s, float offset, float heading, float speed) : m_fSpeed(speed) {
        const oval::Point p = oval::At(s);
        const SAIVector3 d = p.direction, right{d.y, -d.x, 0};
        m_Position = {p.position.x + offset * right.x, p.position.y + offset * right.y, 0};
        m_fHeading = std::atan2(d.y, d.x) - heading;
    }

    // One decision and 0.01 s of riding.
    void Step(CPilot& pilot) {
        const SAIVector3 ahead{std::cos(m_fHeading), std::sin(m_fHeading), 0};
        SBikeState state{};
        state.m_nNextWayPoint = NextWayPoint();
        state.m_vPosition = m_Position;
        state.m_vYAxis = {-ahead.x, -ahead.y, 0};
        state.m_vXAxis = {-ahead.y, ahead.x, 0};
        state.m_vVelocity = {ahead.x * m_fSpeed, ahead.y * m_fSpeed, 0};
        pilot.DecisionMaking(state, oval::ForwardTransform(state.m_vYAxis, state.m_vVelocity, m_Position));

        m_fLean += (state.m_fSteering - m_fLean) * kDt / kLeanDelay;
        const float turnRate = std::min(kTurnAtRest, kGrip / std::max(m_fSpeed, 1.0f));
        m_fHeading -= m_fLean * turnRate * kDt;  // positive steering turns right (clockwise)
        const float push = state.m_fThrottle < 0 ? -state.m_fThrottle * kDrive : -state.m_fThrottle * kBrake;
        m_fSpeed = std::clamp(m_fSpeed + push * kDt, 0.0f, kTopSpeed);
        m_Position.x += ahead.x * m_fSpeed * kDt;
        m_Position.y += ahead.y * m_fSpeed * kDt;
        m_fTravelled += m_fSpeed * kDt;
        m_fTime += kDt;
    }

    // Distance from the centre line, positive outward (to the right of travel).
    float Offset() const {
        const float half = oval::kStraight / 2, x = m_Position.x, y = m_Position.y;
        if (std::fabs(x) <= half) return std::fabs(y) - oval::kRadius;
        return std::hypot(x - std::copysign(half, x), y) - oval::kRadius;
    }

    float Travelled() const { return m_fTravelled; }
    float Time() const { return m_fTime; }

private:
    static constexpr float kDt = 0.01f;
    static constexpr float kLeanDelay = 0.25f;  // seconds for the lean to follow the steering
    static constexpr float kTurnAtRest = 0.8f;  // radians per second at full lean
    static constexpr float kGrip = 350;         // units per second squared
    static constexpr float kDrive = 500, kBrake = 550, kTopSpeed = 2600;

    // Arc length of the centre-line point nearest the bike.
    float ArcLength() const {
        const float half = oval::kStraight / 2, x = m_Position.x, y = m_Position.y;
        if (std::fabs(x) <= half)
            return y < 0 ? x + half : oval::kStraight + oval::kPi * oval::kRadius + half - x;
        const float a = std::atan2(y, x - std::copysign(half, x));
        if (x > 0) return oval::kStraight + (a + oval::kPi / 2) * oval::kRadius;
        const float around = a < 0 ? a + 2 * oval::kPi : a;
        return 2 * oval::kStraight + oval::kPi * oval::kRadius + (around - oval::kPi / 2) * oval::kRadius;
    }

    int NextWayPoint() const {
        return static_cast<int>(std::ceil(ArcLength() / oval::kWayPointSpacing)) % oval::NumWayPoints();
    }

    SAIVector3 m_Position{};
    float m_fHeading = 0;  // radians, counter-clockwise from +x
    float m_fSpeed = 0;
    float m_fLean = 0;
    float m_fTravelled = 0;
    float m_fTime = 0;
};

struct SConvergeCase {
    const char* what;
    float offset, heading;
};

TEST_F(PilotTest, ComesBackToTheLineAndStaysOnIt) {
    // Started off the line on the straight, it reaches the line within 30 m
    // instead of riding on beside it, and swings no more than 3 m past it.
    const SConvergeCase cases[] = {
        {"8 m right, parallel", 800, 0},
        {"8 m left, parallel", -800, 0},
        {"4 m right, heading away", 400, 0.3f},
        {"4 m left, heading away", -400, -0.3f},
    };
    for (const SConvergeCase& c : cases) {
        CRide ride(200, c.offset, c.heading, 800);
        CPilot pilot;
        float reached = -1;  // distance travelled when it first came within 0.5 m
        float across = 0;    // furthest on the other side of the line
        while (ride.Travelled() < 3500) {
            ride.Step(pilot);
            if (reached < 0 && std::fabs(ride.Offset()) < 50) reached = ride.Travelled();
            across = std::max(across, -std::copysign(1.0f, c.offset) * ride.Offset());
        }
        EXPECT_GE(reached, 0) << c.what;
        EXPECT_LT(reached, 3000) << c.what;
        EXPECT_LT(across, 300) << c.what;
    }
}

TEST_F(PilotTest, HoldsTheLineRoundTheBends) {
    // From a standstill on the line, three laps of the oval: the bends'
    // speeds must be ones the bike can turn at, or it runs wide of them.
    CRide ride(0, 0, 0, 0);
    CPilot pilot;
    float widest = 0;
    while (ride.Travelled() < 3 * oval::kLength) {
        ride.Step(pilot);
        widest = std::max(widest, std::fabs(ride.Offset()));
    }
    EXPECT_LT(widest, 300);
    // Still fast: three laps at an average of at least 6 m/s.
    EXPECT_LT(ride.Time(), 3 * oval::kLength / 600);
}

TEST_F(PilotTest, AimsAtTheRacingLineWhereItHasOne) {
    // The oval's lap is no whole number of waypoints, so the pilot finds no
    // line of its own there; it is given one laid over the same oval. In the
    // middle of a straight the line runs towards the outside (the right), so
    // a bike on the centre line heading straight on steers right.
    std::vector<SCentrePoint> centre;
    constexpr int kSamples = 206;
    for (int j = 0; j < kSamples; ++j) {
        const oval::Point p = oval::At(static_cast<float>(j) * oval::kLength / kSamples);
        centre.push_back({p.position, p.direction, 2400});
    }
    const SPilotTuning tuning;
    CRacingLine line;
    line.Build(centre, oval::kLength / kSamples, tuning.m_fLineBand, tuning);
    ASSERT_GT(line.OffsetAt(oval::kStraight / 2 + 1000), 200);
    const SBikeState centreLine = Decide(oval::kStraight / 2, 0, 0, 800);
    const SBikeState racing = Decide(oval::kStraight / 2, 0, 0, 800, &line);
    EXPECT_NEAR(centreLine.m_fSteering, 0, 0.05f);
    EXPECT_GT(racing.m_fSteering, 0.1f);

    // Put on another track (waypoint 0 elsewhere), the pilot drops the line
    // at its next placement and lays one over the new track: the oval again,
    // which gives none, so it rides the centre line.
    CPilot pilot;
    pilot.SetRacingLine(line);
    g_Fake.m_bFixedPoint = true;
    g_Fake.m_vFixedPoint = {123, 456, 0};
    pilot.NewEpisode();
    g_Fake.m_bFixedPoint = false;
    SBikeState state = racing;
    const oval::Point p = oval::At(oval::kStraight / 2);
    state.m_vPosition = p.position;
    pilot.DecisionMaking(state, oval::ForwardTransform(state.m_vYAxis, state.m_vVelocity, state.m_vPosition));
    EXPECT_NEAR(state.m_fSteering, 0, 0.05f);
}

TEST_F(PilotTest, BacksOffWhenHeldOnOneSpot) {
    // It rode up to a spot on the straight and is held there: after a
    // second of driving without moving it backs off straight, then drives
    // on again, turning towards the line (to its left here).
    SBikeState held = Decide(1000, 400, 0, 800);  // 4 m right of the line
    CPilot pilot;
    const SAIMatrix forward = oval::ForwardTransform(held.m_vYAxis, held.m_vVelocity, held.m_vPosition);
    pilot.DecisionMaking(held, forward);  // riding: the bike has moved
    held.m_vVelocity = {0, 0, 0};
    const SAIMatrix still = oval::ForwardTransform(held.m_vYAxis, held.m_vPosition);
    int backing = 0, rejoining = 0;
    for (int decision = 0; decision < 500; ++decision) {
        SBikeState state = held;
        pilot.DecisionMaking(state, still);
        if (state.m_fThrottle > 0.3f && state.m_fSteering == 0) ++backing;
        if (backing > 0 && state.m_fThrottle < 0 && state.m_fSteering < 0) ++rejoining;
    }
    EXPECT_GT(backing, 100);
    EXPECT_GT(rejoining, 50);
}

TEST_F(PilotTest, ControlsStayFiniteForADegenerateRecord) {
    SBikeState state{};
    state.m_vVelocity = {NAN, 0, 0};
    const SAIMatrix forward = oval::ForwardTransform({0, -1, 0}, {0, 0, 0});
    CPilot pilot;
    pilot.DecisionMaking(state, forward);
    for (float control : {state.m_fSteering, state.m_fThrottle, state.m_fPitch, state.m_fLean}) {
        EXPECT_TRUE(std::isfinite(control));
        EXPECT_LE(std::fabs(control), 1);
    }
}

}  // namespace
