// Rotation quaternions (x, y, z, w with w the scalar part), matching the
// row-vector matrices: MatrixRotationQuaternion(QuaternionMultiply(a, b)) ==
// MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b). All angles are
// in radians.
#pragma once

#include <cmath>

#include "platform/math/types.h"
#include "platform/math/vector.h"

namespace math {

inline Quat QuaternionIdentity() {
    return Quat{};
}

constexpr float QuaternionDot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
constexpr float QuaternionLengthSq(const Quat& q) {
    return QuaternionDot(q, q);
}
inline float QuaternionLength(const Quat& q) {
    return std::sqrt(QuaternionLengthSq(q));
}

// Unit length; the zero quaternion stays zero.
inline Quat QuaternionNormalize(const Quat& q) {
    const float length = QuaternionLength(q);
    if (length <= 0) return {0, 0, 0, 0};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

constexpr Quat QuaternionConjugate(const Quat& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// conjugate / |q|^2, so that it also inverts non-unit quaternions; the zero
// quaternion gives the zero quaternion.
inline Quat QuaternionInverse(const Quat& q) {
    const float lengthSq = QuaternionLengthSq(q);
    if (lengthSq <= 0) return {0, 0, 0, 0};
    return {-q.x / lengthSq, -q.y / lengthSq, -q.z / lengthSq, q.w / lengthSq};
}

// The rotation by a followed by the rotation by b (the Hamilton product b a).
Quat QuaternionMultiply(const Quat& a, const Quat& b);

// Rotation by `angle` about `axis` (normalised first), right-hand rule.
Quat QuaternionRotationAxis(const Vec3& axis, float angle);

// Same rotation as MatrixRotationYawPitchRoll: roll about z, pitch about x,
// then yaw about y.
Quat QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);

// The rotation held in the upper 3 x 3 of m, which must be orthonormal.
Quat QuaternionRotationMatrix(const Matrix& m);

// Spherical interpolation along the shorter arc from a (t = 0) to b (t = 1);
// a and b are expected to be unit length.
Quat QuaternionSlerp(const Quat& a, const Quat& b, float t);

// The unit rotation axis and the angle in [0, 2 pi] of q (normalised first).
// The identity gives a zero axis and angle 0. Either output may be null.
void QuaternionToAxisAngle(const Quat& q, Vec3* axis, float* angle);

}  // namespace math
