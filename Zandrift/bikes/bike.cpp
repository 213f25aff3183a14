#include "Zandrift/bikes/bike.h"

#include "Zandrift/app/zandrift.h"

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
    m_bActive = 1;
}
void CBike::Release() {
    m_bActive = 0;
}
void CBike::SetState(int state) {
    m_nState = state;
}
void CBike::CreateRiderJoints() {}
void CBike::PlaceOnTrack(int, int, int, int, float) {}
void CBike::Update(float) {}
void CBike::GetControls(SBikeState*) {}
int CBike::WantsToStart(float) {
    return 0;
}
void CBike::DrawTelemetry() {}
math::Vec3 CBike::GetPosition() const {
    return {};
}
math::Vec3 CBike::GetVelocity() const {
    return {};
}
float CBike::GetSpeed() const {
    return 0;
}
void CBike::RegisterObstacles() {}
int CBike::IsHolding() const {
    return 0;
}
math::Vec3 CBike::PredictPosition() {
    return GetPosition();
}
float CBike::DistanceToNextWaypoint() const {
    return 0;
}
void CBike::GetState(SBikeState*) {}
void CBike::UpdateNameLabel() {}
void CBike::SetIndexAndName(int number, const std::string& name) {
    m_nNumber = number;
    m_szName = name;
}
math::Vec3 CBike::GetCheckpointPosition() const {
    return {};
}
void CBike::AddStop(int joint, int axis, float riding, float crashed) {
    m_Stops.push_back({joint, axis, riding, crashed});
}
void CBike::SetTransform(const math::Matrix&, int) {}
void CBike::ResetMotion() {}
const math::Matrix& CBike::GetMeshTransform() const {
    return m_ForwardTransform;
}
math::Vec3 CBike::GetAngleRate(int) const {
    return {};
}
void CBike::Step(float) {}

void MakeForwardTransform(math::Matrix*, const math::Vec3&, const math::Vec3&, const math::Vec3&, int*) {}
void GetEulerAngles(float out[3], const math::Matrix&) {
    out[0] = out[1] = out[2] = 0;
}
math::Vec3 WrapAngles(const math::Vec3& a) {
    return a;
}
int ClampInt(int low, int value, int high) {
    return value < low ? low : value > high ? high : value;
}
