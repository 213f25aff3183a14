// The markers that line a course: edge posts beside its straights and tyre
// stacks on the outside of its bends, placed from the course's centre-line
// walk, and the track file's scene objects that stand them on the ground.
#pragma once

#include <vector>

#include "Zandrift/track/trackfile.h"
#include "platform/math/types.h"
#include "tools/trackgen/coursedesign.h"

namespace trackgen {

enum class MarkerKind { EdgePost, TyreStack };

struct CourseMarker {
    MarkerKind kind;
    math::Vec2 position;  // in the walk's frame: the start at the origin heading +y
    math::Vec2 forward;   // the road's heading beside the marker
};

// The model file a marker of the kind is made from.
const char* MarkerMeshName(MarkerKind kind);

// Where markers go, in centimetres along and beside the centre line.
// Every step along the road a tyre stack stands on the outside of a bend;
// every second step an edge post stands on each side of a straight. The
// inside of a bend stays open: riders cut bends.
inline constexpr float kMarkerStep = 1000;
inline constexpr int kStepsPerPost = 2;
// A marker stands this far out from the road's edge. The track's colour
// image paints the road 300 wider on each side than the road the riders
// are guided along, so edge posts stand just beyond the road a rider sees;
// tyre stacks stand farther out, past the default shoulder, where a rider
// who runs wide in a bend has room to come back before them.
inline constexpr float kPostOffset = 450;
inline constexpr float kTyreStackOffset = 750;
// No marker nearer than this to the edge of any part of the course (where
// the course passes close by itself, or on the inside of a tight bend).
inline constexpr float kMarkerClearance = 400;
// No markers this far along the road either side of the start, where the
// start gate stands and the riders line up.
inline constexpr float kStartClearance = 1500;
// Two markers stand at least this far apart.
inline constexpr float kMarkerGap = 300;

// The markers of a course from its walk (WalkCourse), in the order they
// are met along the road, right side before left.
std::vector<CourseMarker> PlaceCourseMarkers(const std::vector<CourseSample>& samples);

// How far a point lies outside the road of the walk: its distance from the
// nearest point of the centre line (closing the loop from the last sample
// to the first) less the road's half width there; negative on the road.
float DistanceFromRoad(const math::Vec2& point, const std::vector<CourseSample>& samples);

// The markers as scene groups of a track file, one group per model file in
// name order: each marker's world matrix (x across the road, y along it, z
// up) moved into the track by the start transform. The track drops every
// scene object onto the terrain when it builds, so heights do not matter.
std::vector<trackfile::SceneGroupRecord> MarkerSceneGroups(const std::vector<CourseMarker>& markers,
                                                           const math::Matrix& start);

}  // namespace trackgen
