// The bike's set-up, state record, per-step update, controls, crash tests,
// state changes, respawn, checkpoints, obstacles and texts.
#include "Zandrift/bikes/bike.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "platform/core/text.h"
#include "platform/math/math.h"
#include "platform/math/ode_convert.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
constexpr int kRing = CPhysic::kRingSize;

math::Vec3 FromAI(const SAIVector3& v) {
    return {v.x, v.y, v.z};
}
SAIVector3 ToAI(const math::Vec3& v) {
    return {v.x, v.y, v.z};
}
math::Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}
void SetRow(math::Matrix& m, int row, const math::Vec3& v, float w) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
    m[row][3] = w;
}
float Dot(const math::Vec3& a, const math::Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const math::Vec3& v) {
    return std::sqrt(Dot(v, v));
}
float HorizontalLength(const math::Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
math::Vec3 Velocity(const CPhysicObject& object, int steps) {
    float v[3];
    object.GetVelocity(v, steps);
    return {v[0], v[1], v[2]};
}
float Blend(float s, float atRest, float atSpeed) {
    return (1 - s) * atRest + s * atSpeed;
}

// The script-numbered parameter of a joint of the application's table.
void SetParam(CZandrift& app, int joint, int parameter, float value) {
    if (joint < 0 || joint >= app.m_JointId.GetSize()) return;
    odeext::SetJointParam(app.m_JointId[joint], app.m_JointRecord[joint].m_Kind, parameter, value);
}
// Low stop = low, high stop = low + width on the first axis of a joint.
void SetStopWindow(CZandrift& app, int joint, float low, float width) {
    SetParam(app, joint, 0, low);
    SetParam(app, joint, 1, low + width);
}

// The physic object that owns a body (null for none).
CPhysicObject* ObjectOfBody(dBodyID body) {
    return body ? static_cast<CPhysicObject*>(dBodyGetData(body)) : nullptr;
}

int FirstBodyFrame(SMeshFrame* frame, void* data) {
    if (!frame->physicObject || !frame->physicObject->m_Body) return 1;
    *static_cast<CPhysicObject**>(data) = frame->physicObject;
    return 0;
}

}  // namespace

// ---- Free functions ---------------------------------------------------------------------

void MakeForwardTransform(math::Matrix* out, const math::Vec3& yAxis, const math::Vec3& velocity,
                          const math::Vec3& position, int* moving) {
    const math::Vec3 back{-yAxis.x, -yAxis.y, -yAxis.z};
    const int isMoving = Dot(back, velocity) > 100 ? 1 : 0;
    if (moving) *moving = isMoving;
    math::Vec3 f = isMoving ? math::Vec3{velocity.x, velocity.y, 0} : back;
    // A vertical travel direction has no heading: fall back to the body's
    // horizontal axis, and without one keep the world axes.
    if (!(HorizontalLength(f) > 0)) f = back;
    float length = HorizontalLength(f);
    math::Vec3 x{0, 0, 0}, y{0, 0, 0};
    if (length > 0 && std::isfinite(length)) {
        x = {f.y / length, -f.x / length, 0};
        y = {-x.y, x.x, 0};
    } else {
        x = {1, 0, 0};
        y = {0, 1, 0};
    }
    *out = math::Matrix();
    SetRow(*out, 0, x, 0);
    SetRow(*out, 1, y, 0);
    SetRow(*out, 2, {0, 0, 1}, 0);
    SetRow(*out, 3, position, 1);
}

void GetEulerAngles(float out[3], const math::Matrix& matrix) {
    dMatrix3 rotation;
    math::RotationToOde(matrix, rotation);
    dQuaternion q;
    dRtoQ(rotation, q);
    QuaternionToEuler(out, math::QuatFromOde(q));
}

math::Vec3 WrapAngles(const math::Vec3& angles) {
    const auto wrap = [](float v) {
        float m = std::fmod(v + kPi, kTwoPi);
        if (m < 0) m += kTwoPi;
        return m - kPi;
    };
    return {wrap(angles.x), wrap(angles.y), wrap(angles.z)};
}

int ClampInt(int low, int value, int high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// ---- Life cycle ----------------------------------------------------------------------------

CBike::CBike() = default;

CBike::~CBike() {
    Release();
}

float& CBike::Control(SBikeState& state, int control) {
    static constexpr float SBikeState::*kControls[] = {&SBikeState::m_fSteering, &SBikeState::m_fPitch,
                                                       &SBikeState::m_fLean, &SBikeState::m_fThrottle};
    return state.*kControls[control];
}

void CBike::Init(CZandrift* app) {
    m_pApp = app;
    m_pBikeObject = m_pHeadObject = m_pRiderObject = nullptr;
    m_nFrontWheelJoint = m_nRearWheelJoint = m_nForkJoint = -1;
    m_nCharacterJoint = -1;
    m_fCharacterGain = 0;
    m_fCharacterUnused = {};
    m_pBikeMesh = m_pRiderMesh = nullptr;
    m_pBikeFrame = m_pRiderFrame = nullptr;
    m_pContactNoControl = {};
    m_pControlNoCollision = {};
    m_nControlJoint.fill(-1);
    m_nState = kWaiting;
    m_fLaunchSpeed = 500;
    m_fRespawnSpeed = 100;
    m_AngleRing = {};
    m_fShaking = 0;
    m_nAngularMotor = m_nWheelLock = -1;
    m_bSoundEnabled = app && app->m_fSoundVolume > 0 ? 1 : 0;
    m_nGear = 1;
    m_fEngineSpeed = m_fShiftTimer = m_fEngineNoise = 0;
    CreateSounds();
    m_pCameraTarget = {};
    m_Checkpoint.Reset();
    m_nNumber = 0;
    m_Stops.clear();
    m_Stops.reserve(kReserve);
    m_Checkpoint.m_LapTimes.reserve(kReserve);
    m_fCheckpointTimer = 10.0f;
    m_bRecording = 0;
    m_pTrainingSet.reset();
    m_nSamples = 0;
    m_fDriveForce = 0;
    m_ForwardTransform = math::Matrix();
    m_bMovingForward = 1;
    m_bWheelOnTerrain = 1;
    m_fAirborne = 0;
    m_bJustPlaced = 0;
    m_bIncompleteReported = 0;
    SetWayPoints(app ? &app->m_WayPoints : nullptr);
    m_bActive = 1;
}

void CBike::Release() {
    if (!m_bActive) return;
    ReleaseSounds();
    m_Stops.clear();
    m_Checkpoint.m_LapTimes.clear();
    m_pTrainingSet.reset();
    m_bRecording = 0;
    m_bActive = 0;
}

void CBike::AddStop(int joint, int axis, float ridingLimit, float crashedLimit) {
    m_Stops.push_back({joint, axis, ridingLimit, crashedLimit});
}

void CBike::SetIndexAndName(int number, const std::string& name) {
    m_nNumber = number;
    const std::size_t kept =
        name.size() > kMaxName ? platform::TrimPartialUtf8(name.data(), kMaxName) : name.size();
    m_szName = name.substr(0, kept);
    if (!m_pApp) return;
    // Naming the bike again (a computer bike does at each new AI file)
    // renames its label; a second label of the same number would never show.
    const std::optional<int> id = NameControl(number);
    if (!id) return;
    CMenuDialog& dialog = m_pApp->m_Dialog;
    if (framework::Static* label = dialog.GetStatic(*id))
        label->SetText(m_szName);
    else
        dialog.AddStatic(*id, m_szName);
    dialog.SetVisible(*id, false);
}

std::optional<int> CBike::NameControl(int number) {
    if (number < 0 || number > kMaxLabelledNumber) return std::nullopt;
    return kNameControlBase + number;
}

void CBike::CreateRiderJoints() {
    if (!m_pApp || !m_pBikeObject || !m_pBikeObject->m_Body) return;
    CPhysic& physic = m_pApp->m_Physic;
    odeext::JointEmulator* emulator = physic.GetJointEmulator();
    if (!emulator) return;
    // A joint holds bodies of its own world only: a bike whose body the
    // camera rides (the camera's world) gets no rider joints.
    if (dBodyGetWorld(m_pBikeObject->m_Body) != physic.GetWorld()) {
        m_pApp->NotCreatedBox("Rider joints (the bike's body is the camera's)", __LINE__);
        return;
    }
    dJointGroupID group = physic.GetJointGroup(0);
    dJointID motor = emulator->CreateAngularMotor(group);
    dJointAttach(motor, m_pBikeObject->m_Body, nullptr);
    odeext::SetAMotorMode(motor, dAMotorEuler);
    odeext::SetAMotorAxis(motor, 0, 1, 1, 0, 0);
    odeext::SetAMotorAxis(motor, 2, 1, 0, 0, 1);
    m_nAngularMotor = m_pApp->AddJoint(motor, odeext::JointKind::AngularMotor);
    for (int axis = 0; axis < 3; ++axis) {
        SetParam(*m_pApp, m_nAngularMotor, axis * 256 + 5, 0);
        SetParam(*m_pApp, m_nAngularMotor, axis * 256 + 7, m_fB[1 + axis]);
    }
    const CPhysicObject* front = WheelObject(m_nFrontWheelJoint);
    const CPhysicObject* rear = WheelObject(m_nRearWheelJoint);
    // Wheels sharing one body cannot be locked to each other.
    if (!front || !rear || front->m_Body == rear->m_Body) return;
    dJointID lock = emulator->Create(odeext::JointKind::Fixed, group);
    dJointAttach(lock, front->m_Body, rear->m_Body);
    dJointSetFixed(lock);
    m_nWheelLock = m_pApp->AddJoint(lock, odeext::JointKind::Fixed);
}

// ---- Queries ---------------------------------------------------------------------------------

math::Vec3 CBike::GetPosition() const {
    return FromAI(m_State.m_vPosition);
}

math::Vec3 CBike::GetVelocity() const {
    return FromAI(m_State.m_vVelocity);
}

bool CBike::OwnsObject(const CPhysicObject& object) const {
    return object.m_pMesh == m_pBikeMesh || object.m_pMesh == m_pRiderMesh;
}

float CBike::GetSpeed() const {
    return Length(GetVelocity());
}

math::Vec3 CBike::GetCheckpointPosition() const {
    return m_pBikeObject ? Row(m_pBikeObject->GetMatrix(), 3) : math::Vec3{};
}

const math::Matrix& CBike::GetMeshTransform() const {
    static const math::Matrix kIdentity;
    return m_pBikeMesh ? m_pBikeMesh->GetTransform() : kIdentity;
}

float CBike::DistanceToNextWaypoint() const {
    if (m_nState == kWaiting || !m_pApp) return 0;
    const math::Vec3 target = m_pApp->m_WayPoints.GetWayPointPosition(m_Checkpoint.m_nNextCheckpoint, 0);
    return Length(GetPosition() - target);
}

math::Vec3 CBike::PredictPosition() {
    // Without a motion predictor the bike is expected where it is.
    if (!m_pApp) return GetPosition();
    const std::optional<math::Vec3> predicted =
        m_pApp->m_BikeAIHelper.PredictPosition(m_ForwardTransform, m_State);
    return predicted ? *predicted : GetPosition();
}

int CBike::RingIndex() const {
    return m_pApp ? m_pApp->m_Physic.GetRingIndex() : 0;
}

float CBike::LastStepTime() const {
    return m_pApp ? m_pApp->m_Physic.GetLastStepTime() : CPhysic::kFixedStep;
}

math::Vec3 CBike::GetAngleRate(int n) const {
    n = ClampInt(1, n, kRing - 1);  // spans the ring can hold
    const int r = RingIndex();
    const math::Vec3 d = m_AngleRing[r] - m_AngleRing[(r + kRing - n) % kRing];
    return d / (n * LastStepTime());
}

CPhysicObject* CBike::WheelObject(int joint) const {
    if (!m_pApp || joint < 0 || joint >= m_pApp->m_JointRecord.GetSize()) return nullptr;
    return ObjectOfBody(m_pApp->m_JointRecord[joint].m_Body1);
}

CBike::SGround CBike::SampleGround(float x, float y) const {
    if (!m_pApp) return {};
    CDirtBike& track = m_pApp->m_DirtBike;
    // The slope from the height's central differences over one unit.
    const float h = track.GetHeight(x, y);
    const float dx = (track.GetHeight(x + 1, y) - track.GetHeight(x - 1, y)) / 2;
    const float dy = (track.GetHeight(x, y + 1) - track.GetHeight(x, y - 1)) / 2;
    const float length = std::sqrt(dx * dx + dy * dy + 1);
    return {h, std::sqrt(dx * dx + dy * dy) / length};
}

const char* CBike::MissingPart() const {
    if (!m_pApp) return "application";
    if (!m_pBikeObject || !m_pBikeObject->m_Body) return "bike object";
    if (!m_pRiderObject) return "rider object";
    if (!WheelObject(m_nFrontWheelJoint)) return "front wheel joint";
    if (!WheelObject(m_nRearWheelJoint)) return "rear wheel joint";
    if (m_nForkJoint < 0) return "fork joint";
    if (!m_pBikeMesh || !m_pBikeFrame) return "bike mesh";
    if (!m_pRiderMesh || !m_pRiderFrame) return "rider mesh";
    if (m_nAngularMotor < 0 || m_nWheelLock < 0) return "rider joints";
    return nullptr;
}

namespace {

// Removes the object from a list that ends at its first null entry.
template <std::size_t N>
void RemoveFromList(std::array<CPhysicObject*, N>& list, const CPhysicObject* object) {
    const auto end = std::remove(list.begin(), list.end(), object);
    std::fill(end, list.end(), nullptr);
}

}  // namespace

void CBike::ForgetObject(const CPhysicObject* object) {
    if (!object) return;
    for (CPhysicObject** held : {&m_pBikeObject, &m_pHeadObject, &m_pRiderObject})
        if (*held == object) *held = nullptr;
    for (CPhysicObject*& target : m_pCameraTarget)
        if (target == object) target = nullptr;
    RemoveFromList(m_pContactNoControl, object);
    RemoveFromList(m_pControlNoCollision, object);
}

void CBike::ForgetMesh(const CMesh* mesh) {
    if (!mesh) return;
    if (m_pBikeMesh == mesh) {
        m_pBikeMesh = nullptr;
        m_pBikeFrame = nullptr;
    }
    if (m_pRiderMesh == mesh) {
        m_pRiderMesh = nullptr;
        m_pRiderFrame = nullptr;
    }
}

// ---- State record and angles ------------------------------------------------------------

void CBike::GetState(SBikeState* out) {
    *out = SBikeState{};
    m_bJustPlaced = 0;
    out->m_nNextWayPoint = m_Checkpoint.m_nNextCheckpoint;
    if (m_pBikeObject) {
        const math::Matrix& m = m_pBikeObject->GetMatrix();
        out->m_vPosition = ToAI(Row(m, 3));
        out->m_vXAxis = ToAI(Row(m, 0));
        out->m_vYAxis = ToAI(Row(m, 1));
        out->m_vVelocity = ToAI(Velocity(*m_pBikeObject, 10));
    }
    const int r = RingIndex();
    out->m_vAngles = ToAI(m_AngleRing[r]);
    out->m_vAngleRates = ToAI((m_AngleRing[r] - m_AngleRing[(r + 40) % kRing]) / (10 * LastStepTime()));
    out->m_fReserved = 0;
}

void CBike::UpdateAngles() {
    float e[3];
    GetEulerAngles(e, m_pBikeObject->GetMatrix());
    const int r = RingIndex();
    const math::Vec3 q = m_AngleRing[(r + kRing - 1) % kRing];
    const math::Vec3 d = WrapAngles(math::Vec3{e[0], e[1], e[2]} - q);
    m_AngleRing[r] = q + d;
    m_fShaking = 0.999f * m_fShaking + 0.001f * Length(d);
}

void CBike::UpdateGroundContact() {
    const CPhysicObject* front = WheelObject(m_nFrontWheelJoint);
    const CPhysicObject* rear = WheelObject(m_nRearWheelJoint);
    m_bWheelOnTerrain = front->m_bTerrainContact || rear->m_bTerrainContact ? 1 : 0;
    m_fAirborne = 0;
    if (m_bWheelOnTerrain || front->m_bInContact || rear->m_bInContact) return;
    const math::Vec3 p = GetPosition();
    const SGround ground = SampleGround(p.x, p.y);
    const float z = m_pBikeObject->GetMatrix()[3][2];
    const float h = (z + m_fB[20] - ground.height - 100 * ground.slope) / m_fB[21];
    // 0 / 0 (B21 = 0 at B20's height) is no fraction: on the ground then.
    m_fAirborne = std::isnan(h) ? 0.0f : ClampFloat(0, h, 1);
}

// ---- Per step --------------------------------------------------------------------------------

void CBike::Update(float dt) {
    if (const char* missing = MissingPart()) {
        if (!m_bIncompleteReported) DebugTrace("Bike %d has no %s and is not updated.\n", m_nNumber, missing);
        m_bIncompleteReported = 1;
        return;
    }
    GetState(&m_State);
    MakeForwardTransform(&m_ForwardTransform, FromAI(m_State.m_vYAxis), GetVelocity(), GetPosition(),
                         &m_bMovingForward);
    UpdateGroundContact();
    UpdateAngles();
    if (m_nState == kWaiting || m_nState == kRiding) {
        dBodyEnable(m_pBikeObject->m_Body);
        Step(dt);
        TestCrashes();
    }
    switch (m_nState) {
        case kWaiting:
            if (WantsToStart(dt)) SetState(kRiding);
            break;
        case kRiding:
            HoldWheels(IsHolding());
            m_fCheckpointTimer -= dt;
            break;
        case kCrashed:
            if (MayRespawn() && WantsToStart(dt)) {
                PlaceOnTrack(0, 0, 0, 0, 0.0f);
                SetState(kRiding);
            }
            m_fCheckpointTimer -= dt;
            break;
        default:
            break;
    }
    UpdateEngine(dt);
    UpdateSound(dt);
    m_pApp->m_WayPoints.Update(dt, *this);
}

bool CBike::MayRespawn() const {
    const bool still = Length(Velocity(*m_pBikeObject, 45)) < m_fRespawnSpeed &&
                       Length(Velocity(*m_pRiderObject, 45)) < m_fRespawnSpeed;
    return still || m_pApp->m_Physic.IsPlaying();
}

void CBike::TestCrashes() {
    const auto crash = [this] {
        if (m_nState != kCrashed) SetState(kCrashed);
    };
    if (m_pBikeObject->GetMatrix()[2][2] < 0) crash();
    if (!m_bMovingForward && GetSpeed() > GetReferenceSpeed() / 4) crash();
    for (const CPhysicObject* object : m_pContactNoControl) {
        if (!object) break;
        if (object->m_bInContact) {
            crash();
            break;
        }
    }
}

void CBike::HoldWheels(int hold) {
    if (m_nWheelLock < 0) return;
    m_pApp->EnableJoint(m_nWheelLock, hold);
    if (hold) dJointSetFixed(m_pApp->m_JointId[m_nWheelLock]);
}

int CBike::IsHolding() const {
    if (m_nState == kWaiting) return 1;
    if (!m_pBikeObject) return 0;
    const float forward = -Dot(Velocity(*m_pBikeObject, 20), FromAI(m_State.m_vYAxis));
    return forward < m_fA[7] && m_State.m_fThrottle > 0.5f ? 1 : 0;
}

void CBike::Step(float /*dt*/) {
    GetControls(&m_State);
    // A control that is not a number (a plug-in's fault) counts as released.
    for (int c = kSteering; c <= kThrottle; ++c)
        if (std::isnan(Control(m_State, c))) Control(m_State, c) = 0;
    if (m_fCheckpointTimer <= 0) {
        OnEvent(kEventTimeout, DistanceToNextWaypoint());
        const int last = m_Checkpoint.m_nNextCheckpoint - 1;
        PlaceOnTrack(last, last, 1, 1, GetRespawnSpread());
        m_fCheckpointTimer = GetCheckpointTime();
    }
    if (m_bRecording) WriteSample();

    const math::Vec3 v20 = Velocity(*m_pBikeObject, 20);
    const float speed = Length(v20);
    const float s = MinFloat(speed / GetReferenceSpeed(), 1);
    const float forward = -Dot(v20, FromAI(m_State.m_vYAxis));
    dJointID motor = m_pApp->m_JointId[m_nAngularMotor];
    const math::Vec3 m{static_cast<float>(odeext::GetAMotorAngle(motor, 0)),
                       static_cast<float>(odeext::GetAMotorAngle(motor, 1)),
                       static_cast<float>(odeext::GetAMotorAngle(motor, 2))};

    // The heading error against the direction of travel, measured like the
    // bike object (the forward transform turned half round).
    math::Matrix facing = m_ForwardTransform;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            facing[row][col] = -facing[row][col];
    float e[3];
    GetEulerAngles(e, facing);
    const math::Vec3& angles = m_AngleRing[RingIndex()];
    const float headingError = WrapAngles(angles - math::Vec3{e[0], e[1], e[2]}).z;
    const float lean = -angles.y;

    const float steering = m_State.m_fSteering;
    const float leanTarget = Blend(s, m_fA[1], m_fA[2]) * steering;
    const float k = Blend(s, m_fA[5], m_fA[6]);
    const math::Vec3 erp{Blend(s, m_fB[1], m_fB[4]), Blend(s, m_fB[2], m_fB[5]), Blend(s, m_fB[3], m_fB[6])};
    m_fDriveForce = 0;
    const int holding = IsHolding();

    float steeringAngle = 0;
    math::Vec3 target{0, 0, m.z};
    if (speed > m_fA[7] && m_bMovingForward && !holding) {
        steeringAngle = ((lean - leanTarget) * m_fA[3] + m_fA[4] * lean + k * headingError) / speed;
        target = {Blend(s, m_fB[7], m_fB[10]) * m_State.m_fPitch,
                  Blend(s, m_fB[8], m_fB[11]) * steering + m_fB[14] * m_State.m_fLean,
                  Blend(s, m_fB[9], m_fB[12]) * steering + m.z + m_fB[15] * m_State.m_fLean +
                      SlideRecovery(headingError)};
    }
    target = m + WrapAngles(target - m);
    const float t[3] = {target.x, target.y, target.z};
    const float stopErp[3] = {erp.x, erp.y, erp.z};
    for (int axis = 0; axis < 3; ++axis) {
        SetParam(*m_pApp, m_nAngularMotor, axis * 256 + 0, t[axis] - kStopMargin);
        SetParam(*m_pApp, m_nAngularMotor, axis * 256 + 1, t[axis] + kStopMargin);
    }
    for (int axis = 0; axis < 3; ++axis)
        SetParam(*m_pApp, m_nAngularMotor, axis * 256 + 7, stopErp[axis]);

    steeringAngle = ClampFloat(-m_fA[8], steeringAngle, m_fA[8]);
    SetStopWindow(*m_pApp, m_nFrontWheelJoint, steeringAngle, 0.001f);
    SetStopWindow(*m_pApp, m_nForkJoint, -steeringAngle, 0.001f);
    SetStopWindow(*m_pApp, m_nCharacterJoint, m_fCharacterGain * steering, 0.001f);

    if (!holding) ApplyDriveForce(forward);
    WheelObject(m_nFrontWheelJoint)->SetFriction(m_fB[24]);
    WheelObject(m_nRearWheelJoint)->SetFriction(m_fB[25]);
}

float CBike::SlideRecovery(float headingError) const {
    const float excess = headingError - ClampFloat(-kSlideDeadZone, headingError, kSlideDeadZone);
    return -kSlideRecoveryGain * excess;
}

void CBike::ApplyDriveForce(float forward) {
    float force = m_fB[18] * m_State.m_fThrottle * (1 - m_fAirborne);
    // Braking stops at the reference speed; the throttle side is not limited.
    if (GetReferenceSpeed() < forward && force > 0) force = 0;
    // Against the motion: the constant B26 and the air's drag B19 x speed
    // squared. A constant drag alone is overcome by the full drive force,
    // so without the growing part the bike would speed up without end.
    const float drag = m_fB[26] + m_fB[19] * forward * forward;
    if (forward > m_fA[7]) force += drag;
    if (forward < -m_fA[7]) force -= drag;
    const float height = force > 0 ? m_fB[22] : m_fB[23];
    // Controls from a plug-in that are not numbers give no force: a force
    // that is not finite would end the program in the physics library.
    if (!std::isfinite(force)) force = 0;
    dBodyAddRelForceAtRelPos(m_pBikeObject->m_Body, 0, force, 0, 0, 0, height);
    m_fDriveForce = std::fabs(force);
}

// ---- Controls ------------------------------------------------------------------------------

namespace {

struct SControlBinding {
    int control;
    int keyPlus;
    int keyMinus;
    int axis;
};

constexpr SControlBinding kBindings[] = {
    {CBike::kSteering, 205, 203, 4},
    {CBike::kPitchControl, 31, 17, 5},
    {CBike::kThrottle, 208, 200, 7},
    {CBike::kLeanControl, 32, 30, 6},
};

constexpr int kKeyEnter = 28;
constexpr int kKeyUp = 200;
constexpr int kThrottleAxis = 7;
constexpr int kRestartButton = 264;

}  // namespace

bool CBike::RestartPressed() const {
    return m_pApp->m_Paddle.IsButtonJustPressed(kRestartButton) ||
           m_pApp->GetInput().IsJustPressed(kKeyEnter);
}

void CBike::GetControls(SBikeState* state) {
    if (!m_pApp) return;
    const CInput& input = m_pApp->GetInput();
    for (const SControlBinding& b : kBindings) {
        const float value = static_cast<float>(input.IsPressed(b.keyPlus) - input.IsPressed(b.keyMinus)) +
                            m_pApp->m_Paddle.GetAnalogValue(b.axis, 0);
        Control(*state, b.control) = ClampFloat(-1, value, 1);
    }
    if (!RestartPressed()) return;
    const int last = m_Checkpoint.m_nNextCheckpoint - 1;
    PlaceOnTrack(last, last, 1, 1, 0.0f);
    m_fCheckpointTimer = GetCheckpointTime();
    SetState(kRiding);
}

int CBike::WantsToStart(float /*dt*/) {
    if (!m_pApp) return 0;
    if (m_pApp->GetInput().IsPressed(kKeyUp)) return 1;
    if (std::fabs(m_pApp->m_Paddle.GetAnalogValue(kThrottleAxis, 0)) > 0.5f) return 1;
    return RestartPressed() ? 1 : 0;
}

// ---- State changes ---------------------------------------------------------------------------

void CBike::SetState(int state) {
    if (state == m_nState || !m_pApp) return;
    const int riding = state == kCrashed ? 0 : 1;
    if (state == kWaiting) {
        HoldWheels(1);
    } else {
        for (CPhysicObject* object : m_pControlNoCollision) {
            if (!object) break;
            object->EnableCollision(state == kCrashed ? 1 : 0);
        }
        for (int joint : m_nControlJoint) {
            if (joint < 0) break;
            m_pApp->EnableJoint(joint, riding);
        }
        if (riding && m_pBikeObject && m_pBikeObject->m_Body) dBodyEnable(m_pBikeObject->m_Body);
        if (m_nAngularMotor >= 0) m_pApp->EnableJoint(m_nAngularMotor, riding);
        if (m_nWheelLock >= 0) m_pApp->EnableJoint(m_nWheelLock, 0);
        if (state == kCrashed) {
            for (int c = kSteering; c <= kThrottle; ++c)
                Control(m_State, c) = 0;
            ++m_nCrashes;
            OnCrash();
        }
        for (const SJointStop& stop : m_Stops) {
            const float limit = state == kRiding ? stop.m_fRiding : stop.m_fCrashed;
            const int base = (stop.m_nAxis - 1) * 256;
            SetParam(*m_pApp, stop.m_nJoint, base + 0, -limit);
            SetParam(*m_pApp, stop.m_nJoint, base + 1, limit);
        }
    }
    m_nState = state;
}

// ---- Respawn ---------------------------------------------------------------------------------

bool CBike::IsFree(const math::Vec3& point) const {
    const std::vector<SObstacleHit> hits = m_pApp->m_ObstacleList.QueryNear(point);
    return hits.empty() || hits.front().m_fDistance - hits.front().m_fRadius > 100;
}

void CBike::PlaceOnTrack(int positionWayPoint, int directionWayPoint, int usePosition, int useDirection,
                         float spread) {
    if (!m_pApp || !m_pBikeObject) return;
    const CWayPoints& wayPoints = m_pApp->m_WayPoints;
    const math::Matrix& world = m_pBikeObject->GetMatrix();
    math::Vec3 f = useDirection ? wayPoints.GetWayPointDirection(directionWayPoint, 0)
                                : math::Vec3{-world[1][0], -world[1][1], -world[1][2]};
    math::Vec3 base =
        usePosition ? wayPoints.GetWayPointPosition(positionWayPoint, 0) - f * 100.0f : Row(world, 3);
    f.z = 0;
    math::Vec3 side{f.y, -f.x, 0};
    // The heading turned by a random share of the spread. A spread so wide
    // that the turned direction's length overflows (or one that is not a
    // number) leaves the heading unturned: dividing by that length would
    // give no direction, and the bike's bodies no rotation.
    const math::Vec3 turned = f + side * (m_pApp->FRand() * spread);
    const float length = HorizontalLength(turned);
    const float unturned = HorizontalLength(f);
    f = std::isfinite(length) && length > 0 ? turned / length
        : unturned > 0                      ? f / unturned
                                            : math::Vec3{0, 1, 0};
    side = {f.y, -f.x, 0};

    math::Matrix placement;
    SetRow(placement, 0, side, 0);
    SetRow(placement, 1, f, 0);
    SetRow(placement, 2, {0, 0, 1}, 0);
    SetRow(placement, 3, {base.x, base.y, 0}, 1);
    int flip = Dot(wayPoints.GetWayPointPosition(positionWayPoint, 0) - base, side) < 0 ? 1 : 0;
    const float halfWidth = wayPoints.GetWayPointWidth(positionWayPoint, 0) / 2;
    base.z = SampleGround(base.x, base.y).height;

    // Tried from the way point backwards, each row from the middle outwards
    // to alternate sides, 1 m apart; the count across is bounded, so a
    // road of any width is tried in a bounded time.
    constexpr float kPlaceStep = 100;
    constexpr int kPlaceRows = 100, kMostPlacesAcross = 256;
    const math::StepWalk across = math::WalkSteps(halfWidth, kPlaceStep, kMostPlacesAcross);
    bool placed = false;
    for (int row = 0; row < kPlaceRows && !placed; ++row) {
        const float back = row * kPlaceStep;
        for (int i = 0; i < across.count; ++i) {
            const float o = i * across.spacing;
            const math::Vec3 c = base + side * (flip ? -o : o) - f * back;
            if (IsFree(c) && SampleGround(c.x, c.y).slope < 0.5f) {
                SetRow(placement, 3, {c.x, c.y, 0}, 1);
                placed = true;
                break;
            }
            flip = 1 - flip;
        }
    }
    SetTransform(placement, 0);
    ResetMotion();
    m_bJustPlaced = 1;
    RegisterObstacles();
    if (m_nWheelLock >= 0 && dJointGetBody(m_pApp->m_JointId[m_nWheelLock], 0))
        dJointSetFixed(m_pApp->m_JointId[m_nWheelLock]);
}

void CBike::SetTransform(const math::Matrix& matrix, int resetTimer) {
    if (!m_pBikeMesh) return;
    math::Matrix placed = matrix;
    const SGround ground = SampleGround(placed[3][0], placed[3][1]);
    placed[3][2] = ground.height + 100 * ground.slope + 10;
    m_pBikeMesh->SetTransform(placed);
    m_pBikeMesh->UpdateFrameMatrices(0);
    if (m_pRiderMesh && m_pBikeFrame) m_pRiderMesh->Attach(m_pRiderFrame, &m_pBikeFrame->combined, 0);
    if (resetTimer) m_fCheckpointTimer = GetCheckpointTime();
}

void CBike::ResetMotion() {
    if (!m_pApp || !m_pBikeMesh) return;
    math::Vec3 v = Row(m_pBikeMesh->GetTransform(), 1);
    v.z = 0;
    const float length = HorizontalLength(v);
    v = length > 0 ? v * (m_fLaunchSpeed / length) : math::Vec3{0, 0, 0};
    const int r = RingIndex();
    const float dt = LastStepTime();
    for (int i = 0; i < m_pApp->m_pPhysicObject.GetSize(); ++i) {
        CPhysicObject* object = m_pApp->m_pPhysicObject[i];
        if (!object || !object->m_Body || !OwnsObject(*object)) continue;
        dBodySetLinearVel(object->m_Body, v.x, v.y, v.z);
        dBodySetAngularVel(object->m_Body, 0, 0, 0);
        const math::Vec3 p = math::FromOde(dBodyGetPosition(object->m_Body));
        for (int k = 0; k < kRing; ++k)
            object->m_Ring[(r + kRing - k) % kRing] = p - v * (k * dt);
    }
    if (m_pBikeObject) {
        float e[3];
        GetEulerAngles(e, m_pBikeObject->GetMatrix());
        m_AngleRing.fill({e[0], e[1], e[2]});
    }
    if (m_nBJoint >= 0) m_pApp->EnableJoint(m_nBJoint, 0);
}

// ---- Obstacles and texts -------------------------------------------------------------------

void CBike::RegisterObstacles() {
    if (!m_pApp || !m_pBikeObject || !m_pBikeMesh) return;
    CObstacleList& list = m_pApp->m_ObstacleList;
    const math::Vec3 p = Row(m_pBikeObject->GetMatrix(), 3);
    if (m_nState == kRiding) {
        // A bike placed in this step has no measured speed yet: it stays
        // visible to the respawn search of the bikes placed after it.
        list.Add(p, m_bJustPlaced ? 0.0f : GetSpeed(), m_pBikeMesh->GetRadius(), nullptr);
        return;
    }
    list.Add(p, 0, m_pBikeMesh->GetRadius() / 2, nullptr);
    if (!m_pRiderMesh) return;
    CPhysicObject* rider = nullptr;
    m_pRiderMesh->ForAllFrames(FirstBodyFrame, &rider);
    if (rider) list.Add(Row(rider->GetMatrix(), 3), 0, m_pRiderMesh->GetRadius() / 2, nullptr);
}

void CBike::DrawTelemetry() {
    if (!m_pApp || !m_pBikeObject) return;
    const float speed = Length(Velocity(*m_pBikeObject, 5)) * 3600 / 100000;
    char text[128];
    std::snprintf(text, sizeof text, "Rpm %5d Gear %d\nSpeed %3d km/h.\n", static_cast<int>(m_fEngineSpeed),
                  m_nGear, static_cast<int>(speed));
    m_pApp->m_Dialog.SetText(kTelemetryControl, text);
    if (!m_bRecording) return;
    std::snprintf(text, sizeof text, "Generating Training Set...\n(contains %d samples).\n", m_nSamples);
    m_pApp->m_Draw.AddText(text);
}

void CBike::UpdateNameLabel() {
    if (!m_pApp || !m_pBikeObject) return;
    math::Vec3 screen;
    const math::Vec3 above = Row(m_pBikeObject->GetMatrix(), 3) + math::Vec3{0, 0, 100};
    const bool onScreen = m_pApp->m_Draw.ProjectToScreen(&screen, above) && screen.z < 1;
    if (const std::optional<int> id = NameControl(m_nNumber)) m_pApp->m_Dialog.SetVisible(*id, onScreen);
}
