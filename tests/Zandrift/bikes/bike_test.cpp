// The bike in a headless physics world: holding, riding, crashing and
// respawning, what one step does to its joints, its state changes, its
// checkpoints and its respawn search.
#include <cmath>
#include <limits>

#include "bikefixture.h"
#include "platform/input/keycodes.h"
#include "platform/math/math.h"

namespace {

constexpr int kUp = 200;
constexpr float kPi = 3.14159265358979f;

// The script-numbered low and high stop of a joint's first axis.
std::pair<float, float> StopsOf(CZandrift& app, int joint, int axis = 0) {
    dJointID j = app.m_JointId[joint];
    switch (app.m_JointRecord[joint].m_Kind) {
        case odeext::JointKind::Hinge:
            return {static_cast<float>(dJointGetHingeParam(j, dParamLoStop)),
                    static_cast<float>(dJointGetHingeParam(j, dParamHiStop))};
        case odeext::JointKind::Hinge2:
            return {static_cast<float>(dJointGetHinge2Param(j, dParamLoStop)),
                    static_cast<float>(dJointGetHinge2Param(j, dParamHiStop))};
        case odeext::JointKind::AngularMotor:
            return {static_cast<float>(dJointGetAMotorParam(j, dParamLoStop + axis * dParamGroup)),
                    static_cast<float>(dJointGetAMotorParam(j, dParamHiStop + axis * dParamGroup))};
        default:
            return {0, 0};
    }
}

bool IsAttached(CZandrift& app, int joint) {
    return dJointGetBody(app.m_JointId[joint], 0) != nullptr ||
           dJointGetBody(app.m_JointId[joint], 1) != nullptr;
}

// ---- Riding in the physics world ------------------------------------------------------------

TEST_F(BikeSceneTest, AWaitingBikeIsHeldByItsWheelLock) {
    BuildBike();
    const math::Vec3 start = BodyPosition();
    Ride(100);
    EXPECT_EQ(bike->GetStateValue(), CBike::kWaiting);
    EXPECT_TRUE(IsAttached(app, bike->m_nWheelLock));
    const math::Vec3 now = BodyPosition();
    EXPECT_LT(std::fabs(now.x - start.x), 5);
    EXPECT_LT(std::fabs(now.y - start.y), 5);
    EXPECT_GT(BodyUp(), 0.99f);
}

TEST_F(BikeSceneTest, ThrottleStartsTheBikeAndDrivesItAlongTheMeshsY) {
    BuildBike();
    Ride(150, {kUp});
    EXPECT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_FALSE(IsAttached(app, bike->m_nWheelLock));
    const math::Vec3 p = BodyPosition();
    EXPECT_GT(p.y, 200);
    EXPECT_LT(std::fabs(p.x), 0.2f * p.y);
    EXPECT_GT(BodyUp(), 0.9f);
    EXPECT_GT(bike->m_fDriveForce, 0);
    EXPECT_TRUE(IsAttached(app, static_cast<int>(Global("seat"))));
}

// The body is turned half round against the mesh, so riding along +Y keeps
// its heading at +-pi all the way: the stored angles must stay continuous.
TEST_F(BikeSceneTest, AHeadingAcrossPlusMinusPiKeepsRiding) {
    BuildBike();
    Ride(10, {kUp});
    dBodySetAngularVel(bike->m_pBikeObject->m_Body, 0, 0, 0.4);
    // The entry written in the latest step.
    const auto latest = [&] {
        return bike->m_AngleRing[(app.m_Physic.GetRingIndex() + CPhysic::kRingSize - 1) % CPhysic::kRingSize]
            .z;
    };
    const float first = latest();
    float previous = first;
    float largestJump = 0;
    for (int i = 0; i < 200; ++i) {
        Ride(1, {kUp});
        largestJump = std::max(largestJump, std::fabs(latest() - previous));
        previous = latest();
    }
    EXPECT_GT(std::fabs(first), 3.0f);  // it started at the seam
    EXPECT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_LT(largestJump, 0.2f);
    EXPECT_GT(BodyUp(), 0.9f);
    EXPECT_GT(BodyPosition().y, 200);
}

TEST_F(BikeSceneTest, UpsideDownWhileWaitingCrashesAndARespawnRidesOn) {
    BuildBike();
    Ride(5);
    // Turned over about Y, high enough for every part to clear the ground.
    math::Matrix over = math::MatrixRotationY(kPi);
    over[3][2] = 20;
    bike->m_pBikeMesh->SetTransform(over);
    bike->m_pBikeMesh->UpdateFrameMatrices(0);
    bike->m_pRiderMesh->Attach(bike->m_pRiderFrame, &bike->m_pBikeFrame->combined, 0);
    Ride(1);
    EXPECT_EQ(bike->GetStateValue(), CBike::kCrashed);
    EXPECT_EQ(bike->CountEvents(CBike::kEventCrash), 1);
    EXPECT_FALSE(IsAttached(app, static_cast<int>(Global("seat"))));
    EXPECT_FALSE(IsAttached(app, bike->m_nAngularMotor));
    // Lying still long enough, the start request respawns it where it lies.
    Ride(100);
    EXPECT_EQ(bike->GetStateValue(), CBike::kCrashed);
    Ride(1, {kUp});
    EXPECT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_GT(BodyUp(), 0.99f);
    EXPECT_TRUE(IsAttached(app, static_cast<int>(Global("seat"))));
    // The B-joint is let go at every respawn.
    EXPECT_FALSE(IsAttached(app, static_cast<int>(Global("spare"))));
    Ride(50, {kUp});
    EXPECT_EQ(bike->GetStateValue(), CBike::kRiding);
}

// ---- One step -----------------------------------------------------------------------------

TEST_F(BikeSceneTest, OneSlowStepCentresTheSteeringAndHoldsPitchLeanAndHeading) {
    BuildBike("zd.BikeSetAnimatedCharacterJoint(bike, fork, 0.25, 0, 0)");
    bike->Update(0.01f);
    const float m2 = static_cast<float>(odeext::GetAMotorAngle(app.m_JointId[bike->m_nAngularMotor], 2));
    const float expected[3] = {0, 0, m2};
    for (int axis = 0; axis < 3; ++axis) {
        const auto stops = StopsOf(app, bike->m_nAngularMotor, axis);
        EXPECT_NEAR(stops.first, expected[axis] - 0.005f, 1e-4) << axis;
        EXPECT_NEAR(stops.second, expected[axis] + 0.005f, 1e-4) << axis;
    }
    const auto front = StopsOf(app, bike->m_nFrontWheelJoint);
    EXPECT_NEAR(front.first, 0, 1e-6);
    EXPECT_NEAR(front.second, 0.001f, 1e-6);
    EXPECT_EQ(bike->m_fDriveForce, 0);  // waiting: held, no drive force
}

TEST_F(BikeSceneTest, SteeringAtSpeedTurnsTheFrontWheelAndTheForkOppositeWithinTheLimit) {
    // A large heading gain saturates the steering angle at A8.
    BuildBike("zd.BikeSetParametersControlModelA(bike, 0, 0, 0, 0, 1e6, 1e6, 50, 0.5)");
    Ride(60, {kUp});
    ASSERT_EQ(bike->GetStateValue(), CBike::kRiding);
    dBodySetAngularVel(bike->m_pBikeObject->m_Body, 0, 0, 1);
    Ride(3, {kUp});
    const auto front = StopsOf(app, bike->m_nFrontWheelJoint);
    const auto fork = StopsOf(app, bike->m_nForkJoint);
    EXPECT_NEAR(std::fabs(front.first), 0.5f, 1e-5);
    EXPECT_NEAR(front.second - front.first, 0.001f, 1e-5);
    EXPECT_NEAR(fork.first, -front.first, 1e-5);
}

// A control that is not a number counts as released.
class NaNBike : public RecordingBike {
public:
    void GetControls(SBikeState* state) override {
        for (int c = kSteering; c <= kThrottle; ++c)
            Control(*state, c) = std::numeric_limits<float>::quiet_NaN();
    }
    int WantsToStart(float) override { return 1; }
};

TEST_F(BikeSceneTest, NaNControlsCountAsZero) {
    BuildBike("", new NaNBike);
    Ride(30);
    EXPECT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_EQ(bike->m_State.m_fSteering, 0);
    EXPECT_EQ(bike->m_State.m_fThrottle, 0);
    const math::Vec3 p = BodyPosition();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
}

// ---- State changes --------------------------------------------------------------------------

TEST_F(BikeSceneTest, StateChangesSwitchJointsCollisionAndStops) {
    BuildBike(
        "zd.BikeAddStop(bike, fork, 1, 0.1, 0.7) zd.BikeSetControlNoCollisionObjects(bike, r, 'Torso')");
    const int seat = static_cast<int>(Global("seat"));
    CPhysicObject* torso = bike->m_pRiderObject;
    const struct {
        int state;
        bool seatAttached, motorAttached, lockAttached, collision;
        float stop;
    } cases[] = {
        {CBike::kRiding, true, true, false, false, 0.1f},
        {CBike::kCrashed, false, false, false, true, 0.7f},
        {CBike::kRiding, true, true, false, false, 0.1f},
        {CBike::kWaiting, true, true, true, false, 0.1f},
    };
    for (const auto& c : cases) {
        bike->m_State.m_fThrottle = -1;
        bike->SetState(c.state);
        EXPECT_EQ(bike->GetStateValue(), c.state);
        EXPECT_EQ(IsAttached(app, seat), c.seatAttached) << c.state;
        EXPECT_EQ(IsAttached(app, bike->m_nAngularMotor), c.motorAttached) << c.state;
        EXPECT_EQ(IsAttached(app, bike->m_nWheelLock), c.lockAttached) << c.state;
        EXPECT_EQ(torso->m_bCollision != 0, c.collision) << c.state;
        const auto stops = StopsOf(app, bike->m_nForkJoint);
        EXPECT_NEAR(stops.first, -c.stop, 1e-6) << c.state;
        EXPECT_NEAR(stops.second, c.stop, 1e-6) << c.state;
    }
    // Only the crash reported event 2 and cleared the controls.
    EXPECT_EQ(bike->CountEvents(CBike::kEventCrash), 1);
    bike->SetState(CBike::kCrashed);
    EXPECT_EQ(bike->m_State.m_fThrottle, 0);
    bike->SetState(CBike::kCrashed);
    EXPECT_EQ(bike->CountEvents(CBike::kEventCrash), 2);
    // The crash count counts entries into the state, not calls.
    EXPECT_EQ(bike->m_nCrashes, 2);
}

TEST_F(BikeSceneTest, HoldingNeedsAHardBrakeBelowTheMinimumSpeed) {
    BuildBike();
    bike->SetState(CBike::kRiding);
    bike->m_State.m_vYAxis = {0, -1, 0};  // travelling along +Y
    const struct {
        int state;
        float forwardSpeed, throttle;
        int holding;
    } cases[] = {
        {CBike::kWaiting, 500, -1, 1}, {CBike::kRiding, 0, 0.5f, 0}, {CBike::kRiding, 0, 0.51f, 1},
        {CBike::kRiding, 49, 1, 1},    {CBike::kRiding, 51, 1, 0},   {CBike::kRiding, -300, 1, 1},
        {CBike::kRiding, 0, -1, 0},
    };
    CPhysicObject& body = *bike->m_pBikeObject;
    for (const auto& c : cases) {
        bike->m_nState = c.state;
        bike->m_State.m_fThrottle = c.throttle;
        // A steady motion history along +Y.
        const int r = app.m_Physic.GetRingIndex();
        for (int k = 0; k < CPhysic::kRingSize; ++k)
            body.m_Ring[(r + CPhysic::kRingSize - k) % CPhysic::kRingSize] = {0, -c.forwardSpeed * k * 0.01f,
                                                                              0};
        EXPECT_EQ(bike->IsHolding(), c.holding) << c.state << " " << c.forwardSpeed << " " << c.throttle;
    }
}

TEST_F(BikeSceneTest, TheRecordReadsTheAngleRingBeforeThisStepsUpdate) {
    BuildBike();
    for (int i = 0; i < CPhysic::kRingSize; ++i)
        bike->m_AngleRing[i] = {0.01f * i, -0.02f * i, 0.03f * i};
    const int r = app.m_Physic.GetRingIndex();
    SBikeState state;
    bike->GetState(&state);
    EXPECT_FLOAT_EQ(state.m_vAngles.x, 0.01f * r);
    const int back = (r + 40) % CPhysic::kRingSize;
    const float dt = app.m_Physic.GetLastStepTime();
    EXPECT_NEAR(state.m_vAngleRates.z, (0.03f * r - 0.03f * back) / (10 * dt), 1e-3);
    EXPECT_EQ(state.m_fSteering, 0);
    EXPECT_EQ(state.m_fReserved, 0);
    // Rates over other spans; a span the ring cannot hold is cut to it.
    const int ten = (r + CPhysic::kRingSize - 10) % CPhysic::kRingSize;
    EXPECT_NEAR(bike->GetAngleRate(10).x, (0.01f * r - 0.01f * ten) / (10 * dt), 1e-3);
    EXPECT_TRUE(std::isfinite(bike->GetAngleRate(0).x));
    EXPECT_TRUE(std::isfinite(bike->GetAngleRate(500).x));
}

// ---- Checkpoints and respawn --------------------------------------------------------------

class BikeCourseTest : public BikeSceneTest {
protected:
    // Waypoints 100 apart along +Y from y = 200, each 1000 wide.
    void SetStraightCourse(int count) {
        app.m_DirtBike.m_WayPointList.Clear();
        for (int i = 0; i < count; ++i)
            app.m_DirtBike.AddWayPoint({1000, {0, 200 + 100.0f * i, 0}, {0, 1, 0}});
    }
    void MoveBodyTo(float y) {
        bike->m_pBikeObject->m_World[3][0] = 0;
        bike->m_pBikeObject->m_World[3][1] = y;
    }
};

TEST_F(BikeCourseTest, CheckpointsCountWhileRidingAndLapsInAnyState) {
    BuildBike();
    SetStraightCourse(3);
    bike->m_nState = CBike::kWaiting;
    bike->m_fCheckpointTimer = 1;
    // Waypoint 0 passed while waiting starts lap 1 and restarts the timer;
    // no checkpoint event while waiting.
    for (float y : {150.0f, 250.0f})
        MoveBodyTo(y), app.m_WayPoints.Update(0.01f, *bike);
    EXPECT_EQ(bike->m_Checkpoint.m_nNextCheckpoint, 1);
    EXPECT_EQ(bike->m_Checkpoint.m_LapTimes.size(), 1u);
    EXPECT_FLOAT_EQ(bike->m_fCheckpointTimer, 30);
    EXPECT_TRUE(bike->m_Events.empty());
    bike->m_nState = CBike::kRiding;
    for (float y : {350.0f, 450.0f, 150.0f, 250.0f})
        MoveBodyTo(y), app.m_WayPoints.Update(0.01f, *bike);
    EXPECT_EQ(bike->CountEvents(CCheckpointRider::kEventInside), 3);
    EXPECT_EQ(bike->CountEvents(CCheckpointRider::kEventLap), 1);
}

TEST_F(BikeCourseTest, ATimeOutAtCheckpointZeroRespawnsAtTheLastWaypoint) {
    BuildBike();
    SetStraightCourse(5);
    bike->SetState(CBike::kRiding);
    bike->m_fCheckpointTimer = 0;
    bike->Update(0.01f);
    ASSERT_EQ(bike->CountEvents(CBike::kEventTimeout), 1);
    // Waypoint -1 is waypoint 4 at y = 600; the bike stands 100 behind it.
    const math::Matrix& placed = bike->m_pBikeMesh->GetTransform();
    EXPECT_NEAR(placed[3][1], 500, 1e-3);
    EXPECT_NEAR(placed[1][1], 1, 1e-5);
    EXPECT_NEAR(bike->m_fCheckpointTimer, 30, 0.02f);  // less this step
}

TEST_F(BikeCourseTest, TheRespawnSearchAlternatesSidesAndStepsBackPastObstacles) {
    BuildBike();
    SetStraightCourse(5);
    // Candidates behind waypoint 2 (y = 400) on the ground: base (0, 300),
    // then 100 further out on either side in turn (right is +x), then 100
    // further back.
    constexpr float kGround = -100;
    const struct {
        std::vector<math::Vec3> obstacles;  // radius 10 each
        float x, y;
    } cases[] = {
        {{}, 0, 300},
        // The base is taken and 100 to the left is within 100 of it.
        {{{0, 300, kGround}}, 200, 300},
        {{{0, 300, kGround}, {200, 300, kGround}}, -300, 300},
        // A wall across the road: 100 back is still too close.
        {{{-400, 300, kGround},
          {-300, 300, kGround},
          {-200, 300, kGround},
          {-100, 300, kGround},
          {0, 300, kGround},
          {100, 300, kGround},
          {200, 300, kGround},
          {300, 300, kGround},
          {400, 300, kGround}},
         0,
         100},
        {{{0, 410, kGround}}, -100, 300},  // surface exactly 100 away: rejected
        {{{0, 411, kGround}}, 0, 300},
    };
    for (const auto& c : cases) {
        app.m_ObstacleList.Clear();
        app.m_ObstacleList.CopyList();
        for (const math::Vec3& o : c.obstacles)
            app.m_ObstacleList.Add(o, 0, 10, nullptr);
        bike->PlaceOnTrack(2, 2, 1, 1, 0);
        const math::Matrix& placed = bike->m_pBikeMesh->GetTransform();
        EXPECT_NEAR(placed[3][0], c.x, 1e-3) << c.obstacles.size();
        EXPECT_NEAR(placed[3][1], c.y, 1e-3) << c.obstacles.size();
        EXPECT_NEAR(placed[3][2], -90, 1e-3);  // 10 above the flat ground at -100
    }
}

// The respawn heading's spread comes from a script: a spread so wide that
// the turned heading's length overflows left the bike with no direction and
// its bodies with a rotation the physics library stops the program on. Any
// spread places the bike upright, facing a direction along the ground.
TEST_F(BikeCourseTest, AnyHeadingSpreadPlacesTheBikeUpright) {
    BuildBike();
    SetStraightCourse(5);
    const float inf = std::numeric_limits<float>::infinity();
    for (float spread : {0.0f, 0.2f, -3e19f, 1e30f, -1e30f, inf, -inf, std::nanf("")}) {
        bike->PlaceOnTrack(2, 2, 1, 1, spread);
        const math::Matrix& placed = bike->m_pBikeMesh->GetTransform();
        EXPECT_NEAR(placed[0][0] * placed[0][0] + placed[0][1] * placed[0][1], 1, 1e-5) << spread;
        EXPECT_NEAR(placed[1][0] * placed[1][0] + placed[1][1] * placed[1][1], 1, 1e-5) << spread;
        EXPECT_NEAR(placed[2][2], 1, 1e-5) << spread;
        EXPECT_NEAR(placed[3][2], -90, 1e-3) << spread;
    }
}

TEST_F(BikeCourseTest, AJustPlacedRidingBikeRegistersAsSlow) {
    BuildBike();
    SetStraightCourse(5);
    bike->SetState(CBike::kRiding);
    bike->m_State.m_vVelocity = {0, 2000, 0};  // the record of the step before
    app.m_ObstacleList.CopyList();
    bike->PlaceOnTrack(2, 2, 1, 1, 0);
    ASSERT_EQ(app.m_ObstacleList.m_Slow.size(), 1u);
    EXPECT_TRUE(app.m_ObstacleList.m_Fast.empty());
    // A second bike placed at the same waypoint in the same step keeps clear.
    const math::Vec3 first = app.m_ObstacleList.m_Slow[0].m_Position;
    EXPECT_FALSE(app.m_ObstacleList.QueryNear(first).empty());
}

TEST_F(BikeCourseTest, RespawnLaunchesEveryBodyWithASteadyHistory) {
    BuildBike("zd.BikeSetRespawnParameters(bike, 400, 100)");
    SetStraightCourse(5);
    bike->PlaceOnTrack(2, 2, 1, 1, 0);
    const int r = app.m_Physic.GetRingIndex();
    for (CPhysicObject* o : {bike->m_pBikeObject, bike->m_pRiderObject}) {
        const dReal* v = dBodyGetLinearVel(o->m_Body);
        EXPECT_NEAR(v[1], 400, 1e-3);
        float velocity[3];
        o->GetVelocity(velocity, 30);
        EXPECT_NEAR(velocity[1], 400, 0.5f);
        EXPECT_NEAR(velocity[0], 0, 0.5f);
    }
    for (const math::Vec3& a : bike->m_AngleRing) {
        EXPECT_EQ(a.z, bike->m_AngleRing[r].z);
    }
}

}  // namespace

namespace {

// ---- Player controls and texts --------------------------------------------------------------

TEST_F(BikeSceneTest, KeysMakeTheFourControls) {
    BuildBike();
    const struct {
        std::vector<int> keys;
        float steering, pitch, lean, throttle;
    } cases[] = {
        {{}, 0, 0, 0, 0},    {{205}, 1, 0, 0, 0},  {{203}, -1, 0, 0, 0}, {{205, 203}, 0, 0, 0, 0},
        {{31}, 0, 1, 0, 0},  {{17}, 0, -1, 0, 0},  {{32}, 0, 0, 1, 0},   {{30}, 0, 0, -1, 0},
        {{208}, 0, 0, 0, 1}, {{200}, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        Press(c.keys);
        for (int key : c.keys)
            app.GetInput().GetKeyboard().SetKey(key, true);
        app.HandleKeys();
        SBikeState state{};
        bike->GetControls(&state);
        EXPECT_EQ(state.m_fSteering, c.steering);
        EXPECT_EQ(state.m_fPitch, c.pitch);
        EXPECT_EQ(state.m_fLean, c.lean);
        EXPECT_EQ(state.m_fThrottle, c.throttle);
        app.GetInput().GetKeyboard().ReleaseAll();
    }
}

TEST_F(BikeSceneTest, EnterRestartsTheRiderAtTheLastCheckpoint) {
    BuildBike();
    app.m_DirtBike.m_WayPointList.Clear();
    for (int i = 0; i < 4; ++i)
        app.m_DirtBike.AddWayPoint({1000, {0, 1000 + 100.0f * i, 0}, {0, 1, 0}});
    bike->m_Checkpoint.m_nNextCheckpoint = 3;
    bike->m_fCheckpointTimer = 1;
    Press({28});
    SBikeState state{};
    bike->GetControls(&state);
    EXPECT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_NEAR(bike->m_pBikeMesh->GetTransform()[3][1], 1100, 1e-3);  // 100 behind waypoint 2
    EXPECT_EQ(bike->m_fCheckpointTimer, 30);
}

TEST_F(BikeSceneTest, AComputerBikeWithoutItsAIIgnoresThePlayersKeys) {
    BuildBike();
    Lua("zd.BikeCreate(1, 2, 'Cy')");
    CBike* computer = app.m_pBike[1];
    // A computer bike starts when its delay has run down, whatever the keys.
    static_cast<CComputerBike*>(computer)->m_fStartDelay = 1.0f;
    app.GetInput().GetKeyboard().SetKey(200, true);
    app.HandleKeys();
    EXPECT_EQ(bike->WantsToStart(0.01f), 1);
    EXPECT_EQ(computer->WantsToStart(0.01f), 0);
    SBikeState state{};
    computer->GetControls(&state);
    EXPECT_EQ(state.m_fThrottle, 0);
    bike->GetControls(&state);
    EXPECT_EQ(state.m_fThrottle, -1);
}

TEST_F(BikeSceneTest, TelemetryShowsEngineSpeedGearAndSpeed) {
    BuildBike();
    app.m_Dialog.AddStatic(CBike::kTelemetryControl);
    Ride(10, {200});
    bike->m_fEngineSpeed = 8123.9f;
    bike->m_nGear = 3;
    bike->DrawTelemetry();
    float v[3];
    bike->m_pBikeObject->GetVelocity(v, 5);
    const int kmh = static_cast<int>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * 3600 / 100000);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Rpm  8123 Gear 3\nSpeed %3d km/h.\n", kmh);
    EXPECT_EQ(app.m_Dialog.GetText(CBike::kTelemetryControl), expected);
    EXPECT_GT(kmh, 0);
}

}  // namespace

namespace {

// The drive force's size after one step at a steady forward speed (along
// the mesh's +Y) with the throttle (Up) or the brake (Down) held.
TEST_F(BikeSceneTest, BrakingStopsAtTheReferenceSpeedAndDragGrowingWithSpeedOpposesTheMotion) {
    BuildBike();
    Ride(30, {kUp});  // riding, both wheels on the ground
    bike->m_fB[26] = 7;
    const float full = bike->m_fB[18];
    // The air's drag grows with the square of the speed: 0.01 x 2000^2 at
    // 2000 units per second, 4 times that at 4000.
    const float air = 0.01f;
    const struct {
        float forward;
        int key;
        float b19;
        float force;
    } cases[] = {
        {4000, 208, 0, 7},         // braking above the reference speed: only the drag
        {4000, kUp, 0, full - 7},  // the throttle side is never limited
        {1000, 208, 0, full + 7},
        {0, kUp, 0, full},                    // slower than A7: no drag
        {-1000, kUp, 0, full + 7},            // rolling backwards, the drag pushes forward
        {-1000, 208, 0, 0},                   // braking while slow: held, no force
        {0, kUp, air, full},                  // at rest no air drag
        {2000, kUp, air, full - 7 - 40000},   // it slows the throttle's push...
        {4000, kUp, air, full - 7 - 160000},  // ...four times as much at twice the speed
        {4000, 208, air, 7 + 160000},         // and acts above the reference speed
        {-2000, kUp, air, full + 7 + 40000},  // against the motion backwards too
    };
    CPhysicObject& body = *bike->m_pBikeObject;
    for (const auto& c : cases) {
        bike->m_fB[19] = c.b19;
        bike->m_nState = CBike::kRiding;
        const int r = app.m_Physic.GetRingIndex();
        for (int k = 0; k < CPhysic::kRingSize; ++k)
            body.m_Ring[(r + CPhysic::kRingSize - k) % CPhysic::kRingSize] = {0, -c.forward * k * 0.01f, 0};
        app.GetInput().GetKeyboard().ReleaseAll();
        app.GetInput().GetKeyboard().SetKey(c.key, true);
        app.HandleKeys();
        bike->Update(0.01f);
        EXPECT_NEAR(bike->m_fDriveForce, std::fabs(c.force), 1) << c.forward << " " << c.key << " " << c.b19;
    }
}

}  // namespace

namespace {

// B20 = -40, B21 = 100 over the ground at -100: the fraction rises from 0
// with the body at -60 to 1 with it at 40.
TEST_F(BikeSceneTest, TheAirborneFractionRisesWithTheHeightUnlessAWheelTouches) {
    BuildBike();
    const struct {
        float bodyZ;
        bool wheelTouches;
        float airborne;
    } cases[] = {
        {-90, false, 0}, {-50, false, 0.1f}, {0, false, 0.6f}, {500, false, 1}, {500, true, 0},
    };
    CPhysicObject* front = bike->WheelObject(bike->m_nFrontWheelJoint);
    for (const auto& c : cases) {
        bike->m_pBikeObject->m_World[3][2] = c.bodyZ;
        front->m_bInContact = c.wheelTouches ? 1 : 0;
        bike->Update(0.01f);
        EXPECT_NEAR(bike->m_fAirborne, c.airborne, 1e-5) << c.bodyZ;
        EXPECT_EQ(bike->m_bWheelOnTerrain, 0);
    }
}

}  // namespace
