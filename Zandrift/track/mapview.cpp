#include "Zandrift/track/mapview.h"

#include <algorithm>
#include <cmath>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/track/dirtbike.h"

namespace {

// The start of a stretch of `length` centred on `middle`, moved within 0 to
// `side` when it fits there.
float StretchStart(float middle, float length, float side) {
    const float start = middle - length / 2;
    return length <= side ? std::clamp(start, 0.0f, side - length) : start;
}

}  // namespace

math::Vec2 SMapView::ToScreen(const math::Vec3& position, float inset) const {
    const float scale = side / worldSide;
    const float margin = std::clamp(inset, 0.0f, side / 2);
    const auto hold = [margin](float pixel, float start, float length) {
        return std::clamp(pixel, start + margin, start + length - margin);
    };
    return {hold(left + (position.x - worldX) * scale, left, side),
            hold(top + (worldY + worldSide - position.y) * scale, top, side)};
}

SCourseBox CourseBox(const CDirtBike& track) {
    SCourseBox box{{track.m_BoxMin.x, track.m_BoxMin.y}, {track.m_BoxMax.x, track.m_BoxMax.y}};
    for (const SWayPoint& waypoint : track.m_WayPointList.Items()) {
        const float reach = waypoint.m_fWidth / 2;
        box.low.x = std::min(box.low.x, waypoint.m_Position.x - reach);
        box.low.y = std::min(box.low.y, waypoint.m_Position.y - reach);
        box.high.x = std::max(box.high.x, waypoint.m_Position.x + reach);
        box.high.y = std::max(box.high.y, waypoint.m_Position.y + reach);
    }
    return box;
}

std::optional<SMapView> PlaceMap(const SMapDisplay& map, const SCourseBox& course, float terrainSide,
                                 int width, int height) {
    const float span = std::max(course.high.x - course.low.x, course.high.y - course.low.y);
    const float worldSide = span * (1 + 2 * SMapView::kMargin);
    const float boxWidth = map.width * static_cast<float>(width);
    const float boxHeight = map.height * static_cast<float>(height);
    const float side = std::min(boxWidth, boxHeight);
    // No course built yet, a damaged one, or a box without area: no map.
    if (!(span > 0) || !std::isfinite(worldSide) || !(side > 0) || !std::isfinite(side)) return std::nullopt;

    SMapView view;
    view.side = side;
    view.left = map.x * static_cast<float>(width) + (boxWidth - side) / 2;
    view.top = map.y * static_cast<float>(height) + (boxHeight - side) / 2;
    view.worldSide = worldSide;
    view.worldX = StretchStart((course.low.x + course.high.x) / 2, worldSide, terrainSide);
    view.worldY = StretchStart((course.low.y + course.high.y) / 2, worldSide, terrainSide);
    return view;
}

std::optional<SMapView> PlaceTrackMap(const SMapDisplay& map, const CDirtBike& track, int width, int height) {
    // The map image is the terrain's colour texture: its side once it exists.
    const float side = track.m_Terrain.IsCreated() ? track.m_Terrain.GetSize() : track.m_fTerrainSide;
    return PlaceMap(map, CourseBox(track), side, width, height);
}
