// 4 x 4 matrices in the row-vector convention: a point p is transformed as
// p * M, so MatrixMultiply(a, b) (and a * b) applies a first, then b. Row 3
// holds the translation. Projections map view depth to [0, 1]; the RH and LH
// variants are for right- and left-handed view spaces (an RH view looks down
// -z, an LH view down +z). All angles are in radians.
#pragma once

#include <cmath>
#include <optional>

#include "platform/math/types.h"
#include "platform/math/vector.h"

namespace math {

// ---- Building blocks ------------------------------------------------------

// Row 0, 1 or 2 (an axis) or 3 (the translation) as a vector.
inline Vec3 MatrixRow(const Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

inline Matrix MatrixIdentity() {
    return Matrix{};
}

inline Matrix MatrixTranslation(float x, float y, float z) {
    Matrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}
inline Matrix MatrixTranslation(const Vec3& t) {
    return MatrixTranslation(t.x, t.y, t.z);
}

inline Matrix MatrixScaling(float x, float y, float z) {
    Matrix m;
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}
inline Matrix MatrixScaling(const Vec3& s) {
    return MatrixScaling(s.x, s.y, s.z);
}

// Rotations by `angle` about a coordinate axis, counter-clockwise when looking
// from the positive end of the axis towards the origin (right-hand rule).
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);

// Rotation about an arbitrary axis; the axis is normalised first.
Matrix MatrixRotationAxis(const Vec3& axis, float angle);

// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);

// The rotation of quaternion q (expected to be unit length; not normalised).
Matrix MatrixRotationQuaternion(const Quat& q);

// ---- Products and inverses ------------------------------------------------

// a * b: the transform that applies a, then b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    return MatrixMultiply(a, b);
}
inline Matrix& operator*=(Matrix& a, const Matrix& b) {
    return a = MatrixMultiply(a, b);
}

Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);

// General 4 x 4 inverse (projective matrices included). Stores the
// determinant in *determinant when given, also on failure. Gives nullopt when
// the determinant is zero (or NaN, from non-finite input).
std::optional<Matrix> MatrixInverse(const Matrix& m, float* determinant = nullptr);

// ---- Cameras and projections ----------------------------------------------

// View matrices for a camera at `eye` looking at `at`, `up` giving the
// vertical. The camera ends at the origin looking down -z (RH) or +z (LH),
// with `up` projecting onto +y.
Matrix MatrixLookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);

// Perspective projections with vertical field of view `fovy` and
// `aspect` = width / height. zn maps to depth 0 and zf to depth 1.
Matrix MatrixPerspectiveFovRH(float fovy, float aspect, float zn, float zf);
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf);

// Orthographic projections of the box [l, r] x [b, t] x [zn, zf] (view-space
// distances) onto [-1, 1] x [-1, 1] x [0, 1]; the centred forms use a box of
// w x h around the view axis.
Matrix MatrixOrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf);
Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);
Matrix MatrixOrthoRH(float w, float h, float zn, float zf);
Matrix MatrixOrthoLH(float w, float h, float zn, float zf);

// ---- Composed transforms ----------------------------------------------------

// Tsc^-1 * Msr^-1 * Ms * Msr * Tsc * Trc^-1 * Mr * Trc * Tt: scaling (along
// the axes of scalingRotation, about scalingCenter), then rotation about
// rotationCenter, then translation. Any null argument stands for the identity
// (the origin for centres). Rotation quaternions must be unit length.
Matrix MatrixTransformation(const Vec3* scalingCenter, const Quat* scalingRotation, const Vec3* scaling,
                            const Vec3* rotationCenter, const Quat* rotation, const Vec3* translation);

// Ms * Trc^-1 * Mr * Trc * Tt with a uniform scaling; null arguments as above.
Matrix MatrixAffineTransformation(float scaling, const Vec3* rotationCenter, const Quat* rotation,
                                  const Vec3* translation);

// Splits m into scale, rotation and translation (as composed by
// MatrixTransformation with scale, rotation and translation only). A mirror
// shows as a negative x scale. Any output pointer may be null. Returns false,
// leaving *rotation untouched, when a scale is zero.
bool MatrixDecompose(const Matrix& m, Vec3* scale, Quat* rotation, Vec3* translation);

// Mirror through the plane (normalised first).
Matrix MatrixReflect(const Plane& plane);

// Flattens geometry onto the plane (normalised first) along rays from the
// light: w = 0 for a directional light (xyz pointing towards the light),
// w = 1 for a point light at xyz. Transform points with Vec3TransformCoord.
Matrix MatrixShadow(const Vec4& light, const Plane& plane);

// ---- Transforming vectors ---------------------------------------------------

inline Vec4 Vec4Transform(const Vec4& v, const Matrix& m) {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
            v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
}

// (x, y, z, 1) * m.
inline Vec4 Vec3Transform(const Vec3& v, const Matrix& m) {
    return Vec4Transform({v.x, v.y, v.z, 1}, m);
}

// (x, y, z, 1) * m, divided by the resulting w unless that w is zero.
inline Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m) {
    const Vec4 r = Vec3Transform(v, m);
    const Vec3 xyz{r.x, r.y, r.z};
    return r.w != 0 ? xyz / r.w : xyz;
}

// (x, y, z, 0) * m: directions, unaffected by translation.
inline Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m) {
    const Vec4 r = Vec4Transform({v.x, v.y, v.z, 0}, m);
    return {r.x, r.y, r.z};
}

}  // namespace math
