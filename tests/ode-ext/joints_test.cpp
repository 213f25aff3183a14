#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ode-ext/jointext.h"

namespace {

using odeext::JointKind;

constexpr double kPi = M_PI;

TEST(JointParams, ScriptNumbersBecomeTheLibrarysNumbers) {
    struct Case {
        int script, ode;
    };
    const Case cases[] = {
        {0, dParamLoStop},
        {1, dParamHiStop},
        {2, dParamVel},
        {3, dParamFMax},
        {4, dParamFudgeFactor},
        {5, dParamBounce},
        {6, dParamCFM},
        {7, dParamStopERP},
        {8, dParamStopCFM},
        {9, dParamSuspensionERP},
        {10, dParamSuspensionCFM},
        {256 + 3, dParamFMax2},
        {256 + 7, dParamStopERP2},
        {512 + 0, dParamLoStop3},
        {512 + 10, dParamSuspensionCFM3},
        {11, -1},
        {256 + 11, -1},
        {768, -1},
        {-1, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(odeext::TranslateJointParam(k.script), k.ode) << k.script;
}

// What the solver can use: an ERP, the fudge factor or the bounce from 0 to
// 1, a CFM or the maximum force not negative, and nothing that is not
// finite. Values of parameters no joint has are left to the setter.
TEST(JointParams, ValuesOutsideWhatTheSolverCanUseAreRefused) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        int script;
        double value;
        bool accepted;
    } cases[] = {
        {0, -1e6, true}, {1, 1e6, true},       {0, -kInf, false}, {2, kNaN, false}, {2, -500, true},
        {3, 0, true},    {3, -1, false},       {4, 1, true},      {4, 1.5, false},  {5, -0.1, false},
        {6, 1e-9, true}, {6, -1e-9, false},    {7, 0.2, true},    {7, 56, false},   {256 + 7, -0.2, false},
        {8, 0, true},    {512 + 8, -1, false}, {9, 1, true},      {9, 1.01, false}, {10, -1, false},
        {11, 56, true},  {11, kNaN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odeext::IsJointParamValue(c.script, c.value), c.accepted) << c.script << " " << c.value;

    // The setter refuses them as well: a hinge keeps its stop ERP.
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dJointID hinge = dJointCreateHinge(world, nullptr);
    EXPECT_TRUE(odeext::SetJointParam(hinge, JointKind::Hinge, 7, 0.5));
    EXPECT_FALSE(odeext::SetJointParam(hinge, JointKind::Hinge, 7, 56));
    EXPECT_FALSE(odeext::SetJointParam(hinge, JointKind::Hinge, 7, kNaN));
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(hinge, dParamStopERP), 0.5);
    dWorldDestroy(world);
}

TEST(WrapAngles, WrapsIntoMinusPiToPi) {
    const dReal in[][3] = {{0, kPi, -kPi}, {1.5 * kPi, -1.5 * kPi, 7}, {4 * kPi + 0.25, -0.25, 3}};
    const dReal expected[][3] = {{0, -kPi, -kPi}, {-0.5 * kPi, 0.5 * kPi, 7 - 2 * kPi}, {0.25, -0.25, 3}};
    for (int row = 0; row < 3; ++row) {
        dReal out[3];
        odeext::WrapAnglesToPi(in[row], out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], expected[row][i], 1e-12) << row << "," << i;
    }
    EXPECT_DOUBLE_EQ(odeext::PositiveRemainder(-1, 3), 2);
    EXPECT_DOUBLE_EQ(odeext::PositiveRemainder(7, 3), 1);
}

class JointsTest : public ::testing::Test {
protected:
    JointsTest() : world_(dWorldCreate()), emulator_(world_), contacts_(dJointGroupCreate(0)) {
        dWorldSetGravity(world_, 0, 0, 0);
        dWorldSetERP(world_, 0.2);
        dWorldSetCFM(world_, 1e-5);
    }
    ~JointsTest() override {
        dJointGroupDestroy(contacts_);
        dWorldDestroy(world_);
    }

    dBodyID Body(double x = 0, double y = 0, double z = 0) {
        dBodyID body = dBodyCreate(world_);
        dMass mass;
        dMassSetBoxTotal(&mass, 1, 1, 1, 1);
        dBodySetMass(body, &mass);
        dBodySetPosition(body, x, y, z);
        return body;
    }

    // One physics step as the world runs it: hook, step, contacts emptied.
    void Step() {
        emulator_.Update(contacts_);
        dWorldQuickStep(world_, 0.01);
        dJointGroupEmpty(contacts_);
    }

    // An Euler-mode angular motor on `body` against the world, measuring
    // the turn about the body's z axis first.
    dJointID EulerMotor(dBodyID body, bool bodyFirst = true) {
        dJointID motor = emulator_.Create(JointKind::AngularMotor, nullptr);
        if (bodyFirst)
            dJointAttach(motor, body, nullptr);
        else
            dJointAttach(motor, nullptr, body);
        odeext::SetAMotorAxis(motor, 0, 0, 0, 0, 1);
        odeext::SetAMotorMode(motor, dAMotorEuler);
        odeext::SetAMotorAxis(motor, 2, 0, 1, 0, 0);
        odeext::SetAMotorMode(motor, dAMotorEuler);
        return motor;
    }

    dJointID LinearMotor(dBodyID b1, dBodyID b2) {
        dJointID motor = emulator_.Create(JointKind::LinearMotor, nullptr);
        dJointAttach(motor, b1, b2);
        dJointSetLMotorReference(motor);
        odeext::SetLMotorNumAxes(motor, 3);
        for (int i = 0; i < 3; ++i)
            odeext::SetLMotorAxis(motor, i, 0, i == 0, i == 1, i == 2);
        return motor;
    }

    void CheckTargetHeld(dBodyID body, dJointID motor);

    static void SetYaw(dBodyID body, double angle) {
        dMatrix3 R;
        dRFromAxisAndAngle(R, 0, 0, 1, angle);
        dBodySetRotation(body, R);
    }

    dWorldID world_;
    odeext::JointEmulator emulator_;
    dJointGroupID contacts_;
};

TEST_F(JointsTest, SetJointParamFollowsTheKind) {
    dJointID hinge = emulator_.Create(JointKind::Hinge, nullptr);
    EXPECT_TRUE(odeext::SetJointParam(hinge, JointKind::Hinge, 3, 42));
    EXPECT_EQ(dJointGetHingeParam(hinge, dParamFMax), 42);
    EXPECT_FALSE(odeext::SetJointParam(hinge, JointKind::Hinge, 99, 1));
    EXPECT_FALSE(odeext::SetJointParam(hinge, JointKind::Slider, 3, 1));  // not a slider

    dJointID motor = emulator_.Create(JointKind::LinearMotor, nullptr);
    EXPECT_TRUE(odeext::SetJointParam(motor, JointKind::LinearMotor, 256 + 0, -2));
    EXPECT_EQ(dJointGetLMotorParam(motor, dParamLoStop2), -2);

    // The fixed orientation keeps its own stops.
    dJointID fixed = emulator_.Create(JointKind::FixedOrientation, nullptr);
    EXPECT_FALSE(odeext::SetJointParam(fixed, JointKind::FixedOrientation, 1, 5));
    EXPECT_EQ(dJointGetAMotorParam(fixed, dParamHiStop), 0);
}

TEST_F(JointsTest, AngularMotorAnglesStayContinuousOverTurns) {
    dBodyID body = Body();
    dJointID motor = EulerMotor(body);
    const int steps = 90;
    for (int i = 1; i <= steps; ++i) {
        const double turned = 3 * kPi * i / steps;  // 1.5 turns
        SetYaw(body, turned);
        ASSERT_NEAR(odeext::GetAMotorAngle(motor, 0), turned, 1e-9) << i;
    }
    EXPECT_NEAR(odeext::GetAMotorAngle(motor, 0), 3 * kPi, 1e-9);
    EXPECT_NEAR(odeext::GetAMotorAngle(motor, 1), 0, 1e-9);
    // The step hook hands the same angle to the library's motor.
    emulator_.Update(contacts_);
    EXPECT_NEAR(dJointGetAMotorAngle(motor, 0), 3 * kPi, 1e-9);
    // And back down past zero.
    for (int i = steps - 1; i >= -steps / 3; --i) {
        SetYaw(body, 3 * kPi * i / steps);
        emulator_.Update(contacts_);
    }
    EXPECT_NEAR(odeext::GetAMotorAngle(motor, 0), -kPi, 1e-9);
}

TEST_F(JointsTest, AngularMotorTargetHoldsAcrossPlusMinusPi) {
    for (bool bodyFirst : {true, false}) {
        SCOPED_TRACE(bodyFirst ? "attached (body, none)" : "attached (none, body)");
        dBodyID body = Body();
        dJointID motor = EulerMotor(body, bodyFirst);
        CheckTargetHeld(body, motor);
        emulator_.Destroy(motor);  // the emulator forgets it: its updates must not reach a freed joint
        dBodyDestroy(body);
    }
}

void JointsTest::CheckTargetHeld(dBodyID body, dJointID motor) {
    for (double yaw = 0.5; yaw <= 3.0; yaw += 0.5) {
        SetYaw(body, yaw);
        odeext::GetAMotorAngle(motor, 0);
    }
    dMatrix3 target;
    dRFromAxisAndAngle(target, 0, 0, 1, kPi);
    const double tolerance = 0.05;
    dJointSetAMotorTarget(motor, target, tolerance);
    EXPECT_NEAR(dJointGetAMotorParam(motor, dParamLoStop), kPi - tolerance, 1e-9);
    EXPECT_NEAR(dJointGetAMotorParam(motor, dParamHiStop), kPi + tolerance, 1e-9);
    EXPECT_NEAR(odeext::GetAMotorAngle(motor, 0), 3.0, 1e-9);  // the body did not move

    double low = 10, high = -10;
    for (double torque : {2.0, -2.0}) {
        for (int i = 0; i < 150; ++i) {
            dBodyAddTorque(body, 0, 0, torque);
            Step();
            const double angle = odeext::GetAMotorAngle(motor, 0);
            if (i > 40) {
                low = std::fmin(low, angle);
                high = std::fmax(high, angle);
            }
        }
        const double angle = odeext::GetAMotorAngle(motor, 0);
        EXPECT_NEAR(angle, kPi + (torque > 0 ? tolerance : -tolerance), 0.02) << torque;
        // The body itself sits on that side of pi.
        const dReal* R = dBodyGetRotation(body);
        EXPECT_NEAR(std::remainder(std::atan2(R[4], R[0]) - angle, 2 * kPi), 0, 1e-6);
    }
    EXPECT_GT(low, kPi - tolerance - 0.03);
    EXPECT_LT(high, kPi + tolerance + 0.03);
}

// Relative orientation (conj(q1) q2, or conj(q1) alone) compared up to sign.
double OrientationMismatch(const dReal* a, const dReal* b) {
    double dot = 0;
    for (int k = 0; k < 4; ++k)
        dot += a[k] * b[k];
    return 1 - std::fabs(dot);
}

TEST_F(JointsTest, FixedOrientationHoldsTurnsAndLeavesPositionsFree) {
    for (bool bodyFirst : {true, false}) {
        SCOPED_TRACE(bodyFirst ? "attached (body, none)" : "attached (none, body)");
        dBodyID body = Body();
        dMatrix3 R;
        dRFromAxisAndAngle(R, 1, 1, 0, 0.7);
        dBodySetRotation(body, R);
        dQuaternion start;
        dCopyVector4(start, dBodyGetQuaternion(body));
        dJointID fixed = emulator_.Create(JointKind::FixedOrientation, nullptr);
        if (bodyFirst)
            dJointAttach(fixed, body, nullptr);
        else
            dJointAttach(fixed, nullptr, body);
        dJointSetFixedOrientation(fixed);
        dBodySetAngularVel(body, 3, -2, 1);
        dBodySetLinearVel(body, 5, 0, 0);
        for (int i = 0; i < 50; ++i) {
            dBodyAddTorque(body, 0.5, 0, 0);
            Step();
        }
        EXPECT_LT(OrientationMismatch(dBodyGetQuaternion(body), start), 1e-4);
        EXPECT_NEAR(dBodyGetPosition(body)[0], 2.5, 1e-6);
        emulator_.Destroy(fixed);
        dBodyDestroy(body);
    }
}

TEST_F(JointsTest, FixedOrientationBetweenTwoBodies) {
    dBodyID a = Body();
    dBodyID b = Body(3, 0, 0);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, 0.4);
    dBodySetRotation(b, R);
    dQuaternion relative;
    dQMultiply1(relative, dBodyGetQuaternion(a), dBodyGetQuaternion(b));
    dJointID fixed = emulator_.Create(JointKind::FixedOrientation, nullptr);
    dJointAttach(fixed, a, b);
    dJointSetFixedOrientation(fixed);
    dBodySetAngularVel(b, 0, 0, 4);
    dBodySetLinearVel(b, 0, 2, 0);
    for (int i = 0; i < 100; ++i)
        Step();
    dQuaternion now;
    dQMultiply1(now, dBodyGetQuaternion(a), dBodyGetQuaternion(b));
    EXPECT_LT(OrientationMismatch(now, relative), 1e-4);
    // The spin was shared, not lost: both bodies turned together.
    EXPECT_NEAR(dBodyGetAngularVel(a)[2], dBodyGetAngularVel(b)[2], 1e-3);
    EXPECT_GT(std::fabs(dBodyGetAngularVel(a)[2]), 0.5);
    EXPECT_NEAR(dBodyGetPosition(b)[1], 2, 1e-6);
}

TEST_F(JointsTest, FixedOrientationNeverRecordedHoldsTheIdentity) {
    dBodyID body = Body();
    SetYaw(body, 0.3);
    dJointID fixed = emulator_.Create(JointKind::FixedOrientation, nullptr);
    dJointAttach(fixed, body, nullptr);
    for (int i = 0; i < 300; ++i)
        Step();
    const dQuaternion identity = {1, 0, 0, 0};
    EXPECT_LT(OrientationMismatch(dBodyGetQuaternion(body), identity), 1e-4);
}

TEST_F(JointsTest, LinearMotorStopRowsPushBackByTheLimitError) {
    dBodyID body = Body();
    dJointID motor = LinearMotor(body, nullptr);
    odeext::SetJointParam(motor, JointKind::LinearMotor, 0, -1);  // lostop
    odeext::SetJointParam(motor, JointKind::LinearMotor, 1, 1);   // histop
    odeext::SetJointParam(motor, JointKind::LinearMotor, 8, 0);   // stop CFM
    const double erp = dJointGetLMotorParam(motor, dParamStopERP);
    ASSERT_GT(erp, 0);

    struct Case {
        double x;
        int extraJoints;
        double velocity;  // erp * (limit - position) / step
    };
    const Case cases[] = {
        {-1.2, 1, erp * 0.2 / 0.01},
        {-1.0, 1, 0},
        {0.5, 0, 0},
        {1.3, 1, -erp * 0.3 / 0.01},
    };
    for (const Case& k : cases) {
        dBodySetPosition(body, k.x, 0, 0);
        dBodySetLinearVel(body, 0, 0, 0);
        emulator_.Update(contacts_);
        EXPECT_NEAR(dJointGetLMotorPosition(motor, 0), k.x, 1e-12);
        EXPECT_EQ(dBodyGetNumJoints(body), 1 + k.extraJoints) << k.x;
        dWorldQuickStep(world_, 0.01);
        dJointGroupEmpty(contacts_);
        EXPECT_NEAR(dBodyGetLinearVel(body)[0], k.velocity, 1e-6) << k.x;
        EXPECT_NEAR(dBodyGetLinearVel(body)[1], 0, 1e-9);
    }
    EXPECT_EQ(dJointGetLMotorPosition(motor, -4), dJointGetLMotorPosition(motor, 0));
    EXPECT_EQ(dJointGetLMotorPosition(motor, 9), dJointGetLMotorPosition(motor, 2));
}

TEST_F(JointsTest, LinearMotorStopsAMovingBodyAndEqualStopsHoldIt) {
    dBodyID body = Body();
    dJointID motor = LinearMotor(body, nullptr);
    odeext::SetJointParam(motor, JointKind::LinearMotor, 0, -1);
    odeext::SetJointParam(motor, JointKind::LinearMotor, 512 + 0, 0);  // z: lo = hi = 0
    odeext::SetJointParam(motor, JointKind::LinearMotor, 512 + 1, 0);
    dBodySetLinearVel(body, -5, 0, 3);
    double lowest = 0;
    for (int i = 0; i < 100; ++i) {
        Step();
        lowest = std::fmin(lowest, dBodyGetPosition(body)[0]);
        ASSERT_LT(std::fabs(dBodyGetPosition(body)[2]), 0.05) << i;
    }
    EXPECT_NEAR(dBodyGetPosition(body)[0], -1, 0.01);
    EXPECT_GT(lowest, -1.1);
}

TEST_F(JointsTest, LinearMotorPositionIsMeasuredFromTheReferenceInBody2sFrame) {
    dBodyID b2 = Body();
    SetYaw(b2, kPi / 2);
    dBodyID b1 = Body(1, 0, 0);
    dJointID motor = LinearMotor(b1, b2);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 0), 0, 1e-12);
    SetYaw(b2, kPi);  // the reference point turns with body 2 to (0, 1, 0)
    emulator_.Update(contacts_);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 0), 1, 1e-12);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 1), -1, 1e-12);
    dBodySetPosition(b2, 0, 1, 0);  // carrying it along
    emulator_.Update(contacts_);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 0), 1, 1e-12);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 1), -2, 1e-12);
}

TEST_F(JointsTest, EmptiedGroupsAreForgotten) {
    dJointGroupID group = dJointGroupCreate(0);
    dBodyID body = Body();
    dJointID fixed = emulator_.Create(JointKind::FixedOrientation, group);
    dJointAttach(fixed, body, nullptr);
    emulator_.Create(JointKind::LinearMotor, group);
    emulator_.Create(JointKind::Hinge, group);
    EXPECT_EQ(emulator_.EmulatedCount(), 2);
    emulator_.EmptyGroup(group);
    EXPECT_EQ(emulator_.EmulatedCount(), 0);
    Step();  // must not touch the destroyed joints
    dJointGroupDestroy(group);
}

// Joints carry user data of their owners (the application stores each
// joint's index there): the emulation never takes such data for its own,
// whether it reads a motor's state or moves joints to a merged body.
TEST_F(JointsTest, ForeignUserDataIsNeverTakenForEmulationState) {
    dBodyID a = Body(), b = Body(0, 0, 2), shared = Body(0, 0, 1);
    dJointID hinge = dJointCreateHinge(world_, nullptr);
    dJointAttach(hinge, a, b);
    dJointSetData(hinge, reinterpret_cast<void*>(static_cast<std::intptr_t>(3)));
    dJointID motor = LinearMotor(a, b);
    EXPECT_FALSE(odeext::IsEmulated(hinge));
    EXPECT_TRUE(odeext::IsEmulated(motor));
    EXPECT_EQ(dJointGetLMotorPosition(hinge, 0), 0);
    const dBodyID from[] = {b};
    EXPECT_EQ(odeext::MoveJointsToBody(from, shared), 0);
    EXPECT_EQ(dJointGetBody(hinge, 1), shared);
    EXPECT_EQ(dJointGetBody(motor, 1), shared);
    emulator_.Destroy(motor);
    EXPECT_FALSE(odeext::IsEmulated(motor));
    dJointDestroy(hinge);
}

}  // namespace
