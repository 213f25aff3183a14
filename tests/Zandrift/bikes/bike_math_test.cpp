// The bike's free functions: angle wrapping, the forward transform, the
// clamps, and the state record's layout in bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Zandrift/bikes/bike.h"

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(BikeMathTest, WrapAnglesLandsInMinusPiToPi) {
    const struct {
        float in, out;
    } cases[] = {
        {0, 0},
        {kPi, -kPi},
        {-kPi, -kPi},
        {3 * kPi, -kPi},
        {1, 1},
        {-1, -1},
        {2 * kPi + 0.5f, 0.5f},
        {-2 * kPi - 0.5f, -0.5f},
        {kPi - 0.01f, kPi - 0.01f},
        {-kPi + 0.01f, -kPi + 0.01f},
    };
    for (const auto& c : cases) {
        const math::Vec3 w = WrapAngles({c.in, -c.in, c.in});
        EXPECT_NEAR(w.x, c.out, 1e-5) << c.in;
        EXPECT_GE(w.y, -kPi) << -c.in;
        EXPECT_LT(w.y, kPi) << -c.in;
    }
}

TEST(BikeMathTest, ForwardTransformFollowsTheHorizontalVelocityOnlyAboveOneHundred) {
    const struct {
        math::Vec3 yAxis, velocity;
        int moving;
        math::Vec3 forward;  // expected Y row
    } cases[] = {
        {{0, -1, 0}, {0, 100, 0}, 0, {0, 1, 0}},       // exactly 100 is not moving
        {{0, -1, 0}, {0, 100.01f, 50}, 1, {0, 1, 0}},  // the vertical part is dropped
        {{0, -1, 0}, {300, 300, 0}, 1, {0.7071068f, 0.7071068f, 0}},
        {{0, -1, 0}, {0, -500, 0}, 0, {0, 1, 0}},  // rolling backwards faces -Y of the body
        {{1, 0, 0}, {0, 0, 0}, 0, {-1, 0, 0}},
        {{0, 0.6f, -0.8f}, {0, 0, 0}, 0, {0, -1, 0}},  // tilted: only the horizontal part
    };
    for (const auto& c : cases) {
        math::Matrix m;
        int moving = -1;
        MakeForwardTransform(&m, c.yAxis, c.velocity, {1, 2, 3}, &moving);
        EXPECT_EQ(moving, c.moving);
        EXPECT_NEAR(m[1][0], c.forward.x, 1e-5);
        EXPECT_NEAR(m[1][1], c.forward.y, 1e-5);
        EXPECT_NEAR(m[1][2], 0, 1e-6);
        // X is to the right of travel, Z up, the position kept with its height.
        EXPECT_NEAR(m[0][0], c.forward.y, 1e-5);
        EXPECT_NEAR(m[0][1], -c.forward.x, 1e-5);
        EXPECT_EQ(m[2][2], 1);
        EXPECT_EQ(m[3][2], 3);
    }
}

TEST(BikeMathTest, AForwardTransformWithoutAHeadingIsNeverNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        math::Vec3 yAxis, velocity;
    } cases[] = {
        {{0, 0, -1}, {0, 0, 0}},    // standing on its tail, still
        {{0, 0, -1}, {0, 0, 500}},  // moving straight up
        {{0, 0, 1}, {0, 0, -300}},  // falling on its nose
        {{nan, nan, nan}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        math::Matrix m;
        MakeForwardTransform(&m, c.yAxis, c.velocity, {0, 0, 0}, nullptr);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_FALSE(std::isnan(m[row][col])) << row << "," << col;
        EXPECT_NEAR(m[0][0] * m[0][0] + m[0][1] * m[0][1], 1, 1e-5);
    }
}

TEST(BikeMathTest, ClampsKeepValuesBetweenTheirBounds) {
    const struct {
        int low, value, high, out;
    } cases[] = {{1, 0, 6, 1}, {1, 7, 6, 6}, {1, 3, 6, 3}, {1, 1, 6, 1}, {1, 6, 6, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClampInt(c.low, c.value, c.high), c.out);
        EXPECT_EQ(ClampFloat(static_cast<float>(c.low), c.value + 0.0f, static_cast<float>(c.high)),
                  static_cast<float>(c.out));
    }
}

TEST(BikeMathTest, EulerAnglesOfAHalfTurnAboutZ) {
    math::Matrix m;
    m[0][0] = -1;
    m[1][1] = -1;
    float e[3];
    GetEulerAngles(e, m);
    EXPECT_NEAR(e[0], 0, 1e-5);
    EXPECT_NEAR(e[1], 0, 1e-5);
    EXPECT_NEAR(std::fabs(e[2]), kPi, 1e-5);
}

// The record's bytes as files and plug-ins read them.
TEST(BikeMathTest, TheStateRecordsFieldsLieAtTheirByteOffsets) {
    SBikeState state{};
    state.m_nNextWayPoint = 0x01020304;
    state.m_vPosition = {1, 2, 3};
    state.m_vYAxis = {4, 5, 6};
    state.m_vAngleRates = {7, 8, 9};
    state.m_fSteering = 10;
    state.m_fThrottle = -1;
    unsigned char bytes[sizeof state];
    std::memcpy(bytes, &state, sizeof state);
    const auto floatAt = [&](int offset) {
        float f;
        std::memcpy(&f, bytes + offset, 4);
        return f;
    };
    ASSERT_EQ(sizeof state, 100u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(floatAt(4), 1);
    EXPECT_EQ(floatAt(12), 3);
    EXPECT_EQ(floatAt(28), 4);
    EXPECT_EQ(floatAt(64), 7);
    EXPECT_EQ(floatAt(72), 9);
    EXPECT_EQ(floatAt(76), 10);
    EXPECT_EQ(floatAt(88), -1);
    EXPECT_EQ(floatAt(92), 0);
}

TEST(BikeMathTest, ControlsAreAddressedByTheirIndex) {
    SBikeState state{};
    CBike::Control(state, CBike::kSteering) = 1;
    CBike::Control(state, CBike::kPitchControl) = 2;
    CBike::Control(state, CBike::kLeanControl) = 3;
    CBike::Control(state, CBike::kThrottle) = 4;
    EXPECT_EQ(state.m_fSteering, 1);
    EXPECT_EQ(state.m_fPitch, 2);
    EXPECT_EQ(state.m_fLean, 3);
    EXPECT_EQ(state.m_fThrottle, 4);
}

}  // namespace
