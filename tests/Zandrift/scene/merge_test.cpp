#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ode-ext/jointext.h"
#include "physics_fixture.h"
#include "platform/core/messages.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dGeomID InnerOf(dGeomID transform) {
    return dGeomTransformGetGeom(transform);
}
#pragma GCC diagnostic pop

void ExpectMatrixNear(const math::Matrix& a, const math::Matrix& b, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], tolerance) << r << "," << c;
    }
}

class MergeTest : public PhysicsTest {
protected:
    // A box of 20 x 10 x 10 at (0, 0, 100) and a denser one turned a quarter
    // about z at (60, 0, 100): two masses, 1 : 3.
    void MakePair() {
        a_ = Make(kShapeBox, {20, 10, 10}, {0, 0, 100});
        b_ = Make(kShapeBox, {20, 10, 10}, {60, 0, 100}, [](CPhysicObject& o) {
            o.SetDensity(0.003f);
            o.m_World = math::MatrixRotationZ(1.5707964f) * math::MatrixTranslation({60, 0, 100});
        });
    }
    bool Merge(std::initializer_list<CPhysicObject*> list) {
        std::vector<CPhysicObject*> objects(list);
        return physic_.MergeObjects(objects);
    }
    static double MassOf(dBodyID body) {
        dMass m;
        dBodyGetMass(body, &m);
        return m.mass;
    }

    CPhysicObject* a_ = nullptr;
    CPhysicObject* b_ = nullptr;
    platform::MessageRecorder messages_;
};

TEST_F(MergeTest, TwoBoxesBecomeOneBodyAtTheirCentreOfMass) {
    MakePair();
    const double massA = MassOf(a_->m_Body), massB = MassOf(b_->m_Body);
    ASSERT_NEAR(massB / massA, 3, 1e-6);
    const math::Matrix worldA = a_->GetMatrix(), worldB = b_->GetMatrix();
    ASSERT_TRUE(Merge({a_, b_}));
    EXPECT_TRUE(messages_.Messages().empty());

    ASSERT_EQ(a_->m_Body, b_->m_Body);
    EXPECT_NEAR(MassOf(a_->m_Body), massA + massB, 1e-6);
    dMass mass;
    dBodyGetMass(a_->m_Body, &mass);
    EXPECT_NEAR(std::hypot(mass.c[0], mass.c[1], mass.c[2]), 0, 1e-9);
    const math::Vec3 p = BodyPosition(a_);
    EXPECT_NEAR(p.x, 45, 1e-4);  // (0 * 1 + 60 * 3) / 4
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, 100, 1e-4);
    EXPECT_EQ(a_->m_bBodyOwner, 1);
    EXPECT_EQ(b_->m_bBodyOwner, 0);
    EXPECT_EQ(a_->m_bMerged, 1);
    EXPECT_EQ(b_->m_bMerged, 1);
    EXPECT_EQ(physic_.CountRecordedBodies(), 1);
    for (CPhysicObject* o : {a_, b_}) {
        EXPECT_EQ(dGeomGetClass(o->m_Geom), dGeomTransformClass);
        EXPECT_EQ(dGeomGetData(o->m_Geom), o);
        EXPECT_EQ(dGeomGetClass(InnerOf(o->m_Geom)), dBoxClass);
    }
    // The turned box's geom keeps its turn, relative to the shared body.
    const dReal* r = dGeomGetRotation(InnerOf(b_->m_Geom));
    EXPECT_NEAR(std::fabs(r[1]), 1, 1e-6);

    physic_.SetGravity(0);
    Steps(3);
    ExpectMatrixNear(a_->GetMatrix(), worldA, 1e-3f);
    ExpectMatrixNear(b_->GetMatrix(), worldB, 1e-3f);
}

// The shared body names its first object; it names none once that object
// is destroyed, and another merged object's end changes nothing.
TEST_F(MergeTest, TheSharedBodyNamesItsOwnerOnlyWhileTheOwnerLives) {
    MakePair();
    ASSERT_TRUE(Merge({a_, b_}));
    const dBodyID shared = a_->m_Body;
    b_->Destroy();
    EXPECT_EQ(dBodyGetData(shared), a_);
    EXPECT_EQ(a_->m_Body, shared);
    a_->Destroy();
    EXPECT_EQ(dBodyGetData(shared), nullptr);
}

TEST_F(MergeTest, MergedBodyFallsAndLandsAsOne) {
    MakePair();
    Ground();
    ASSERT_TRUE(Merge({a_, b_}));
    Steps(200);
    // Both boxes rest on the plane (half height 5) and stay 60 apart.
    EXPECT_NEAR(a_->GetMatrix()[3][2], 5, 0.5);
    EXPECT_NEAR(b_->GetMatrix()[3][2], 5, 0.5);
    const math::Vec3 d{b_->GetMatrix()[3][0] - a_->GetMatrix()[3][0],
                       b_->GetMatrix()[3][1] - a_->GetMatrix()[3][1], 0};
    EXPECT_NEAR(math::Vec3Length(d), 60, 1e-2);
}

// Each refusal is reported and leaves every object, body and geom as it was.
TEST_F(MergeTest, RefusalsChangeNothing) {
    MakePair();
    CPhysicObject* c = Box({0, 100, 100});
    CPhysicObject* d = Box({0, 200, 100});
    ASSERT_TRUE(Merge({c, d}));
    CPhysicObject* bodiless =
        Make(kShapeBox, {10, 10, 10}, {0, 300, 0}, [](CPhysicObject& o) { o.EnableDynamic(0); });
    CPhysicObject* geomless =
        Make(kShapeBox, {10, 10, 10}, {0, 400, 0}, [](CPhysicObject& o) { o.EnableCollision(0); });
    ASSERT_EQ(bodiless->m_Body, nullptr);
    ASSERT_EQ(geomless->m_Geom, nullptr);
    // The camera's body, with its motor, in the camera's world.
    CPhysicObject* riding = Box({0, 500, 100});
    dJointID motor = physic_.GetJointEmulator()->CreateLinearMotor(nullptr);
    dJointAttach(motor, riding->m_Body, nullptr);
    ASSERT_TRUE(physic_.MoveToCameraWorld(*riding, motor, nullptr));
    messages_.Clear();

    struct Case {
        const char* name;
        std::vector<CPhysicObject*> objects;
        const char* expected;
    };
    const Case cases[] = {
        {"same object twice", {a_, b_, a_}, "object 3 is listed twice"},
        {"already merged", {a_, d}, "object 2 is merged already"},
        {"no body", {a_, bodiless}, "object 2 has no body"},
        {"no geom", {geomless, a_}, "object 1 has no geom"},
        {"the camera's body", {a_, riding}, "object 2 rides the camera's world"},
        {"missing", {a_, nullptr}, "object 2 does not exist"},
        {"none", {}, "no objects"},
    };
    const dBodyID bodyA = a_->m_Body, bodyB = b_->m_Body;
    const dGeomID geomA = a_->m_Geom, geomB = b_->m_Geom;
    const double massA = MassOf(bodyA);
    for (const Case& test : cases) {
        messages_.Clear();
        EXPECT_FALSE(physic_.MergeObjects(test.objects)) << test.name;
        ASSERT_EQ(messages_.Messages().size(), 1u) << test.name;
        EXPECT_NE(messages_.Messages()[0].text.find(test.expected), std::string::npos)
            << test.name << ": " << messages_.Messages()[0].text;
        EXPECT_EQ(a_->m_Body, bodyA) << test.name;
        EXPECT_EQ(b_->m_Body, bodyB) << test.name;
        EXPECT_EQ(a_->m_Geom, geomA) << test.name;
        EXPECT_EQ(b_->m_Geom, geomB) << test.name;
        EXPECT_EQ(dGeomGetBody(geomA), bodyA) << test.name;
        EXPECT_EQ(dGeomGetSpace(geomA), physic_.GetSpace()) << test.name;
        EXPECT_EQ(a_->m_bMerged + b_->m_bMerged, 0) << test.name;
        EXPECT_EQ(MassOf(bodyA), massA) << test.name;
    }
    EXPECT_EQ(physic_.CountRecordedBodies(), 2 + 1 + 1 + 1);  // a, b, the c-d body, geomless, riding
    Steps(2);                                                 // the world is still sound
}

// Joints on a merged-away body carry on from the shared body, with what
// they hold in the world unchanged.
TEST_F(MergeTest, JointsMoveToTheSharedBody) {
    MakePair();
    CPhysicObject* c = Box({60, 40, 100});
    odeext::JointEmulator& joints = *physic_.GetJointEmulator();
    // b hangs from the world at its own centre.
    dJointID pin = joints.Create(odeext::JointKind::Ball, nullptr);
    dJointAttach(pin, b_->m_Body, nullptr);
    dJointSetBallAnchor(pin, 60, 0, 100);
    // c is hinged to b about y, already turned by 0.3 on it.
    dJointID hinge = joints.Create(odeext::JointKind::Hinge, nullptr);
    dJointAttach(hinge, c->m_Body, b_->m_Body);
    dJointSetHingeAnchor(hinge, 60, 20, 100);
    dJointSetHingeAxis(hinge, 0, 1, 0);
    dMatrix3 turned;
    dRFromAxisAndAngle(turned, 0, 1, 0, 0.3);
    dBodySetRotation(c->m_Body, turned);
    const dReal angle = dJointGetHingeAngle(hinge);
    ASSERT_NEAR(std::fabs(angle), 0.3, 1e-6);
    // A joint between the two merging objects would join a body to itself.
    dJointID inner = joints.Create(odeext::JointKind::Fixed, nullptr);
    dJointAttach(inner, a_->m_Body, b_->m_Body);
    dJointSetFixed(inner);

    ASSERT_TRUE(Merge({a_, b_}));
    const dBodyID shared = a_->m_Body;
    EXPECT_EQ(dJointGetBody(pin, 0), shared);
    EXPECT_EQ(dJointGetBody(pin, 1), nullptr);
    EXPECT_EQ(dJointGetBody(hinge, 0), c->m_Body);
    EXPECT_EQ(dJointGetBody(hinge, 1), shared);
    EXPECT_NEAR(dJointGetHingeAngle(hinge), angle, 1e-6);
    dVector3 anchor;
    dJointGetBallAnchor(pin, anchor);
    EXPECT_NEAR(anchor[0], 60, 1e-4);
    EXPECT_EQ(dJointGetBody(inner, 0), nullptr);
    EXPECT_EQ(dJointGetBody(inner, 1), nullptr);
    EXPECT_FALSE(dJointIsEnabled(inner));

    // Under gravity the pair swings about b's centre, which stays put, and
    // the two boxes stay one rigid piece.
    dBodySetRotation(c->m_Body, turned);
    float lowestA = 100, drift = 0;
    for (int i = 0; i < 20; ++i) {
        Steps(5);
        const math::Matrix& wa = a_->GetMatrix();
        const math::Matrix& wb = b_->GetMatrix();
        lowestA = std::min(lowestA, wa[3][2]);
        drift = std::max(drift, math::Vec3Length({wb[3][0] - 60, wb[3][1], wb[3][2] - 100}));
        EXPECT_NEAR(math::Vec3Length({wb[3][0] - wa[3][0], wb[3][1] - wa[3][1], wb[3][2] - wa[3][2]}), 60,
                    0.01);
    }
    EXPECT_LT(lowestA, 80);
    EXPECT_LT(drift, 0.5f);
    dJointGetBallAnchor2(pin, anchor);
    EXPECT_NEAR(anchor[2], 100, 0.5);
}

// The emulated linear motor keeps measuring the same positions after its
// body was merged away.
TEST_F(MergeTest, LinearMotorPositionsSurviveTheMerge) {
    MakePair();
    dJointID motor = physic_.GetJointEmulator()->Create(odeext::JointKind::LinearMotor, nullptr);
    dJointAttach(motor, b_->m_Body, nullptr);
    odeext::SetLMotorNumAxes(motor, 3);
    for (int i = 0; i < 3; ++i)
        odeext::SetLMotorAxis(motor, i, 0, i == 0, i == 1, i == 2);
    dJointSetLMotorReference(motor);
    dBodySetPosition(b_->m_Body, 70, 0, 100);
    b_->m_World = math::MatrixRotationZ(1.5707964f) * math::MatrixTranslation({70, 0, 100});
    physic_.GetJointEmulator()->Update(nullptr);
    ASSERT_NEAR(dJointGetLMotorPosition(motor, 0), 10, 1e-6);

    ASSERT_TRUE(Merge({a_, b_}));
    physic_.GetJointEmulator()->Update(nullptr);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 0), 10, 1e-4);
    EXPECT_NEAR(dJointGetLMotorPosition(motor, 2), 0, 1e-4);
}

}  // namespace
