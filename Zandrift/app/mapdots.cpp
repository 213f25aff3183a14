// The bikes' dots on the map overlay.
#include <algorithm>
#include <cmath>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"

namespace {

constexpr float kMaxDotSide = 4096.0f;  // pixels

}  // namespace

void CZandrift::RenderHud(float) {
    const SMapDisplay& map = m_MapDisplay[m_bMapMode ? 1 : 0];
    if (!map.enabled) return;
    // The map image itself is the terrain's (not drawn while depth shading);
    // the dots are placed on it by the track's bounds, which fill the map's box.
    if (!m_bDepthShading) m_DirtBike.m_Terrain.RenderMap();
    const math::Vec3& low = m_DirtBike.m_BoxMin;
    const math::Vec3& high = m_DirtBike.m_BoxMax;
    const float span = std::max(high.x - low.x, high.y - low.y);
    // A track without extent (none built yet) has no map to place dots on.
    if (!(span > 0)) return;
    const float width = static_cast<float>(m_Draw.GetBackBufferWidth());
    const float height = static_cast<float>(m_Draw.GetBackBufferHeight());
    // A damaged track can make the ratio huge or not a number: the dot is
    // then kept within the screen's size instead of overflowing the cast.
    const float dotSide = static_cast<float>(map.dotSize) * m_DirtBike.m_fTerrainSide / span;
    const int dot = std::isfinite(dotSide) ? static_cast<int>(std::clamp(dotSide, 0.0f, kMaxDotSide)) : 0;
    const float size = static_cast<float>(dot);
    const float half = static_cast<float>(dot / 2);
    for (int i = 0; i < m_pBike.GetSize(); ++i) {
        const CBike* bike = m_pBike[i];
        if (!bike) continue;
        const math::Vec3 p = bike->GetPosition();
        const float x = (map.x + map.width + (p.x - high.x) * map.width / span) * width - half;
        const float y = ((high.y - p.y) * map.height / span + map.y) * height - half;
        const gfx::Color color = i == m_nFollowedBike ? 0xFFFF0000 : 0xFFFFFFFF;
        m_Draw.SetBlendMode(1, 5, 6);
        m_Draw.DrawRectangle(x, y, size, size, 0, color, nullptr, true, false);
    }
}
