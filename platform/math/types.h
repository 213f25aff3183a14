// The plain value types of the math layer: row-vector conventions (a point is
// a row vector multiplied on the left of a matrix; matrix row 0 is the right
// axis, row 1 forward, row 2 up, row 3 the position). Layouts are fixed
// because these types appear inside binary records and files.
#pragma once

namespace math {

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Quaternion stored x, y, z, w (w is the scalar part).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// The plane a*x + b*y + c*z + d = 0.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

// 4 x 4 floats, m[row][column].
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16);
static_assert(sizeof(Quat) == 16 && sizeof(Plane) == 16 && sizeof(Matrix) == 64);

}  // namespace math
