// Component-wise arithmetic and the usual products, lengths and
// interpolation for Vec2, Vec3 and Vec4. Normalising a zero vector gives the
// zero vector rather than NaNs, so callers can normalise unchecked input.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/math/types.h"

namespace math {

// ---- Vec2 -----------------------------------------------------------------

constexpr Vec2 operator+(const Vec2& a, const Vec2& b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator-(const Vec2& v) {
    return {-v.x, -v.y};
}
constexpr Vec2 operator*(const Vec2& v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}
constexpr Vec2 operator/(const Vec2& v, float s) {
    return {v.x / s, v.y / s};
}
constexpr Vec2& operator+=(Vec2& a, const Vec2& b) {
    return a = a + b;
}
constexpr Vec2& operator-=(Vec2& a, const Vec2& b) {
    return a = a - b;
}
constexpr Vec2& operator*=(Vec2& v, float s) {
    return v = v * s;
}
constexpr Vec2& operator/=(Vec2& v, float s) {
    return v = v / s;
}
constexpr bool operator==(const Vec2& a, const Vec2& b) {
    return a.x == b.x && a.y == b.y;
}

constexpr float Vec2Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float Vec2LengthSq(const Vec2& v) {
    return Vec2Dot(v, v);
}
inline float Vec2Length(const Vec2& v) {
    return std::sqrt(Vec2LengthSq(v));
}
constexpr Vec2 Vec2Lerp(const Vec2& a, const Vec2& b, float t) {
    return a + (b - a) * t;
}

inline Vec2 Vec2Normalize(const Vec2& v) {
    const float length = Vec2Length(v);
    return length > 0 ? v / length : Vec2{};
}

// ---- Vec3 -----------------------------------------------------------------

constexpr Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator-(const Vec3& v) {
    return {-v.x, -v.y, -v.z};
}
constexpr Vec3 operator*(const Vec3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}
constexpr Vec3 operator/(const Vec3& v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
constexpr Vec3& operator+=(Vec3& a, const Vec3& b) {
    return a = a + b;
}
constexpr Vec3& operator-=(Vec3& a, const Vec3& b) {
    return a = a - b;
}
constexpr Vec3& operator*=(Vec3& v, float s) {
    return v = v * s;
}
constexpr Vec3& operator/=(Vec3& v, float s) {
    return v = v / s;
}
constexpr bool operator==(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

constexpr float Vec3Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float Vec3LengthSq(const Vec3& v) {
    return Vec3Dot(v, v);
}
inline float Vec3Length(const Vec3& v) {
    return std::sqrt(Vec3LengthSq(v));
}
constexpr Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

inline Vec3 Vec3Normalize(const Vec3& v) {
    const float length = Vec3Length(v);
    return length > 0 ? v / length : Vec3{};
}

// Component-wise minimum and maximum, for growing bounding boxes.
constexpr Vec3 Vec3Minimize(const Vec3& a, const Vec3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
constexpr Vec3 Vec3Maximize(const Vec3& a, const Vec3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// ---- Vec4 -----------------------------------------------------------------

constexpr Vec4 operator+(const Vec4& a, const Vec4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vec4 operator-(const Vec4& a, const Vec4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vec4 operator-(const Vec4& v) {
    return {-v.x, -v.y, -v.z, -v.w};
}
constexpr Vec4 operator*(const Vec4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vec4 operator*(float s, const Vec4& v) {
    return v * s;
}
constexpr Vec4 operator/(const Vec4& v, float s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}
constexpr Vec4& operator+=(Vec4& a, const Vec4& b) {
    return a = a + b;
}
constexpr Vec4& operator-=(Vec4& a, const Vec4& b) {
    return a = a - b;
}
constexpr Vec4& operator*=(Vec4& v, float s) {
    return v = v * s;
}
constexpr Vec4& operator/=(Vec4& v, float s) {
    return v = v / s;
}
constexpr bool operator==(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

constexpr float Vec4Dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
constexpr float Vec4LengthSq(const Vec4& v) {
    return Vec4Dot(v, v);
}
inline float Vec4Length(const Vec4& v) {
    return std::sqrt(Vec4LengthSq(v));
}
constexpr Vec4 Vec4Lerp(const Vec4& a, const Vec4& b, float t) {
    return a + (b - a) * t;
}

inline Vec4 Vec4Normalize(const Vec4& v) {
    const float length = Vec4Length(v);
    return length > 0 ? v / length : Vec4{};
}

}  // namespace math
