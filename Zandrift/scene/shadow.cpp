#include "Zandrift/scene/shadow.h"

#include <algorithm>
#include <cmath>

#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

bool IsCasterOf(const CRenderable& object, int pass) {
    return (object.GetFlags() & RenderFlags::kShadowCaster) && object.GetShadowSettings().pass == pass;
}

}  // namespace

int PrepareShadowCasters(std::span<CRenderable* const> list, int pass) {
    int count = 0;
    for (CRenderable* object : list) {
        if (!object || !IsCasterOf(*object, pass)) continue;
        object->SetFlags(object->GetFlags() & ~RenderFlags::kShadowGrouped);
        object->UpdateCenter();
        ++count;
    }
    return count;
}

SShadowCluster FormShadowCluster(std::span<CRenderable* const> list, int pass) {
    SShadowCluster cluster;
    int group = 0;
    for (CRenderable* object : list) {
        if (!object || !IsCasterOf(*object, pass)) continue;
        if (object->GetFlags() & RenderFlags::kShadowGrouped) continue;
        const SShadowSettings settings = object->GetShadowSettings();
        if (cluster.members.empty()) {
            group = settings.group;
        } else if (settings.group != group) {
            continue;
        }
        const math::Vec3 centre = object->GetWorldCenter();
        const float r = object->GetRadius();
        const float m = std::max(cluster.radius, r * settings.sizeFactor);
        const math::Vec3 extent{r, r, r};
        const math::Vec3 boxMin = math::Vec3Minimize(cluster.boxMin, centre - extent);
        const math::Vec3 boxMax = math::Vec3Maximize(cluster.boxMax, centre + extent);
        const float halfDiagonal = math::Vec3Length(boxMax - boxMin) * 0.5f;
        if (!(m > halfDiagonal) && !cluster.members.empty()) continue;
        cluster.boxMin = boxMin;
        cluster.boxMax = boxMax;
        cluster.radius = m;
        cluster.members.push_back(object);
        object->SetFlags(object->GetFlags() | RenderFlags::kShadowGrouped);
    }
    return cluster;
}

SShadowCamera MakeShadowCamera(const math::Vec3& centre, float radius, const math::Vec3& lightDirection) {
    SShadowCamera camera;
    camera.eye = centre - lightDirection * (100 * radius);
    // Looking straight down (or up) the z axis, z cannot serve as the up
    // direction: the view would be undefined.
    const math::Vec3 zUp{0, 0, 1};
    const bool vertical =
        math::Vec3LengthSq(math::Vec3Cross(lightDirection, zUp)) < 1e-8f * math::Vec3LengthSq(lightDirection);
    camera.view = math::MatrixLookAtRH(camera.eye, centre, vertical ? math::Vec3{0, 1, 0} : zUp);
    camera.projection = math::MatrixOrthoOffCenterLH(-radius, radius, -radius, radius, -101 * radius, 0);
    camera.shadow = camera.view * camera.projection;
    return camera;
}

gfx::Color ProjectedShadowVertexColor(const gfx::ColorValue& color) {
    auto channel = [](float v) { return v >= 1 ? 255 : v > 0 ? static_cast<int>(v * 255 + 0.5f) : 0; };
    const gfx::Color complement =
        ~gfx::ColorArgb(0, channel(color.r), channel(color.g), channel(color.b)) & 0x00FFFFFFu;
    const std::uint32_t mean =
        (((complement >> 16) & 255) + ((complement >> 8) & 255) + (complement & 255)) / 3;
    return mean << 24 | complement;
}

void SetProjectedShadowStates(gfx::Device& d, const gfx::TexturePtr& texture, bool twoSided) {
    using gfx::RenderState;
    using gfx::SamplerState;
    using gfx::TextureStageState;
    d.SetRenderStateF(RenderState::DepthBias, -0.001f);
    d.SetRenderState(RenderState::AlphaRef, 0u);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d.SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
    d.SetRenderState(RenderState::ZWriteEnable, 0u);
    d.SetRenderState(RenderState::Lighting, 0u);
    d.SetRenderState(RenderState::CullMode, twoSided ? gfx::Cull::None : gfx::Cull::CCW);
    d.SetTexture(0, texture);
    d.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0u);
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter})
        d.SetSamplerState(0, s, gfx::TextureFilter::Linear);
    d.SetTextureStageState(0, TextureStageState::ColorOp, gfx::TextureOp::Modulate);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::TA::Texture);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::TA::Diffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, gfx::TextureOp::Modulate);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::TA::Texture);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::TA::Diffuse);
    const bool border = (d.GetCaps().textureAddressCaps & gfx::AddressCap::Border) != 0;
    const auto address = border ? gfx::TextureAddress::Border : gfx::TextureAddress::Clamp;
    d.SetSamplerState(0, SamplerState::AddressU, address);
    d.SetSamplerState(0, SamplerState::AddressV, address);
    if (border) d.SetSamplerState(0, SamplerState::BorderColor, 0u);
}

void ResetProjectedShadowStates(gfx::Device& d) {
    d.SetRenderStateF(gfx::RenderState::DepthBias, 0);
    d.SetSamplerState(0, gfx::SamplerState::AddressU, gfx::TextureAddress::Wrap);
    d.SetSamplerState(0, gfx::SamplerState::AddressV, gfx::TextureAddress::Wrap);
    d.SetRenderState(gfx::RenderState::CullMode, gfx::Cull::CCW);
}
