// The camera in a scene of the application: its script functions, its
// body and motors, manual flying and the listener.
#include "Zandrift/scene/camera.h"

#include <cmath>
#include <functional>
#include <memory>

#include "../app/appfixture.h"
#include "appobject.h"
#include "ode-ext/jointext.h"
#include "platform/core/paths.h"
#include "platform/framework/sound.h"
#include "platform/input/messages.h"
#include "platform/math/math.h"

namespace {

math::Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

void ExpectNear(const math::Vec3& a, const math::Vec3& b, float tolerance, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class CameraTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
    }
    CCamera& Camera() { return app.m_Camera; }

    // The camera's body: a sphere at a position, with a linear motor along
    // the world axes and an Euler angular motor, tied to the camera by the
    // script. The motor's reference is recorded where the body starts.
    void MakeCameraBody(const math::Vec3& at) {
        CPhysicObject* object = Sphere(at);
        const int index = objectIndex;
        odeext::JointEmulator& joints = *app.m_Physic.GetJointEmulator();
        linear = joints.CreateLinearMotor(nullptr);
        dJointAttach(linear, object->m_Body, nullptr);
        dJointSetLMotorReference(linear);
        odeext::SetLMotorNumAxes(linear, 3);
        for (int axis = 0; axis < 3; ++axis)
            odeext::SetLMotorAxis(linear, axis, 0, axis == 0, axis == 1, axis == 2);
        angular = joints.CreateAngularMotor(nullptr);
        dJointAttach(angular, object->m_Body, nullptr);
        odeext::SetAMotorAxis(angular, 0, 0, 0, 0, 1);
        odeext::SetAMotorMode(angular, dAMotorEuler);
        odeext::SetAMotorAxis(angular, 2, 0, 1, 0, 0);
        odeext::SetAMotorMode(angular, dAMotorEuler);
        const int l = app.AddJoint(linear, odeext::JointKind::LinearMotor);
        const int a = app.AddJoint(angular, odeext::JointKind::AngularMotor);
        Lua("zd.CameraSetPhysicObjectAndJoints(-1, " + std::to_string(index) + ", " + std::to_string(l) +
            ", " + std::to_string(a) + ")");
        // The camera rides in the physics' camera world, on copies of the
        // motors it was given; the originals are left disabled.
        EXPECT_EQ(dBodyGetWorld(object->m_Body), app.m_Physic.GetCameraWorld());
        EXPECT_FALSE(dJointIsEnabled(linear));
        EXPECT_FALSE(dJointIsEnabled(angular));
        linear = Camera().m_LinearMotor;
        angular = Camera().m_AngularMotor;
        ASSERT_TRUE(linear && angular);
        body = object;
    }
    // A sphere of diameter 50 in the application's table.
    CPhysicObject* Sphere(const math::Vec3& at) {
        return AddAppObject(app, kShapeSphere, 50, at, &objectIndex);
    }
    math::Vec3 BodyPosition() const {
        const dReal* p = dBodyGetPosition(body->m_Body);
        return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }
    // Sets the follow numbers with F7 (the largest move per step) and the
    // softness pairs given.
    void SetFollow(float reach) {
        Lua("zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, " + std::to_string(reach) +
            ", 0, 0, 0, 0, 0.3, 30, 0.4, 40, 0.5, 50, 2)");
    }

    CPhysicObject* body = nullptr;
    int objectIndex = -1;
    dJointID linear = nullptr;
    dJointID angular = nullptr;
};

TEST_F(CameraTest, ScriptParametersReachTheMotorsOfThePresentMode) {
    MakeCameraBody({0, 0, 0});
    Lua("zd.CameraSetManualParameters(2, 3, 4, 150, 0.6, 60, 0.7, 70)");
    SetFollow(10);
    Lua("zd.CameraSetTowerParameters(0.8, 80)");
    EXPECT_EQ(Camera().m_fManual, (std::array<float, 4>{2, 3, 4, 150}));
    EXPECT_EQ(Camera().GetTerrainClearance(), 150);
    EXPECT_EQ(Camera().m_fFollow[6], 10);
    EXPECT_EQ(Camera().m_fThreshold, 2);
    EXPECT_EQ(Camera().m_bManualSet + Camera().m_bFollowSet + Camera().m_bTowerSet, 3);

    struct Expected {
        int mode;
        float linearErp;                   // every axis; 0: the motor is left alone
        float angularErp[3], angularCfm0;  // per axis; CFM of axis 1 in units of 1e-9
    };
    const Expected cases[] = {
        {0, 0.7f, {0.6f, 0.6f, 0.6f}, 60},
        {2, 0.5f, {0.3f, 0.4f, 0.4f}, 30},
        {1, 0, {0.8f, 0.8f, 0.8f}, 80},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.mode);
        for (int axis = 0; axis < 3; ++axis)
            dJointSetLMotorParam(linear, dParamStopERP + dParamGroup * axis, 0);
        Lua("zd.CameraSetMode(" + std::to_string(c.mode) + ")");
        EXPECT_EQ(Camera().GetMode(), c.mode);
        for (int axis = 0; axis < 3; ++axis) {
            const int group = dParamGroup * axis;
            EXPECT_FLOAT_EQ(dJointGetLMotorParam(linear, dParamStopERP + group), c.linearErp);
            EXPECT_FLOAT_EQ(dJointGetAMotorParam(angular, dParamStopERP + group), c.angularErp[axis]);
        }
        EXPECT_NEAR(dJointGetAMotorParam(angular, dParamStopCFM), c.angularCfm0 * 1e-9,
                    c.angularCfm0 * 1e-15);
    }
    // The mode the camera has already changes nothing: the joints keep
    // what was set by hand and the cursor stays.
    dJointSetAMotorParam(angular, dParamStopERP, 0.05);
    app.GetFramework().SetCursorShape(7);
    Lua("zd.CameraSetMode(1)");
    EXPECT_FLOAT_EQ(dJointGetAMotorParam(angular, dParamStopERP), 0.05);
    EXPECT_EQ(app.GetFramework().m_nCursorShape, 7);
    // Manual flying starts where the body is, with the move cursor.
    Lua("zd.CameraSetMode(0)");
    EXPECT_EQ(app.GetFramework().m_nCursorShape, CCamera::kMoveCursor);
    Lua("zd.CameraSetMode(2)");
    EXPECT_EQ(app.GetFramework().m_nCursorShape, CCamera::kArrowCursor);

    // The body and motors go with the scene: the camera keeps none of them,
    // so switching to manual flying between scenes touches no freed body.
    app.DestroyScene(0);
    EXPECT_EQ(Camera().m_pCameraObject, nullptr);
    EXPECT_EQ(Camera().m_LinearMotor, nullptr);
    Camera().SetMode(0);
    Camera().Update(0.01f);
}

TEST_F(CameraTest, CameraSetTransformLooksFromTheEyeRaisedOntoTheGround) {
    Lua("zd.CameraSetTransform(100, -1000, -300, 100, 0, -300)");
    // Without a track the eye stays where it is given.
    ExpectNear(Row(Camera().m_Matrix, 3), {100, -1000, -300}, 1e-3);
    ExpectNear(Row(Camera().m_Matrix, 2), {0, -1, 0}, 1e-5, "looks along +y");
    ExpectNear(Row(Camera().m_Matrix, 1), {0, 0, 1}, 1e-5, "upright");

    // Only a terrain raises the eye: a track without one has no ground.
    const struct {
        const char* track;
        bool raised;
    } cases[] = {{"zd.DirtBikeCreate(1)", false}, {"zd.TerrainCreateFlat()", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        Lua(c.track);
        const float ground = app.m_DirtBike.GetHeight(100, -1000);
        const std::string below = std::to_string(ground - 300);
        Lua("zd.CameraSetTransform(100, -1000, " + below + ", 100, 0, -300)");
        EXPECT_NEAR(Camera().m_Matrix[3][2], c.raised ? ground : ground - 300, 1e-3);
        Lua("zd.CameraSetTransform(100, -1000, " + std::to_string(ground + 400) + ", 100, 0, -300)");
        EXPECT_NEAR(Camera().m_Matrix[3][2], ground + 400, 1e-3);  // above the ground it stays
    }

    // Straight above the target there is no look-at: the camera holds.
    const math::Matrix before = Camera().m_Matrix;
    Lua("zd.CameraSetTransform(0, 0, 500, 0, 0, 0)");
    EXPECT_EQ(std::memcmp(&before, &Camera().m_Matrix, sizeof(before)), 0);
}

TEST_F(CameraTest, CameraSetTransformDBLooksAtTheWaypointFromAnOffsetInItsFrame) {
    Lua("zd.DirtBikeCreate(2)");
    for (int i = 0; i < 4; ++i)
        app.m_DirtBike.AddWayPoint({2400, {0, 1000.0f * i, 0}, {0, 1, 0}});
    math::Matrix frame;
    app.m_WayPoints.GetWayPointTransform(&frame, 1, 0);
    Lua("zd.CameraSetTransformDB(1, 50, -500, 200)");
    const math::Vec3 eye = math::Vec3TransformCoord({50, -500, 200}, frame);
    ExpectNear(Row(Camera().m_Matrix, 3), eye, 1e-2);
    const math::Vec3 toWaypoint = math::Vec3Normalize(Row(frame, 3) - eye);
    ExpectNear(-Row(Camera().m_Matrix, 2), toWaypoint, 1e-4);
}

TEST_F(CameraTest, TheBodyIsPulledTowardsTheWantedPositionAtMostF7PerStep) {
    // The body starts away from the origin, where its motor records its
    // reference: the stops must still be read as world positions.
    const math::Vec3 start{1000, 2000, 500};
    MakeCameraBody(start);
    Lua("zd.CameraSetMode(2)");  // follow without a target: the body still moves
    SetFollow(50);
    ExpectNear(BodyPosition(), {}, 1e-3, "the body jumped to the camera");
    Camera().SetTransform(math::MatrixTranslation(start));

    // Farther than F7: the stops lie 50 along the way and the camera
    // turns to look along it.
    Camera().m_Matrix = math::MatrixTranslation(start + math::Vec3{300, 0, 0});
    Camera().Update(0.01f);
    const float lo[3] = {50, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        const int group = dParamGroup * axis;
        const dReal reference =
            BodyPosition().x * (axis == 0) + BodyPosition().y * (axis == 1) + BodyPosition().z * (axis == 2);
        EXPECT_NEAR(dJointGetLMotorParam(linear, dParamLoStop + group) + reference,
                    lo[axis] + (&start.x)[axis], 1e-3)
            << axis;
        EXPECT_NEAR(dJointGetLMotorParam(linear, dParamHiStop + group) -
                        dJointGetLMotorParam(linear, dParamLoStop + group),
                    5, 1e-6);
    }
    ExpectNear(-Row(Camera().m_Matrix, 2), {1, 0, 0}, 1e-5, "looks along the way");

    // Within F7 the body settles at the wanted position and hangs there:
    // F4 = 1 cancels its weight.
    SetFollow(10000);
    const math::Vec3 wanted = start + math::Vec3{300, 0, 0};
    for (int i = 0; i < 200; ++i) {
        Camera().m_Matrix = math::MatrixTranslation(wanted);
        app.m_Physic.Step(0.01f);
        Camera().Update(0.01f);
    }
    const math::Vec3 settled = BodyPosition();
    EXPECT_NEAR(settled.x, wanted.x, 6);
    EXPECT_NEAR(settled.y, wanted.y, 6);
    EXPECT_NEAR(settled.z, wanted.z, 6);
    // The view follows the body.
    ExpectNear(app.m_Frustum.GetEyePosition(), Row(body->m_World, 3), 1e-3);
    EXPECT_EQ(
        std::memcmp(app.GetTransform(gfx::TransformType::View), &Camera().m_ViewMatrix, sizeof(math::Matrix)),
        0);
}

TEST_F(CameraTest, BothOuterMouseButtonsMovedVerticallyFlyAlongTheViewWithoutTurning) {
    Lua("zd.CameraSetManualParameters(1, 1, 1, 1, 0.1, 0, 0.1, 0)");
    Lua("zd.CameraSetTransform(0, -1000, 0, 0, 0, 0)");
    Lua("zd.CameraSetMode(0)");
    CMouse& mouse = app.m_Mouse;
    mouse.HandleMessage(input::wm::kLButtonDown, 0, 0);
    mouse.HandleMessage(input::wm::kRButtonDown, 0, 0);
    mouse.Update();
    const math::Matrix before = Camera().m_Matrix;
    mouse.m_nY += 48;
    Camera().Update(1.0f);
    // 48 pixels down: the wheel counter's path, 48 x 50 / 640 = 3.75 along +Z.
    ExpectNear(Row(Camera().m_Matrix, 3), Row(before, 3) + Row(before, 2) * 3.75f, 1e-3);
    for (int row = 0; row < 3; ++row)
        ExpectNear(Row(Camera().m_Matrix, row), Row(before, row), 1e-6, "turned");
    // The view follows the camera directly (no motor).
    ExpectNear(app.m_Frustum.GetEyePosition(), Row(Camera().m_Matrix, 3), 1e-3);

    // Left Ctrl held: ten times as far.
    app.GetInput().GetKeyboard().SetKey(29, true);
    app.GetInput().Update(1);
    const math::Vec3 from = Row(Camera().m_Matrix, 3);
    mouse.m_nY += 48;
    Camera().Update(1.0f);
    ExpectNear(Row(Camera().m_Matrix, 3), from + Row(before, 2) * 37.5f, 1e-2);
    app.GetInput().GetKeyboard().SetKey(29, false);
    app.GetInput().Update(1);

    // The right button alone turns it: a sideways motion about world up.
    mouse.HandleMessage(input::wm::kLButtonUp, 0, 0);
    mouse.Update();
    mouse.m_nX += 4;
    Camera().Update(1.0f);
    const math::Vec3 forward = -Row(Camera().m_Matrix, 2);
    EXPECT_NEAR(forward.z, 0, 1e-5);
    EXPECT_NEAR(std::atan2(-forward.x, forward.y), 4 * 50.0f / 640, 1e-4);
}

// While the camera is off the mouse belongs to the picker: turning the
// camera on again does not fly it by what the mouse did meanwhile.
TEST_F(CameraTest, TurningTheCameraOnTakesTheMouseAfresh) {
    Lua("zd.CameraSetManualParameters(1, 1, 1, 1, 0.1, 0, 0.1, 0)");
    Lua("zd.CameraSetTransform(0, -1000, 0, 0, 0, 0)");
    Lua("zd.CameraSetMode(0)");
    app.m_Mouse.HandleMessage(input::wm::kRButtonDown, 0, 0);
    Frame(0.01f);
    const math::Matrix before = Camera().m_Matrix;
    app.SetCameraActive(0);
    app.m_Mouse.m_nX += 200;
    Frame(0.01f);
    app.SetCameraActive(1);
    Frame(0.01f);
    for (int row = 0; row < 4; ++row)
        ExpectNear(Row(Camera().m_Matrix, row), Row(before, row), 1e-5, "flown");
}

TEST_F(CameraTest, TheListenerStandsAtTheBodyAndMovesWithIt) {
    framework::SoundManager sound(framework::SoundManager::Output::DefaultDevice);
    Camera().m_pSoundManager = &sound;
    MakeCameraBody({0, 0, 0});
    Lua("zd.CameraSetTransform(0, -1000, 0, 0, 0, 0)");
    Lua("zd.CameraSetMode(0)");  // placed directly, the body teleported each step
    Camera().Update(0.01f);
    Lua("zd.CameraSetTransform(0, -990, 0, 0, 0, 0)");
    Camera().Update(0.01f);
    const framework::ListenerParameters& listener = sound.Listener();
    ExpectNear(listener.position, {0, -9.9f, 0}, 1e-4);
    ExpectNear(listener.velocity, {0, 10, 0}, 1e-3);  // 10 units in 0.01 s, in metres
    ExpectNear(listener.front, {0, 1, 0}, 1e-5);
    ExpectNear(listener.top, {0, 0, 1}, 1e-5);
    Camera().m_pSoundManager = nullptr;
}

// A bike the camera can follow: its two camera objects, its forward
// direction and the point its predictor gives.
class FollowedBike : public CBike {
public:
    math::Vec3 PredictPosition() override { return m_vPredicted; }
    math::Vec3 m_vPredicted;
};

class FollowTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        app.m_Physic.SetGravity(0);
        bike.Init(&app);
        bike.m_nState = CBike::kRiding;
        bike.m_pCameraTarget = {Sphere({0, 1000, 0}), Sphere({0, 1100, 0})};
        bike.m_vPredicted = {2000, 1500, 0};  // well to the side of the course
        Camera().SetTarget(&bike);
    }
    // The frustum of the last step looks at the target, or away from it.
    void View(bool targetInView) {
        const math::Vec3 eye{0, 0, 300};
        app.m_Frustum.SetView(
            math::MatrixLookAtRH(eye, {0, targetInView ? 1050.0f : -1000.0f, 0}, {0, 0, 1}));
        app.m_Frustum.Update();
    }
    math::Vec3 LookDirection() const { return -Row(app.m_Camera.m_Matrix, 2); }

    FollowedBike bike;
};

TEST_F(FollowTest, ATargetInViewIsLookedPastWithASideSwingAHiddenOneNot) {
    // The body rides 450 behind and 300 above the target, farther than F1
    // (so it may look past the target) and within twice F1 (so it is not put
    // at its place at once).
    MakeCameraBody({0, 600, 300});
    Camera().SetTransform(math::MatrixTranslation(0, 600, 300));
    // F1 300 behind, F2 100, F3 0.5 swing, F11 0 (the eye at the body).
    Lua("zd.CameraSetFollowParameters(300, 100, 0.5, 1, 1, 1, 10000, 0, 0, 0, 0, 0.3, 30, 0.4, 40, 0.5, 50, "
        "1)");
    Lua("zd.CameraSetMode(2)");
    const math::Vec3 target{0, 1050, 0};
    const math::Vec3 eye = Row(body->m_World, 3);
    const math::Vec3 toTarget = math::Vec3Normalize(target - eye);
    // The look point before its height is matched to the target's slope.
    const auto matched = [&](math::Vec3 look) {
        look.z = eye.z + (target.z - eye.z) * math::Vec3Length(look - eye) / math::Vec3Length(target - eye);
        return math::Vec3Normalize(look - eye);
    };

    // In view: the camera looks past the target towards the predicted
    // point, far to the side, but only so far that the target stays near
    // the middle of the view; the position swings up by F3 x |P - T|.
    View(true);
    Camera().UpdateFollow();
    const math::Vec3 towardsPrediction = matched(bike.m_vPredicted);
    const float lead = std::acos(math::Vec3Dot(LookDirection(), toTarget));
    EXPECT_GT(lead, 0.1f);
    EXPECT_LT(lead, 0.15f);
    EXPECT_GT(math::Vec3Dot(math::Vec3Cross(toTarget, LookDirection()),
                            math::Vec3Cross(toTarget, towardsPrediction)),
              0)
        << "it leads towards the predicted point";
    ExpectNear(Row(Camera().m_Matrix, 3), math::Vec3{0, 750, 150}, 1e-2);

    // Hidden: it looks at F2 behind the target, without a swing.
    View(false);
    Camera().UpdateFollow();
    ExpectNear(LookDirection(), matched(target - math::Vec3{0, 100, 0}), 1e-4);
    ExpectNear(Row(Camera().m_Matrix, 3), math::Vec3{0, 750, 0}, 1e-2);

    // A shaking bike (its camera state) is never looked past either.
    View(true);
    bike.m_fShaking = 2;
    Camera().UpdateFollow();
    EXPECT_NEAR(Camera().m_Matrix[3][2], 0, 1e-2);
}

// The target rides 100 above the ground. Over a terrain the body is held up
// at the clearance M4 (150); a track without a terrain has no ground to keep
// it above, so it rides level with the target.
class FollowGroundTest : public FollowTest, public testing::WithParamInterface<bool> {};

TEST_P(FollowGroundTest, TheBodyFollowsAMovingTargetAndStaysAboveTheGroundClearance) {
    const bool terrain = GetParam();
    Lua(terrain ? "zd.TerrainCreateFlat()" : "zd.DirtBikeCreate(1)");
    ASSERT_EQ(app.m_DirtBike.HasTerrain(), terrain);
    const float ground = app.m_DirtBike.GetHeight(0, 0);
    for (CPhysicObject* object : bike.m_pCameraTarget)
        object->SetTransform(
            math::MatrixTranslation(Row(object->m_World, 3) + math::Vec3{0, 0, ground + 100}), 1, 1, 1, 1);
    MakeCameraBody({0, 0, 300});
    Camera().SetTransform(math::MatrixTranslation(0, 700, 300));
    Lua("zd.CameraSetManualParameters(1, 1, 1, 150, 0.1, 0, 0.1, 0)");
    Lua("zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 1, 0.3, 0, 0.4, 0, 0.8, 0, 1)");
    Lua("zd.CameraSetMode(2)");
    bike.m_nState = CBike::kWaiting;  // no look past the target
    for (CPhysicObject* object : bike.m_pCameraTarget)
        dBodySetLinearVel(object->m_Body, 0, 500, 0);
    for (int i = 0; i < 300; ++i) {
        app.m_Physic.Step(0.01f);
        Camera().Update(0.01f);
        app.m_Frustum.Update();
    }
    const math::Vec3 target =
        (Row(bike.m_pCameraTarget[0]->m_World, 3) + Row(bike.m_pCameraTarget[1]->m_World, 3)) / 2;
    EXPECT_GT(target.y, 1050 + 1000);  // it did ride away
    const math::Vec3 camera = Row(body->m_World, 3);
    EXPECT_NEAR(camera.x, 0, 5);
    EXPECT_NEAR(camera.y, target.y - 300, 30);  // F1 behind, a little late
    if (terrain) {
        EXPECT_NEAR(camera.z, ground + 150, 10);  // held up at the clearance
        EXPECT_GT(LookDirection().y, 0.8f);       // looking ahead and down at the target
        EXPECT_LT(LookDirection().z, 0);
    } else {
        EXPECT_NEAR(camera.z, target.z, 10);
        EXPECT_GT(LookDirection().y, 0.99f);  // looking straight ahead
    }
    // The body moves with the target's velocity.
    float velocity[3];
    body->GetVelocity(velocity, 5);
    EXPECT_NEAR(velocity[1], 500, 25);
}

INSTANTIATE_TEST_SUITE_P(Ground, FollowGroundTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FlatTerrain" : "TrackWithoutTerrain");
                         });

// The line of sight from the camera to its target is tested against the
// terrain at a bounded number of points, however far the target is: walked
// in float steps, the test never ended beyond about 5e8 units. The target's
// place is set without its bodies, which do not take part in the follow.
TEST_F(FollowTest, AFarTargetOrAnEndlessClearanceIsFollowedInABoundedTime) {
    Lua("zd.TerrainCreateFlat()");
    bike.m_nState = CBike::kWaiting;  // no look past the target
    const float far = 1e9f;
    for (CPhysicObject* object : bike.m_pCameraTarget)
        object->m_World = math::MatrixTranslation(Row(object->m_World, 3) + math::Vec3{far, 0, 0});
    Camera().UpdateFollow();
    const math::Vec3 followed = Row(Camera().m_Matrix, 3);
    EXPECT_NEAR(followed.x, far, 1e3f) << "it follows the target";

    // An infinite clearance lifts nothing.
    Lua("zd.CameraSetManualParameters(1, 1, 1, math.huge, 0.1, 0, 0.1, 0)");
    Camera().UpdateFollow();
    const math::Vec3 lifted = Row(Camera().m_Matrix, 3);
    EXPECT_NEAR(lifted.x, far, 1e3f);
    EXPECT_TRUE(std::isfinite(lifted.z)) << lifted.z;
}

// The follow mode with the scene's numbers (F1 300, F2 100, F7 50, F11 0)
// over no terrain: the camera 300 behind its target. Each event below either
// puts the body at once at its place behind the (new) target or leaves it
// where it is for the motor to move; either way the view looks at the target
// from the body, upright, the target in the middle half of the view.
class FollowJumpTest : public FollowTest {
protected:
    void SetUp() override {
        FollowTest::SetUp();
        bike.m_nState = CBike::kWaiting;  // no look past the target
        MakeCameraBody({0, 750, 0});
        Lua("zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 0.8, 0, 1)");
        Lua("zd.CameraSetMode(2)");
        Update();
    }
    void Update() {
        Camera().Update(0.01f);
        app.m_Frustum.Update();
    }
    static void Move(CBike& target, const math::Vec3& by) {
        for (CPhysicObject* object : target.m_pCameraTarget)
            object->SetTransform(math::MatrixTranslation(Row(object->m_World, 3) + by), 1, 1, 1, 1);
    }
    static math::Vec3 Centre(const CBike& target) {
        return (Row(target.m_pCameraTarget[0]->m_World, 3) + Row(target.m_pCameraTarget[1]->m_World, 3)) / 2;
    }
    // The view of the last update shows the target upright in the middle.
    void ExpectTargetInView(const CBike& target) {
        const math::Vec3 ndc = app.m_Frustum.Project(Centre(target));
        EXPECT_LE(std::fabs(ndc.x), 0.5f);
        EXPECT_LE(std::fabs(ndc.y), 0.5f);
        EXPECT_GT(ndc.z, 0);
        EXPECT_GT(app.m_Frustum.m_InverseView[1][2], 0.9f) << "up stays up";
    }
    FollowedBike other;
};

TEST_F(FollowJumpTest, ARespawnOrAFarTargetPutsTheCameraAtItsPlaceANearOneIsTravelledTo) {
    ExpectNear(BodyPosition(), {0, 750, 0}, 1e-2);
    other.Init(&app);
    other.m_nState = CBike::kWaiting;
    other.m_pCameraTarget = {Sphere({400, 1000, 0}), Sphere({400, 1100, 0})};

    struct Event {
        const char* name;
        std::function<void()> happen;
        CBike* target;
        bool jumps;
    };
    const Event events[] = {
        {"the target rides on",
         [&] {
             Move(bike, {0, 25, 0});
         },
         &bike, false},
        {"the target respawns 30 m away",
         [&] {
             Move(bike, {2000, -2000, 0});
         },
         &bike, true},
        {"the camera is left 10 m behind",
         [&] {
             Camera().SetTransform(math::MatrixTranslation(Centre(bike) - math::Vec3{0, 1000, 0}));
         },
         &bike, true},
        {"a new target 20 m off", [&] { Camera().SetTarget(&other); }, &other, true},
        {"a new target 5 m off",
         [&] {
             Move(bike, Centre(other) - Centre(bike) + math::Vec3{400, 0, 0});
             Camera().SetTarget(&bike);
         },
         &bike, false},
    };
    for (const Event& event : events) {
        SCOPED_TRACE(event.name);
        event.happen();
        const math::Vec3 placed = BodyPosition();
        Update();
        if (event.jumps)
            ExpectNear(BodyPosition(), Centre(*event.target) - math::Vec3{0, 300, 0}, 1e-2);
        else
            ExpectNear(BodyPosition(), placed, 1e-3);
        ExpectTargetInView(*event.target);
    }
}

// Whatever turned the camera's body (a tumble, a motor gone wrong), the view
// it gives is upright and looks at the target.
TEST_F(FollowJumpTest, TheViewStaysUprightWhateverTurnedTheBody) {
    dMatrix3 upsideDown;
    dRFromAxisAndAngle(upsideDown, 0, 1, 0.2, math::kPi);
    dBodySetRotation(body->m_Body, upsideDown);
    dBodySetAngularVel(body->m_Body, 3, 1, 2);
    app.m_Physic.Step(0.01f);
    Update();
    ExpectTargetInView(bike);
    ExpectNear(Row(body->m_World, 1), Row(Camera().m_Matrix, 1), 1e-4,
               "the body took the camera's orientation");
    const dReal* spin = dBodyGetAngularVel(body->m_Body);
    EXPECT_EQ(spin[0] * spin[0] + spin[1] * spin[1] + spin[2] * spin[2], 0);
}

TEST_F(FollowTest, TowerAndLookAheadModesLookAtTheTarget) {
    // The tower looks from where it stands at the middle of the two objects.
    Camera().SetTransform(math::MatrixTranslation(500, 1050, 0));
    Camera().UpdateTower();
    ExpectNear(LookDirection(), {-1, 0, 0}, 1e-5);
    ExpectNear(Row(Camera().m_Matrix, 3), {500, 1050, 0}, 1e-3);

    // A slow first object: the camera looks along that object's Z axis,
    // from 1000 behind and 100 above it.
    CPhysicObject* first = bike.m_pCameraTarget[0];
    first->SetTransform(math::MatrixRotationX(-math::kPi / 2) * math::MatrixTranslation(0, 1000, 0), 1, 1, 1,
                        1);
    first->ResetHistory();
    Camera().UpdateLookAhead();
    ExpectNear(LookDirection(), {0, 1, 0}, 1e-5);
    ExpectNear(Row(Camera().m_Matrix, 3), {0, 0, 100}, 1e-2);

    // An upright slow object gives no heading: the camera holds.
    first->SetTransform(math::MatrixTranslation(0, 1000, 0), 1, 1, 1, 1);
    const math::Matrix before = Camera().m_Matrix;
    Camera().UpdateLookAhead();
    EXPECT_EQ(std::memcmp(&before, &Camera().m_Matrix, sizeof(before)), 0);
}

TEST_F(FollowTest, ANewTargetTakesTheCameraThreshold) {
    EXPECT_EQ(bike.m_fShaking, 1.0f);  // the camera's threshold at Init
    EXPECT_EQ(bike.m_fCameraStateThreshold, 1.0f);
    bike.m_fShaking = 0.25f;
    Camera().SetTarget(&bike);  // the same target: nothing changes
    EXPECT_EQ(bike.m_fShaking, 0.25f);
    // The follow parameters' last number is the threshold of the present
    // target and of targets to come.
    Lua("zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 0.5, 0, 3)");
    EXPECT_EQ(bike.m_fCameraStateThreshold, 3.0f);
    EXPECT_EQ(bike.m_fShaking, 0.25f);
    FollowedBike next;
    Camera().SetTarget(&next);
    EXPECT_EQ(next.m_fShaking, 3.0f);
    EXPECT_EQ(next.m_fCameraStateThreshold, 3.0f);
    Camera().SetTarget(nullptr);
}

// A scene script builds the camera's body from a mesh frame, joins it to
// the world with the two motors and ties the camera to them: under gravity
// the body hangs where the camera is placed and turns to look where it
// looks.
constexpr char kCameraMesh[] = R"(xof 0303txt 0032
Frame Camera {
  Mesh {
    8;
    -10;-10;-10;, 10;-10;-10;, 10;10;-10;, -10;10;-10;, -10;-10;10;, 10;-10;10;, 10;10;10;, -10;10;10;;
    2; 3;0,2,1;, 3;4,5,6;;
  }
}
)";

TEST_F(CameraTest, AScriptedCameraBodyHoldsTheTowerView) {
    WriteFile("models/camera.x", kCameraMesh);
    std::string effect;
    ASSERT_TRUE(
        platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
    WriteFile("skinning/SkinnedMesh.fx", effect);
    Lua(R"(
        zd.PhysicSetProperties(-981, 0.001, 10, 1)
        m = zd.MeshCreate('models/camera.x')
        zd.MeshPreCreateObject(m, 8, 1)
        zd.ObjectsCreate()
        linear = zd.JointCreate(0, 10, m, -1, 'Camera', -1)
        angular = zd.JointCreate(0, 9, m, -1, 'Camera', -1)
        zd.JointSetAxis(angular, 1, -1, -1, 0, 0, 1)
        zd.JointSetAxis(angular, 3, -1, -1, 1, 0, 0)
        zd.CameraSetTransform(0, -1000, 500, 0, 0, 0)
        zd.CameraSetPhysicObjectAndJoints(m, 'Camera', linear, angular)
        zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 20, 0, 0, 0, 0, 0.2, 0, 0.2, 0, 0.2, 0, 1)
        zd.CameraSetTowerParameters(0.2, 0)
        zd.CameraSetMode(1)
    )");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    for (int i = 0; i < 200; ++i)
        Frame(0.01f);
    const math::Vec3 eye = app.m_Frustum.GetEyePosition();
    ExpectNear(eye, {0, -1000, 500}, 6);
    const math::Vec3 look = -Row(app.m_Frustum.m_InverseView, 2);
    ExpectNear(look, math::Vec3Normalize(math::Vec3{0, 1000, -500}), 0.01f);
}

}  // namespace
