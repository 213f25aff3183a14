#include "Zandrift/scene/frustum.h"

#include <cfloat>
#include <optional>

#include "platform/math/math.h"

namespace {

// The corners of normalised device space, near ones (depth 0) first.
constexpr math::Vec3 kCorners[8] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                    {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};

// The plane of each side as three corner indices, ordered so that the
// inside of the frustum lies on the positive side.
constexpr int kPlaneCorners[6][3] = {{0, 1, 2}, {6, 5, 4}, {0, 4, 5}, {1, 5, 6}, {2, 6, 7}, {3, 7, 4}};

}  // namespace

CFrustum::CFrustum() {
    Update();
}

void CFrustum::SetView(const math::Matrix& view, const math::Matrix* inverseView) {
    m_View = view;
    if (inverseView) {
        m_InverseView = *inverseView;
        return;
    }
    // A singular view keeps the last eye.
    if (const std::optional<math::Matrix> inverse = math::MatrixInverse(view)) m_InverseView = *inverse;
}

void CFrustum::Update() {
    m_ViewProjection = m_View * m_Projection;
    const std::optional<math::Matrix> unproject = math::MatrixInverse(m_ViewProjection);
    // A degenerate projection leaves the planes and box of the last view.
    if (!unproject) return;
    math::Vec3 corners[8];
    m_vMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    m_vMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < 8; ++i) {
        corners[i] = math::Vec3TransformCoord(kCorners[i], *unproject);
        m_vMin = math::Vec3Minimize(m_vMin, corners[i]);
        m_vMax = math::Vec3Maximize(m_vMax, corners[i]);
    }
    for (int i = 0; i < 6; ++i) {
        const int* c = kPlaneCorners[i];
        m_Planes[i] = math::PlaneFromPoints(corners[c[0]], corners[c[1]], corners[c[2]]);
    }
}

int CFrustum::TestSphere(const math::Vec3& centre, float radius) const {
    int answer = kInside;
    for (const math::Plane& plane : m_Planes) {
        const float d = math::PlaneDotCoord(plane, centre);
        if (d < -radius) return kOutside;
        if (d < radius) answer = kIntersecting;
    }
    return answer;
}

float CFrustum::GetDistance(const math::Vec3& point) const {
    return math::Vec3Length(point - GetEyePosition());
}

math::Vec3 CFrustum::Project(const math::Vec3& point) const {
    return math::Vec3TransformCoord(point, m_ViewProjection);
}
