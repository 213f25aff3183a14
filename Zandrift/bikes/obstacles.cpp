#include "Zandrift/bikes/obstacles.h"

#include <algorithm>

#include "Zandrift/scene/immediatedraw.h"
#include "platform/math/math.h"

namespace {

void SortNearestFirst(std::vector<SObstacleHit>& hits) {
    std::sort(hits.begin(), hits.end(),
              [](const SObstacleHit& a, const SObstacleHit& b) { return a.m_fDistance < b.m_fDistance; });
}

std::vector<SObstacleHit> Near(const std::vector<SObstacle>& list, const math::Vec3& point) {
    std::vector<SObstacleHit> hits;
    hits.reserve(list.size());
    for (const SObstacle& o : list) {
        const math::Vec3 offset = o.m_Position - point;
        hits.push_back({o.m_Position, offset, math::Vec3Length(offset), o.m_fRadius, o.m_pOwner});
    }
    SortNearestFirst(hits);
    return hits;
}

std::vector<SObstacleHit> InFrame(const std::vector<SObstacle>& list, const math::Matrix& frame) {
    std::vector<SObstacleHit> hits;
    for (const SObstacle& o : list) {
        const math::Vec3 carried = math::Vec3TransformCoord(o.m_Position, frame);
        if (!(carried.y > 0)) continue;
        hits.push_back({o.m_Position, carried, math::Vec3Length(carried), o.m_fRadius, o.m_pOwner});
    }
    SortNearestFirst(hits);
    return hits;
}

void DrawList(CImmediateDraw& draw, const std::vector<SObstacle>& list, gfx::Color color) {
    for (const SObstacle& o : list) {
        const math::Vec3 reach{o.m_fRadius, o.m_fRadius, o.m_fRadius};
        draw.DrawBox(o.m_Position - reach, o.m_Position + reach, color);
    }
}

}  // namespace

void CObstacleList::Clear() {
    m_First.clear();
    m_Slow.clear();
    m_Fast.clear();
}

void CObstacleList::CopyList() {
    m_Slow = m_First;
    m_Fast.clear();
}

void CObstacleList::AddToFirst(const math::Vec3& position, float radius, const void* owner) {
    m_First.push_back({position, radius, owner});
}

void CObstacleList::Add(const math::Vec3& position, float speed, float radius, const void* owner) {
    (speed > kSlowSpeed ? m_Fast : m_Slow).push_back({position, radius, owner});
}

void CObstacleList::RemoveOwner(const void* owner) {
    if (!owner) return;
    for (std::vector<SObstacle>* list : {&m_First, &m_Slow, &m_Fast})
        std::erase_if(*list, [owner](const SObstacle& o) { return o.m_pOwner == owner; });
}

std::vector<SObstacleHit> CObstacleList::QueryNear(const math::Vec3& point) const {
    return Near(m_Slow, point);
}

std::vector<SObstacleHit> CObstacleList::QueryNearFast(const math::Vec3& point) const {
    return Near(m_Fast, point);
}

std::vector<SObstacleHit> CObstacleList::QueryInFrame(const math::Matrix& frame) const {
    return InFrame(m_Slow, frame);
}

std::vector<SObstacleHit> CObstacleList::QueryInFrameFast(const math::Matrix& frame) const {
    return InFrame(m_Fast, frame);
}

void CObstacleList::DebugRender(CImmediateDraw& draw) const {
    DrawList(draw, m_Slow, 0xFFFFFFFF);
    DrawList(draw, m_Fast, 0xFFFF0000);
}
