// Vectors and matrices. Expected matrices are worked out by hand from the
// geometry of each case, not produced by the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/math/math.h"
#include "tests/platform/math/math_test_util.h"

namespace {

using namespace math;
using math_test::MatrixNear;
using math_test::Rows;
using math_test::Vec3Near;

const float kHalfPi = kPi / 2;

// ---- Vectors ------------------------------------------------------------------

TEST(VectorTest, ArithmeticAndProducts) {
    const Vec3 a{1, 2, 3}, b{4, -5, 6};
    EXPECT_EQ(a + b, (Vec3{5, -3, 9}));
    EXPECT_EQ(a - b, (Vec3{-3, 7, -3}));
    EXPECT_EQ(-a, (Vec3{-1, -2, -3}));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(b / 2.0f, (Vec3{2, -2.5f, 3}));
    EXPECT_EQ(Vec3Dot(a, b), 4 - 10 + 18);
    EXPECT_EQ(Vec3Cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
    EXPECT_EQ(Vec3Cross({0, 1, 0}, {1, 0, 0}), (Vec3{0, 0, -1}));
    EXPECT_EQ(Vec3Cross(a, b), (Vec3{2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4}));
    EXPECT_FLOAT_EQ(Vec3Length({3, 4, 12}), 13);
    EXPECT_FLOAT_EQ(Vec2Length({-3, 4}), 5);
    EXPECT_EQ(Vec3Lerp({0, 0, 0}, {4, 8, -4}, 0.25f), (Vec3{1, 2, -1}));
    EXPECT_EQ(Vec3Minimize(a, b), (Vec3{1, -5, 3}));
    EXPECT_EQ(Vec3Maximize(a, b), (Vec3{4, 2, 6}));
    EXPECT_EQ(Vec4Dot({1, 2, 3, 4}, {1, 1, 1, 2}), 14);

    Vec3 c = a;
    c += b;
    c -= a;
    c *= 3;
    EXPECT_EQ(c, 3.0f * b);
    Vec2 d{1, 2};
    d += Vec2{1, 1};
    EXPECT_EQ(d, (Vec2{2, 3}));
}

TEST(VectorTest, NormalizeGivesUnitLengthAndLeavesZeroAlone) {
    EXPECT_TRUE(Vec3Near(Vec3Normalize({3, 0, -4}), {0.6f, 0, -0.8f}));
    EXPECT_EQ(Vec3Normalize({}), Vec3{});
    EXPECT_EQ(Vec2Normalize({0, -2}), (Vec2{0, -1}));
    EXPECT_EQ(Vec2Normalize({}), Vec2{});
    EXPECT_EQ(Vec4Normalize({0, 0, 0, 5}), (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(Vec4Normalize({}), Vec4{});
}

// ---- Rotations and the row-vector convention ------------------------------------

TEST(MatrixTest, RotationsTurnCounterClockwiseAboutTheirAxis) {
    struct Case {
        const char* name;
        Matrix rotation;
        Vec3 in, out;
    };
    const Case cases[] = {
        {"x: y to z", MatrixRotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"x: z to -y", MatrixRotationX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
        {"y: z to x", MatrixRotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"y: x to -z", MatrixRotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {"z: x to y", MatrixRotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"z: y to -x", MatrixRotationZ(kHalfPi), {0, 1, 0}, {-1, 0, 0}},
        {"axis x", MatrixRotationAxis({3, 0, 0}, kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"axis -z", MatrixRotationAxis({0, 0, -1}, kHalfPi), {1, 0, 0}, {0, -1, 0}},
        {"axis diagonal", MatrixRotationAxis({2, 2, 2}, 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
        {"z by 30 degrees", MatrixRotationZ(ToRadians(30)), {2, 0, 1}, {std::sqrt(3.0f), 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Vec3Near(Vec3TransformNormal(c.in, c.rotation), c.out));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord(c.in, c.rotation), c.out));
    }
}

TEST(MatrixTest, RotationAxisAboutDiagonalPermutesTheAxes) {
    // A third of a turn about (1, 1, 1) sends x to y, y to z and z to x.
    const Rows expected = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    EXPECT_TRUE(MatrixNear(MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3), expected));
}

TEST(MatrixTest, ProductAppliesLeftFactorFirst) {
    const Matrix translate = MatrixTranslation(5, 0, 0);
    const Matrix rotate = MatrixRotationZ(kHalfPi);
    // Moved to (5, 0, 0), then turned about the origin onto the y axis.
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({0, 0, 0}, translate * rotate), {0, 5, 0}));
    // Turned in place, then moved.
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({0, 0, 0}, rotate * translate), {5, 0, 0}));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 0, 0}, rotate * translate), {5, 1, 0}));
    EXPECT_TRUE(MatrixNear(MatrixMultiply(translate, rotate), translate * rotate, 0));

    Matrix accumulated = translate;
    accumulated *= rotate;
    EXPECT_TRUE(MatrixNear(accumulated, translate * rotate, 0));

    // Directions ignore the translation row; the full transform carries w.
    EXPECT_TRUE(Vec3Near(Vec3TransformNormal({1, 0, 0}, translate * rotate), {0, 1, 0}));
    const Vec4 full = Vec3Transform({1, 2, 3}, MatrixTranslation(1, 1, 1) * MatrixScaling(2, 3, 4));
    EXPECT_EQ(full, (Vec4{4, 9, 16, 1}));
    EXPECT_EQ(Vec4Transform({1, 2, 3, 0}, MatrixTranslation(1, 1, 1)), (Vec4{1, 2, 3, 0}));
}

TEST(MatrixTest, YawPitchRollAppliesRollThenPitchThenYaw) {
    struct Case {
        float yaw, pitch, roll;
        Vec3 in, out;
    };
    const Case cases[] = {
        {kHalfPi, 0, 0, {0, 0, 1}, {1, 0, 0}},
        {0, kHalfPi, 0, {0, 1, 0}, {0, 0, 1}},
        {0, 0, kHalfPi, {1, 0, 0}, {0, 1, 0}},
        // x: pitch keeps it, yaw turns it to -z.
        {kHalfPi, kHalfPi, 0, {1, 0, 0}, {0, 0, -1}},
        // y: pitch turns it to z, yaw to x.
        {kHalfPi, kHalfPi, 0, {0, 1, 0}, {1, 0, 0}},
        // x: roll to y, pitch to z, yaw to x.
        {kHalfPi, kHalfPi, kHalfPi, {1, 0, 0}, {1, 0, 0}},
        // z: roll keeps it, pitch to -y, yaw keeps it.
        {kHalfPi, kHalfPi, kHalfPi, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll);
        EXPECT_TRUE(
            Vec3Near(Vec3TransformNormal(c.in, MatrixRotationYawPitchRoll(c.yaw, c.pitch, c.roll)), c.out));
        const Matrix fromQuat =
            MatrixRotationQuaternion(QuaternionRotationYawPitchRoll(c.yaw, c.pitch, c.roll));
        EXPECT_TRUE(Vec3Near(Vec3TransformNormal(c.in, fromQuat), c.out));
    }
}

TEST(MatrixTest, RotationQuaternionAgreesWithRotationAxis) {
    struct Case {
        Vec3 axis;
        float angle;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0.3f}, {{0, 1, 0}, -1.2f},   {{0, 0, 5}, 2.5f},
        {{1, 2, 3}, 0.7f}, {{-4, 1, 0.5f}, kPi}, {{1, -1, 2}, 5.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        EXPECT_TRUE(MatrixNear(MatrixRotationQuaternion(QuaternionRotationAxis(c.axis, c.angle)),
                               MatrixRotationAxis(c.axis, c.angle)));
    }
    // The 120 degree turn about the diagonal, written out: q = (1, 1, 1) / 2, w = 1/2.
    const Rows permutation = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    EXPECT_TRUE(MatrixNear(MatrixRotationQuaternion({0.5f, 0.5f, 0.5f, 0.5f}), permutation));
}

// ---- Cameras and projections ------------------------------------------------------

TEST(MatrixTest, LookAtBuildsHandComputedViews) {
    // Eye (0, -10, 5) looking at the origin, z up. |eye| = 5 sqrt 5.
    const float s = 1 / std::sqrt(5.0f);
    const float distance = 5 * std::sqrt(5.0f);
    const Vec3 eye{0, -10, 5}, at{0, 0, 0}, up{0, 0, 1};
    struct Case {
        const char* name;
        Matrix view;
        Rows expected;
        float atDepth;  // view-space z of the target
    };
    const Case cases[] = {
        // z = (0, -2s, s), x = (1, 0, 0), y = (0, s, 2s).
        {"RH",
         MatrixLookAtRH(eye, at, up),
         {{1, 0, 0, 0}, {0, s, -2 * s, 0}, {0, 2 * s, s, 0}, {0, 0, -distance, 1}},
         -distance},
        // z = (0, 2s, -s), x = (-1, 0, 0), y = (0, s, 2s).
        {"LH",
         MatrixLookAtLH(eye, at, up),
         {{-1, 0, 0, 0}, {0, s, 2 * s, 0}, {0, 2 * s, -s, 0}, {0, 0, distance, 1}},
         distance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixNear(c.view, c.expected));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord(eye, c.view), {0, 0, 0}, 1e-5f));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord(at, c.view), {0, 0, c.atDepth}, 1e-5f));
        // World up stays up on screen.
        EXPECT_GT(Vec3TransformNormal(up, c.view).y, 0);
    }
}

TEST(MatrixTest, PerspectiveFovMapsNearAndFarToDepthZeroAndOne) {
    // fov 90 degrees: y scale cot 45 = 1, x scale 1 / (4/3) = 0.75; 100 / 99 from the depth range.
    const float q = 100.0f / 99.0f;
    struct Case {
        const char* name;
        Matrix projection;
        Rows expected;
        float forward;  // sign of view-space z in front of the camera
    };
    const Case cases[] = {
        {"RH",
         MatrixPerspectiveFovRH(kHalfPi, 4.0f / 3, 1, 100),
         {{0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -q, -1}, {0, 0, -q, 0}},
         -1},
        {"LH",
         MatrixPerspectiveFovLH(kHalfPi, 4.0f / 3, 1, 100),
         {{0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixNear(c.projection, c.expected));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord({0, 0, c.forward * 1}, c.projection), {0, 0, 0}));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord({0, 0, c.forward * 100}, c.projection), {0, 0, 1}));
        // The top-right corner of the view at distance 10 is 10 * 4/3 across and 10 up.
        const Vec3 corner = Vec3TransformCoord({10 * 4.0f / 3, 10, c.forward * 10}, c.projection);
        EXPECT_NEAR(corner.x, 1, 1e-5f);
        EXPECT_NEAR(corner.y, 1, 1e-5f);
        EXPECT_GT(corner.z, 0);
        EXPECT_LT(corner.z, 1);
    }
}

TEST(MatrixTest, OrthoMapsBoxOntoClipCube) {
    // Box x in [-2, 6], y in [-1, 3], view distance 1 to 5.
    struct Case {
        const char* name;
        Matrix projection;
        Rows expected;
        float forward;
    };
    const Case cases[] = {
        {"OffCenterRH",
         MatrixOrthoOffCenterRH(-2, 6, -1, 3, 1, 5),
         {{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -0.25f, 0}, {-0.5f, -0.5f, -0.25f, 1}},
         -1},
        {"OffCenterLH",
         MatrixOrthoOffCenterLH(-2, 6, -1, 3, 1, 5),
         {{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.25f, 0}, {-0.5f, -0.5f, -0.25f, 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixNear(c.projection, c.expected));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord({-2, -1, c.forward * 1}, c.projection), {-1, -1, 0}));
        EXPECT_TRUE(Vec3Near(Vec3TransformCoord({6, 3, c.forward * 5}, c.projection), {1, 1, 1}));
    }

    // A screen-space layout with y pointing down: (0, 0) top left, (800, 600) bottom right.
    const Matrix screen = MatrixOrthoOffCenterRH(0, 800, 600, 0, 0, 1);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({0, 0, 0}, screen), {-1, 1, 0}));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({800, 600, 0}, screen), {1, -1, 0}));

    // Centred 8 x 4 box, distances 1 to 5.
    const Rows centredRH = {{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -0.25f, 0}, {0, 0, -0.25f, 1}};
    const Rows centredLH = {{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.25f, 0}, {0, 0, -0.25f, 1}};
    EXPECT_TRUE(MatrixNear(MatrixOrthoRH(8, 4, 1, 5), centredRH));
    EXPECT_TRUE(MatrixNear(MatrixOrthoLH(8, 4, 1, 5), centredLH));
}

TEST(MatrixTest, TransformCoordDividesOnlyByNonZeroW) {
    Matrix halve;  // w' = 2
    halve[3][3] = 2;
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({2, 4, 6}, halve), {1, 2, 3}));

    Matrix noW;  // w' = 0
    noW[3][3] = 0;
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({2, 4, 6}, noW), {2, 4, 6}));
}

// ---- Determinant and inverse ------------------------------------------------------

// A dense, non-affine matrix whose inverse is 1/16 times integers, worked
// out by Gauss-Jordan elimination with exact fractions. Every element is
// non-zero, so every term of every cofactor matters.
const Rows kGeneral = {{2, 1, 3, 1}, {1, 3, 1, 2}, {2, 1, 4, 1}, {3, 2, 1, 5}};
const Rows kGeneralInverseTimes16 = {{40, -3, -29, -1}, {8, 7, -7, -3}, {-16, 0, 16, 0}, {-24, -1, 17, 5}};

Matrix FromRows(const Rows& rows) {
    Matrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m[r][c] = rows[r][c];
    }
    return m;
}

TEST(MatrixTest, DeterminantOfKnownMatrices) {
    struct Case {
        const char* name;
        Matrix m;
        float determinant;
    };
    const Case cases[] = {
        {"identity", MatrixIdentity(), 1},
        {"scaling", MatrixScaling(2, 3, 4), 24},
        {"mirror", MatrixScaling(-1, 1, 1), -1},
        {"rotation and translation", MatrixRotationAxis({1, 2, 3}, 0.8f) * MatrixTranslation(4, 5, 6), 1},
        {"general", FromRows(kGeneral), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MatrixDeterminant(c.m), c.determinant, 1e-5f * std::abs(c.determinant));
    }
}

TEST(MatrixTest, InverseOfRigidTransformIsTransposedRotationAndBackTranslation) {
    // Turn a quarter about z, then move by (1, 2, 3).
    const Matrix m = MatrixRotationZ(kHalfPi) * MatrixTranslation(1, 2, 3);
    // Rotation transposed; translation -(1, 2, 3) * R^T = (-2, 1, -3).
    const Rows expected = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, -3, 1}};
    float determinant = 0;
    const std::optional<Matrix> inverse = MatrixInverse(m, &determinant);
    ASSERT_TRUE(inverse.has_value());
    EXPECT_TRUE(MatrixNear(*inverse, expected));
    EXPECT_NEAR(determinant, 1, 1e-6f);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 3, 3}, *inverse), {1, 0, 0}));
}

TEST(MatrixTest, InverseOfGeneralMatrix) {
    const Matrix m = FromRows(kGeneral);
    float determinant = 0;
    const std::optional<Matrix> inverse = MatrixInverse(m, &determinant);
    ASSERT_TRUE(inverse.has_value());
    EXPECT_FLOAT_EQ(determinant, 16);

    Matrix expected;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            expected[r][c] = kGeneralInverseTimes16[r][c] / 16;
    }
    EXPECT_TRUE(MatrixNear(*inverse, expected, 1e-6f));
    EXPECT_TRUE(MatrixNear(m * *inverse, MatrixIdentity()));
    EXPECT_TRUE(MatrixNear(*inverse * m, MatrixIdentity()));

    // A projection inverts too, taking clip-space points back to view space.
    const Matrix projection = MatrixPerspectiveFovRH(1.1f, 1.6f, 0.5f, 300);
    const std::optional<Matrix> unproject = MatrixInverse(projection);
    ASSERT_TRUE(unproject.has_value());
    const Vec3 point{3, -2, -40};
    EXPECT_TRUE(
        Vec3Near(Vec3TransformCoord(Vec3TransformCoord(point, projection), *unproject), point, 1e-3f));
}

TEST(MatrixTest, SingularMatricesHaveNoInverse) {
    const Rows dependentRows = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {3, 0, 2, 1}};
    const Rows zero = {};
    const Matrix cases[] = {FromRows(dependentRows), FromRows(zero), MatrixScaling(1, 0, 1)};
    for (const Matrix& m : cases) {
        float determinant = 1;
        EXPECT_FALSE(MatrixInverse(m, &determinant).has_value());
        EXPECT_EQ(determinant, 0);
    }
}

// ---- Composed transforms ----------------------------------------------------------

TEST(MatrixTest, TransformationScalesAndRotatesAboutTheirCentres) {
    const Quat quarterZ = QuaternionRotationAxis({0, 0, 1}, kHalfPi);
    const Vec3 doubleX{2, 1, 1};

    // Doubling x about x = 1: (2, 0, 0) lands on (3, 0, 0).
    const Vec3 scalingCenter{1, 0, 0};
    const Matrix aboutCenter =
        MatrixTransformation(&scalingCenter, nullptr, &doubleX, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({2, 0, 0}, aboutCenter), {3, 0, 0}));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 5, 0}, aboutCenter), {1, 5, 0}));

    // Scaling axes turned a quarter about z: "x" scaling now stretches world y.
    const Matrix turnedAxes = MatrixTransformation(nullptr, &quarterZ, &doubleX, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({0, 1, 0}, turnedAxes), {0, 2, 0}));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 0, 0}, turnedAxes), {1, 0, 0}));

    // A quarter turn about (1, 1, 0): (2, 1, 0) goes to (1, 2, 0); then moved up by 5.
    const Vec3 rotationCenter{1, 1, 0}, up5{0, 0, 5};
    const Matrix turn = MatrixTransformation(nullptr, nullptr, nullptr, &rotationCenter, &quarterZ, &up5);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({2, 1, 0}, turn), {1, 2, 5}));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 1, 0}, turn), {1, 1, 5}));

    // Everything null is the identity.
    EXPECT_TRUE(MatrixNear(MatrixTransformation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                           MatrixIdentity(), 0));
}

TEST(MatrixTest, AffineTransformationScalesThenTurnsAboutCentreThenMoves) {
    const Quat quarterZ = QuaternionRotationAxis({0, 0, 1}, kHalfPi);
    const Vec3 center{1, 1, 0}, move{0, 0, 5};
    const Matrix m = MatrixAffineTransformation(2, &center, &quarterZ, &move);
    // (1, 0, 0) -> scaled (2, 0, 0) -> around (1, 1, 0) to (2, 2, 0) -> (2, 2, 5).
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 0, 0}, m), {2, 2, 5}));
    EXPECT_TRUE(
        MatrixNear(MatrixAffineTransformation(3, nullptr, nullptr, nullptr), MatrixScaling(3, 3, 3), 0));
}

TEST(MatrixTest, DecomposeRecoversScaleRotationAndTranslation) {
    struct Case {
        const char* name;
        Vec3 scale;
        Vec3 axis;
        float angle;
        Vec3 translation;
    };
    const Case cases[] = {
        {"uniform", {2, 2, 2}, {0, 0, 1}, 0.5f, {1, 2, 3}},
        {"non-uniform", {2, 3, 4}, {1, 2, 3}, 2.2f, {-5, 0, 7}},
        {"no rotation", {0.5f, 1, 8}, {1, 0, 0}, 0, {0, 0, 0}},
        {"half turn", {1, 2, 1}, {0, 1, 1}, kPi, {3, 3, 3}},
        {"mirrored x", {-2, 3, 4}, {1, -1, 0.5f}, 1.3f, {9, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat rotation = QuaternionRotationAxis(c.axis, c.angle);
        const Matrix m = MatrixTransformation(nullptr, nullptr, &c.scale, nullptr, &rotation, &c.translation);
        Vec3 scale, translation;
        Quat recovered;
        ASSERT_TRUE(MatrixDecompose(m, &scale, &recovered, &translation));
        EXPECT_TRUE(Vec3Near(scale, c.scale));
        EXPECT_TRUE(math_test::SameRotation(recovered, rotation));
        EXPECT_TRUE(Vec3Near(translation, c.translation));
    }
}

TEST(MatrixTest, DecomposeMovesAnyMirrorIntoXScale) {
    // Mirrored in y: decomposed as a mirror in x plus a half turn, which
    // recomposes to the same matrix.
    const Vec3 scaling{2, -3, 4}, move{1, 2, 3};
    const Quat rotation = QuaternionRotationAxis({1, 1, 0}, 0.9f);
    const Matrix m = MatrixTransformation(nullptr, nullptr, &scaling, nullptr, &rotation, &move);
    Vec3 scale, translation;
    Quat recovered;
    ASSERT_TRUE(MatrixDecompose(m, &scale, &recovered, &translation));
    EXPECT_TRUE(Vec3Near(scale, {-2, 3, 4}));
    EXPECT_NEAR(QuaternionLength(recovered), 1, 1e-5f);
    EXPECT_TRUE(
        MatrixNear(MatrixTransformation(nullptr, nullptr, &scale, nullptr, &recovered, &translation), m));
}

TEST(MatrixTest, DecomposeFailsOnZeroScaleButReportsTheRest) {
    const Matrix flat = MatrixScaling(1, 0, 2) * MatrixTranslation(4, 5, 6);
    Vec3 scale, translation;
    Quat rotation{1, 2, 3, 4};
    EXPECT_FALSE(MatrixDecompose(flat, &scale, &rotation, &translation));
    EXPECT_TRUE(Vec3Near(scale, {1, 0, 2}));
    EXPECT_TRUE(Vec3Near(translation, {4, 5, 6}));
    EXPECT_EQ(rotation.w, 4);  // untouched
    EXPECT_TRUE(MatrixDecompose(MatrixIdentity(), nullptr, nullptr, nullptr));
}

TEST(MatrixTest, ReflectMirrorsThroughPlane) {
    // The plane z = 1, given unnormalised as 2z - 2 = 0.
    const Matrix mirror = MatrixReflect({0, 0, 2, -2});
    const Rows expected = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 2, 1}};
    EXPECT_TRUE(MatrixNear(mirror, expected));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({3, 4, 5}, mirror), {3, 4, -3}));

    // The plane x = y through the origin swaps x and y.
    const Matrix swap = MatrixReflect({1, -1, 0, 0});
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({2, 7, 1}, swap), {7, 2, 1}));
}

TEST(MatrixTest, ShadowProjectsAlongLightRaysOntoPlane) {
    const Plane ground{0, 1, 0, 0};
    // Sun straight overhead (direction towards the light, w = 0): drop y.
    const Matrix sun = MatrixShadow({0, 1, 0, 0}, ground);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({2, 3, 4}, sun), {2, 0, 4}));
    // Lamp at (0, 10, 0): the ray through (1, 5, 0) meets the ground at (2, 0, 0).
    const Matrix lamp = MatrixShadow({0, 10, 0, 1}, ground);
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({1, 5, 0}, lamp), {2, 0, 0}));
    EXPECT_TRUE(Vec3Near(Vec3TransformCoord({-3, 5, 2}, lamp), {-6, 0, 4}));
}

// ---- Walks along a distance -----------------------------------------------------

TEST(WalkStepsTest, CountsWholeStepsBelowTheDistanceAndSpreadsALongWalk) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float distance, step;
        int most;
        int count;
        float spacing;
    };
    const Case cases[] = {
        {100, 25, 100, 4, 25},                // 0 25 50 75: the end itself is not walked
        {101, 25, 100, 5, 25},                // ... and 100
        {1, 25, 100, 1, 25},                  // the start only
        {1000, 25, 10, 10, 100},              // 40 steps spread to 10
        {1e9f, 25, 4096, 4096, 1e9f / 4096},  // a float walk in steps of 25 never ended here
        {3e38f, 1, 8, 8, 3e38f / 8},
        {0, 25, 100, 0, 0},
        {-5, 25, 100, 0, 0},
        {inf, 25, 100, 0, 0},
        {-inf, 25, 100, 0, 0},
        {nan, 25, 100, 0, 0},
        {100, 0, 100, 0, 0},
        {100, -25, 100, 0, 0},
        {100, nan, 100, 0, 0},
        {100, inf, 100, 0, 0},
        {100, 25, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const StepWalk walk = WalkSteps(c.distance, c.step, c.most);
        EXPECT_EQ(walk.count, c.count) << c.distance << " by " << c.step;
        EXPECT_FLOAT_EQ(walk.spacing, c.spacing) << c.distance << " by " << c.step;
        // The last point stays below the distance.
        if (walk.count > 0) {
            EXPECT_LT(double(walk.count - 1) * walk.spacing, c.distance);
        }
    }
}

}  // namespace
