// Quaternions and planes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/math/math.h"
#include "tests/platform/math/math_test_util.h"

namespace {

using namespace math;
using math_test::MatrixNear;
using math_test::SameRotation;
using math_test::Vec3Near;

const float kHalfPi = kPi / 2;
const float kRootHalf = std::sqrt(0.5f);

// ---- Quaternions ----------------------------------------------------------------

TEST(QuaternionTest, MultiplyAppliesFirstArgumentFirst) {
    const Quat quarterX{kRootHalf, 0, 0, kRootHalf};
    const Quat quarterY{0, kRootHalf, 0, kRootHalf};
    // Hamilton product quarterY * quarterX, worked out by hand.
    const Quat product = QuaternionMultiply(quarterX, quarterY);
    EXPECT_TRUE(SameRotation(product, {0.5f, 0.5f, -0.5f, 0.5f}));
    EXPECT_GT(product.w, 0);
    // y: the x turn takes it to z, the y turn then to x.
    EXPECT_TRUE(Vec3Near(Vec3TransformNormal({0, 1, 0}, MatrixRotationQuaternion(product)), {1, 0, 0}));

    const Quat pairs[][2] = {
        {quarterX, quarterY},
        {quarterY, quarterX},
        {QuaternionRotationAxis({1, 2, 3}, 0.4f), QuaternionRotationAxis({-2, 0, 1}, 2.1f)},
        {QuaternionIdentity(), QuaternionRotationAxis({0, 1, 1}, 1.0f)},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_TRUE(MatrixNear(MatrixRotationQuaternion(QuaternionMultiply(a, b)),
                               MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b)));
    }
}

TEST(QuaternionTest, RotationMatrixInvertsRotationQuaternionOnEveryBranch) {
    struct Case {
        const char* name;
        Quat q;
    };
    const Case cases[] = {
        {"identity", QuaternionIdentity()},
        {"small angle", QuaternionRotationAxis({1, 2, 3}, 0.2f)},
        {"quarter x", {kRootHalf, 0, 0, kRootHalf}},
        {"half turn x", {1, 0, 0, 0}},
        {"half turn y", {0, 1, 0, 0}},
        {"half turn z", {0, 0, 1, 0}},
        {"near half turn, mostly x", QuaternionRotationAxis({3, 1, 1}, 0.9f * kPi)},
        {"near half turn, mostly y", QuaternionRotationAxis({1, -3, 1}, 0.9f * kPi)},
        {"near half turn, mostly z", QuaternionRotationAxis({1, 1, -3}, 0.9f * kPi)},
        {"beyond half turn", QuaternionRotationAxis({-1, 2, 0.5f}, 4.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameRotation(QuaternionRotationMatrix(MatrixRotationQuaternion(c.q)), c.q));
    }
    // Built from a plain rotation matrix rather than from a quaternion.
    EXPECT_TRUE(
        SameRotation(QuaternionRotationMatrix(MatrixRotationX(kHalfPi)), {kRootHalf, 0, 0, kRootHalf}));
    EXPECT_TRUE(SameRotation(QuaternionRotationMatrix(MatrixRotationY(kPi)), {0, 1, 0, 0}));
}

TEST(QuaternionTest, SlerpFollowsTheShorterArc) {
    const Quat start = QuaternionIdentity();
    const Quat quarterZ = QuaternionRotationAxis({0, 0, 1}, kHalfPi);
    const Quat eighthZ{0, 0, std::sin(kPi / 8), std::cos(kPi / 8)};

    EXPECT_TRUE(SameRotation(QuaternionSlerp(start, quarterZ, 0), start));
    EXPECT_TRUE(SameRotation(QuaternionSlerp(start, quarterZ, 1), quarterZ));
    EXPECT_TRUE(SameRotation(QuaternionSlerp(start, quarterZ, 0.5f), eighthZ));
    EXPECT_TRUE(
        SameRotation(QuaternionSlerp(start, quarterZ, 0.25f), QuaternionRotationAxis({0, 0, 1}, kPi / 8)));
    // -q is the same rotation, so it gives the same path.
    const Quat negated{-quarterZ.x, -quarterZ.y, -quarterZ.z, -quarterZ.w};
    EXPECT_TRUE(SameRotation(QuaternionSlerp(start, negated, 0.5f), eighthZ));

    // Three quarters of a turn one way is a quarter the other: halfway is
    // -45 degrees, not +135.
    const Quat threeQuarters = QuaternionRotationAxis({0, 0, 1}, 3 * kHalfPi);
    const Matrix halfway = MatrixRotationQuaternion(QuaternionSlerp(start, threeQuarters, 0.5f));
    EXPECT_TRUE(Vec3Near(Vec3TransformNormal({1, 0, 0}, halfway), {kRootHalf, -kRootHalf, 0}));
}

TEST(QuaternionTest, SlerpBetweenNearlyEqualRotationsStaysUnitAndInBetween) {
    // 0.056 rad apart: close enough for the interpolation to switch to a
    // normalised lerp, far enough apart that a plain lerp would shorten.
    const Quat a = QuaternionRotationAxis({0, 0, 1}, 0.100f);
    const Quat b = QuaternionRotationAxis({0, 0, 1}, 0.156f);
    const Quat mid = QuaternionSlerp(a, b, 0.5f);
    EXPECT_NEAR(QuaternionLength(mid), 1, 1e-6f);
    float angle = 0;
    Vec3 axis;
    QuaternionToAxisAngle(mid, &axis, &angle);
    EXPECT_NEAR(angle, 0.128f, 1e-5f);
    EXPECT_TRUE(Vec3Near(axis, {0, 0, 1}));
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, a, 0.3f), a));
}

TEST(QuaternionTest, InverseAndConjugateUndoTheRotation) {
    const Quat unit = QuaternionRotationAxis({1, -2, 2}, 1.1f);
    EXPECT_TRUE(MatrixNear(MatrixRotationQuaternion(QuaternionConjugate(unit)),
                           MatrixTranspose(MatrixRotationQuaternion(unit))));

    const Quat scaled{unit.x * 3, unit.y * 3, unit.z * 3, unit.w * 3};
    EXPECT_TRUE(SameRotation(QuaternionMultiply(scaled, QuaternionInverse(scaled)), QuaternionIdentity()));
    EXPECT_TRUE(SameRotation(QuaternionNormalize(scaled), unit));
    EXPECT_NEAR(QuaternionLength(scaled), 3, 1e-5f);

    const Quat zero{0, 0, 0, 0};
    EXPECT_EQ(QuaternionInverse(zero).w, 0);
    EXPECT_EQ(QuaternionNormalize(zero).w, 0);
}

TEST(QuaternionTest, ToAxisAngleGivesUnitAxisAndAngle) {
    struct Case {
        Quat q;
        Vec3 axis;
        float angle;
    };
    const float c = std::cos(2.5f), s = std::sin(2.5f);
    const Case cases[] = {
        {QuaternionRotationAxis({0, 3, 0}, 1.2f), {0, 1, 0}, 1.2f},
        {{s * kRootHalf, s * kRootHalf, 0, c}, {kRootHalf, kRootHalf, 0}, 5.0f},  // angle past pi
        {{0, 0, 3 * kRootHalf, 3 * kRootHalf}, {0, 0, 1}, kHalfPi},               // not unit length
        {QuaternionIdentity(), {0, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << k.angle);
        Vec3 axis;
        float angle = -1;
        QuaternionToAxisAngle(k.q, &axis, &angle);
        EXPECT_TRUE(Vec3Near(axis, k.axis));
        EXPECT_NEAR(angle, k.angle, 1e-5f);
    }
}

// ---- Planes -------------------------------------------------------------------------

TEST(PlaneTest, FromPointsFacesTheCounterClockwiseSide) {
    struct Case {
        const char* name;
        Vec3 p1, p2, p3;
        Plane expected;
    };
    const float third = 1 / std::sqrt(3.0f);
    const Case cases[] = {
        {"counter-clockwise from +z", {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1, -1}},
        {"clockwise from +z", {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, -1, 1}},
        {"through the unit axes", {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {third, third, third, -2 * third}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plane p = PlaneFromPoints(c.p1, c.p2, c.p3);
        EXPECT_NEAR(p.a, c.expected.a, 1e-6f);
        EXPECT_NEAR(p.b, c.expected.b, 1e-6f);
        EXPECT_NEAR(p.c, c.expected.c, 1e-6f);
        EXPECT_NEAR(p.d, c.expected.d, 1e-6f);
        for (const Vec3& point : {c.p1, c.p2, c.p3})
            EXPECT_NEAR(PlaneDotCoord(p, point), 0, 1e-6f);
    }
}

TEST(PlaneTest, DotsGiveSignedDistanceAndNormalComponent) {
    const Plane p = PlaneFromPointNormal({1, 2, 3}, {0, 2, 0});
    EXPECT_EQ(p.a, 0);
    EXPECT_EQ(p.b, 2);
    EXPECT_EQ(p.c, 0);
    EXPECT_EQ(p.d, -4);

    const Plane unit = PlaneNormalize(p);  // y = 2
    EXPECT_FLOAT_EQ(unit.b, 1);
    EXPECT_FLOAT_EQ(unit.d, -2);
    EXPECT_FLOAT_EQ(PlaneDotCoord(unit, {7, 5, -1}), 3);
    EXPECT_FLOAT_EQ(PlaneDotCoord(unit, {0, 0, 0}), -2);
    EXPECT_FLOAT_EQ(PlaneDotNormal(unit, {7, 5, -1}), 5);
    EXPECT_FLOAT_EQ(PlaneDot(unit, {7, 5, -1, 0}), 5);
    EXPECT_FLOAT_EQ(PlaneDot(unit, {7, 5, -1, 1}), 3);

    const Plane tilted = PlaneNormalize({0, 3, 4, 10});
    EXPECT_FLOAT_EQ(tilted.b, 0.6f);
    EXPECT_FLOAT_EQ(tilted.c, 0.8f);
    EXPECT_FLOAT_EQ(tilted.d, 2);
    EXPECT_EQ(PlaneNormalize({0, 0, 0, 5}).d, 0);
}

TEST(PlaneTest, IntersectLineMeetsTheInfiniteLine) {
    const Plane z1{0, 0, 1, -1};
    struct Case {
        const char* name;
        Vec3 p1, p2;
        std::optional<Vec3> expected;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {2, 2, 2}, Vec3{1, 1, 1}},
        {"crossing backwards", {2, 2, 2}, {0, 0, 0}, Vec3{1, 1, 1}},
        {"beyond the segment", {0, 0, 2}, {0, 1, 3}, Vec3{0, -1, 1}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, std::nullopt},
        {"within the plane", {0, 0, 1}, {1, 0, 1}, std::nullopt},
        {"single point", {0, 0, 3}, {0, 0, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Vec3> hit = PlaneIntersectLine(z1, c.p1, c.p2);
        ASSERT_EQ(hit.has_value(), c.expected.has_value());
        if (hit) {
            EXPECT_TRUE(Vec3Near(*hit, *c.expected));
        }
    }
}

}  // namespace
