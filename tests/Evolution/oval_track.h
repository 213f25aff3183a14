// A synthetic race track for exercising AIs without the game: an oval of two
// straights joined by half circles on flat ground, with a waypoint every 100
// units of its centre line.
#pragma once

#include <cmath>

#include "Neural/AIInterface.h"

namespace oval {

inline constexpr float kStraight = 4000.0f;
inline constexpr float kRadius = 2000.0f;
inline constexpr float kWayPointSpacing = 100.0f;
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kLength = 2 * kStraight + 2 * kPi * kRadius;

struct Point {
    SAIVector3 position;
    SAIVector3 direction;
};

// The centre line at arc length s (wrapped into one lap).
inline Point At(float s) {
    s = std::fmod(s, kLength);
    if (s < 0) s += kLength;
    const float half = kStraight / 2;
    if (s < kStraight) return {{-half + s, -kRadius, 0}, {1, 0, 0}};
    s -= kStraight;
    if (s < kPi * kRadius) {
        const float a = -kPi / 2 + s / kRadius;
        return {{half + kRadius * std::cos(a), kRadius * std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}};
    }
    s -= kPi * kRadius;
    if (s < kStraight) return {{half - s, kRadius, 0}, {-1, 0, 0}};
    s -= kStraight;
    const float a = kPi / 2 + s / kRadius;
    return {{-half + kRadius * std::cos(a), kRadius * std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}};
}

inline int NumWayPoints() {
    return static_cast<int>(kLength / kWayPointSpacing);
}

inline Point AtWayPoint(int wayPoint, float distance) {
    return At(static_cast<float>(wayPoint) * kWayPointSpacing + distance);
}

// The track frame: right axis, track direction, up, position.
inline SAIMatrix Frame(const Point& p) {
    const SAIVector3& d = p.direction;
    return {
        {{d.y, -d.x, 0, 0}, {d.x, d.y, d.z, 0}, {0, 0, 1, 0}, {p.position.x, p.position.y, p.position.z, 1}}};
}

// A bike's forward transform, computed exactly as the game's
// MakeForwardTransform (Zandrift/bikes/bike.cpp) does; the test programs
// cannot link the game, so the function is reproduced here. The bike moves
// forward when (-yAxis) . velocity > 100; the Y row is then the horizontal
// velocity, else -yAxis made horizontal: the direction of travel. The X row
// points to its right, Z is up and the position keeps its height.
inline SAIMatrix ForwardTransform(const SAIVector3& yAxis, const SAIVector3& velocity,
                                  const SAIVector3& position) {
    const SAIVector3 back{-yAxis.x, -yAxis.y, -yAxis.z};
    const bool moving = back.x * velocity.x + back.y * velocity.y + back.z * velocity.z > 100;
    SAIVector3 f = moving ? SAIVector3{velocity.x, velocity.y, 0} : back;
    auto horizontalLength = [](const SAIVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y); };
    if (!(horizontalLength(f) > 0)) f = back;
    const float length = horizontalLength(f);
    SAIVector3 x{1, 0, 0}, y{0, 1, 0};
    if (length > 0 && std::isfinite(length)) {
        x = {f.y / length, -f.x / length, 0};
        y = {-x.y, x.x, 0};
    }
    return {{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {0, 0, 1, 0}, {position.x, position.y, position.z, 1}}};
}

// The same for a bike at a standstill: the direction of travel is -yAxis.
inline SAIMatrix ForwardTransform(const SAIVector3& yAxis, const SAIVector3& position) {
    return ForwardTransform(yAxis, {0, 0, 0}, position);
}

}  // namespace oval
