// Tolerant comparisons for the math tests, as assertion predicates so a
// failure names the offending element.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/math.h"

namespace math_test {

using Rows = float[4][4];

inline testing::AssertionResult MatrixNear(const math::Matrix& actual, const Rows& expected,
                                           float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(actual[r][c] - expected[r][c]) > tolerance) {
                return testing::AssertionFailure() << "m[" << r << "][" << c << "] is " << actual[r][c]
                                                   << ", expected " << expected[r][c];
            }
        }
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult MatrixNear(const math::Matrix& actual, const math::Matrix& expected,
                                           float tolerance = 1e-5f) {
    return MatrixNear(actual, expected.m, tolerance);
}

inline testing::AssertionResult Vec3Near(const math::Vec3& actual, const math::Vec3& expected,
                                         float tolerance = 1e-5f) {
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

// q and -q stand for the same rotation, so compare up to sign.
inline testing::AssertionResult SameRotation(const math::Quat& actual, const math::Quat& expected,
                                             float tolerance = 1e-5f) {
    const float sign = math::QuaternionDot(actual, expected) < 0 ? -1.0f : 1.0f;
    if (std::abs(actual.x - sign * expected.x) <= tolerance &&
        std::abs(actual.y - sign * expected.y) <= tolerance &&
        std::abs(actual.z - sign * expected.z) <= tolerance &&
        std::abs(actual.w - sign * expected.w) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << "), expected +-("
           << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
}

}  // namespace math_test
