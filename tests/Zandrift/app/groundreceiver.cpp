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
    const gfx::Color complement = ~ColorFromValue(shadowColor) & 0x00FFFFFFu;
    const std::uint32_t mean =
        (((complement >> 16) & 255) + ((complement >> 8) & 255) + (complement & 255)) / 3;
    return mean << 24 | complement;
}

void CGroundShadowReceiver::RenderProjectedShadow(const math::Matrix& shadowMatrix,
                                                  const gfx::TexturePtr& texture, const math::Vec3&, float,
                                                  const math::Vec3&, int, int twoSided) {
    gfx::Device* d = m_App.m_pd3dDevice;
    if (!d || !texture) return;
    using gfx::RenderState;
    using gfx::SamplerState;
    using gfx::TextureStageState;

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
    d->SetRenderStateF(RenderState::DepthBias, -0.001f);
    d->SetRenderState(RenderState::AlphaRef, 0u);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d->SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    d->SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
    d->SetRenderState(RenderState::ZWriteEnable, 0u);
    d->SetRenderState(RenderState::Lighting, 0u);
    d->SetRenderState(RenderState::CullMode, twoSided ? gfx::Cull::None : gfx::Cull::CCW);
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0u);
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter})
        d->SetSamplerState(0, s, gfx::TextureFilter::Linear);
    d->SetTextureStageState(0, TextureStageState::ColorOp, gfx::TextureOp::Modulate);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, gfx::TA::Texture);
    d->SetTextureStageState(0, TextureStageState::ColorArg2, gfx::TA::Diffuse);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, gfx::TextureOp::Modulate);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::TA::Texture);
    d->SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::TA::Diffuse);
    // Outside the texture there is no shadow: a clear border where the
    // device has one, else the clamped (clear) edge texels.
    const bool border = (m_App.m_Caps.textureAddressCaps & gfx::AddressCap::Border) != 0;
    const auto address = border ? gfx::TextureAddress::Border : gfx::TextureAddress::Clamp;
    d->SetSamplerState(0, SamplerState::AddressU, address);
    d->SetSamplerState(0, SamplerState::AddressV, address);
    if (border) d->SetSamplerState(0, SamplerState::BorderColor, 0u);
    d->SetFVF(kShadowFvf);
    d->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, 2, triangles, sizeof(ShadowVertex));
    ++m_nShadowsDrawn;

    d->SetRenderStateF(RenderState::DepthBias, 0);
    d->SetSamplerState(0, SamplerState::AddressU, gfx::TextureAddress::Wrap);
    d->SetSamplerState(0, SamplerState::AddressV, gfx::TextureAddress::Wrap);
    d->SetRenderState(RenderState::CullMode, gfx::Cull::CCW);
}
