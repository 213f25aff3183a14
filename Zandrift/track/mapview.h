// Where the course's map sits on the screen. The terrain draws the map image
// and the application draws the riders' dots on it: both place themselves
// with the same view, so a dot always lands where its rider is on the image.
#pragma once

#include <optional>

#include "platform/math/types.h"

class CDirtBike;
struct SMapDisplay;

// A box in the world's x and y.
struct SCourseBox {
    math::Vec2 low, high;
};

struct SMapView {
    // Share of the course's larger extent shown as ground around it on each
    // side.
    static constexpr float kMargin = 0.05f;

    // The map's square on the back buffer, in pixels.
    float left = 0, top = 0, side = 0;
    // The square of the world it shows: its corner of least x and y, and
    // its side.
    float worldX = 0, worldY = 0, worldSide = 0;

    // The back-buffer pixel of a world position (up the screen is growing
    // world y). A position outside the shown square is held at its edge,
    // `inset` pixels within it, so a rider off the course stays on the map
    // with the whole of its dot.
    math::Vec2 ToScreen(const math::Vec3& position, float inset = 0) const;
};

// The box the whole road takes: the track's bounds grown by every waypoint's
// road width around it (the bounds follow only one edge of the road).
SCourseBox CourseBox(const CDirtBike& track);

// The map of a course taking `course` on a terrain from 0 to `terrainSide`
// in x and y, in the display box of `map` (fractions of a back buffer of
// width x height pixels): the world square around the course's middle, its
// larger extent plus the margins wide (moved onto the terrain where it fits
// there), drawn as the largest square of pixels inside the box and centred
// in it, so the map keeps its proportions at any window size. Nothing when
// the course or the box have no extent.
std::optional<SMapView> PlaceMap(const SMapDisplay& map, const SCourseBox& course, float terrainSide,
                                 int width, int height);

// The map of the track's course on its terrain (the one that draws the map
// image) in the display box, on a back buffer of width x height pixels.
std::optional<SMapView> PlaceTrackMap(const SMapDisplay& map, const CDirtBike& track, int width, int height);
