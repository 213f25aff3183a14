// The AI base: sensing, the decision and its two branches, the control
// mapping, rewards, the parameter script and the host binding.
#include <cmath>
#include <cstring>
#include <limits>

#include "oval_track.h"
#include "plugin_fixture.h"

namespace {

using testing::HasSubstr;

SBikeState BikeAt(SAIVector3 position, SAIVector3 yAxis, SAIVector3 velocity) {
    SBikeState state{};
    state.m_nNextWayPoint = 3;
    state.m_vPosition = position;
    state.m_vXAxis = {yAxis.y, -yAxis.x, 0};
    state.m_vYAxis = yAxis;
    state.m_vVelocity = velocity;
    state.m_vAngles = {0.1f, 0.2f, 0.3f};
    state.m_fPitch = 0.25f;
    state.m_fLean = -0.5f;
    state.m_fReserved = 0;
    return state;
}

math::Matrix ForwardOf(const SBikeState& state) {
    return ToMatrix(oval::ForwardTransform(state.m_vYAxis, state.m_vVelocity, state.m_vPosition));
}

class NeuralAI : public PluginTest {};

TEST_F(NeuralAI, DecisionTakesTheNetworkOnlyWhenThePointAheadLiesAhead) {
    struct Case {
        const char* name;
        SAIVector3 ahead;
        SAIVector3 velocity;
        bool network;
        float steering;  // behind branch only
        float throttle;  // behind branch only
    };
    // The bike stands at the origin facing -y (its Y axis is +y).
    const Case cases[] = {
        {"ahead", {0, -500, 0}, {0, -300, 0}, true, 0, 0},
        {"straight behind", {0, 500, 0}, {0, 0, 0}, false, -1, -1},
        {"behind on the left", {500, 10, 0}, {0, 0, 0}, false, -1, -1},
        {"behind on the right", {-500, 10, 0}, {0, 0, 0}, false, 1, -1},
        {"exactly beside", {500, 0, 0}, {0, 0, 0}, false, -1, -1},
        {"on the bike", {0, 0, 0}, {0, 0, 0}, false, -1, -1},
        {"behind and fast", {0, 500, 0}, {0, 1500, 0}, false, -1, 0.5f},
        {"behind and very fast", {0, 500, 0}, {0, 3000, 0}, false, -1, 1},
    };
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    g_Fake.m_bFixedPoint = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Fake.m_vFixedPoint = c.ahead;
        SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, c.velocity);
        const SBikeState before = state;
        ai->DecisionMaking(&state, ForwardOf(state));

        // The state fields and the reserved bytes are never written.
        EXPECT_EQ(std::memcmp(&state, &before, 76), 0);
        EXPECT_EQ(std::memcmp(&state.m_fReserved, &before.m_fReserved, 8), 0);
        const float controls[] = {state.m_fSteering, state.m_fPitch, state.m_fLean, state.m_fThrottle};
        for (float control : controls) {
            EXPECT_TRUE(std::isfinite(control));
            EXPECT_LE(std::fabs(control), 1.0f);
        }
        if (c.network) {
            EXPECT_EQ(state.m_fPitch, 0.0f);  // D with two outputs
            EXPECT_EQ(state.m_fLean, 0.0f);
        } else {
            EXPECT_EQ(state.m_fSteering, c.steering);
            EXPECT_NEAR(state.m_fThrottle, c.throttle, 1e-6f);
            EXPECT_EQ(state.m_fPitch, 0.25f);
            EXPECT_EQ(state.m_fLean, -0.5f);
        }
        EXPECT_EQ(std::memcmp(&ai->m_LastState, &state, sizeof state), 0);
    }
}

// A rider that drives forward without moving (pinned against an obstacle)
// backs off straight, then rides off turned towards the track; a rider that
// stands without driving (braking, or a network at rest) only rides off; a
// rider that moves or that has not ridden yet (waiting on the grid with its
// wheels held) is left alone.
TEST_F(NeuralAI, AStandingRiderBacksOffThenTurnsTowardsTheTrack) {
    using R = SRecovery;
    struct Case {
        const char* name;
        float step;  // units moved per decision, back and forth when rocking
        bool rocking;
        float throttle;  // what the rider asks for
        bool ridden;     // rode faster than the minimum speed before
        bool recovers;
    };
    // Moving exactly the radius over the standing time just leaves the spot.
    const float leaves = R::kStandingRadius / (R::kStandingDecisions - 1);
    const Case cases[] = {
        {"pinned, full drive", 0, false, -1, true, true},
        {"rocking against a post", 30, true, -1, true, true},
        {"crawling but not far enough", leaves * 0.9f, false, -0.3f, true, true},
        {"moving on", leaves * 1.1f, false, -1, true, false},
        {"braking to stand", 0, false, 0.8f, true, true},
        {"at rest without drive", 0, false, 0, true, true},
        {"crawling without drive", leaves * 0.9f, false, 0, true, true},
        {"rolling on without drive", leaves * 1.1f, false, 0, true, false},
        {"waiting on the grid", 0, false, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R recovery;
        SBikeState state{};
        if (c.ridden) {
            // It arrived riding, from far off.
            state.m_vVelocity = {R::kRidingSpeed + 1, 0, 0};
            state.m_fThrottle = -1;
            EXPECT_FALSE(recovery.Override(state, -1));
            state.m_vVelocity = {};
        }
        state.m_vPosition = {500, 700, 0};
        int overridden = 0;
        for (int i = 0; i < R::kStandingDecisions; ++i) {
            state.m_vPosition.x = 500 + c.step * static_cast<float>(c.rocking ? i % 2 : i);
            state.m_fThrottle = c.throttle;
            state.m_fSteering = 0.3f;
            overridden += recovery.Override(state, -1) ? 1 : 0;
        }
        EXPECT_EQ(overridden, c.recovers ? 1 : 0);
        if (!c.recovers) {
            EXPECT_EQ(state.m_fThrottle, c.throttle);
            continue;
        }
        // The decision that found it standing already acts: pinned, it backs
        // off; without drive, it rides off at once.
        const bool pinned = c.throttle < 0;
        EXPECT_EQ(state.m_fThrottle, pinned ? R::kBackOffThrottle : R::kRejoinThrottle);
        EXPECT_EQ(state.m_fSteering, pinned ? 0.0f : -1.0f);
        for (int i = 1; pinned && i < R::kBackOffDecisions; ++i) {
            state.m_fThrottle = -1;
            ASSERT_TRUE(recovery.Override(state, -1));
            ASSERT_EQ(state.m_fThrottle, R::kBackOffThrottle) << "decision " << i;
        }
        for (int i = pinned ? 0 : 1; i < R::kRejoinDecisions; ++i) {
            state.m_fThrottle = -1;
            ASSERT_TRUE(recovery.Override(state, -1));
            ASSERT_EQ(state.m_fThrottle, R::kRejoinThrottle) << "decision " << i;
            ASSERT_EQ(state.m_fSteering, -1.0f);
        }
        // The rider's own controls again, and the count starts afresh.
        state.m_fThrottle = -1;
        state.m_fSteering = 0.3f;
        EXPECT_FALSE(recovery.Override(state, -1));
        EXPECT_EQ(state.m_fSteering, 0.3f);
    }
}

// Through the decision: a bike that rode and now stands turned away from
// the track drives (the turn-back rule) until the recovery takes over; a new
// episode (a respawn) forgets the standing time; a bike that never rode
// (waiting on the grid) never backs off.
TEST_F(NeuralAI, TheDecisionRecoversAPinnedBikeAndARespawnForgetsIt) {
    g_Fake.m_bFixedPoint = true;
    g_Fake.m_vFixedPoint = {0, 500, 0};  // behind the bike, which faces -y
    const auto decide = [](SEvolution* ai, SAIVector3 velocity, SAIVector3 position = {0, 0, 0}) {
        SBikeState state = BikeAt(position, {0, 1, 0}, velocity);
        ai->DecisionMaking(&state, ForwardOf(state));
        return state;
    };
    SEvolution* waiting = Create(0);
    ASSERT_NE(waiting, nullptr);
    for (int i = 0; i < 10 * SRecovery::kStandingDecisions; ++i)
        ASSERT_EQ(decide(waiting, {}).m_fThrottle, -1.0f) << "decision " << i << " on the grid";

    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    EXPECT_LT(decide(ai, {0, -200, 0}, {300, 0, 0}).m_fThrottle, 0.0f);  // riding in, 3 m away
    for (int i = 1; i < SRecovery::kStandingDecisions; ++i)
        ASSERT_EQ(decide(ai, {}).m_fThrottle, -1.0f) << "decision " << i;
    ai->NewEpisode();
    for (int i = 1; i < SRecovery::kStandingDecisions; ++i)
        ASSERT_EQ(decide(ai, {}).m_fThrottle, -1.0f) << "decision " << i << " after the respawn";
    const SBikeState pinned = decide(ai, {});
    EXPECT_EQ(pinned.m_fThrottle, SRecovery::kBackOffThrottle);
    EXPECT_EQ(std::memcmp(&ai->m_LastState, &pinned, sizeof pinned), 0);
}

// The rider (20 m/s along -y) brakes for a moving bike ahead of it that it
// would meet within the guard's horizon: one it catches in its lane, or one
// that comes across from the side. It leaves alone a bike it would not
// meet, one behind it (that one gives way), and one that stands.
TEST(CollisionGuard, BrakesOnlyForAMovingBikeAheadThatItWouldMeet) {
    using G = SCollisionGuard;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        SAIVector3 position;  // of the other bike; the rider is at the origin
        SAIVector3 velocity;
        bool brakes;
    };
    const Case cases[] = {
        {"catching a slower bike in its lane", {0, -600, 0}, {0, -1500, 0}, true},
        {"a bike in its lane at its own speed", {0, -600, 0}, {0, -2000, 0}, false},
        {"a faster bike in its lane", {0, -300, 0}, {0, -2500, 0}, false},
        {"a slower bike beside its lane", {300, -600, 0}, {0, -1500, 0}, false},
        {"a slower bike too far ahead to meet soon", {0, -3000, 0}, {0, -1500, 0}, false},
        {"a bike coming across from the side", {400, -50, 0}, {-600, -2000, 0}, true},
        {"the same bike half a metre behind", {400, 50, 0}, {-600, -2000, 0}, false},
        {"a bike alongside, just ahead", {80, -30, 0}, {0, -2000, 0}, true},
        {"a crashed bike lying in its lane", {0, -600, 0}, {0, 0, 0}, false},
        {"a bike the host cannot place", {nan, nan, nan}, {0, -1500, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, {0, -2000, 0});
        state.m_fThrottle = -1;
        const SOtherBikeInfo others[] = {{{5000, 5000, 0}, {0, -2000, 0}}, {c.position, c.velocity}};
        EXPECT_EQ(G::Override(state, others), c.brakes);
        EXPECT_EQ(state.m_fThrottle, c.brakes ? G::kBrake : -1.0f);
        EXPECT_EQ(std::isfinite(G::TimeToContact(state, others)), c.brakes);
    }
}

// The guard acts on the decision's controls: the decision's own throttle
// for a free road (here the turn-back rule's: the point ahead lies behind),
// the brake with a bike about to be caught.
TEST_F(NeuralAI, TheDecisionBrakesForABikeItIsAboutToCatch) {
    g_Fake.m_bFixedPoint = true;
    g_Fake.m_vFixedPoint = {0, 500, 0};
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    const auto decide = [ai] {
        SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, {0, -500, 0});
        ai->DecisionMaking(&state, ForwardOf(state));
        return state.m_fThrottle;
    };
    const float free = decide();
    ASSERT_LT(free, SCollisionGuard::kBrake);
    g_Fake.m_OtherBikes = {{{0, -300, 0}, {0, -350, 0}}};
    EXPECT_EQ(decide(), SCollisionGuard::kBrake);
    g_Fake.m_OtherBikes = {{{0, 300, 0}, {0, -350, 0}}};  // the slow bike behind
    EXPECT_EQ(decide(), free);
}

TEST_F(NeuralAI, InputsFollowTheSensorOrder) {
    WriteScript(
        "function SetParameters()\n"
        "  Neural.SetParameters(0, 0, 1, 1, 200, 0.2, 4, 0, 1, 1000, 0, 1)\n"
        "  Neural.SetGroundSamplesA(0, 100)\n"
        "  Neural.SetGroundSamplesB()\n"
        "  Neural.SetGroundSamplesC(500)\n"
        "  Evolution.SetParameters(0, 0.3, 0.4, 1, 4, 0.7, 0.3, 0.1, 0.5, 0, 1, 0, 0, 1, 1)\n"
        "end\n");
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    g_Fake.m_bFixedPoint = true;
    g_Fake.m_vFixedPoint = {100, 200, 0};
    g_Fake.m_fGroundHeight = 7;
    const SBikeState state = BikeAt({10, 20, 5}, {0, 1, 0}, {3, -4, 12});
    std::vector<float> inputs;
    ai->ComputeInputs(inputs, ForwardOf(state), state, false);
    // Standing still, the bike travels along -y: the forward frame's X row is
    // -x and its Y row -y.
    const std::vector<float> expected = {-1,  0,    0,  0, -1, 0,  // axes in the forward frame
                                         -90, -180, -5,            // the look-ahead point
                                         2,                        // ground 7 under a bike at height 5
                                         13,  12,                  // speed, vertical velocity
                                         1};                       // R
    ASSERT_EQ(inputs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(inputs[i], expected[i], 1e-4f) << "input " << i;
    EXPECT_EQ(ai->m_pNet->GetNumInputs(), static_cast<int>(expected.size()));

    // Drawing the sensors: a vertex and a line per look-ahead point, a vertex
    // per ground sample.
    ai->RenderAI(1);
    EXPECT_EQ(g_Fake.m_nVertices, 2);
    EXPECT_EQ(g_Fake.m_nLines, 1);
}

// List B senses the other bikes: each point's input is the ground-height
// limit H times the nearness of the nearest other bike (1 on the point, 0 at
// 3 m and beyond). A recorded sample, whose race is gone, senses none, and
// without B points the host is never asked.
TEST_F(NeuralAI, ListBSensesTheNearestOtherBike) {
    WriteScript(
        "function SetParameters()\n"
        "  Neural.SetParameters(0, 0, 1, 1, 200, 0.2, 4, 0, 1, 1000, 0, 1)\n"
        "  Neural.SetGroundSamplesA()\n"
        "  Neural.SetGroundSamplesB(0, 300, 150, 0, -150, 0, 0, 1000)\n"
        "  Neural.SetGroundSamplesC()\n"
        "  Evolution.SetParameters(0, 0.3, 0.4, 1, 4, 0.7, 0.3, 0.1, 0.5, 0, 1, 0, 0, 1, 1)\n"
        "end\n");
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(g_NeuralParameters.m_nNumInputs, 9 + 4);
    // The bike at the origin travels along -y, so the forward frame's +y (the
    // points' "ahead") is world -y and its +x (right) is world -x.
    const SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, {0, -1000, 0});
    const math::Matrix F = ForwardOf(state);
    // One bike 1.5 m right of the first point (3 m ahead), one on the left
    // point, one far away, one that reports no number.
    g_Fake.m_OtherBikes = {
        {{-150, -300, 0}, {}}, {{150, 0, 40}, {}}, {{9000, 9000, 0}, {}}, {{std::nanf(""), 0, 0}, {}}};
    std::vector<float> inputs;
    ai->ComputeInputs(inputs, F, state, false, ai->OtherBikes());
    ASSERT_EQ(inputs.size(), 13u);
    const float H = 200;
    // Point (0, 300) is 150 from the first bike; point (150, 0) lies at world
    // (-150, 0), 300 from the second; (-150, 0) lies on the second; (0, 1000)
    // is 700 from the first.
    const float expected[] = {H * 0.5f, 0, H, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(inputs[static_cast<std::size_t>(9 - 3 + i)], expected[i], 1e-3f) << "point " << i;

    std::vector<float> recorded;
    ai->ComputeInputs(recorded, F, state, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recorded[static_cast<std::size_t>(9 - 3 + i)], 0.0f) << "point " << i;

    // The decision (the point ahead lies ahead) asks the host once.
    g_Fake.m_bFixedPoint = true;
    g_Fake.m_vFixedPoint = {0, -2000, 0};
    g_Fake.m_nOtherBikeQueries = 0;
    SBikeState decide = state;
    ai->DecisionMaking(&decide, F);
    EXPECT_EQ(g_Fake.m_nOtherBikeQueries, 1);
    EXPECT_TRUE(m_Messages.Messages().empty());
}

TEST_F(NeuralAI, InputCountsFollowFlagAndLists) {
    struct Case {
        int forwardFrame;
        const char* groundA;
        const char* distances;
        int inputs;
    };
    const Case cases[] = {
        {1, "", "", 9},
        {0, "", "", 13},
        {1, "1, 2, 3, 4, 5", "", 11},  // an odd last number is ignored
        {0, "1, 2", "10, 20, 30", 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        // The flag is given after the lists: the count still follows it.
        WriteScript(
            std::string("function SetParameters()\n") + "  Neural.SetGroundSamplesA(" + c.groundA +
            ")\n  Neural.SetGroundSamplesB()\n  Neural.SetGroundSamplesC(" + c.distances +
            ")\n  Neural.SetParameters(0, 0, 1, 1, 200, 0.2, 4, 0, 1, 1000, 0, " +
            std::to_string(c.forwardFrame) +
            ")\n  Evolution.SetParameters(0, 0.3, 0.4, 1, 4, 0.7, 0.3, 0.1, 0.5, 0, 1, 0, 0, 1, 1)\nend\n");
        SEvolution* ai = Create(0);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(g_NeuralParameters.m_nNumInputs, c.inputs);
        SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, {0, 0, 0});
        std::vector<float> inputs;
        ai->ComputeInputs(inputs, ForwardOf(state), state, false);
        EXPECT_EQ(static_cast<int>(inputs.size()), c.inputs);
        EXPECT_EQ(inputs.back(), 1.0f);
        DestroyAll();
    }
    EXPECT_TRUE(m_Messages.Messages().empty());
}

TEST_F(NeuralAI, OutputsMapToClampedFiniteControls) {
    struct Case {
        std::vector<float> outputs;
        float S;
        int fourOutputs;
        float forwardSpeed;
        float steering, pitch, lean, throttle;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{0.5f, 0}, 0.2f, 0, 0, 0.5f, 0, 0, -1},     // target 0.5 at standstill: full throttle
        {{2, -1}, 0.2f, 0, 0, 1, 0, 0, 0.8f},        // target -S: brake
        {{0, 0.7f}, -0.5f, 0, 1100, 0, 0, 0, 0.4f},  // S <= -0.5: target 1 whatever the output
        {{nan, nan}, 0.2f, 0, 0, 0, 0, 0, 0},        // NaN never reaches the bike
        {{0, 0, 0.3f, -2}, 0.2f, 1, 0, 0, 0.3f, -1, -1},
    };
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throttle);
        g_NeuralParameters.m_fS = c.S;
        g_NeuralParameters.m_fG = 4;
        g_NeuralParameters.m_fU = 1000;
        g_NeuralParameters.m_bFourOutputs = c.fourOutputs;
        SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, {0, -c.forwardSpeed, 0});
        ai->OutputsToControls(c.outputs, state);
        EXPECT_NEAR(state.m_fSteering, c.steering, 1e-6f);
        EXPECT_NEAR(state.m_fPitch, c.pitch, 1e-6f);
        EXPECT_NEAR(state.m_fLean, c.lean, 1e-6f);
        EXPECT_NEAR(state.m_fThrottle, c.throttle, 1e-5f);
    }
}

TEST_F(NeuralAI, RewardsFollowTheTable) {
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    struct Case {
        int kind;
        float value, reward;
    };
    const Case cases[] = {{0, 0.1f, 10}, {0, 0.3f, 10}, {0, 0.55f, 5}, {0, 0.8f, 0}, {0, 2, 0},
                          {1, 0.9f, 2},  {2, 0, -50},   {3, 0, -20},   {4, 61, 0},   {9, 1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(ai->GetReward(c.kind, c.value), c.reward, 1e-5f) << c.kind << " " << c.value;
}

// The parameter scripts the game ships, each run by the AI that reads it,
// and the built-in values a script without SetParameters leaves in force.
class ShippedScripts : public NeuralAI {
protected:
    struct Script {
        const char* file;  // null: the built-in values
        bool evolution;
    };
    static constexpr Script kScripts[] = {{"Evolution.lua", true}, {"neural.lua", false}, {nullptr, true}};

    SNeural* CreateWith(const Script& script) {
        if (script.file != nullptr)
            std::filesystem::copy_file(std::string(ZD_SOURCE_DIR "/data/ai/") + script.file,
                                       std::string("ai/") + script.file,
                                       std::filesystem::copy_options::overwrite_existing);
        else
            WriteScript("x = 1\n");
        m_Messages.Clear();
        if (script.evolution) return Create(0);
        auto ai = std::make_unique<SNeural>();
        if (!ai->CreateAI("ai/neural.nn", 0)) return nullptr;
        m_Neural.push_back(std::move(ai));
        return m_Neural.back().get();
    }

    // Runs the shipped Evolution.lua, then no script at all, and expects the
    // same values from `fields` after both.
    template <typename Fields>
    void ExpectBuiltInIsShipped(Fields fields) {
        ASSERT_NE(CreateWith(kScripts[0]), nullptr);
        ASSERT_TRUE(m_Messages.Messages().empty());
        const std::vector<double> shipped = fields();
        ReleaseAll();
        ASSERT_NE(CreateWith(kScripts[2]), nullptr);
        EXPECT_EQ(fields(), shipped);
    }

    void ReleaseAll() {
        for (auto& ai : m_Neural)
            ai->Release();
        m_Neural.clear();
        DestroyAll();
    }

    void TearDown() override {
        ReleaseAll();
        NeuralAI::TearDown();
    }

    std::vector<std::unique_ptr<SNeural>> m_Neural;
};

TEST_F(ShippedScripts, GroundIsSampledAheadOfTheBike) {
    struct Case {
        const char* name;
        SAIVector3 travel;  // unit direction of travel
        float speed;
    };
    const Case cases[] = {
        {"riding along +x", {1, 0, 0}, 800},
        {"riding diagonally", {-0.6f, 0.8f, 0}, 1200},
        {"standing", {0.8f, -0.6f, 0}, 0},
    };
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.file ? script.file : "built-in");
        SNeural* ai = CreateWith(script);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(m_Messages.Messages().empty(), script.file != nullptr);
        ASSERT_GT(g_NeuralParameters.m_nNumGroundSamplesA, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const SAIVector3 position{500, -300, 40};
            const SAIVector3 yAxis{-c.travel.x, -c.travel.y, 0};
            const SAIVector3 velocity{c.travel.x * c.speed, c.travel.y * c.speed, 0};
            const SBikeState state = BikeAt(position, yAxis, velocity);
            g_Fake.m_GroundQueries.clear();
            std::vector<float> inputs;
            ai->ComputeInputs(inputs, ForwardOf(state), state, false);
            ASSERT_EQ(static_cast<int>(g_Fake.m_GroundQueries.size()),
                      g_NeuralParameters.m_nNumGroundSamplesA);
            for (const auto& g : g_Fake.m_GroundQueries) {
                const float along = (g[0] - position.x) * c.travel.x + (g[1] - position.y) * c.travel.y;
                EXPECT_GT(along, 0) << "sample at (" << g[0] << ", " << g[1] << ") lies behind the bike";
            }
        }
        ReleaseAll();
    }
}

// A parameter script that fails leaves the built-in evolution settings in
// force; they are the shipped script's, so the riders learn alike either way.
TEST_F(ShippedScripts, BuiltInEvolutionSettingsAreTheShippedOnes) {
    auto fields = [](const SEvolutionParameters& p) {
        return std::vector<double>{static_cast<double>(p.m_nMode),
                                   p.m_fExploit,
                                   p.m_fExplore,
                                   p.m_fPeriod,
                                   static_cast<double>(p.m_nPopulationSize),
                                   p.m_fCrossover,
                                   p.m_fBlend,
                                   p.m_fMutationRate,
                                   p.m_fMutationStrength,
                                   static_cast<double>(p.m_bTrainSingleNetwork),
                                   static_cast<double>(p.m_nElites),
                                   static_cast<double>(p.m_bKeepEliteStatistics),
                                   static_cast<double>(p.m_bFitnessWeightedStatistics),
                                   p.m_fSpreadScale,
                                   static_cast<double>(p.m_bFillZeroSpreads),
                                   p.m_fUniformExploit,
                                   p.m_fUniformExplore};
    };
    ExpectBuiltInIsShipped([&] { return fields(g_Evolution.m_Parameters); });
}

// The same for the network's shape, its sensors, the training from a set and
// the rewards: a failed script must not give riders other eyes or goals.
TEST_F(ShippedScripts, BuiltInNeuralSettingsAreTheShippedOnes) {
    auto fields = [] {
        const SNeuralParameters& p = g_NeuralParameters;
        std::vector<double> v = {static_cast<double>(p.m_nHiddenLayers),
                                 static_cast<double>(p.m_nHiddenNeurons),
                                 p.m_fB,
                                 p.m_fR,
                                 p.m_fH,
                                 p.m_fS,
                                 p.m_fG,
                                 p.m_fD,
                                 p.m_fA,
                                 p.m_fU,
                                 static_cast<double>(p.m_bFourOutputs),
                                 static_cast<double>(p.m_bForwardFrame),
                                 static_cast<double>(p.m_nNumInputs),
                                 static_cast<double>(p.m_nNumOutputs)};
        auto points = [&v](const auto& list, int count) {
            v.push_back(count);
            for (int i = 0; i < count; ++i)
                v.insert(v.end(), {list[static_cast<std::size_t>(i)].x, list[static_cast<std::size_t>(i)].y});
        };
        points(p.m_GroundSamplesA, p.m_nNumGroundSamplesA);
        points(p.m_GroundSamplesB, p.m_nNumGroundSamplesB);
        v.push_back(p.m_nNumLookAhead);
        v.insert(v.end(), p.m_LookAhead.begin(), p.m_LookAhead.begin() + p.m_nNumLookAhead);
        const STrainingParameters& t = g_TrainingParameters;
        v.insert(v.end(), {static_cast<double>(t.m_nIterations), static_cast<double>(t.m_nIterationsPerCall),
                           t.m_fRateStart, t.m_fRateEnd});
        v.insert(v.end(), g_Rewards.begin(), g_Rewards.end());
        return v;
    };
    ExpectBuiltInIsShipped(fields);
}

TEST_F(ShippedScripts, RewardsPayTheCentreMost) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.file ? script.file : "built-in");
        SNeural* ai = CreateWith(script);
        ASSERT_NE(ai, nullptr);
        const float outside = ai->GetReward(kEventGateOutside, 1.0f);
        float previous = ai->GetReward(kEventGateCentral, 0.0f);
        // The offset ratio of a pass inside the band runs from 0 (centre) to
        // just under 1 (the band's edge).
        for (int i = 0; i < 100; ++i) {
            const float ratio = static_cast<float>(i) / 100.0f;
            const float central = ai->GetReward(kEventGateCentral, ratio);
            EXPECT_GT(central, outside) << "ratio " << ratio;
            EXPECT_LE(central, previous) << "ratio " << ratio;
            previous = central;
        }
        EXPECT_GT(ai->GetReward(kEventGateCentral, 0.0f), ai->GetReward(kEventGateCentral, 0.99f));
        ReleaseAll();
    }
}

TEST_F(NeuralAI, TargetsInvertTheControlMappingWhenGainTimesBandIsOne) {
    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    g_NeuralParameters.m_fS = 0.5f;
    g_NeuralParameters.m_fG = 2.0f;
    SBikeState state = BikeAt({0, 0, 0}, {0, 1, 0}, {0, -400, 0});
    ai->OutputsToControls({0.3f, 0.2f}, state);
    std::vector<float> targets;
    ai->ComputeTargets(targets, state);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_NEAR(targets[0], 0.3f, 1e-6f);
    EXPECT_NEAR(targets[1], 0.2f, 1e-5f);
}

TEST_F(NeuralAI, ScriptArgumentErrorsAreReportedAndBounded) {
    std::string many;
    for (int i = 0; i < 201; ++i)
        many += (i ? ", " : "") + std::to_string(i);
    WriteScript(
        "function SetParameters()\n"
        "  Neural.SetParameters(0, 0, 1, 1, 200, 0.2, 4, 0, 1, 1000, 0, 1)\n"
        "  Neural.SetGroundSamplesA(" +
        many +
        ")\n"
        "  Evolution.SetParameters(0, 0.3, 0.4, 1, 4, 0.7, 0.3, 0.1, 0.5, 0, 1, 0, 0, 1, 1)\n"
        "end\n");
    ASSERT_NE(Create(0), nullptr);
    ASSERT_EQ(m_Messages.Messages().size(), 1u);
    EXPECT_EQ(m_Messages.Messages()[0].caption, "LUA Error");
    EXPECT_EQ(m_Messages.Messages()[0].text, "(Line 3): function does not take 201 parameters.");
    EXPECT_EQ(g_NeuralParameters.m_nNumGroundSamplesA, 100);
    EXPECT_EQ(g_NeuralParameters.m_GroundSamplesA[99].y, 199.0f);
    // With 15 numbers the uniform pair takes its defaults.
    EXPECT_EQ(g_Evolution.m_Parameters.m_fUniformExploit, 0.0f);
    EXPECT_EQ(g_Evolution.m_Parameters.m_fUniformExplore, 1.0f);
}

TEST_F(NeuralAI, BrokenScriptsLeaveTheDefaultsInForce) {
    const char* scripts[] = {
        "function SetParameters( end",                              // syntax error
        "x = 1",                                                    // no SetParameters
        "function SetParameters() Neural.SetRewards(1, 2, 3) end",  // missing numbers
        "function SetParameters() error('stop') end",               // runtime error
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        m_Messages.Clear();
        g_NeuralParameters = SNeuralParameters{};
        WriteScript(script);
        SEvolution* ai = Create(1);
        ASSERT_NE(ai, nullptr);
        ASSERT_FALSE(m_Messages.Messages().empty());
        bool luaError = false;
        for (const auto& message : m_Messages.Messages())
            luaError |= message.caption == "LUA Error";
        EXPECT_TRUE(luaError);
        EXPECT_EQ(g_NeuralParameters.m_nHiddenNeurons, 16);
        EXPECT_EQ(g_NeuralParameters.m_nNumInputs, 31);
        EXPECT_EQ(g_Evolution.m_Parameters.m_nPopulationSize, 20);
        SBikeState state = BikeAt(oval::AtWayPoint(3, 0).position, {-1, 0, 0}, {0, 0, 0});
        ai->DecisionMaking(&state, ForwardOf(state));
        EXPECT_TRUE(std::isfinite(state.m_fThrottle));
        DestroyAll();
    }
}

TEST_F(NeuralAI, ParametersThatWouldGiveNaNAreRefused) {
    WriteScript(
        "function SetParameters()\n"
        "  Neural.SetParameters(0, 0, 0, 1, 200, 0.2, 4, 0, 1, 1000, 0, 1)\n"
        "  Neural.SetGenerateAIFromTrainingSetParameters(100, 0, 0.1, 0.01)\n"
        "  Evolution.SetParameters(0, 0.3, 0.4, 1, 0, 0.7, 0.3, 0.1, 0.5, 0, 1, 0, 0, 1, 1)\n"
        "end\n");
    ASSERT_NE(Create(0), nullptr);
    EXPECT_EQ(m_Messages.Messages().size(), 3u);
    EXPECT_EQ(g_NeuralParameters.m_fB, 1.0f);  // the default stays
    EXPECT_EQ(g_TrainingParameters.m_nIterationsPerCall, 1000);
    EXPECT_EQ(g_Evolution.m_Parameters.m_nPopulationSize, 20);
}

TEST_F(NeuralAI, UnusableNumbersAreRefusedBeforeTheyAreStored) {
    struct Case {
        const char* call;
        float (*value)();
        float kept;  // the built-in default the script started from
    };
    const Case cases[] = {
        {"Neural.SetParameters(1, 8, 1, 1, -5, 0.2, 4, 0, 1, 1000, 0, 1)",
         [] { return g_NeuralParameters.m_fH; }, 200},
        {"Neural.SetParameters(1, 0/0, 1, 1, 200, 0.2, 4, 0, 1, 1000, 0, 1)",
         [] { return static_cast<float>(g_NeuralParameters.m_nHiddenNeurons); }, 16},
        {"Neural.SetParameters(1, 8, 1, 1, 200, 0.2, 1e300, 0, 1, 1000, 0, 1)",
         [] { return g_NeuralParameters.m_fG; }, 5},
        {"Neural.SetParameters(1, 8, 1, 1, 200, 0.2, 4, 0, 1, 1000, 1e12, 1)",
         [] { return static_cast<float>(g_NeuralParameters.m_bFourOutputs); }, 1},
        {"Neural.SetGroundSamplesA(0, 1e300, 5, 5)",
         [] { return static_cast<float>(g_NeuralParameters.m_nNumGroundSamplesA); }, 4},
        {"Neural.SetGroundSamplesC(700, math.huge)", [] { return g_NeuralParameters.m_LookAhead[0]; }, 500},
        {"Neural.SetGenerateAIFromTrainingSetParameters(1e10, 200, 0.05, 0.005)",
         [] { return static_cast<float>(g_TrainingParameters.m_nIterations); }, 2000000},
        {"Neural.SetRewards(0.3, 1.5, 0/0, 1, -50, -20)", [] { return g_Rewards[2]; }, 10},
        {"Evolution.SetParameters(0, 0.3, 0.4, 30, 4e9, 0.7, 0.3, 0.1, 0.5, 0, 2, 0, 0, 1, 1)",
         [] { return static_cast<float>(g_Evolution.m_Parameters.m_nPopulationSize); }, 20},
        {"Evolution.SetParameters(0, 0.3, 0.4, 30, 20, 0.7, 0.3, 0.1, 0.5, 0, 2, 0, 0, 1, 1, 0, -1/0)",
         [] { return g_Evolution.m_Parameters.m_fUniformExplore; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        m_Messages.Clear();
        WriteScript(std::string("function SetParameters()\n  ") + c.call + "\nend\n");
        ASSERT_NE(Create(0), nullptr);
        ASSERT_EQ(m_Messages.Messages().size(), 1u);
        EXPECT_EQ(m_Messages.Messages()[0].caption, "LUA Error");
        EXPECT_THAT(m_Messages.Messages()[0].text, HasSubstr("(Line 2): "));
        EXPECT_EQ(c.value(), c.kept);
        DestroyAll();
    }
}

TEST_F(NeuralAI, TheScriptRunsAgainOnceEveryAIIsGone) {
    SEvolution* first = Create(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_Evolution.m_Parameters.m_nPopulationSize, 4);
    WriteScript(SmallScript(6));
    SEvolution* second = Create(0);
    EXPECT_EQ(g_Evolution.m_Parameters.m_nPopulationSize, 4);  // loaded once per race
    Destroy(first);
    Destroy(second);
    ASSERT_NE(Create(0), nullptr);
    EXPECT_EQ(g_Evolution.m_Parameters.m_nPopulationSize, 6);
}

TEST_F(NeuralAI, AHostWithoutAFunctionGetsABoxNotACrash) {
    SetHostFunctionsForTesting(nullptr);  // look the names up in this program, which exports none
    EXPECT_EQ(Create(1), nullptr);
    ASSERT_EQ(m_Messages.Messages().size(), 1u);
    EXPECT_EQ(m_Messages.Messages()[0].caption, "Assertion failure");
    EXPECT_THAT(m_Messages.Messages()[0].text, HasSubstr("..\\Neural\\Neural(44) : error : Assertion failed "
                                                         "(s_GetWayPointTransform)"));
    EXPECT_TRUE(g_LiveAIs.empty());
}

}  // namespace
