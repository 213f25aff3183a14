#include "Zandrift/bikes/engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/rand.h"

namespace {

constexpr float kDt = 0.01f;
constexpr float kThrottle = -1.0f;
constexpr float kBrake = 1.0f;
constexpr float kCoast = 0.0f;

SEngineState Engine(int gear, float speed = 5000, float timer = -kDt) {
    SEngineState engine;
    engine.m_nGear = gear;
    engine.m_fEngineSpeed = speed;
    engine.m_fShiftTimer = timer;
    return engine;
}

SEngineInput Riding(float speed, float control) {
    return {speed, control, 0.0f, kDt};
}

SEngineSoundMix Mix(float rpm, float throttleMix, float master, int harmonics, unsigned toneRate) {
    SEngineSoundSetup setup;
    setup.m_nHarmonics = harmonics;
    setup.m_nToneRate = toneRate;
    return MixEngineSound(setup, rpm, throttleMix, master);
}

TEST(Engine, FreeRevsWhileAirborneByFiftyPerStepWithinItsRange) {
    struct Case {
        float control, airborne, from, expected;
    };
    const Case cases[] = {
        {-0.5f, 0.5f, 5000, 4950},       // exactly half throttle is not enough
        {-0.51f, 0.5f, 5000, 5050},      //
        {-1.0f, 1.0f, 13480, 13500},     // the top of the range holds
        {kBrake, 0.7f, 1020, 1000},      // so does the bottom
        {kThrottle, 0.49f, 5000, 1000},  // below half airborne the wheels set it: speed 0
    };
    for (const Case& c : cases) {
        SEngineState engine = Engine(3, c.from);
        UpdateEngineState(engine, {0.0f, c.control, c.airborne, kDt});
        EXPECT_FLOAT_EQ(engine.m_fEngineSpeed, c.expected)
            << "control " << c.control << " airborne " << c.airborne;
        if (c.airborne >= 0.5f) {
            EXPECT_EQ(engine.m_fShiftTimer, -kDt) << "the gearbox rests in the air";
        }
    }
}

TEST(Engine, GearboxShiftsByThrottleBrakeOrCoastingThresholds) {
    struct Case {
        const char* what;
        int gear;
        float speed, control;
        float rpm;  // expected engine speed after the step
        int expectedGear;
        bool shifts;  // the shift timer restarts (also when the gear stays in range)
    };
    const Case cases[] = {
        {"third at 2000, throttle: below 13000", 3, 2000, kThrottle, 2000 * 1.588f * 3.6f, 3, false},
        {"third at 2000, coasting: above 8000", 3, 2000, kCoast, 2000 * 1.588f * 3.6f, 4, true},
        {"third at 2000, braking: above 9000", 3, 2000, kBrake, 2000 * 1.588f * 3.6f, 3, false},
        {"fourth at 1500, throttle: below 9000", 4, 1500, kThrottle, 1500 * 1.353f * 3.6f, 3, true},
        {"fourth at 1500, braking: below 9000", 4, 1500, kBrake, 1500 * 1.353f * 3.6f, 3, true},
        {"fifth at 3500, braking never shifts up", 5, 3500, kBrake, 13500, 5, false},
        {"third at 2500, throttle: above 13000", 3, 2500, kThrottle, 13500, 4, true},
        {"second at 400, coasting: below 3000", 2, 400, kCoast, 400 * 1.933f * 3.6f, 1, true},
        {"first at 100, coasting: stays in first", 1, 100, kCoast, 1000, 1, true},
        {"sixth at 4000, throttle: stays in sixth", 6, 4000, kThrottle, 13500, 6, true},
        {"half throttle counts as coasting", 3, 2000, -0.5f, 2000 * 1.588f * 3.6f, 4, true},
        {"half brake counts as braking", 3, 2000, 0.5f, 2000 * 1.588f * 3.6f, 3, false},
    };
    for (const Case& c : cases) {
        SEngineState engine = Engine(c.gear);
        UpdateEngineState(engine, Riding(c.speed, c.control));
        EXPECT_NEAR(engine.m_fEngineSpeed, c.rpm, 0.01f) << c.what;
        EXPECT_EQ(engine.m_nGear, c.expectedGear) << c.what;
        EXPECT_FLOAT_EQ(engine.m_fShiftTimer, c.shifts ? kShiftDelay - kDt : -2 * kDt) << c.what;
    }
}

TEST(Engine, ThirdGearAtTwoThousandUnitsPerSecondTurnsAt11433) {
    SEngineState engine = Engine(3);
    UpdateEngineState(engine, Riding(2000, kThrottle));
    EXPECT_NEAR(engine.m_fEngineSpeed, 11433.6f, 0.01f);
}

TEST(Engine, ShiftTimerHoldsTheGearForOneSecond) {
    // A fresh engine: the timer starts at 0, which does not yet allow a shift.
    SEngineState engine;
    std::vector<int> gears;
    for (int step = 0; step < 210; ++step) {
        UpdateEngineState(engine, Riding(2000, kCoast));
        gears.push_back(engine.m_nGear);
    }
    EXPECT_EQ(gears[0], 1) << "no shift while the timer is 0";
    EXPECT_EQ(gears[1], 2) << "2000 units/s in first is above 8000 rpm";
    for (int step = 2; step < 100; ++step)
        ASSERT_EQ(gears[step], 2) << "step " << step;
    EXPECT_EQ(gears[105], 3);
    EXPECT_EQ(gears[205], 4);
}

TEST(Engine, NoiseWandersBoundedAndLeavesTheEngineSpeedAlone) {
    platform::srand(7);
    SEngineState engine = Engine(3);
    float largest = 0;
    int changes = 0;
    for (int step = 0; step < 20000; ++step) {
        const float before = engine.m_fEngineNoise;
        engine.m_fShiftTimer = 10;  // keep third gear
        UpdateEngineState(engine, Riding(2000, kThrottle));
        ASSERT_NEAR(engine.m_fEngineSpeed, 11433.6f, 0.01f);
        changes += engine.m_fEngineNoise != before;
        largest = std::max(largest, std::fabs(engine.m_fEngineNoise));
    }
    // About one step in ten moves it (r > 0.8); each move pulls it back by a
    // tenth, so it never passes 2000.
    EXPECT_GT(changes, 1500);
    EXPECT_LT(changes, 2500);
    EXPECT_GT(largest, 100);
    EXPECT_LE(largest, 2000);

    // The same seed gives the same wander.
    platform::srand(7);
    SEngineState again = Engine(3);
    for (int step = 0; step < 20000; ++step) {
        again.m_fShiftTimer = 10;
        UpdateEngineState(again, Riding(2000, kThrottle));
    }
    EXPECT_EQ(again.m_fEngineNoise, engine.m_fEngineNoise);
}

TEST(EngineSound, LevelToVolumeInterpolatesAndReadsAbsentLevelsAs150) {
    struct Case {
        float t, a, b, volume;
    };
    const Case cases[] = {
        {0.0f, 150, 124, -3500}, {1.0f, 150, 124, -900}, {0.5f, 120, 110, 0},     // 115 exactly
        {0.5f, 100, 110, 0},     {0.0f, 0, 120, -3500},  {1.0f, 120, -1, -3500},  // absent
        {2.0f, 120, 118, -100},  // beyond the segment: extrapolated
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LevelToVolume(c.t, c.a, c.b), c.volume) << c.t << " " << c.a << " " << c.b;
}

TEST(EngineSound, TablesFindTheirSegmentAndExtrapolateAboveTheLast) {
    struct Case {
        bool throttle;
        int harmonic;
        float rpm, volume;
    };
    const Case cases[] = {
        {true, 0, 5155, -3500},  // record 2 exactly: t = 0
        {true, 1, 5155, -900},
        {true, 0, 1000, -3500},
        {true, 5, 0, -3100},                                                    // 146
        {true, 0, 5681, (115 - (150 * 0.5f + 134 * 0.5f)) * 100},               // half way 5155 .. 6207
        {true, 3, 13500, (115 - 135.0f) * 100},                                 // last segment, equal levels
        {false, 0, 5155, (115 - (141 + (150 - 141) * (655.0f / 2640))) * 100},  // 4500 .. 7140
        {false, 4, 7140, -3500},                                                // an absent level
        {false, 4, 9150, (115 - 148.0f) * 100},
        {false, 1, 9270, (115 - 128.0f) * 100},
        {false, 2, 16000, (115 - 139.0f) * 100},  // above the last record
    };
    for (const Case& c : cases) {
        const auto table = c.throttle ? GetThrottleLevels() : GetClosedThrottleLevels();
        EXPECT_NEAR(TableVolume(table, c.harmonic, c.rpm), c.volume, 0.5f)
            << (c.throttle ? "throttle" : "closed") << " h" << c.harmonic + 1 << " at " << c.rpm;
    }
    EXPECT_EQ(GetThrottleLevels().size(), 11u);
    EXPECT_EQ(GetClosedThrottleLevels().size(), 7u);
}

TEST(EngineSound, IdleLayerBelow2200HarmonicsFromThere) {
    struct Case {
        float rpm, master;
        float idle;
    };
    const Case cases[] = {
        {2199, 1.0f, 0}, {2199, 0.8f, 0}, {2199, 0.5f, -3000}, {2199, 0.0f, -8000}, {1000, 0.9f, 0}};
    for (const Case& c : cases) {
        const SEngineSoundMix mix = Mix(c.rpm, 1.0f, c.master, 6, kToneSampleRate);
        EXPECT_FLOAT_EQ(mix.m_fVolumes[6], c.idle) << c.rpm << " at master " << c.master;
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(mix.m_fVolumes[k], -10000) << "harmonic " << k + 1;
    }
    const SEngineSoundMix on = Mix(2200, 1.0f, 1.0f, 6, kToneSampleRate);
    EXPECT_FLOAT_EQ(on.m_fVolumes[6], -10000);
    for (int k = 0; k < 6; ++k)
        EXPECT_GT(on.m_fVolumes[k], -10000) << "harmonic " << k + 1;
}

TEST(EngineSound, HarmonicVolumesMixBothTablesByThrottleAndMaster) {
    const float open0 = TableVolume(GetThrottleLevels(), 0, 8000);
    const float closed0 = TableVolume(GetClosedThrottleLevels(), 0, 8000);
    struct Case {
        float mix, master, expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, open0},        {0.0f, 1.0f, closed0}, {0.25f, 1.0f, open0 * 0.25f + closed0 * 0.75f},
        {1.0f, 0.9f, open0 - 1000}, {1.0f, 0.0f, -10000},  // paused
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Mix(8000, c.mix, c.master, 6, kToneSampleRate).m_fVolumes[0], c.expected, 0.5f)
            << "mix " << c.mix << " master " << c.master;
    EXPECT_NEAR(Mix(5155, 1.0f, 1.0f, 6, kToneSampleRate).m_fVolumes[0], -3500, 0.01f);
}

TEST(EngineSound, ThrottleMixIsTheNegatedControlWithinZeroAndOne) {
    struct Case {
        float control, mix;
    };
    // Braking weighs the recordings as a closed throttle: no extrapolation
    // with negative weights that would make the engine louder than either.
    const Case cases[] = {{-1.0f, 1.0f}, {-0.3f, 0.3f}, {0.0f, 0.0f}, {0.6f, 0.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ThrottleMix(c.control), c.mix) << c.control;
}

TEST(EngineSound, HarmonicFrequenciesAreMultiplesOfTheRotation) {
    struct Case {
        float rpm;
        unsigned rate;
        int harmonic;
        unsigned frequency;
    };
    const Case cases[] = {
        {6000.7f, 48000, 0, 6000},  // the engine speed is truncated
        {6000, 48000, 5, 36000},    // sixth harmonic: 6 x 6000 / 60 Hz of an 800 Hz tone
        {6000, 44100, 0, 5512},     // another tone rate moves the pitch with it
        {15000, 48000, 5, 90000},   // 15000 x 48000 x 6 passes 32 bits
        {13500, 96000, 5, 162000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mix(c.rpm, 1, 1, 6, c.rate).m_nFrequencies[c.harmonic], c.frequency)
            << c.rpm << " rpm, rate " << c.rate << ", harmonic " << c.harmonic + 1;
}

TEST(EngineSound, FewerHarmonicsPutTheIdleLayerAfterThem) {
    const SEngineSoundMix idle = Mix(2000, 1, 1, 4, kToneSampleRate);
    EXPECT_FLOAT_EQ(idle.m_fVolumes[4], 0);
    EXPECT_FLOAT_EQ(idle.m_fVolumes[5], -10000);
    EXPECT_FLOAT_EQ(idle.m_fVolumes[6], -10000);
    const SEngineSoundMix riding = Mix(8000, 1, 1, 4, kToneSampleRate);
    EXPECT_GT(riding.m_fVolumes[3], -10000);
    EXPECT_FLOAT_EQ(riding.m_fVolumes[4], -10000);
    EXPECT_EQ(riding.m_nFrequencies[4], 0u);
}

}  // namespace
