// Scalar constants and angle conversions used with the vector and matrix
// helpers. All angles taken by the math layer are in radians.
#pragma once

#include <cmath>

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;

constexpr float ToRadians(float degrees) {
    return degrees * (kPi / 180.0f);
}
constexpr float ToDegrees(float radians) {
    return radians * (180.0f / kPi);
}

// A walk along a distance: `count` points, the first at 0 and each next
// `spacing` further on.
struct StepWalk {
    int count = 0;
    float spacing = 0;
};

// The walk over [0, distance) in steps of `step`: the points 0, step,
// 2 step, ... that lie below the distance. A distance that would take more
// than `most` points is walked in `most` points spread evenly over it, so a
// far target costs a bounded time and is still seen end to end. A
// non-finite or non-positive distance or step gives no walk. Loops over a
// distance count these points as integers: a float accumulator stops
// changing once the step falls below its precision (beyond about 5e8 for a
// step of 25) and the loop would never end.
inline StepWalk WalkSteps(float distance, float step, int most) {
    if (!std::isfinite(distance) || !std::isfinite(step) || !(distance > 0) || !(step > 0) || most < 1)
        return {};
    const double steps = std::ceil(static_cast<double>(distance) / step);
    if (steps <= most) return {static_cast<int>(steps), step};
    return {most, static_cast<float>(static_cast<double>(distance) / most)};
}

}  // namespace math
