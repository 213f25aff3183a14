// Planes a*x + b*y + c*z + d = 0. For a normalised plane (|(a, b, c)| = 1)
// PlaneDotCoord is the signed distance of a point, positive on the side the
// normal points to.
#pragma once

#include <optional>

#include "platform/math/types.h"
#include "platform/math/vector.h"

namespace math {

constexpr Vec3 PlaneNormal(const Plane& p) {
    return {p.a, p.b, p.c};
}

// a*x + b*y + c*z + d*w.
constexpr float PlaneDot(const Plane& p, const Vec4& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w;
}
// a*x + b*y + c*z + d: the point's side of the plane.
constexpr float PlaneDotCoord(const Plane& p, const Vec3& v) {
    return Vec3Dot(PlaneNormal(p), v) + p.d;
}
// a*x + b*y + c*z: the direction's component along the normal.
constexpr float PlaneDotNormal(const Plane& p, const Vec3& v) {
    return Vec3Dot(PlaneNormal(p), v);
}

// The plane through `point` with the given normal (used as given, not
// normalised).
constexpr Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal) {
    return {normal.x, normal.y, normal.z, -Vec3Dot(normal, point)};
}

// The plane through three points, with a unit normal facing the side from
// which p1, p2, p3 appear counter-clockwise.
inline Plane PlaneFromPoints(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    return PlaneFromPointNormal(p1, Vec3Normalize(Vec3Cross(p2 - p1, p3 - p1)));
}

// All four coefficients divided by |(a, b, c)|; a plane without a normal
// becomes the zero plane.
inline Plane PlaneNormalize(const Plane& p) {
    const float length = Vec3Length(PlaneNormal(p));
    if (length <= 0) return {};
    return {p.a / length, p.b / length, p.c / length, p.d / length};
}

// Where the infinite line through p1 and p2 crosses the plane; nullopt when
// the line is parallel to it (or p1 == p2).
std::optional<Vec3> PlaneIntersectLine(const Plane& plane, const Vec3& p1, const Vec3& p2);

}  // namespace math
