// The bikes' dots on the map overlay.
#include <algorithm>
#include <cmath>
#include <optional>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/track/mapview.h"

namespace {

constexpr float kMaxDotSide = 4096.0f;  // pixels

}  // namespace

void CZandrift::RenderHud(float) {
    const SMapDisplay& map = m_MapDisplay[m_bMapMode ? 1 : 0];
    if (!map.enabled) return;
    // The map image itself is the terrain's (not drawn while depth shading);
    // the dots are placed on it by the same view.
    if (!m_bDepthShading) m_DirtBike.m_Terrain.RenderMap();
    const std::optional<SMapView> view =
        PlaceTrackMap(map, m_DirtBike, m_Draw.GetBackBufferWidth(), m_Draw.GetBackBufferHeight());
    // A track without extent (none built yet) has no map to place dots on.
    if (!view) return;
    const math::Vec3& low = m_DirtBike.m_BoxMin;
    const math::Vec3& high = m_DirtBike.m_BoxMax;
    const float span = std::max(high.x - low.x, high.y - low.y);
    // A damaged track can make the ratio huge or not a number: the dot is
    // then kept within the screen's size instead of overflowing the cast.
    const float dotSide = static_cast<float>(map.dotSize) * m_DirtBike.m_fTerrainSide / span;
    const int dot = std::isfinite(dotSide) ? static_cast<int>(std::clamp(dotSide, 0.0f, kMaxDotSide)) : 0;
    const float size = static_cast<float>(dot);
    const float half = static_cast<float>(dot / 2);
    const auto drawDot = [&](int i, gfx::Color color) {
        const CBike* bike = i < m_pBike.GetSize() ? m_pBike[i] : nullptr;
        if (!bike) return;
        const math::Vec2 at = view->ToScreen(bike->GetPosition(), size - half);
        m_Draw.SetBlendMode(1, 5, 6);
        m_Draw.DrawRectangle(at.x - half, at.y - half, size, size, 0, color, nullptr, true, false);
    };
    // The followed bike's red dot last, so the others never hide it.
    for (int i = 0; i < m_pBike.GetSize(); ++i)
        if (i != m_nFollowedBike) drawDot(i, 0xFFFFFFFF);
    if (m_nFollowedBike >= 0) drawDot(m_nFollowedBike, 0xFFFF0000);
}
