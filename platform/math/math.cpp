#include "platform/math/math.h"

#include <algorithm>
#include <cmath>

namespace math {
namespace {

// Above this cosine (quaternions less than about 1.8 degrees apart) slerp's
// division by the sine loses precision, and a normalised lerp is
// indistinguishable from it.
constexpr float kSlerpLerpCosine = 0.9995f;

Vec3 Row3(const Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

void SetRow3(Matrix& m, int row, const Vec3& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

Quat Scaled(const Quat& q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
Quat Sum(const Quat& a, const Quat& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// The 2 x 2 determinants of rows 0-1 (low) and rows 2-3 (high) for each pair
// of columns, in double precision. The 4 x 4 determinant and every cofactor
// are sums of their products (Laplace expansion along the two row pairs).
struct PairMinors {
    double a[4][4];
    double s0, s1, s2, s3, s4, s5;  // rows 0-1, columns 01 02 03 12 13 23
    double c0, c1, c2, c3, c4, c5;  // rows 2-3, columns 01 02 03 12 13 23

    explicit PairMinors(const Matrix& m) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                a[r][c] = m[r][c];
        }
        s0 = Minor(0, 1, 0, 1);
        s1 = Minor(0, 1, 0, 2);
        s2 = Minor(0, 1, 0, 3);
        s3 = Minor(0, 1, 1, 2);
        s4 = Minor(0, 1, 1, 3);
        s5 = Minor(0, 1, 2, 3);
        c0 = Minor(2, 3, 0, 1);
        c1 = Minor(2, 3, 0, 2);
        c2 = Minor(2, 3, 0, 3);
        c3 = Minor(2, 3, 1, 2);
        c4 = Minor(2, 3, 1, 3);
        c5 = Minor(2, 3, 2, 3);
    }

    double Minor(int r0, int r1, int col0, int col1) const {
        return a[r0][col0] * a[r1][col1] - a[r1][col0] * a[r0][col1];
    }

    double Determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

// View matrix from the camera's unit axes (x right, y up, z backwards for RH
// or forwards for LH): their transposes in the upper 3 x 3, then the eye
// moved to the origin.
Matrix ViewFromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& eye) {
    Matrix m;
    const Vec3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m[0][c] = axes[c].x;
        m[1][c] = axes[c].y;
        m[2][c] = axes[c].z;
        m[3][c] = -Vec3Dot(axes[c], eye);
    }
    return m;
}

// The view matrix for the camera's unit z axis: x = normalize(up x z),
// y = z x x.
Matrix LookAtWithZ(const Vec3& eye, const Vec3& zAxis, const Vec3& up) {
    const Vec3 x = Vec3Normalize(Vec3Cross(up, zAxis));
    const Vec3 y = Vec3Cross(zAxis, x);
    return ViewFromAxes(x, y, zAxis, eye);
}

}  // namespace

// ---- Building blocks ------------------------------------------------------

Matrix MatrixRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m;
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
    return m;
}

Matrix MatrixRotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m;
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
    return m;
}

Matrix MatrixRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m;
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    return m;
}

Matrix MatrixRotationAxis(const Vec3& axis, float angle) {
    const Vec3 v = Vec3Normalize(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix m;
    SetRow3(m, 0, {t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y});
    SetRow3(m, 1, {t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x});
    SetRow3(m, 2, {t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c});
    return m;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Matrix MatrixRotationQuaternion(const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    Matrix m;
    SetRow3(m, 0, {1 - 2 * (yy + zz), 2 * (xy + zw), 2 * (xz - yw)});
    SetRow3(m, 1, {2 * (xy - zw), 1 - 2 * (xx + zz), 2 * (yz + xw)});
    SetRow3(m, 2, {2 * (xz + yw), 2 * (yz - xw), 1 - 2 * (xx + yy)});
    return m;
}

// ---- Products and inverses ------------------------------------------------

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
        }
    }
    return r;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r[i][j] = m[j][i];
    }
    return r;
}

float MatrixDeterminant(const Matrix& m) {
    return static_cast<float>(PairMinors(m).Determinant());
}

std::optional<Matrix> MatrixInverse(const Matrix& m, float* determinant) {
    const PairMinors p(m);
    const double det = p.Determinant();
    if (determinant) *determinant = static_cast<float>(det);
    if (det == 0 || std::isnan(det)) return std::nullopt;

    // Adjugate (transposed cofactors), each cofactor expanded over the pair
    // minors of the opposite row pair.
    const auto& a = p.a;
    const double adj[4][4] = {
        {a[1][1] * p.c5 - a[1][2] * p.c4 + a[1][3] * p.c3, -a[0][1] * p.c5 + a[0][2] * p.c4 - a[0][3] * p.c3,
         a[3][1] * p.s5 - a[3][2] * p.s4 + a[3][3] * p.s3, -a[2][1] * p.s5 + a[2][2] * p.s4 - a[2][3] * p.s3},
        {-a[1][0] * p.c5 + a[1][2] * p.c2 - a[1][3] * p.c1, a[0][0] * p.c5 - a[0][2] * p.c2 + a[0][3] * p.c1,
         -a[3][0] * p.s5 + a[3][2] * p.s2 - a[3][3] * p.s1, a[2][0] * p.s5 - a[2][2] * p.s2 + a[2][3] * p.s1},
        {a[1][0] * p.c4 - a[1][1] * p.c2 + a[1][3] * p.c0, -a[0][0] * p.c4 + a[0][1] * p.c2 - a[0][3] * p.c0,
         a[3][0] * p.s4 - a[3][1] * p.s2 + a[3][3] * p.s0, -a[2][0] * p.s4 + a[2][1] * p.s2 - a[2][3] * p.s0},
        {-a[1][0] * p.c3 + a[1][1] * p.c1 - a[1][2] * p.c0, a[0][0] * p.c3 - a[0][1] * p.c1 + a[0][2] * p.c0,
         -a[3][0] * p.s3 + a[3][1] * p.s1 - a[3][2] * p.s0, a[2][0] * p.s3 - a[2][1] * p.s1 + a[2][2] * p.s0},
    };
    Matrix inverse;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            inverse[r][c] = static_cast<float>(adj[r][c] / det);
    }
    return inverse;
}

// ---- Cameras and projections ----------------------------------------------

Matrix MatrixLookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    return LookAtWithZ(eye, Vec3Normalize(eye - at), up);
}

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    return LookAtWithZ(eye, Vec3Normalize(at - eye), up);
}

Matrix MatrixPerspectiveFovRH(float fovy, float aspect, float zn, float zf) {
    const float ys = 1 / std::tan(fovy / 2);
    Matrix m = MatrixScaling(ys / aspect, ys, 1);
    m[2][2] = zf / (zn - zf);
    m[2][3] = -1;
    m[3][2] = zn * zf / (zn - zf);
    m[3][3] = 0;
    return m;
}

Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
    const float ys = 1 / std::tan(fovy / 2);
    Matrix m = MatrixScaling(ys / aspect, ys, 1);
    m[2][2] = zf / (zf - zn);
    m[2][3] = 1;
    m[3][2] = -zn * zf / (zf - zn);
    m[3][3] = 0;
    return m;
}

Matrix MatrixOrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf) {
    Matrix m = MatrixScaling(2 / (r - l), 2 / (t - b), 1);
    m[2][2] = 1 / (zn - zf);
    m[3][0] = (l + r) / (l - r);
    m[3][1] = (t + b) / (b - t);
    m[3][2] = zn / (zn - zf);
    return m;
}

Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
    Matrix m = MatrixOrthoOffCenterRH(l, r, b, t, zn, zf);
    m[2][2] = 1 / (zf - zn);
    return m;
}

Matrix MatrixOrthoRH(float w, float h, float zn, float zf) {
    Matrix m = MatrixScaling(2 / w, 2 / h, 1);
    m[2][2] = 1 / (zn - zf);
    m[3][2] = zn / (zn - zf);
    return m;
}

Matrix MatrixOrthoLH(float w, float h, float zn, float zf) {
    Matrix m = MatrixOrthoRH(w, h, zn, zf);
    m[2][2] = 1 / (zf - zn);
    return m;
}

// ---- Composed transforms ----------------------------------------------------

Matrix MatrixTransformation(const Vec3* scalingCenter, const Quat* scalingRotation, const Vec3* scaling,
                            const Vec3* rotationCenter, const Quat* rotation, const Vec3* translation) {
    Matrix m;
    if (scaling) {
        const Vec3 center = scalingCenter ? *scalingCenter : Vec3{};
        const Matrix axes = scalingRotation ? MatrixRotationQuaternion(*scalingRotation) : Matrix{};
        // The transpose of a rotation is its inverse.
        m = MatrixTranslation(-center) * MatrixTranspose(axes) * MatrixScaling(*scaling) * axes *
            MatrixTranslation(center);
    }
    if (rotation) {
        const Vec3 center = rotationCenter ? *rotationCenter : Vec3{};
        m *= MatrixTranslation(-center) * MatrixRotationQuaternion(*rotation) * MatrixTranslation(center);
    }
    if (translation) m *= MatrixTranslation(*translation);
    return m;
}

Matrix MatrixAffineTransformation(float scaling, const Vec3* rotationCenter, const Quat* rotation,
                                  const Vec3* translation) {
    const Vec3 s{scaling, scaling, scaling};
    return MatrixTransformation(nullptr, nullptr, &s, rotationCenter, rotation, translation);
}

bool MatrixDecompose(const Matrix& m, Vec3* scale, Quat* rotation, Vec3* translation) {
    const Vec3 rows[3] = {Row3(m, 0), Row3(m, 1), Row3(m, 2)};
    Vec3 s{Vec3Length(rows[0]), Vec3Length(rows[1]), Vec3Length(rows[2])};
    // A negative determinant means the axes are mirrored; the mirror is
    // attributed to x so the remaining rows form a proper rotation.
    if (Vec3Dot(Vec3Cross(rows[0], rows[1]), rows[2]) < 0) s.x = -s.x;

    if (translation) *translation = Row3(m, 3);
    if (scale) *scale = s;
    if (s.x == 0 || s.y == 0 || s.z == 0) return false;

    if (rotation) {
        Matrix unit;
        SetRow3(unit, 0, rows[0] / s.x);
        SetRow3(unit, 1, rows[1] / s.y);
        SetRow3(unit, 2, rows[2] / s.z);
        *rotation = QuaternionRotationMatrix(unit);
    }
    return true;
}

Matrix MatrixReflect(const Plane& plane) {
    // p' = p - 2 (n.p + d) n for the unit normal n.
    const Plane p = PlaneNormalize(plane);
    const float n[4] = {p.a, p.b, p.c, p.d};
    Matrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] -= 2 * n[r] * n[c];
    }
    return m;
}

Matrix MatrixShadow(const Vec4& light, const Plane& plane) {
    // p' = (P.L) p - (P.p) L: on the plane (P.p' = 0) and on the line
    // through p and the light.
    const Plane p = PlaneNormalize(plane);
    const float d = PlaneDot(p, light);
    const float pn[4] = {p.a, p.b, p.c, p.d};
    const float l[4] = {light.x, light.y, light.z, light.w};
    Matrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m[r][c] = (r == c ? d : 0) - pn[r] * l[c];
    }
    return m;
}

// ---- Quaternions ------------------------------------------------------------

Quat QuaternionMultiply(const Quat& a, const Quat& b) {
    // Hamilton product b a: vector part b.w a.v + a.w b.v + b.v x a.v.
    const Vec3 av{a.x, a.y, a.z}, bv{b.x, b.y, b.z};
    const Vec3 v = av * b.w + bv * a.w + Vec3Cross(bv, av);
    return {v.x, v.y, v.z, a.w * b.w - Vec3Dot(av, bv)};
}

Quat QuaternionRotationAxis(const Vec3& axis, float angle) {
    const Vec3 v = Vec3Normalize(axis) * std::sin(angle / 2);
    return {v.x, v.y, v.z, std::cos(angle / 2)};
}

Quat QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll) {
    const Quat q =
        QuaternionMultiply(QuaternionRotationAxis({0, 0, 1}, roll), QuaternionRotationAxis({1, 0, 0}, pitch));
    return QuaternionMultiply(q, QuaternionRotationAxis({0, 1, 0}, yaw));
}

// Solves for whichever of w, x, y, z is largest in magnitude first, so the
// divisor never comes close to zero.
Quat QuaternionRotationMatrix(const Matrix& m) {
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const float s = 2 * std::sqrt(trace + 1);  // 4w
        return {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4};
    }
    if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const float s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);  // 4x
        return {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
    }
    if (m[1][1] >= m[2][2]) {
        const float s = 2 * std::sqrt(1 - m[0][0] + m[1][1] - m[2][2]);  // 4y
        return {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    }
    const float s = 2 * std::sqrt(1 - m[0][0] - m[1][1] + m[2][2]);  // 4z
    return {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[0][1] - m[1][0]) / s};
}

Quat QuaternionSlerp(const Quat& a, const Quat& b, float t) {
    // q and -q are the same rotation; pick the one nearer a.
    float cosine = QuaternionDot(a, b);
    const Quat end = cosine < 0 ? Scaled(b, -1) : b;
    cosine = std::abs(cosine);
    if (cosine > kSlerpLerpCosine) return QuaternionNormalize(Sum(Scaled(a, 1 - t), Scaled(end, t)));

    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    return Sum(Scaled(a, std::sin((1 - t) * angle) / sine), Scaled(end, std::sin(t * angle) / sine));
}

void QuaternionToAxisAngle(const Quat& q, Vec3* axis, float* angle) {
    const Quat unit = QuaternionNormalize(q);
    if (axis) *axis = Vec3Normalize({unit.x, unit.y, unit.z});
    if (angle) *angle = 2 * std::acos(std::clamp(unit.w, -1.0f, 1.0f));
}

// ---- Planes -----------------------------------------------------------------

std::optional<Vec3> PlaneIntersectLine(const Plane& plane, const Vec3& p1, const Vec3& p2) {
    const Vec3 direction = p2 - p1;
    const float along = PlaneDotNormal(plane, direction);
    if (along == 0) return std::nullopt;
    return p1 + direction * (-PlaneDotCoord(plane, p1) / along);
}

}  // namespace math
