// One waypoint of a course and the track's ordered list of them. Every
// waypoint is also a checkpoint; the list is read with wrapping indices, so
// any index (negative ones too) names an entry, and an empty list answers a
// zero waypoint instead of dividing by zero.
#pragma once

#include <vector>

#include "platform/math/types.h"

struct SWayPoint {
    float m_fWidth = 0;      // checkpoint width, world units
    math::Vec3 m_Position;   // on the terrain surface
    math::Vec3 m_Direction;  // unit direction of travel
};

// The index i taken modulo n into 0 .. n - 1 (mathematical modulo, so -1 is
// the last entry); 0 when n is not positive.
inline int WrapIndex(int i, int n) {
    if (n <= 0) return 0;
    const int r = i % n;
    return r < 0 ? r + n : r;
}

class CWayPointList {
public:
    int GetCount() const { return static_cast<int>(m_List.size()); }
    bool IsEmpty() const { return m_List.empty(); }
    // Entry (i mod n); a zero waypoint while the list is empty.
    const SWayPoint& Get(int i) const {
        static const SWayPoint kNone{};
        return m_List.empty() ? kNone : m_List[WrapIndex(i, GetCount())];
    }
    SWayPoint& Get(int i) {
        static SWayPoint s_Scratch{};
        if (m_List.empty()) return s_Scratch = SWayPoint{};
        return m_List[WrapIndex(i, GetCount())];
    }
    void Add(const SWayPoint& waypoint) { m_List.push_back(waypoint); }
    void Clear() { m_List.clear(); }
    std::vector<SWayPoint>& Items() { return m_List; }
    const std::vector<SWayPoint>& Items() const { return m_List; }

private:
    std::vector<SWayPoint> m_List;
};
