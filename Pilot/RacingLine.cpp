#include "Pilot/RacingLine.h"

#include <algorithm>
#include <cmath>

#include "Neural/Neural.h"
#include "Pilot/Pilot.h"
#include "platform/math/vector.h"

namespace {

constexpr float kWayPointSpacing = 100;  // units between the host's waypoints
constexpr float kLineSpacing = 500;      // units between the racing line's points
constexpr int kSweeps = 400;             // smoothing passes at each level of detail
constexpr float kStepShare = 0.9f;       // share of each point's step taken at once
constexpr int kCoarsest = 16;            // the first level uses every 16th point
constexpr float kCrestWindow = 600;      // the ground's bulge measured over this length

float HorizontalLength(const math::Vec3& a) {
    return std::hypot(a.x, a.y);
}

// The horizontal unit vector to the right of a direction of travel.
math::Vec3 RightOf(const SAIVector3& direction) {
    const float length = std::hypot(direction.x, direction.y);
    if (!(length > 0)) return {0, 0, 0};
    return {direction.y / length, -direction.x / length, 0};
}

// The signed curvature (1 / radius, positive turning left) of the circle
// through three points, seen from above.
float SignedCurvature(const math::Vec3& a, const math::Vec3& b, const math::Vec3& c) {
    const float abx = b.x - a.x, aby = b.y - a.y, bcx = c.x - b.x, bcy = c.y - b.y;
    const float product = std::hypot(abx, aby) * std::hypot(bcx, bcy) * std::hypot(c.x - a.x, c.y - a.y);
    if (!(product > 0)) return 0;
    return 2 * (abx * bcy - aby * bcx) / product;
}

// The offsets across the track (within +-limit) of a closed line through
// `centre` whose curvature changes as evenly as it can: each point in turn
// moves across the track to where the line's curvature there is the mean
// of its neighbours' (found from the curvature's change over a small step),
// clamped to its band. Such a line straightens the bends with the width the
// band gives. Changes travel slowly from point to point, so the line is
// first laid over every 16th point, then each level of detail starts from
// the coarser one's offsets.
std::vector<float> EvenCurvatureOffsets(const std::vector<math::Vec3>& centre,
                                        const std::vector<math::Vec3>& right,
                                        const std::vector<float>& limit) {
    constexpr float kProbe = 1;  // units across the track for the curvature's change
    const int n = static_cast<int>(centre.size());
    std::vector<float> offsets(n, 0);
    for (int stride = kCoarsest; stride >= 1; stride /= 2) {
        const int m = n / stride;
        if (m < 5) continue;
        std::vector<int> index(m);
        for (int k = 0; k < m; ++k)
            index[k] = k * stride;
        const auto wrap = [m](int k) { return ((k % m) + m) % m; };
        std::vector<math::Vec3> points(m);
        const auto place = [&](int k, float offset) { return centre[index[k]] + right[index[k]] * offset; };
        for (int k = 0; k < m; ++k)
            points[k] = place(k, offsets[index[k]]);
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            for (int k = 0; k < m; ++k) {
                const math::Vec3& before = points[wrap(k - 1)];
                const math::Vec3& after = points[wrap(k + 1)];
                const float wanted = (SignedCurvature(points[wrap(k - 2)], before, points[k]) +
                                      SignedCurvature(points[k], after, points[wrap(k + 2)])) /
                                     2;
                const int i = index[k];
                const float now = SignedCurvature(before, points[k], after);
                const float probed = SignedCurvature(before, place(k, offsets[i] + kProbe), after);
                const float slope = (probed - now) / kProbe;
                if (!(std::fabs(slope) > 1e-12f)) continue;
                const float step = kStepShare * (wanted - now) / slope;
                offsets[i] = std::clamp(offsets[i] + step, -limit[i], limit[i]);
                points[k] = place(k, offsets[i]);
            }
        }
        // The points between this level's carry its offsets on to the next.
        for (int k = 0; k < m; ++k) {
            const int from = index[k], to = k + 1 < m ? index[k + 1] : n;
            for (int i = from + 1; i < to; ++i) {
                const float t = static_cast<float>(i - from) / static_cast<float>(to - from);
                offsets[i] = std::clamp(std::lerp(offsets[from], offsets[to % n], t), -limit[i], limit[i]);
            }
        }
    }
    return offsets;
}

}  // namespace

void CRacingLine::Build(const std::vector<SCentrePoint>& centre, float spacing, float bandShare,
                        const SPilotTuning& tuning) {
    m_Points.clear();
    m_Offsets.clear();
    m_Speeds.clear();
    const int n = static_cast<int>(centre.size());
    if (n < 5 || !(spacing > 0)) return;
    m_fSpacing = spacing;
    const auto at = [n](int i) { return ((i % n) + n) % n; };

    std::vector<math::Vec3> position(n), right(n);
    std::vector<float> limit(n);
    for (int i = 0; i < n; ++i) {
        position[i] = ToVec3(centre[i].m_vPosition);
        right[i] = RightOf(centre[i].m_vDirection);
        limit[i] = std::max(0.0f, bandShare * centre[i].m_fWidth / 2);
    }
    m_Offsets = EvenCurvatureOffsets(position, right, limit);
    m_Points.resize(n);
    for (int i = 0; i < n; ++i)
        m_Points[i] = position[i] + right[i] * m_Offsets[i];

    // The speed each point allows: the line's bend (measured over two
    // points either side, which smooths the sampling) and the ground's
    // crests along the centre line.
    const int crest = std::max(1, static_cast<int>(std::lround(kCrestWindow / spacing)));
    const float window = static_cast<float>(crest) * spacing;
    m_Speeds.resize(n);
    for (int i = 0; i < n; ++i) {
        const float bend = std::fabs(SignedCurvature(m_Points[at(i - 2)], m_Points[i], m_Points[at(i + 2)]));
        const float zBefore = position[at(i - crest)].z, z = position[i].z,
                    zAfter = position[at(i + crest)].z;
        const float bulge = ((zAfter - z) - (z - zBefore)) / (window * window);
        m_Speeds[i] = std::min(CornerSpeed(bend, tuning), CrestSpeed(bulge, tuning));
    }
    // Braking: each point no faster than the brakes allow for the points
    // after it. Twice round, so the lap's end sees its start.
    for (int k = 2 * n - 1; k >= 0; --k) {
        const int i = at(k), next = at(k + 1);
        const float gap = HorizontalLength(m_Points[next] - m_Points[i]);
        m_Speeds[i] = std::min(m_Speeds[i], SpeedBefore(m_Speeds[next], gap, tuning));
    }
}

void CRacingLine::BuildFromHost(float bandShare, const SPilotTuning& tuning) {
    // A lap of fewer than five waypoints is no track to lay a line on.
    const int wayPoints = CountHostWayPoints(100000);
    if (wayPoints < 5) {
        Build({}, 0, bandShare, tuning);
        return;
    }
    const float length = static_cast<float>(wayPoints) * kWayPointSpacing;
    const int n = std::max(5, static_cast<int>(std::lround(length / kLineSpacing)));
    const float spacing = length / static_cast<float>(n);
    std::vector<SCentrePoint> centre(n);
    for (int j = 0; j < n; ++j) {
        const float s = static_cast<float>(j) * spacing;
        const int wayPoint = static_cast<int>(s / kWayPointSpacing);
        const float distance = s - static_cast<float>(wayPoint) * kWayPointSpacing;
        g_Host.GetWayPointPosition(&centre[j].m_vPosition, wayPoint, distance);
        g_Host.GetWayPointDirection(&centre[j].m_vDirection, wayPoint, distance);
        centre[j].m_fWidth = g_Host.GetWayPointWidth(wayPoint, distance);
    }
    Build(centre, spacing, bandShare, tuning);
}

float CRacingLine::Locate(float distance, std::size_t* i, std::size_t* next) const {
    const float length = Length();
    float s = std::fmod(distance, length);
    if (s < 0) s += length;
    if (!std::isfinite(s)) s = 0;
    const float at = s / m_fSpacing;
    *i = std::min(static_cast<std::size_t>(at), m_Points.size() - 1);
    *next = (*i + 1) % m_Points.size();
    return at - static_cast<float>(*i);
}

SAIVector3 CRacingLine::PointAt(float distance) const {
    if (Empty()) return {};
    std::size_t i, next;
    const float t = Locate(distance, &i, &next);
    return ToAIVector(math::Vec3Lerp(m_Points[i], m_Points[next], t));
}

float CRacingLine::OffsetAt(float distance) const {
    if (Empty()) return 0;
    std::size_t i, next;
    const float t = Locate(distance, &i, &next);
    return std::lerp(m_Offsets[i], m_Offsets[next], t);
}

float CRacingLine::SpeedAt(float distance) const {
    if (Empty()) return 0;
    std::size_t i, next;
    const float t = Locate(distance, &i, &next);
    return std::lerp(m_Speeds[i], m_Speeds[next], t);
}

int CountHostWayPoints(int limit) {
    SAIVector3 first, p;
    g_Host.GetWayPointPosition(&first, 0, 0);
    for (int i = 1; i <= limit; ++i) {
        g_Host.GetWayPointPosition(&p, i, 0);
        if (p.x == first.x && p.y == first.y && p.z == first.z) return i;
    }
    return 0;
}
