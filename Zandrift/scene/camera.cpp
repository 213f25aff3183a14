#include "Zandrift/scene/camera.h"

#include <cmath>
#include <optional>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "platform/framework/sound.h"
#include "platform/input/keycodes.h"
#include "platform/math/math.h"

namespace {

constexpr math::Vec3 kUp{0, 0, 1};
// Paddle inputs of the fly mode.
constexpr int kAxisX = 4, kAxisY = 5, kAxisZ = 6, kAxisRz = 7;
constexpr int kButtonDown = 268, kButtonRollRight = 269, kButtonUp = 270, kButtonRollLeft = 271;
constexpr float kDeadZone = 0.2f;
constexpr int kKeyLeftAlt = 56, kKeyLeftCtrl = 29;
constexpr float kFastFly = 10;
constexpr float kMouseScale = 50;
// The angular motor holds the body within this of the camera's orientation.
constexpr dReal kAngularTolerance = 0.0001;
// The linear motor's high stops lie this far above the low ones.
constexpr dReal kStopSpan = 5.0;
// Steps of the velocity estimates.
constexpr int kVelocitySteps = 5, kLookAheadSteps = 49;
constexpr float kLookAheadMinSpeed = 100, kLookAheadReach = 1000, kLookAheadHeight = 100;
constexpr int kRiding = 2;

// The follow mode's hold on its target. A target point that moves farther
// than this in one step (360 km/h) was put elsewhere (a respawn).
constexpr float kTeleportStep = 100;
// The camera is put straight behind the target when it is farther from it
// than this many times its following distance F1.
constexpr float kFarBehind = 2;
// The look may lead the target by at most this angle (radians), so that the
// target stays within the middle half of the view.
constexpr float kMaxLead = 0.14f;
// The line of sight from the wanted position to the target is tested
// against the terrain every kSightStep, up to kSightEnd before the target
// (the ground under the bike itself), and must pass kSightMargin above it.
constexpr float kSightStep = 25, kSightEnd = 100, kSightMargin = 30;
// A longer line of sight (4 km and more) is tested at this many points.
constexpr int kMostSightSteps = 16384;
// Steps a camera may stay where it cannot see its target before it is put
// at its place.
constexpr int kBlockedSteps = 30;

// The keys' flying while the race is paused: forward speed (cm/s) and
// turning rate (rad/s).
constexpr float kKeyFlySpeed = 1500, kKeyTurnRate = 1;

// Left Alt or Left Ctrl held: ten times faster.
bool FastFly(const CInput& input) {
    return input.IsPressed(kKeyLeftAlt) || input.IsPressed(kKeyLeftCtrl);
}

void SetRow(math::Matrix& m, int row, const math::Vec3& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

math::Vec3 Velocity(const CPhysicObject& object, int steps) {
    float v[3];
    object.GetVelocity(v, steps);
    return {v[0], v[1], v[2]};
}

// A normalised vector, or none for a zero one.
std::optional<math::Vec3> Direction(const math::Vec3& v) {
    const float length = math::Vec3Length(v);
    if (!(length > 1e-6f)) return std::nullopt;
    return v / length;
}

// The look point moved towards the target so that, seen from the eye, it
// leads the target by at most kMaxLead.
math::Vec3 LeadWithinView(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& look) {
    const std::optional<math::Vec3> toTarget = Direction(target - eye);
    const std::optional<math::Vec3> toLook = Direction(look - eye);
    if (!toTarget || !toLook) return look;
    const float cosine = math::Vec3Dot(*toTarget, *toLook);
    if (cosine >= std::cos(kMaxLead)) return look;
    const std::optional<math::Vec3> aside = Direction(*toLook - *toTarget * cosine);
    if (!aside) return target;  // straight away from the target
    const math::Vec3 way = *toTarget * std::cos(kMaxLead) + *aside * std::sin(kMaxLead);
    return eye + way * math::Vec3Length(look - eye);
}

// ---- What the camera reads of its target bike --------------------------------------------------

CPhysicObject* CameraObject(const CBike& bike, int i) {
    return bike.m_pCameraTarget[i];
}

math::Vec3 ObjectPosition(const CPhysicObject& object) {
    return math::MatrixRow(object.m_World, 3);
}

}  // namespace

std::optional<CCamera::SLookAt> CCamera::LookAt(const math::Vec3& eye, const math::Vec3& at) {
    const math::Vec3 way = at - eye;
    const float length = math::Vec3Length(way);
    if (!(length > 1e-6f) || math::Vec3Length(math::Vec3Cross(way / length, kUp)) < 1e-6f)
        return std::nullopt;
    const math::Matrix view = math::MatrixLookAtRH(eye, at, kUp);
    const std::optional<math::Matrix> world = math::MatrixInverse(view);
    if (!world) return std::nullopt;
    return SLookAt{view, *world};
}

// ---- Life cycle -------------------------------------------------------------------------------

void CCamera::Init(CZandrift* app) {
    m_pApp = app;
    m_nMode = kHold;
    m_Matrix = math::Matrix();
    m_ViewMatrix = math::Matrix();
    m_fManual = {1, 1, 1, 1};
    m_fFollow = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    m_nPreviousMouse = {};
    m_pTarget = nullptr;
    m_bNewTarget = true;
    m_vLastTarget = {};
    m_nBlockedSteps = 0;
    m_pCameraObject = nullptr;
    m_LinearMotor = nullptr;
    m_AngularMotor = nullptr;
    m_Softness.fill(SSoftness{});
    m_bFollowSet = m_bTowerSet = m_bManualSet = 0;
    m_bInitialised = 1;
    m_fThreshold = 1.0f;
    UpdateTarget();
}

void CCamera::Release() {
    m_pCameraObject = nullptr;
    m_LinearMotor = nullptr;
    m_AngularMotor = nullptr;
    m_pTarget = nullptr;
    m_bInitialised = 0;
}

void CCamera::UpdateTarget() {
    if (m_pApp) {
        const CMouse& mouse = m_pApp->m_Mouse;
        m_nPreviousMouse = {mouse.m_nX, mouse.m_nY, mouse.m_nWheel};
    }
    ApplyJointParameters();
}

void CCamera::ApplyJointParameters() {
    if (!m_LinearMotor) return;
    const auto linear = [this](SSoftness s) {
        for (int axis = 0; axis < 3; ++axis) {
            dJointSetLMotorParam(m_LinearMotor, dParamStopERP + dParamGroup * axis, s.erp);
            dJointSetLMotorParam(m_LinearMotor, dParamStopCFM + dParamGroup * axis, s.cfm);
        }
    };
    const auto angular = [this](SSoftness axis1, SSoftness axes23) {
        if (!m_AngularMotor) return;
        for (int axis = 0; axis < 3; ++axis) {
            const SSoftness s = axis == 0 ? axis1 : axes23;
            dJointSetAMotorParam(m_AngularMotor, dParamStopERP + dParamGroup * axis, s.erp);
            dJointSetAMotorParam(m_AngularMotor, dParamStopCFM + dParamGroup * axis, s.cfm);
        }
    };
    switch (m_nMode) {
        case kManual:
            linear(m_Softness[kManualLinear]);
            angular(m_Softness[kManualAngular], m_Softness[kManualAngular]);
            break;
        case kTower:
            angular(m_Softness[kTowerAngular], m_Softness[kTowerAngular]);
            break;
        case kFollow:
            linear(m_Softness[kFollowLinear]);
            angular(m_Softness[kFollowAngularAxis1], m_Softness[kFollowAngularAxes23]);
            break;
        default:
            break;
    }
}

// ---- Parameters, target, mode and transform -------------------------------------------------------

void CCamera::SetManualParameters(const std::array<float, 4>& numbers, SSoftness angular, SSoftness linear) {
    m_fManual = numbers;
    m_Softness[kManualAngular] = angular;
    m_Softness[kManualLinear] = linear;
    m_bManualSet = 1;
    ApplyJointParameters();
}

void CCamera::SetFollowParameters(const std::array<float, 11>& numbers, SSoftness axis1, SSoftness axes23,
                                  SSoftness linear, float threshold) {
    m_fFollow = numbers;
    m_Softness[kFollowAngularAxis1] = axis1;
    m_Softness[kFollowAngularAxes23] = axes23;
    m_Softness[kFollowLinear] = linear;
    m_fThreshold = threshold;
    m_bFollowSet = 1;
    ApplyJointParameters();
    if (m_pTarget) m_pTarget->m_fCameraStateThreshold = threshold;
}

void CCamera::SetTowerParameters(SSoftness angular) {
    m_Softness[kTowerAngular] = angular;
    m_bTowerSet = 1;
    ApplyJointParameters();
}

void CCamera::SetTarget(CBike* bike) {
    if (bike == m_pTarget) return;
    m_pTarget = bike;
    m_bNewTarget = true;
    if (!bike) return;
    bike->m_fShaking = m_fThreshold;
    bike->m_fCameraStateThreshold = m_fThreshold;
}

void CCamera::SetMode(int mode) {
    if (mode == m_nMode) return;
    m_nMode = mode;
    UpdateTarget();
    Cursor cursor = kArrowCursor;
    if (mode == kManual && m_pCameraObject) {
        // Manual flying starts where the body is.
        SetTransform(m_pCameraObject->m_World);
        cursor = kMoveCursor;
    }
    if (m_pApp) m_pApp->GetFramework().SetCursorShape(cursor);
}

// Whether the object's body is in the camera's world already (tied before).
bool CCamera::RidesCameraWorld(const CPhysicObject* object) const {
    return object && object->m_Body && m_pApp &&
           dBodyGetWorld(object->m_Body) == m_pApp->m_Physic.GetCameraWorld();
}

void CCamera::SetPhysicObjectAndJoints(CPhysicObject* object, dJointID linearMotor, dJointID angularMotor) {
    const bool tiedBefore = object == m_pCameraObject && RidesCameraWorld(object);
    m_pCameraObject = object;
    if (!tiedBefore) {
        m_LinearMotor = linearMotor;
        m_AngularMotor = angularMotor;
        // The body and its motors move to the camera's own world, so that
        // the camera never changes how the scene is solved.
        const auto copies = object && m_pApp
                                ? m_pApp->m_Physic.MoveToCameraWorld(*object, linearMotor, angularMotor)
                                : std::nullopt;
        if (copies) {
            m_LinearMotor = copies->linear;
            m_AngularMotor = copies->angular;
        }
    }
    if (object) {
        // Contacts push only the camera body, through its centre, without
        // friction; it is never drawn.
        object->EnableOneSidedContact(1);
        object->EnableRender(0);
    }
    SetTransform(m_Matrix);
}

void CCamera::ForgetObject(const CPhysicObject* object) {
    if (!object || object != m_pCameraObject) return;
    m_Matrix = GetTransform();
    m_pCameraObject = nullptr;
    DebugTrace("The camera's physic object is deleted; the camera goes on without a body.\n");
}

void CCamera::SetTransform(const math::Matrix& matrix) {
    m_Matrix = matrix;
    if (!m_pCameraObject) return;
    m_pCameraObject->SetTransform(matrix, 1, 1, 1, 1);
    m_pCameraObject->ResetHistory();
}

void CCamera::LookFrom(const math::Vec3& eye, const math::Vec3& at) {
    if (const std::optional<SLookAt> look = LookAt(eye, at)) SetTransform(look->world);
}

math::Matrix CCamera::GetTransform() const {
    if (m_nMode != kManual && m_nMode != kLookAhead && m_pCameraObject) return m_pCameraObject->m_World;
    return m_Matrix;
}

// ---- The step -------------------------------------------------------------------------------------

bool CCamera::HasBody() const {
    return m_pCameraObject && m_pCameraObject->m_Body;
}

// The tower and follow modes look at their target wherever the body goes.
bool CCamera::LooksAtTarget() const {
    return m_pTarget && (m_nMode == kTower || m_nMode == kFollow);
}

void CCamera::Update(float dt) {
    if (!m_pApp) return;
    const math::Matrix old = m_pApp->m_Frustum.m_InverseView;
    if (m_LinearMotor) {
        switch (m_nMode) {
            case kManual:
                ReadManualInput(dt);
                break;
            case kTower:
                UpdateTower();
                break;
            case kFollow:
                UpdateFollow();
                break;
            case kLookAhead:
                UpdateLookAhead();
                break;
            default:
                break;
        }
        // A motor without a body has nothing to move: the view is placed
        // directly then.
        if (m_nMode != kManual && m_nMode != kLookAhead && HasBody())
            MoveBody();
        else
            PlaceDirectly();
    } else {
        if (m_bManualSet && m_nMode == kManual) ReadManualInput(dt);
        if (const std::optional<math::Matrix> view = math::MatrixInverse(m_Matrix)) m_ViewMatrix = *view;
        m_pApp->m_Frustum.SetView(m_ViewMatrix, &m_Matrix);
        // The device gets the view directly; the application's copy is
        // left as it was.
        if (m_pApp->m_pd3dDevice) m_pApp->m_pd3dDevice->SetTransform(gfx::TransformType::View, m_ViewMatrix);
        SetTransform(m_Matrix);
    }
    if (HasBody()) UpdateListener(old, dt);
}

void CCamera::PlaceDirectly() {
    if (const std::optional<math::Matrix> view = math::MatrixInverse(m_Matrix)) m_ViewMatrix = *view;
    m_pApp->m_Frustum.SetView(m_ViewMatrix, &m_Matrix);
    m_pApp->SetTransform(gfx::TransformType::View, m_ViewMatrix);
    SetTransform(m_Matrix);
}

void CCamera::MoveBody() {
    const dBodyID body = m_pCameraObject->m_Body;
    dBodyEnable(body);
    const math::Vec3 wanted = math::MatrixRow(m_Matrix, 3);
    const math::Vec3 c = ObjectPosition(*m_pCameraObject);
    math::Vec3 d = wanted - c;
    const float reach = m_fFollow[6];
    if (math::Vec3Length(d) > reach) {
        d = math::Vec3Normalize(d) * reach;
        // Without a target to watch, the camera looks along its way.
        const std::optional<SLookAt> look = LooksAtTarget() ? std::nullopt : LookAt(c, wanted);
        if (look) {
            m_Matrix = look->world;
            m_ViewMatrix = look->view;
        }
    }
    // The motor measures positions from a reference it records; recording
    // the body's present position makes each stop the move from where the
    // body is now (the motor's axes are the world's).
    dJointSetLMotorReference(m_LinearMotor);
    const float move[3] = {d.x, d.y, d.z};
    for (int axis = 0; axis < 3; ++axis) {
        const int group = dParamGroup * axis;
        // Opened first so that the pair never passes through lo > hi.
        dJointSetLMotorParam(m_LinearMotor, dParamLoStop + group, -dInfinity);
        dJointSetLMotorParam(m_LinearMotor, dParamHiStop + group, move[axis] + kStopSpan);
        dJointSetLMotorParam(m_LinearMotor, dParamLoStop + group, move[axis]);
    }

    dMass mass;
    dBodyGetMass(body, &mass);
    dVector3 gravity;
    dWorldGetGravity(m_pApp->m_Physic.GetWorld(), gravity);
    dBodyAddForce(body, 0, 0, -mass.mass * m_fFollow[3] * gravity[2]);

    if (m_AngularMotor) {
        dMatrix3 rotation;
        dVector3 unused;
        MatrixToOde(m_Matrix, rotation, unused);
        dJointSetAMotorTarget(m_AngularMotor, rotation, kAngularTolerance);
    }
    PlaceBodyOrientation();

    const math::Matrix& world = m_pCameraObject->m_World;
    if (const std::optional<math::Matrix> view = math::MatrixInverse(world)) m_ViewMatrix = *view;
    m_pApp->m_Frustum.SetView(m_ViewMatrix, &world);
    m_pApp->SetTransform(gfx::TransformType::View, m_ViewMatrix);
}

// The body takes the camera's orientation where it is and stops turning:
// the view it gives then looks where the camera looks, upright.
void CCamera::PlaceBodyOrientation() {
    math::Matrix pose = m_Matrix;
    SetRow(pose, 3, ObjectPosition(*m_pCameraObject));
    m_pCameraObject->SetTransform(pose, 1, 1, 1, 1);
    dBodySetAngularVel(m_pCameraObject->m_Body, 0, 0, 0);
}

void CCamera::UpdateListener(const math::Matrix& old, float dt) {
    if (!m_pSoundManager || !(dt > 0)) return;
    const math::Matrix& now = m_pApp->m_Frustum.m_InverseView;
    const math::Vec3 velocity = (math::MatrixRow(now, 3) - math::MatrixRow(old, 3)) / dt;
    m_pSoundManager->SetListener(framework::ListenerFromCamera(now, velocity, 0.01f));
}

// ---- Modes ----------------------------------------------------------------------------------------

math::Vec3 CCamera::TargetPoint() const {
    if (!m_pTarget) return {};
    math::Vec3 sum;
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        if (const CPhysicObject* object = CameraObject(*m_pTarget, i)) {
            sum += ObjectPosition(*object);
            ++count;
        }
    }
    return count == 2 ? sum / 2 : sum;
}

void CCamera::UpdateTower() {
    if (const std::optional<SLookAt> look = LookAt(math::MatrixRow(m_Matrix, 3), TargetPoint()))
        m_Matrix = look->world;
}

// The horizontal direction the camera follows along: the bike's direction
// of travel, or, while the bike lies crashed and tumbles, the camera's own
// bearing on it, so that the camera does not swing round the bike.
math::Vec3 CCamera::FollowDirection(const math::Vec3& target, const math::Vec3& camera) const {
    const math::Vec3 travel = math::MatrixRow(m_pTarget->m_ForwardTransform, 1);
    if (m_pTarget->m_nState != CBike::kCrashed) return travel;
    return Direction({target.x - camera.x, target.y - camera.y, 0}).value_or(travel);
}

// Whether the camera is put straight behind the target in this update: a
// target that jumped (a respawn; a new target is not a jump), a camera far
// behind, or one held for a while where it cannot see the target (below its
// clearance, behind a crest).
bool CCamera::TakeJump(const math::Vec3& target, const math::Vec3& camera) {
    const bool teleported = !m_bNewTarget && math::Vec3Length(target - m_vLastTarget) > kTeleportStep;
    const bool blocked = KeptInSight(camera, target).z > camera.z + kSightMargin;
    m_nBlockedSteps = blocked ? m_nBlockedSteps + 1 : 0;
    m_bNewTarget = false;
    m_vLastTarget = target;
    return teleported || math::Vec3Length(camera - target) > kFarBehind * m_fFollow[0] ||
           m_nBlockedSteps > kBlockedSteps;
}

// The position raised to the clearance M4 above the terrain beneath it, and
// further while the terrain between it and the target would hide the
// target (a crest, a bank), up to F1 above the target.
math::Vec3 CCamera::KeptInSight(math::Vec3 position, const math::Vec3& target) const {
    CDirtBike& track = m_pApp->m_DirtBike;
    if (!track.HasTerrain()) return position;
    // A clearance no number can hold (infinite) lifts nothing.
    const float lifted = track.GetHeight(position.x, position.y) + m_fManual[3];
    if (std::isfinite(lifted)) position.z = std::max(position.z, lifted);
    const float highest = std::max(position.z, target.z + m_fFollow[0]);
    const float length = math::Vec3Length(target - position);
    const math::StepWalk walk = math::WalkSteps(length - kSightEnd - kSightStep, kSightStep, kMostSightSteps);
    for (int i = 0; i < walk.count; ++i) {
        const float s = (kSightStep + i * walk.spacing) / length;
        const math::Vec3 point = position + (target - position) * s;
        const float needed = track.GetHeight(point.x, point.y) + kSightMargin;
        // Raising the start lifts the line there by (1 - s) of the rise.
        if (point.z < needed) position.z = std::min(highest, (needed - s * target.z) / (1 - s));
    }
    return position;
}

void CCamera::UpdateFollow() {
    if (!m_pTarget) return;
    CBike& bike = *m_pTarget;
    const std::array<float, 11>& f = m_fFollow;
    const CPhysicObject* first = CameraObject(bike, 0);
    const CPhysicObject* second = CameraObject(bike, 1);
    // A crashed rider is thrown off: the camera then watches the bike alone.
    const bool crashed = bike.m_nState == CBike::kCrashed && first;
    const math::Vec3 t = crashed ? ObjectPosition(*first) : TargetPoint();
    const math::Vec3 v = first ? Velocity(*first, kVelocitySteps) : math::Vec3{};
    const float spread =
        first && second ? math::Vec3Length(ObjectPosition(*first) - ObjectPosition(*second)) : 0.0f;
    math::Vec3 c = m_pCameraObject ? ObjectPosition(*m_pCameraObject) : math::MatrixRow(m_Matrix, 3);
    const bool jump = TakeJump(t, c);

    bool predicted = bike.m_nState == kRiding && !bike.TestCameraState() && math::Vec3Length(c - t) > f[0] &&
                     bike.m_bMovingForward;
    // Only a target wholly in view (as of the last step) may be looked past.
    if (m_pApp->m_Frustum.TestSphere(t, 1.0f) != CFrustum::kInside) predicted = false;

    const math::Vec3 a = FollowDirection(t, c);
    math::Vec3 look = predicted ? bike.PredictPosition() : t - f[1] * a;
    math::Vec3 position = t - f[0] * a;
    if (predicted) {
        if (const std::optional<math::Vec3> side = Direction({a.y, -a.x, 0})) {
            const math::Vec3 up = math::Vec3Cross(*side, a);
            position += up * (f[2] * math::Vec3Length(position - t));
        }
    }
    if (const std::optional<math::Vec3> way = Direction(t - c)) position -= *way * (f[7] * spread + f[8]);
    position = KeptInSight(position, t);
    if (jump) c = position;

    const float toTarget = math::Vec3Length(t - c);
    if (toTarget > 0) look.z = c.z + (t.z - c.z) * math::Vec3Length(look - c) / toTarget;

    const math::Vec3 eye = c * (1 - f[10]) + position * f[10];
    if (const std::optional<SLookAt> view = LookAt(eye, LeadWithinView(eye, t, look))) {
        m_ViewMatrix = view->view;
        m_Matrix = view->world;
    }
    SetRow(m_Matrix, 3, position);

    if (!HasBody()) return;
    if (jump) {
        SetTransform(m_Matrix);
        dBodySetLinearVel(m_pCameraObject->m_Body, v.x, v.y, v.z);
    }
    m_vCameraVelocity = Velocity(*m_pCameraObject, kVelocitySteps);
    const math::Vec3 force = (v - m_vCameraVelocity) * (2 * f[4]);
    dBodyAddForce(m_pCameraObject->m_Body, force.x, force.y, force.z);
}

void CCamera::UpdateLookAhead() {
    const CPhysicObject* object = m_pTarget ? CameraObject(*m_pTarget, 0) : nullptr;
    if (!object) return;
    math::Vec3 v = Velocity(*object, kLookAheadSteps);
    if (math::Vec3Length(v) < kLookAheadMinSpeed) v = math::MatrixRow(object->m_World, 2);
    v.z = 0;
    // A way straight up or down has no heading: the camera holds.
    const std::optional<math::Vec3> heading = Direction(v);
    if (!heading) return;
    const math::Vec3 p = ObjectPosition(*object);
    const math::Vec3 reach = *heading * kLookAheadReach;
    const math::Vec3 lift{0, 0, kLookAheadHeight};
    if (const std::optional<SLookAt> look = LookAt(p - reach + lift, p + reach + lift)) {
        m_Matrix = look->world;
        m_ViewMatrix = look->view;
    }
}

// ---- Flying ---------------------------------------------------------------------------------------

void CCamera::ReadFlyInput(float dt) {
    const CPaddle& paddle = m_pApp->m_Paddle;
    const auto held = [&paddle](int button) { return paddle.IsButtonPressed(button) != 0; };
    float roll = 0;
    if (held(kButtonRollLeft)) roll -= 0.25f;
    if (held(kButtonRollRight)) roll += 0.25f;
    float rise = 0;
    if (held(kButtonUp)) rise += 1;
    if (held(kButtonDown)) rise -= 1;
    const math::Vec3 turn = math::Vec3{-paddle.GetAnalogValue(kAxisRz, kDeadZone),
                                       -paddle.GetAnalogValue(kAxisZ, kDeadZone), roll} *
                            dt;
    math::Vec3 move =
        math::Vec3{paddle.GetAnalogValue(kAxisX, kDeadZone), rise, paddle.GetAnalogValue(kAxisY, kDeadZone)} *
        (dt * 5000);
    if (FastFly(m_pApp->m_Input)) move *= kFastFly;
    ApplyFly(move, turn);
}

void CCamera::ReadManualInput(float dt) {
    ReadFlyInput(dt);
    ReadMouseInput(dt);
    ReadKeyInput(dt);
}

// W flies forward along the view, S or Down back; A and D or Left and Right
// turn it about the world's up (the bikes stand meanwhile, so the riding
// keys are free). Up is not a flying key: it ends the pause.
void CCamera::ReadKeyInput(float dt) {
    if (!m_pApp->m_bPaused) return;
    const CInput& input = m_pApp->m_Input;
    const auto held = [&input](int key, int other) { return input.IsPressed(key) || input.IsPressed(other); };
    const auto axis = [&held](int plus, int plusOther, int minus, int minusOther) {
        return static_cast<float>(held(plus, plusOther) - held(minus, minusOther));
    };
    using namespace input::dik;
    math::Vec3 move{0, 0, -axis(kW, kW, kS, kDown) * kKeyFlySpeed * dt};
    if (FastFly(input)) move *= kFastFly;
    ApplyFly(move, {0, axis(kA, kLeft, kD, kRight) * kKeyTurnRate * dt, 0});
}

void CCamera::ReadMouseInput(float dt) {
    const CMouse& mouse = m_pApp->m_Mouse;
    const float width = static_cast<float>(m_pApp->m_Draw.GetBackBufferWidth());
    const float height = static_cast<float>(m_pApp->m_Draw.GetBackBufferHeight());
    if (!(width > 0 && height > 0)) return;
    std::array<int, 3>& previous = m_nPreviousMouse;
    // Both outer buttons: vertical motion drives forward motion, as the
    // wheel does.
    if (mouse.IsButtonPressed(0) && mouse.IsButtonPressed(2)) {
        previous[2] += mouse.m_nY - previous[1];
        previous[0] = mouse.m_nX;
        previous[1] = mouse.m_nY;
    }
    const float dx = static_cast<float>(mouse.m_nX - previous[0]) * kMouseScale / width;
    const float dy = static_cast<float>(mouse.m_nY - previous[1]) * kMouseScale / height;
    const float dz = static_cast<float>(mouse.m_nWheel - previous[2]) * kMouseScale / width;
    previous = {mouse.m_nX, mouse.m_nY, mouse.m_nWheel};

    math::Vec3 turn, move;
    if (mouse.IsButtonPressed(2)) turn = {dy, dx, 0};
    if (mouse.IsButtonPressed(0) || mouse.IsButtonPressed(1)) {
        move.x = -dx;
        move.y = dy;
    }
    move.z = -dz;
    turn *= dt * m_fManual[0];
    move.x *= dt * m_fManual[1];
    move.y *= dt * m_fManual[1];
    move.z *= dt * m_fManual[2];
    if (FastFly(m_pApp->m_Input)) move *= kFastFly;
    ApplyFly(move, turn);
}

void CCamera::ApplyFly(const math::Vec3& move, const math::Vec3& turn) {
    const math::Vec3 x = math::MatrixRow(m_Matrix, 0), y = math::MatrixRow(m_Matrix, 1),
                     z = math::MatrixRow(m_Matrix, 2);
    const math::Vec3 position = math::MatrixRow(m_Matrix, 3) + x * move.x + y * move.y + z * move.z;
    math::Matrix rotation = m_Matrix;
    SetRow(rotation, 3, {});
    m_Matrix = rotation * math::MatrixRotationAxis(x, turn.x) * math::MatrixRotationAxis(kUp, turn.y) *
               math::MatrixRotationAxis(z, turn.z) * math::MatrixTranslation(position);
}
