// A flat rectangle of ground at one height that receives the projected
// shadows of the application's shadow pass as the terrain does: each
// cluster's shadow texture is laid onto the rectangle with texture
// coordinates from the light's shadow matrix, in the shadow colour of lit
// ground, blended over what is already drawn there. The ground itself is
// drawn by the scene (a mesh); this only draws the shadows onto it.
#pragma once

#include "Zandrift/scene/shadow.h"
#include "platform/gfx/device.h"
#include "platform/math/vector.h"

class CZandrift;

class CGroundShadowReceiver : public CShadowReceiver {
public:
    CGroundShadowReceiver(CZandrift& app, float height, const math::Vec2& minimum, const math::Vec2& maximum)
        : m_App(app), m_fHeight(height), m_Min(minimum), m_Max(maximum) {}

    void RenderProjectedShadow(const math::Matrix& shadowMatrix, const gfx::TexturePtr& texture,
                               const math::Vec3& centre, float radius, const math::Vec3& lightDirection,
                               int lod, int twoSided) override;

    // The shadows drawn since the receiver was made.
    int GetShadowsDrawn() const { return m_nShadowsDrawn; }

private:
    CZandrift& m_App;
    float m_fHeight;
    math::Vec2 m_Min, m_Max;
    int m_nShadowsDrawn = 0;
};

// The vertex colour of ground that the light reaches: the complement of the
// shadow colour, with the complement's mean as alpha, so that a fully
// covered texel keeps (shadow colour) of the ground beneath.
gfx::Color LitGroundShadowColor(const gfx::ColorValue& shadowColor);
