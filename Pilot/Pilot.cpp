#include "Pilot/Pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "Neural/Neural.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kStep = 0.01f;        // seconds between decisions
constexpr float kSearchBehind = 600;  // nearest-point search range around the next waypoint
constexpr float kSearchAhead = 1200;
constexpr float kSearchStep = 50;
constexpr float kHorizonStep = 200;  // the track's heading sampled every this many units
constexpr int kBendSteps = 3;        // curvature measured over this many samples
constexpr float kMinHorizon = 2000;
// The game clamps speeds at 8000 units/s: stopping from that with the usual
// braking takes about 58000 units.
constexpr float kMaxHorizon = 65536;
constexpr float kLostHeading = 1.6f;  // radians off the way ahead: turn round slowly
constexpr float kTurnRoundSpeed = 400;

constexpr float kWayPointSpacing = 100;

// The host interpolates forward from a waypoint: a point behind one is asked
// of an earlier waypoint.
void FromEarlierWayPoint(int& wayPoint, float& distance) {
    if (!(distance < 0)) return;
    const int back = static_cast<int>(std::ceil(-distance / kWayPointSpacing));
    wayPoint -= back;
    distance += static_cast<float>(back) * kWayPointSpacing;
}

SAIVector3 TrackPoint(int wayPoint, float distance) {
    FromEarlierWayPoint(wayPoint, distance);
    SAIVector3 p;
    g_Host.GetWayPointPosition(&p, wayPoint, distance);
    return p;
}

float TrackHeading(int wayPoint, float distance) {
    FromEarlierWayPoint(wayPoint, distance);
    SAIVector3 d;
    g_Host.GetWayPointDirection(&d, wayPoint, distance);
    return std::atan2(d.x, d.y);
}

float HorizontalDistance(const SAIVector3& a, const SAIVector3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

float WrapAngle(float angle) {
    return std::remainder(angle, 2 * kPi);
}

// A point in the forward frame: x to the right of the travel, y ahead.
struct SLocal {
    float x, y;
};

SLocal ToLocal(const SAIVector3& point, const SAIMatrix& f) {
    const float dx = point.x - f.m[3][0], dy = point.y - f.m[3][1], dz = point.z - f.m[3][2];
    return {dx * f.m[0][0] + dy * f.m[0][1] + dz * f.m[0][2],
            dx * f.m[1][0] + dy * f.m[1][1] + dz * f.m[1][2]};
}

float ForwardSpeed(const SBikeState& state) {
    return -(state.m_vYAxis.x * state.m_vVelocity.x + state.m_vYAxis.y * state.m_vVelocity.y +
             state.m_vYAxis.z * state.m_vVelocity.z);
}

float Speed(const SBikeState& state) {
    const SAIVector3& v = state.m_vVelocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Finite(float value) {
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

}  // namespace

// The host-binding code names the plug-in in its messages.
const char* PluginAIName() {
    return kPilotAIName;
}

float CornerSpeed(float curvature, const SPilotTuning& tuning) {
    if (!(curvature > 0)) return tuning.m_fTopSpeed;
    const float speed = std::sqrt(tuning.m_fLateralGrip / curvature);
    return std::clamp(speed, tuning.m_fMinCornerSpeed, tuning.m_fTopSpeed);
}

float CrestSpeed(float bulge, const SPilotTuning& tuning) {
    if (!(bulge < 0)) return tuning.m_fTopSpeed;
    return std::clamp(std::sqrt(tuning.m_fCrestGrip / -bulge), tuning.m_fMinCornerSpeed, tuning.m_fTopSpeed);
}

float SpeedBefore(float cornerSpeed, float distance, const SPilotTuning& tuning) {
    return std::sqrt(cornerSpeed * cornerSpeed + 2 * tuning.m_fBraking * std::max(distance, 0.0f));
}

float NearestTrackDistance(int nextWayPoint, const SAIVector3& position) {
    float nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (float d = -kSearchBehind; d <= kSearchAhead; d += kSearchStep) {
        const float gap = HorizontalDistance(TrackPoint(nextWayPoint, d), position);
        if (gap < best) best = gap, nearest = d;
    }
    // The coarse search moves in steps; projecting onto the line there makes
    // the distance follow the bike smoothly, so the aim point does not jump.
    const SAIVector3 p = TrackPoint(nextWayPoint, nearest);
    const float heading = TrackHeading(nextWayPoint, nearest);
    const float along = (position.x - p.x) * std::sin(heading) + (position.y - p.y) * std::cos(heading);
    return nearest + std::clamp(along, -kSearchStep, kSearchStep);
}

float AllowedSpeed(int nextWayPoint, float from, float speed, const SPilotTuning& tuning) {
    // Far enough ahead to brake from this speed to a standstill, but never
    // further than the fastest bike needs: a wild speed or braking figure
    // must not make the look-ahead endless.
    const float stop = speed * speed / (2 * tuning.m_fBraking);
    const float horizon = std::isfinite(stop) ? std::clamp(stop, kMinHorizon, kMaxHorizon) : kMaxHorizon;
    const int steps = static_cast<int>(horizon / kHorizonStep) + 1;
    std::vector<float> headings, heights;
    for (int k = 0; k <= steps + 2 * kBendSteps; ++k) {
        const float d = from + static_cast<float>(k) * kHorizonStep;
        headings.push_back(TrackHeading(nextWayPoint, d));
        heights.push_back(TrackPoint(nextWayPoint, d).z);
    }
    constexpr float kWindow = kBendSteps * kHorizonStep;
    float allowed = tuning.m_fTopSpeed;
    for (std::size_t k = 0; k <= static_cast<std::size_t>(steps); ++k) {
        const std::size_t mid = k + kBendSteps, end = k + 2 * kBendSteps;
        const float turn = std::fabs(WrapAngle(headings[mid] - headings[k])) / kWindow;
        const float distance = static_cast<float>(k) * kHorizonStep;
        allowed = std::min(allowed, SpeedBefore(CornerSpeed(turn, tuning), distance, tuning));
        // Where the slope falls away the bike must not leave the ground.
        const float bulge =
            ((heights[end] - heights[mid]) - (heights[mid] - heights[k])) / (kWindow * kWindow);
        allowed = std::min(allowed, SpeedBefore(CrestSpeed(bulge, tuning), distance + kWindow, tuning));
    }
    return allowed;
}

void CPilot::NewEpisode() {
    m_bHasError = false;
    m_Recovery.Reset();
    if (!m_bLineLaid) return;
    SAIVector3 origin;
    g_Host.GetWayPointPosition(&origin, 0, 0);
    if (origin.x != m_vLineOrigin.x || origin.y != m_vLineOrigin.y || origin.z != m_vLineOrigin.z)
        m_bLineLaid = false;
}

void CPilot::SetRacingLine(CRacingLine line) {
    m_Line = std::move(line);
    m_bLineLaid = true;
    g_Host.GetWayPointPosition(&m_vLineOrigin, 0, 0);
}

CPilot::SPlan CPilot::Plan(int next, float here, float speed, float aim) const {
    if (m_Line.Empty()) {
        return {TrackPoint(next, here + aim), TrackPoint(next, here),
                AllowedSpeed(next, here, speed, m_Tuning)};
    }
    const float along = static_cast<float>(next) * kWayPointSpacing + here;
    // The speed planned a moment ahead: the bike answers the throttle late.
    const float lead = along + std::min(m_Tuning.m_fSpeedLead * speed, aim);
    return {m_Line.PointAt(along + aim), m_Line.PointAt(along),
            std::min(m_Line.SpeedAt(along), m_Line.SpeedAt(lead))};
}

void CPilot::DecisionMaking(SBikeState& state, const SAIMatrix& forward) {
    if (!m_bLineLaid) {
        CRacingLine line;
        line.BuildFromHost(m_Tuning.m_fLineBand, m_Tuning);
        SetRacingLine(std::move(line));
    }
    const int next = state.m_nNextWayPoint;
    const float here = NearestTrackDistance(next, state.m_vPosition);
    const float speed = Speed(state);
    const float aim = std::min(m_Tuning.m_fAimNear + m_Tuning.m_fAimPerSpeed * speed, m_Tuning.m_fAimFar);
    const SPlan plan = Plan(next, here, speed, aim);
    const SLocal target = ToLocal(plan.m_vTarget, forward);
    const float error = std::atan2(target.x, target.y);  // positive: the aim point lies to the right

    const float change = m_bHasError ? (error - m_fLastError) / kStep : 0.0f;
    m_fLastError = error;
    m_bHasError = true;
    const float steering = m_Tuning.m_fSteerGain * error + m_Tuning.m_fSteerDamping * change;

    float wanted = plan.m_fWanted;
    // Far off the line, the way back to it is a bend of its own: ride it at a
    // speed the bike can turn at, so it rejoins the line instead of running
    // on beside it. A little off the line costs no speed.
    const float off = HorizontalDistance(plan.m_vOnLine, state.m_vPosition) - m_Tuning.m_fLineTolerance;
    if (off > 0) wanted = std::min(wanted, CornerSpeed(2 * off / (aim * aim), m_Tuning));
    if (std::fabs(error) > kLostHeading) wanted = std::min(wanted, kTurnRoundSpeed);
    // Negative throttle drives, positive brakes.
    const float throttle = (ForwardSpeed(state) - wanted) / m_Tuning.m_fThrottleBand;

    state.m_fSteering = Finite(steering);
    state.m_fThrottle = Finite(throttle);
    state.m_fPitch = Finite(m_Tuning.m_fPitchInTurns * std::fabs(Finite(steering)));
    state.m_fLean = Finite(m_Tuning.m_fLeanInTurns * Finite(steering));
    // Held on one spot while driving (against the start gate or another
    // bike): back off, then rejoin turning towards the aim point.
    m_Recovery.Override(state, error > 0 ? 1.0f : -1.0f);
}
