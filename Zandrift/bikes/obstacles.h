// The obstacle list: spheres a respawning bike must keep clear of. The
// track's build fills the fixed list with the course's obstacles (gate
// posts, scene meshes); every fixed step the slow list starts again as a
// copy of the fixed one and the bikes register themselves, slow bikes with
// the fixed obstacles and fast ones apart.
#pragma once

#include <vector>

#include "platform/math/types.h"

class CZandrift;
class CImmediateDraw;

// One sphere and a value its owner chooses (none for bikes and gate posts,
// the owning frame for scene meshes).
struct SObstacle {
    math::Vec3 m_Position;
    float m_fRadius = 0;
    const void* m_pOwner = nullptr;
};

// One answer of a query: the obstacle's position, its offset from the
// query point (or its position in the query's frame), the offset's length,
// the obstacle's radius and value.
struct SObstacleHit {
    math::Vec3 m_vPosition;
    math::Vec3 m_vOffset;
    float m_fDistance = 0;
    float m_fRadius = 0;
    const void* m_pOwner = nullptr;
};

class CObstacleList {
public:
    // Bikes faster than this (strictly) register in the fast list.
    static constexpr float kSlowSpeed = 100;

    void SetApp(CZandrift* app) { m_pApp = app; }
    void Clear();
    // Slow list = the fixed list; fast list emptied. Run at the start of
    // every step before the bikes register.
    void CopyList();
    void AddToFirst(const math::Vec3& position, float radius, const void* owner);
    // The speed only chooses the list.
    void Add(const math::Vec3& position, float speed, float radius, const void* owner);
    // Drops every obstacle of the owner (one that is going away) from all
    // lists; a null owner drops nothing.
    void RemoveOwner(const void* owner);

    // Every slow obstacle (fixed ones and slow bikes), nearest to the point
    // first.
    std::vector<SObstacleHit> QueryNear(const math::Vec3& point) const;
    // The same over the fast list.
    std::vector<SObstacleHit> QueryNearFast(const math::Vec3& point) const;
    // The obstacles ahead in a frame (carried y above 0), the carried
    // position as the offset, nearest first.
    std::vector<SObstacleHit> QueryInFrame(const math::Matrix& frame) const;
    std::vector<SObstacleHit> QueryInFrameFast(const math::Matrix& frame) const;
    // Each obstacle as a box reaching its radius along each axis: the slow
    // list white, the fast list red.
    void DebugRender(CImmediateDraw& draw) const;

    CZandrift* m_pApp = nullptr;
    std::vector<SObstacle> m_First;  // the course's fixed obstacles
    std::vector<SObstacle> m_Slow;
    std::vector<SObstacle> m_Fast;
};
