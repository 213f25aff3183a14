// The ODE conversions, checked against ODE's own matrix and quaternion
// routines so that both sides agree on what a rotation means.
#include "platform/math/ode_convert.h"

#include <gtest/gtest.h>

#include "platform/math/math.h"
#include "tests/platform/math/math_test_util.h"

namespace {

using namespace math;
using math_test::MatrixNear;
using math_test::SameRotation;
using math_test::Vec3Near;

Vec3 OdeRotate(const Matrix& rotation, const Vec3& v) {
    dMatrix3 R;
    RotationToOde(rotation, R);
    dVector3 in, out;
    ToOde(v, in);
    dMultiply0_331(out, R, in);
    return FromOde(out);
}

TEST(OdeConvertTest, ConvertedRotationTurnsPointsLikeOurs) {
    struct Case {
        const char* name;
        Matrix rotation;
        Vec3 point;
    };
    const Case cases[] = {
        {"quarter turn about z", MatrixRotationZ(kPi / 2), {1, 0, 0}},
        {"about x", MatrixRotationX(0.6f), {0, 2, -1}},
        {"about an oblique axis", MatrixRotationAxis({1, 2, 3}, 0.7f), {0.3f, -1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Vec3Near(OdeRotate(c.rotation, c.point), Vec3TransformNormal(c.point, c.rotation)));
    }
    EXPECT_TRUE(Vec3Near(OdeRotate(MatrixRotationZ(kPi / 2), {1, 0, 0}), {0, 1, 0}));
}

TEST(OdeConvertTest, QuaternionOrderAgreesWithOdeMatrices) {
    const Quat q = QuaternionRotationAxis({-1, 2, 0.5f}, 1.9f);
    dQuaternion odeQ;
    QuatToOde(q, odeQ);
    EXPECT_EQ(odeQ[0], q.w);
    EXPECT_EQ(odeQ[1], q.x);

    // ODE's matrix of the quaternion, brought back, is our matrix of it.
    dMatrix3 R;
    dRfromQ(R, odeQ);
    EXPECT_TRUE(MatrixNear(RotationFromOde(R, nullptr), MatrixRotationQuaternion(q)));

    // And ODE's quaternion of our matrix is our quaternion.
    dMatrix3 ours;
    RotationToOde(MatrixRotationQuaternion(q), ours);
    dQuaternion back;
    dQfromR(back, ours);
    EXPECT_TRUE(SameRotation(QuatFromOde(back), q));
}

TEST(OdeConvertTest, ValuesRoundTripElementByElement) {
    dVector3 v;
    ToOde({1.5f, -2, 3}, v);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(FromOde(v), (Vec3{1.5f, -2, 3}));

    const Quat q{0.1f, 0.2f, 0.3f, 0.9f};
    dQuaternion odeQ;
    QuatToOde(q, odeQ);
    const Quat back = QuatFromOde(odeQ);
    EXPECT_EQ(back.x, q.x);
    EXPECT_EQ(back.y, q.y);
    EXPECT_EQ(back.z, q.z);
    EXPECT_EQ(back.w, q.w);

    const Matrix m = MatrixRotationAxis({2, -1, 1}, 2.3f);
    dMatrix3 R;
    RotationToOde(m, R);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(R[r * 4 + 3], 0);
    const dReal position[3] = {4, 5, 6};
    Matrix expected = m;
    expected[3][0] = 4;
    expected[3][1] = 5;
    expected[3][2] = 6;
    EXPECT_TRUE(MatrixNear(RotationFromOde(R, position), expected, 0));
    EXPECT_TRUE(MatrixNear(RotationFromOde(R, nullptr), m, 0));
}

TEST(OdeConvertTest, BodyKeepsATransformSetThroughTheConversions) {
    ASSERT_NE(dInitODE2(0), 0);
    const dWorldID world = dWorldCreate();
    const dBodyID body = dBodyCreate(world);
    Matrix transform = MatrixRotationAxis({0, 1, 1}, 1.1f);
    transform[3][0] = 10;
    transform[3][1] = -20;
    transform[3][2] = 30;
    dMatrix3 R;
    RotationToOde(transform, R);
    dBodySetRotation(body, R);
    dBodySetPosition(body, 10, -20, 30);
    EXPECT_TRUE(MatrixNear(RotationFromOde(dBodyGetRotation(body), dBodyGetPosition(body)), transform));
    dBodyDestroy(body);
    dWorldDestroy(world);
    dCloseODE();
}

}  // namespace
