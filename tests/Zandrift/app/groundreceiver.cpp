#include "groundreceiver.h"

#include "Zandrift/app/lights.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/matrix.h"

namespace {

struct ShadowVertex {
    float x, y, z;
    gfx::Color color;
    float u, v;
};
constexpr std::uint32_t kShadowFvf = gfx::FVF::XYZ | gfx::FVF::Diffuse | gfx::FVF::Tex1;
static_assert(sizeof(ShadowVertex) == 24);

}  // namespace

gfx::Color LitGroundShadowColor(const gfx::ColorValue& shadowColor) {
    return ProjectedShadowVertexColor(shadowColor);
}

void CGroundShadowReceiver::RenderProjectedShadow(const math::Matrix& shadowMatrix,
                                                  const gfx::TexturePtr& texture, const math::Vec3&, float,
                                                  const math::Vec3&, int, int twoSided) {
    gfx::Device* d = m_App.m_pd3dDevice;
    if (!d || !texture) return;

    // The rectangle's corners, wound as the terrain winds its rows.
    const gfx::Color color = LitGroundShadowColor(m_App.m_ShadowColor);
    const math::Vec3 corners[4] = {{m_Min.x, m_Min.y, m_fHeight},
                                   {m_Max.x, m_Min.y, m_fHeight},
                                   {m_Min.x, m_Max.y, m_fHeight},
                                   {m_Max.x, m_Max.y, m_fHeight}};
    ShadowVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const math::Vec3 p = math::Vec3TransformCoord(corners[i], shadowMatrix);
        quad[i] = {corners[i].x, corners[i].y, corners[i].z, color, (p.x + 1) / 2, (1 - p.y) / 2};
    }
    const ShadowVertex triangles[6] = {quad[0], quad[2], quad[1], quad[1], quad[2], quad[3]};

    m_App.SetTransform(gfx::TransformType::World, math::Matrix());
    SetProjectedShadowStates(*d, texture, twoSided != 0);
    d->SetFVF(kShadowFvf);
    d->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, 2, triangles, sizeof(ShadowVertex));
    ++m_nShadowsDrawn;

    ResetProjectedShadowStates(*d);
}
