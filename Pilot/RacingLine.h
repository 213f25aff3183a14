// The pilot's racing line: a closed path through the whole lap that keeps
// within a band either side of the centre line and bends as little as it can
// (the least sum of squared curvature), so the bends can be ridden faster
// than on the centre line itself. Each point carries the speed the rider
// plans there: what the line's bend and the ground's crests allow, lowered
// where the brakes must start early for what follows.
#pragma once

#include <cstddef>
#include <vector>

#include "Neural/AIInterface.h"
#include "platform/math/types.h"

struct SPilotTuning;

// A centre-line sample: position, horizontal direction of travel (unit
// length) and the track's width there.
struct SCentrePoint {
    SAIVector3 m_vPosition;
    SAIVector3 m_vDirection;
    float m_fWidth;
};

class CRacingLine {
public:
    // Lays the line over a closed centre line sampled every `spacing` units
    // (the last sample is followed by the first). The line keeps within
    // `bandShare` of each half width. Fewer than five samples, or a spacing
    // that is not positive, give an empty line.
    void Build(const std::vector<SCentrePoint>& centre, float spacing, float bandShare,
               const SPilotTuning& tuning);
    // Samples the host's centre line from waypoint 0 and builds on it; a
    // centre line that does not close within the waypoint limit leaves the
    // line empty.
    void BuildFromHost(float bandShare, const SPilotTuning& tuning);

    bool Empty() const { return m_Points.empty(); }
    float Length() const { return m_fSpacing * static_cast<float>(m_Points.size()); }

    // At a distance along the centre line from waypoint 0 (any value: it
    // wraps round the lap): the line's point, its offset to the right of the
    // centre line, and the planned speed.
    SAIVector3 PointAt(float distance) const;
    float OffsetAt(float distance) const;
    float SpeedAt(float distance) const;

private:
    // The points either side of a distance along the line (wrapped round
    // the lap) and how far it lies from the first towards the second.
    float Locate(float distance, std::size_t* i, std::size_t* next) const;

    float m_fSpacing = 0;
    std::vector<math::Vec3> m_Points;
    std::vector<float> m_Offsets;
    std::vector<float> m_Speeds;
};

// The number of waypoints the host's track has: the first index past 0 at
// which the host answers waypoint 0's position again (indices wrap round
// the lap); 0 when none does up to `limit`.
int CountHostWayPoints(int limit);
