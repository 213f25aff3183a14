// Scalar constants and angle conversions used with the vector and matrix
// helpers. All angles taken by the math layer are in radians.
#pragma once

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;

constexpr float ToRadians(float degrees) {
    return degrees * (kPi / 180.0f);
}
constexpr float ToDegrees(float radians) {
    return radians * (180.0f / kPi);
}

}  // namespace math
