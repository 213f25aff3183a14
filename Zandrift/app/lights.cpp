// The application's lights and colour sets, the default render states, depth
// shading, the drawing wrappers, the skinning method, the render lists and
// the projected-shadow pass.
#include "Zandrift/app/lights.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/scene/shadow.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

using gfx::RenderState;

namespace {

constexpr float kDefaultFogStart = 400, kDefaultFogEnd = 1400;

bool IsDrawn(const CRenderable* object) {
    return object && (object->GetFlags() & RenderFlags::kRender);
}

// The scene's meshes as renderables, null slots kept.
std::vector<CRenderable*> AsRenderables(const CGrowArray<CMesh*>& meshes) {
    std::vector<CRenderable*> objects(static_cast<std::size_t>(meshes.GetSize()));
    for (int i = 0; i < meshes.GetSize(); ++i)
        objects[static_cast<std::size_t>(i)] = meshes[i];
    return objects;
}

std::span<CRenderable* const> Items(const CGrowArray<CRenderable*>& list) {
    return {list.m_pItems, static_cast<std::size_t>(list.GetSize())};
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------

gfx::Color ColorFromValue(const gfx::ColorValue& c) {
    auto channel = [](float v) { return v >= 1 ? 255 : v <= 0 ? 0 : static_cast<int>(v * 255 + 0.5f); };
    return gfx::ColorArgb(channel(c.a), channel(c.r), channel(c.g), channel(c.b));
}

int MaxSkinningMethod(const gfx::Caps& caps) {
    const std::uint32_t version = caps.vertexShaderVersion & 0xFFFF;  // major << 8 | minor
    if (version >= 0x0200) return 3;
    if (version >= 0x0101) return 2;
    return 0;
}

bool RenderOrderLess(const CRenderable* a, const CRenderable* b) {
    if (a->GetPriority() != b->GetPriority()) return a->GetPriority() > b->GetPriority();
    const int names = a->GetFileName().compare(b->GetFileName());
    if (names != 0) return names < 0;
    return std::less<const CRenderable*>()(a, b);
}

SFogRange DepthFogRange(std::span<CRenderable* const> objects, const math::Matrix& view) {
    float nearest = 1e10f, farthest = -1e10f;
    int count = 0;
    for (const CRenderable* object : objects) {
        if (!IsDrawn(object)) continue;
        const float z = math::Vec3TransformCoord(object->GetWorldPosition(), view).z;
        const float radius = object->GetRadius();
        nearest = std::min(nearest, -radius - z);
        farthest = std::max(farthest, radius - z);
        ++count;
    }
    if (count != 1) return {kDefaultFogStart, kDefaultFogEnd};
    return {nearest, farthest};
}

// ---- Lights and colour sets -----------------------------------------------------------------

void CZandrift::SetAmbientLight(float r1, float g1, float b1, float r2, float g2, float b2, float r3,
                                float g3, float b3) {
    m_AmbientColor = {r1, g1, b1, 1};
    m_ShadowColor = {r2, g2, b2, 1};
    m_ProjectedShadowColor = {r3, g3, b3, 1};
    if (m_pd3dDevice) m_pd3dDevice->SetRenderState(RenderState::Ambient, ColorFromValue(m_AmbientColor));
}

void CZandrift::SetDirectionalLightColor(float r, float g, float b) {
    m_Light.diffuse = {r, g, b, 1};
    if (m_pd3dDevice) m_pd3dDevice->SetLight(0, m_Light);
}

void CZandrift::SetDirectionalLightDirection(float x, float y, float z) {
    // A zero vector has no direction: the light keeps the one it has.
    const math::Vec3 direction{x, y, z};
    if (math::Vec3LengthSq(direction) <= 0) return;
    m_Light.direction = math::Vec3Normalize(direction);
    if (m_pd3dDevice) m_pd3dDevice->SetLight(0, m_Light);
}

// ---- Render states --------------------------------------------------------------------------

void CZandrift::SetDefaultRenderStates() {
    gfx::Device* d = m_pd3dDevice;
    if (!d) return;
    using gfx::SamplerState;
    using gfx::TextureStageState;
    d->SetRenderState(RenderState::Ambient, ColorFromValue(m_AmbientColor));
    d->SetRenderState(RenderState::DitherEnable, 1u);
    d->SetRenderState(RenderState::ZEnable, 1u);
    d->SetRenderState(RenderState::SpecularEnable, 0u);
    d->SetRenderState(RenderState::NormalizeNormals, 1u);
    d->SetRenderState(RenderState::CullMode, gfx::Cull::CW);
    d->SetRenderState(RenderState::Lighting, 1u);
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter})
        d->SetSamplerState(0, s, gfx::TextureFilter::Linear);
    d->SetTextureStageState(0, TextureStageState::ColorOp, gfx::TextureOp::Modulate);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, gfx::TA::Texture);
    d->SetTextureStageState(0, TextureStageState::ColorArg2, gfx::TA::Diffuse);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d->SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    d->SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, gfx::TextureOp::Modulate);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::TA::Texture);
    d->SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::TA::Diffuse);
    d->SetRenderState(RenderState::ZFunc, gfx::Cmp::LessEqual);
    d->SetRenderState(RenderState::ZWriteEnable, 1u);
    if (m_Caps.alphaCmpCaps & gfx::CmpCapBit(gfx::Cmp::GreaterEqual)) {
        d->SetRenderState(RenderState::AlphaRef, 16u);
        d->SetRenderState(RenderState::AlphaTestEnable, 1u);
        d->SetRenderState(RenderState::AlphaFunc, gfx::Cmp::GreaterEqual);
    }
    d->SetRenderState(RenderState::ColorVertex, 0u);
    d->SetSamplerState(0, SamplerState::AddressU, gfx::TextureAddress::Wrap);
    d->SetSamplerState(0, SamplerState::AddressV, gfx::TextureAddress::Wrap);
}

gfx::Light CZandrift::GetDirectionalLight() const {
    gfx::Light light = m_bDepthShading ? m_DepthLight : m_Light;
    if (m_bDrawingShadowCasters) light.diffuse = {0, 0, 0, light.diffuse.a};
    return light;
}

// Casters go into the shadow texture with light 0 off and no ambient light:
// black, with their coverage in alpha. The skinning shaders light with these
// values instead of the device's states, so they must say the same.
gfx::ColorValue CZandrift::GetAmbientColor() const {
    if (m_bDrawingShadowCasters) return {0, 0, 0, m_AmbientColor.a};
    return m_AmbientColor;
}

// ---- Depth shading --------------------------------------------------------------------------

void CZandrift::SetDepthShading() {
    m_Draw.EnableSIRDS(m_bDepthShading != 0);
    gfx::Device* d = m_pd3dDevice;
    if (!d) return;
    if (!m_bDepthShading) {
        d->SetRenderState(RenderState::FogEnable, 0u);
        d->SetLight(0, m_Light);
        return;
    }
    d->SetRenderState(RenderState::FogEnable, 1u);
    d->SetRenderState(RenderState::FogColor, 0x00000000u);
    d->SetRenderState(RenderState::FogVertexMode, gfx::FogMode::Linear);
    const SFogRange fog = DepthFogRange(AsRenderables(m_pMesh), m_Frustum.m_View);
    d->SetRenderState(RenderState::FogEnable, 1u);
    d->SetRenderStateF(RenderState::FogStart, fog.start);
    d->SetRenderStateF(RenderState::FogEnd, fog.end);
    m_DepthLight = gfx::Light();
    m_DepthLight.type = gfx::LightType::Directional;
    d->SetLight(0, m_DepthLight);
    m_DepthMaterial = gfx::Material();
    m_DepthMaterial.diffuse = m_DepthMaterial.ambient = {1, 1, 1, 1};
}

// ---- Drawing wrappers -----------------------------------------------------------------------

void CZandrift::SetTexture(int stage, const gfx::TexturePtr& texture) {
    if (m_pd3dDevice) m_pd3dDevice->SetTexture(stage, m_bDepthShading ? nullptr : texture);
}

void CZandrift::SetMaterial(const gfx::Material& material) {
    if (m_pd3dDevice) m_pd3dDevice->SetMaterial(m_bDepthShading ? m_DepthMaterial : material);
}

void CZandrift::SetTransform(gfx::TransformType kind, const math::Matrix& matrix) {
    if (kind == gfx::TransformType::View) m_ViewMatrix = matrix;
    if (kind == gfx::TransformType::Projection) m_ProjectionMatrix = matrix;
    if (m_pd3dDevice) m_pd3dDevice->SetTransform(kind, matrix);
}

const math::Matrix* CZandrift::GetTransform(gfx::TransformType kind) const {
    if (kind == gfx::TransformType::View) return &m_ViewMatrix;
    if (kind == gfx::TransformType::Projection) return &m_ProjectionMatrix;
    return nullptr;
}

// ---- Skinning method ------------------------------------------------------------------------

int CZandrift::GetMaxSkinningMethod() const {
    return MaxSkinningMethod(m_Caps);
}

void CZandrift::SetSkinningMethod(int method) {
    // A negative method would fail every skinned conversion: clamp it too.
    m_nSkinningMethod = std::clamp(method, 0, GetMaxSkinningMethod());
    for (int i = 0; i < m_pMesh.GetSize(); ++i)
        if (m_pMesh[i]) m_pMesh[i]->SetSkinningMethod(m_nSkinningMethod);
}

const char* CZandrift::GetSkinningMethodName(int method) {
    static constexpr const char* kNames[] = {"Software skinning", "Fixed-function non-indexed skinning",
                                             "Assembly vertex shader indexed skinning",
                                             "HLSL vertex shader indexed skinning"};
    return method >= 0 && method <= 3 ? kNames[method] : "No skinning";
}

// ---- Render lists ---------------------------------------------------------------------------

void CZandrift::UpdateRenderLists() {
    m_SkyList.SetSize(0);
    m_SceneList.SetSize(0);
    for (int i = 0; i < m_pMesh.GetSize(); ++i) {
        CRenderable* mesh = m_pMesh[i];
        if (!IsDrawn(mesh)) continue;
        CGrowArray<CRenderable*>& list = mesh->GetPriority() >= 2 ? m_SkyList : m_SceneList;
        list.SetAtGrow(list.GetSize(), mesh);
    }
    for (CGrowArray<CRenderable*>* list : {&m_SkyList, &m_SceneList})
        std::sort(list->m_pItems, list->m_pItems + list->GetSize(), RenderOrderLess);
}

// ---- Projected-shadow pass ------------------------------------------------------------------

void CZandrift::RenderScene(int shadowPass) {
    gfx::Device* d = m_pd3dDevice;
    if (m_bDepthShading || !d) return;
    int remaining = PrepareShadowCasters(Items(m_SceneList), shadowPass);
    gfx::SurfacePtr savedTarget, savedDepth;
    // Without the frame's target the frame could not be restored after the
    // shadow renders: no pass at all then.
    if (gfx::Failed(d->GetRenderTarget(0, &savedTarget)) || !savedTarget) return;
    if (gfx::Failed(d->GetDepthStencilSurface(&savedDepth))) savedDepth = nullptr;
    if (!m_pShadowTexture) return;
    while (remaining > 0) {
        const SShadowCluster cluster = FormShadowCluster(Items(m_SceneList), shadowPass);
        if (cluster.members.empty()) break;
        remaining -= static_cast<int>(cluster.members.size());
        // Casters without size cast no shadow (and would make the projection
        // divide by zero).
        if (!(cluster.radius > 0)) continue;
        RenderShadowCluster(cluster, shadowPass, savedTarget, savedDepth);
    }
}

void CZandrift::RenderShadowCluster(const SShadowCluster& cluster, int shadowPass,
                                    const gfx::SurfacePtr& frameTarget, const gfx::SurfacePtr& frameDepth) {
    gfx::Device* d = m_pd3dDevice;
    const math::Matrix identity;
    m_Draw.EndScene();
    d->EndScene();
    d->SetRenderTarget(0, m_pShadowTexture->GetSurfaceLevel(0));
    d->SetDepthStencilSurface(nullptr);

    const math::Vec3 centre = cluster.Centre();
    const SShadowCamera camera = MakeShadowCamera(centre, cluster.radius, m_Light.direction);
    SetTransform(gfx::TransformType::View, camera.view);
    SetTransform(gfx::TransformType::Projection, camera.projection);
    SetTransform(gfx::TransformType::World, identity);

    d->Clear(gfx::ClearFlags::Target, 0x00000000, 1.0f, 0);
    if (gfx::Succeeded(d->BeginScene())) {
        SetDefaultRenderStates();
        d->LightEnable(0, false);
        d->SetRenderState(RenderState::Ambient, 0u);
        d->SetRenderState(RenderState::AlphaBlendEnable, 1u);
        d->SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
        d->SetRenderState(RenderState::DestBlend, gfx::Blend::One);
        m_bDrawingShadowCasters = true;
        for (CRenderable* member : cluster.members) {
            // Flags the caster had itself (a mesh drawn without depth test,
            // say) survive its shadow render.
            const std::uint32_t flags = member->GetFlags();
            member->SetFlags(flags | RenderFlags::kShadowDrawing);
            member->Render();
            member->SetFlags(flags);
        }
        m_bDrawingShadowCasters = false;
        d->EndScene();
    }

    SetTransform(gfx::TransformType::Projection, m_Frustum.m_Projection);
    SetTransform(gfx::TransformType::View, m_Frustum.m_View);
    SetTransform(gfx::TransformType::World, identity);
    d->BeginScene();
    m_Draw.BeginScene();
    SetDefaultRenderStates();
    d->SetRenderTarget(0, frameTarget);
    d->SetDepthStencilSurface(frameDepth);
    d->SetRenderState(RenderState::Ambient, ColorFromValue(m_AmbientColor));
    d->LightEnable(0, true);
    SetDefaultRenderStates();

    if (m_pShadowReceiver) {
        m_pShadowReceiver->RenderProjectedShadow(camera.shadow, m_pShadowTexture, centre, cluster.radius,
                                                 m_Light.direction, shadowPass, 0);
        SetDefaultRenderStates();
    }
}
