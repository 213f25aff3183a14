// The view frustum: the current view and projection, their product, the six
// planes bounding what the camera sees and the world box around the
// frustum's eight corners. Answers sphere-visibility and distance queries
// and projects points to the screen.
#pragma once

#include <array>

#include "platform/math/types.h"

class CFrustum {
public:
    // Answers of TestSphere.
    static constexpr int kInside = 0;
    static constexpr int kIntersecting = 1;
    static constexpr int kOutside = 2;

    CFrustum();

    // Copies the view; the inverse is copied when given, else computed.
    void SetView(const math::Matrix& view, const math::Matrix* inverseView = nullptr);
    void SetProjection(const math::Matrix& projection) { m_Projection = projection; }
    // Recomputes the view-projection, the planes and the corner box from the
    // present view and projection.
    void Update();

    // kInside, kIntersecting or kOutside for a sphere. A sphere touching a
    // plane from inside counts as inside for that plane.
    int TestSphere(const math::Vec3& centre, float radius) const;
    // Distance from the eye to the point.
    float GetDistance(const math::Vec3& point) const;
    // The point in normalised device coordinates and depth.
    math::Vec3 Project(const math::Vec3& point) const;
    math::Vec3 GetEyePosition() const {
        return {m_InverseView[3][0], m_InverseView[3][1], m_InverseView[3][2]};
    }

    math::Matrix m_View;
    math::Matrix m_Projection;
    math::Matrix m_InverseView;  // the camera's world transform
    math::Matrix m_ViewProjection;
    // Near, far, then the four sides; points inside give positive values.
    std::array<math::Plane, 6> m_Planes{};
    // The world box around the eight frustum corners.
    math::Vec3 m_vMin;
    math::Vec3 m_vMax;
};
