// Conversions between the math types and the physics engine's arrays. Kept
// out of math.h so that only code linking ODE pulls in its headers.
//
// ODE differs from us in three ways: it works in dReal (double here), it
// stores quaternions w, x, y, z, and its rotation matrices act on column
// vectors (p' = R p) and are stored as 3 rows of 4 dReals. Our row-vector
// rotation is therefore the transpose of ODE's. Everything is copied element
// by element, never by memory layout.
#pragma once

#include <ode/ode.h>

#include "platform/math/types.h"

namespace math {

// out = (x, y, z, 0).
inline void ToOde(const Vec3& v, dVector3 out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0;
}

inline Vec3 FromOde(const dReal* v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

inline void QuatToOde(const Quat& q, dQuaternion out) {
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

inline Quat QuatFromOde(const dReal* q) {
    return {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]),
            static_cast<float>(q[0])};
}

// The upper 3 x 3 of m, transposed into ODE's layout; translation is dropped.
inline void RotationToOde(const Matrix& m, dMatrix3 out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r * 4 + c] = m[c][r];
        out[r * 4 + 3] = 0;
    }
}

// A rigid transform from ODE's rotation R and, when not null, its position
// (row 3; the origin otherwise).
inline Matrix RotationFromOde(const dReal* R, const dReal* position) {
    Matrix m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] = static_cast<float>(R[c * 4 + r]);
    }
    if (position) {
        for (int c = 0; c < 3; ++c)
            m[3][c] = static_cast<float>(position[c]);
    }
    return m;
}

}  // namespace math
