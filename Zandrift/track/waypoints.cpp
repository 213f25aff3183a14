#include "Zandrift/track/waypoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/mapview.h"
#include "Zandrift/track/spline.h"
#include "Zandrift/track/standings.h"
#include "platform/math/matrix.h"
#include "platform/math/scalar.h"
#include "platform/math/vector.h"

namespace {

// The waypoint (index, distance) interpolated from a list: position,
// direction (not renormalised) and width.
SWayPoint InterpolateWayPoint(const CWayPointList& list, int index, float distance) {
    const int n = list.GetCount();
    if (n == 0) return {};
    index = WrapIndex(index, n);
    // Whole segments forward while the distance exceeds one, counted at once
    // so that any finite distance a plug-in asks for ends in one step.
    if (std::isfinite(distance) && distance > CWayPoints::kSpacing) {
        const double steps = std::ceil(static_cast<double>(distance) / CWayPoints::kSpacing) - 1;
        index = WrapIndex(index + static_cast<int>(std::fmod(steps, n)), n);
        distance = static_cast<float>(distance - steps * CWayPoints::kSpacing);
    }
    const SWayPoint& a = list.Get(index);
    const SWayPoint& b = list.Get(index + 1);
    SWayPoint result;
    result.m_Position = a.m_Position + ((b.m_Position - a.m_Position) * distance) * 0.01f;
    result.m_Direction = a.m_Direction + ((b.m_Direction - a.m_Direction) * distance) * 0.01f;
    result.m_fWidth = a.m_fWidth + distance * (b.m_fWidth - a.m_fWidth) / CWayPoints::kSpacing;
    return result;
}

// The frame of a waypoint: x to the right of travel, y forward, z up.
math::Matrix WayPointFrame(const SWayPoint& waypoint) {
    // A direction with no horizontal part (a gate mesh a script turned to
    // face straight up or down, or one with no direction at all) would
    // leave the frame without its side axis and with its forward axis along
    // the vertical: a waypoint like that faces along +y.
    const math::Vec3& given = waypoint.m_Direction;
    const math::Vec3 d = std::hypot(given.x, given.y) > 0 ? given : math::Vec3{0, 1, 0};
    const math::Vec3& p = waypoint.m_Position;
    math::Matrix m;
    m.m[0][0] = d.y, m.m[0][1] = -d.x, m.m[0][2] = 0;
    m.m[1][0] = d.x, m.m[1][1] = d.y, m.m[1][2] = d.z;
    m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z;
    return m;
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------

const SMeshContainer* FindPlainMeshFrame(const CMesh& mesh, const SMeshFrame** frame) {
    *frame = mesh.FindFirstPlainFrame();
    if (!*frame) return nullptr;
    for (const SMeshContainer* c = (*frame)->meshContainer.get(); c; c = c->next.get())
        if (!c->IsSkinned()) return c;
    *frame = nullptr;
    return nullptr;
}

float GetContainerHeight(const SMeshContainer& container) {
    const std::vector<math::Vec3>& points = container.mesh.positions;
    if (points.empty()) return 0;
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](const math::Vec3& a, const math::Vec3& b) { return a.z < b.z; });
    return high->z - low->z;
}

// ---- Checkpoint bookkeeping of a bike ---------------------------------------------------------

void CCheckpointRider::PassCheckpoint(float offset, bool inside) {
    if (!m_pWayPoints) return;
    const int n = m_pWayPoints->GetNumWayPoints();
    if (n == 0) return;
    SCheckpointState& state = m_Checkpoint;
    state.m_nNextCheckpoint = WrapIndex(state.m_nNextCheckpoint + 1, n);
    if (state.m_nNextCheckpoint == 1) {
        if (!state.m_LapTimes.empty()) OnEvent(kEventLap, state.m_LapTimes.back());
        state.m_LapTimes.push_back(0);
        state.m_fLapStartClock = state.m_fClock;
        WriteLapTimes();
    }
    RecordPass(state, n);
    math::Matrix frame;
    m_pWayPoints->GetWayPointTransform(&frame, state.m_nNextCheckpoint, 0);
    state.m_vPrevious = m_pWayPoints->ToGateSpace(*this, frame);
    state.m_bPreviousStored = true;
    if (inside) m_fCheckpointTimer = GetCheckpointTime();
    if (!IsRiding()) return;
    ++(inside ? state.m_nPassesInside : state.m_nPassesOutside);
    OnEvent(inside ? kEventInside : kEventOutside, offset);
}

// ---- Queries -------------------------------------------------------------------------------------

void CWayPoints::Init(CZandrift* app) {
    m_pApp = app;
    m_pArrowMesh = nullptr;
    m_pFollowedBike = nullptr;
    m_bFixedTarget = 0;
    m_vFixedTarget = {};
    m_bEnabled = 1;
}

const CWayPointList* CWayPoints::GetList() const {
    return m_pApp ? &m_pApp->m_DirtBike.m_WayPointList : nullptr;
}

SWayPoint CWayPoints::At(int index, float distance) const {
    const CWayPointList* list = GetList();
    return list ? InterpolateWayPoint(*list, index, distance) : SWayPoint{};
}

int CWayPoints::GetNumWayPoints() const {
    const CWayPointList* list = GetList();
    return list ? list->GetCount() : 0;
}

math::Vec3 CWayPoints::GetWayPointPosition(int index, float distance) const {
    return At(index, distance).m_Position;
}

math::Vec3 CWayPoints::GetWayPointDirection(int index, float distance) const {
    return At(index, distance).m_Direction;
}

float CWayPoints::GetWayPointWidth(int index, float distance) const {
    return At(index, distance).m_fWidth;
}

void CWayPoints::GetWayPointTransform(math::Matrix* out, int index, float distance) const {
    *out = GetNumWayPoints() == 0 ? math::Matrix() : WayPointFrame(At(index, distance));
}

math::Vec3 CWayPoints::ToGateSpace(const CCheckpointBike& bike, const math::Matrix& frame) const {
    const std::optional<math::Matrix> inverse = math::MatrixInverse(frame);
    return inverse ? math::Vec3TransformCoord(bike.GetCheckpointPosition(), *inverse) : math::Vec3{};
}

// ---- Checkpoint test ------------------------------------------------------------------------------

void CWayPoints::Update(float dt, CCheckpointBike& bike) {
    if (!m_bEnabled) return;
    SCheckpointState& state = bike.GetCheckpointState();
    state.m_fClock += dt;
    if (!state.m_LapTimes.empty()) state.m_LapTimes.back() += dt;
    CheckGate(bike);
}

void CWayPoints::CheckGate(CCheckpointBike& bike) {
    if (!m_bEnabled || GetNumWayPoints() == 0) return;
    SCheckpointState& state = bike.GetCheckpointState();
    math::Matrix frame;
    GetWayPointTransform(&frame, state.m_nNextCheckpoint, 0);
    const math::Vec3 c = ToGateSpace(bike, frame);
    const math::Vec3 q = state.m_vPrevious;
    // Beyond the plane counts, whichever side the last test was on: a bike
    // on the inside of a tight turn may already be past the next plane.
    if (!(c.y > 0) || !state.m_bPreviousStored) {
        state.m_vPrevious = c;
        state.m_bPreviousStored = true;
        return;
    }
    // Where the straight line between the two tests meets the plane.
    const float a = std::fabs(c.y), b = std::fabs(q.y);
    const float x = (c.x * b + q.x * a) / (a + b);
    const float z = (c.z * b + q.z * a) / (a + b);
    const float w = 0.8f * GetWayPointWidth(state.m_nNextCheckpoint, 0);
    if (!(w > 0)) {
        // A checkpoint without width has no band: an outside pass, with a
        // finite offset the bike's events can still use.
        bike.OnCheckpointNoReset(kDegenerateOffset);
        return;
    }
    const bool inside = -w / 2 < x && x < w / 2 && -w < z && z < w;
    const float offset = std::max(x / (-w / 2), x / (w / 2));
    if (inside)
        bike.OnCheckpoint(offset);
    else
        bike.OnCheckpointNoReset(offset);
}

// ---- Look-ahead, arrow and lap text ----------------------------------------------------------------

math::Vec3 CWayPoints::GetLookAheadPosition() const {
    if (m_bFixedTarget) return m_vFixedTarget;
    if (m_pFollowedBike)
        return GetWayPointPosition(m_pFollowedBike->GetCheckpointState().m_nNextCheckpoint, kLookAhead);
    return {};
}

void CWayPoints::UpdateArrow() {
    if (!m_bEnabled || !m_pArrowMesh || !m_pApp) return;
    const CFrustum& frustum = m_pApp->m_Frustum;
    const std::optional<math::Matrix> unproject = math::MatrixInverse(frustum.m_View * frustum.m_Projection);
    if (!unproject) return;
    // Towards the lower left of the screen, a little way into the depth range.
    const math::Vec3 position = math::Vec3TransformCoord({-0.8f, -0.8f, 0.2f}, *unproject);
    const math::Vec3 target = GetLookAheadPosition();
    const math::Vec3 up{0, 0, 1};
    // A target on the arrow or straight above or below it has no look-at
    // frame: the arrow keeps its last one.
    const math::Vec3 toward = math::Vec3Normalize(target - position);
    if (math::Vec3Length(math::Vec3Cross(toward, up)) < 1e-4f) return;
    const std::optional<math::Matrix> look = math::MatrixInverse(math::MatrixLookAtRH(position, target, up));
    if (!look) return;
    m_pArrowMesh->SetTransform(math::MatrixScaling(0.1f, 0.1f, 0.1f) * math::MatrixRotationX(math::kPi) *
                               *look);
}

std::string CWayPoints::FormatFieldStandings() const {
    if (!m_pApp || !m_pFollowedBike) return "";
    const int n = GetNumWayPoints();
    std::vector<SStanding> field;
    for (int i = 0; i < m_pApp->m_pBike.GetSize(); ++i) {
        CBike* bike = m_pApp->m_pBike[i];
        if (!bike) continue;
        const SCheckpointState& state = bike->GetCheckpointState();
        const math::Vec3 next = GetWayPointPosition(state.m_nNextCheckpoint, 0);
        field.push_back({bike->GetNumber(), bike->GetName(), CheckpointsPassed(state, n),
                         math::Vec3Length(bike->GetCheckpointPosition() - next),
                         static_cast<int>(state.m_LapTimes.size()), &state});
    }
    return FormatStandings(RankStandings(std::move(field)), m_pFollowedBike->GetNumber(), n);
}

std::string CWayPoints::FormatHud(const std::string& trackName, CCheckpointBike& bike,
                                  const std::string& standings) const {
    // Names are bounded (a file name and a bike name of at most 260
    // characters each), so the text stays well within the dialog's limit.
    char line[1024];
    std::string text;
    auto append = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof(line), format, values...);
        text += line;
    };
    append("Track %s\nBike %d %s\n", trackName.c_str(), bike.GetNumber(), bike.GetName().c_str());
    const SCheckpointState& state = bike.GetCheckpointState();
    const std::vector<float>& laps = state.m_LapTimes;
    const int n = GetNumWayPoints();
    const int count = static_cast<int>(laps.size());
    const int gate = state.m_nNextCheckpoint == 0 && count > 0 ? n : state.m_nNextCheckpoint;
    append("Lap %d Gate %d/%d\n", count, gate, n);
    text += standings;
    float sum = 0;
    int finished = 0;
    for (int j = 0; j < kHudLapLines && count - 1 - j >= 0; ++j) {
        const float time = laps[count - 1 - j];
        int minutes, seconds, hundredths;
        SplitTime(time, &minutes, &seconds, &hundredths);
        append("%02d:%02d.%02d\n", minutes, seconds, hundredths);
        if (j == 0) continue;  // the lap being ridden
        sum += time;
        ++finished;
    }
    int minutes = 0, seconds = 0, hundredths = 0;
    if (finished > 0) SplitTime(sum / static_cast<float>(finished), &minutes, &seconds, &hundredths);
    append("Average %02d:%02d.%02d\n", minutes, seconds, hundredths);
    return text;
}

bool CWayPoints::FitsBesideMap(const std::string& text) const {
    const std::optional<SMapView> view =
        PlaceTrackMap(m_pApp->m_MapDisplay[1], m_pApp->m_DirtBike, m_pApp->m_Draw.GetBackBufferWidth(),
                      m_pApp->m_Draw.GetBackBufferHeight());
    const framework::Control* control = m_pApp->m_Dialog.GetControl(kHudControl);
    const framework::Element* element = control ? control->GetElement(0) : nullptr;
    if (!view || !element) return true;
    // The widest line, unwrapped, must end before the map begins.
    framework::Element unwrapped = *element;
    unwrapped.textFormat &= ~gfx::DT_WORDBREAK;
    gfx::Rect rect{control->GetX(), control->GetY(), control->GetX() + kMeasureWidth,
                   control->GetY() + kMeasureWidth};
    if (m_pApp->m_Dialog.CalcTextRect(text, unwrapped, rect) == 0) return true;  // nothing is drawn
    return static_cast<float>(rect.right) <= view->left;
}

void CWayPoints::UpdateHud() {
    if (!m_bEnabled || !m_pFollowedBike || !m_pApp) return;
    // Map mode shows the map and its dots: of the race text only the
    // standings stay, and only where they leave the map uncovered.
    if (m_pApp->m_bMapMode) {
        const std::string standings = FormatFieldStandings();
        m_pApp->m_Dialog.SetText(kHudControl, FitsBesideMap(standings) ? standings : "");
        m_pApp->m_Dialog.SetText(CBike::kTelemetryControl, "");
        return;
    }
    // The dialog has no lap text outside the race page: SetText then finds
    // no control and changes nothing.
    if (GetNumWayPoints() > 1)
        m_pApp->m_Dialog.SetText(
            kHudControl, FormatHud(m_pApp->m_DirtBike.m_ShortName, *m_pFollowedBike, FormatFieldStandings()));
    m_pFollowedBike->DrawTelemetry();
}

void CWayPoints::SetGates(CMesh* mesh) {
    if (!m_bEnabled || !mesh || !m_pApp) return;
    const SMeshFrame* frame = nullptr;
    const SMeshContainer* container = FindPlainMeshFrame(*mesh, &frame);
    if (!container) return;
    m_pApp->m_DirtBike.AddWayPoint({GetContainerHeight(*container), math::MatrixRow(frame->combined, 3),
                                    math::MatrixRow(frame->combined, 1)});
}

// ---- Building the route from the gate meshes ---------------------------------------------------------

namespace {

constexpr float kDefaultWayPointWidth = 2400;
// Each gate contributes a control point this far behind it and one this far
// beyond it.
constexpr float kGateReach = 500;

}  // namespace

void CDirtBike::BuildWayPoints(int placeSceneObjects) {
    if (placeSceneObjects) {
        for (CMesh* mesh : m_SceneObjects)
            if (mesh) DropOntoTerrain(*mesh);
    }
    std::vector<CMesh*> gates;
    std::copy_if(m_GateObjects.begin(), m_GateObjects.end(), std::back_inserter(gates),
                 [](CMesh* mesh) { return mesh != nullptr; });
    m_WayPointList.Clear();
    if (gates.empty()) {
        DebugTrace("Track %s has no gate meshes: no waypoints built.\n", m_ShortName.c_str());
        return;
    }
    const SMeshFrame* frame = nullptr;
    const SMeshContainer* plain = FindPlainMeshFrame(*gates[0], &frame);
    const float width = plain ? GetContainerHeight(*plain) : kDefaultWayPointWidth;

    // The chain closes through the first gate, walked once more at the end.
    const int n = static_cast<int>(gates.size());
    std::vector<math::Vec3> points;
    for (int g = 0; g <= n; ++g) {
        CMesh& gate = *gates[g % n];
        DropOntoTerrain(gate);
        const math::Vec3 p = math::MatrixRow(gate.GetTransform(), 3);
        const math::Vec3 y = math::MatrixRow(gate.GetTransform(), 1);
        const math::Vec3 next = math::MatrixRow(gates[(g + 1) % n]->GetTransform(), 3);
        math::Vec3 first = p - y * kGateReach, second = p + y * kGateReach;
        if (math::Vec3Dot(next - p, y) < 0) std::swap(first, second);
        points.push_back(first);
        points.push_back(second);
    }
    CSplinePath path;
    path.Build(points);
    std::vector<math::Vec3> samples;
    SampleSplinePath(path, samples, CWayPoints::kSpacing);

    // The samples along the repeated first gate's stretch repeat the start:
    // one per step of its chord, and one more.
    const float chord = math::Vec3Length(points[1] - points[0]);
    const int repeated = static_cast<int>(std::floor(chord / CWayPoints::kSpacing + 1e-3f)) + 1;
    const int count = static_cast<int>(samples.size()) - repeated;
    for (int i = 0; i < count; ++i) {
        math::Vec3 direction = samples[i + 1] - samples[i];
        direction.z = 0;
        math::Vec3 position = samples[i];
        position.z = GetHeight(position.x, position.y);
        m_WayPointList.Add({width, position, math::Vec3Normalize(direction)});
    }
    if (count <= 0)
        DebugTrace("Track %s: the gate meshes span too short a route for waypoints.\n", m_ShortName.c_str());
}
