#include "Zandrift/scene/meshskin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/math/math.h"

namespace {

// The result of an unknown skinning method.
constexpr gfx::Result kInvalidArg = static_cast<int>(0x80070057u);

constexpr char kEffectFile[] = "skinning/SkinnedMesh.fx";
constexpr int kShaderCount = 4;
// Turns the blend-index bytes, read as a colour (0..1), into register
// offsets: 255 x 3 registers per palette entry.
constexpr float kIndexScale = 765.01f;
constexpr int kPaletteRegister = 9;
// A container smaller than this many terrain cells may stand in the
// terrain's shadow.
constexpr float kShadowCells = 4.0f;

// The effect and vertex shaders every mesh shares, with the device's
// behaviour flags taken when the effect was made.
struct SSharedSkinning {
    int users = 0;
    gfx::Device* device = nullptr;
    std::unique_ptr<gfx::Effect> effect;
    std::uint32_t behaviorFlags = 0;
    std::array<gfx::ShaderProgramPtr, kShaderCount> shaders;
    bool shadersCreated = false;
};
// Never destroyed: a mesh may release it from the destructor of another
// static object when the process exits (by `exit` from a library or a
// script) with its scene still loaded, after this file's statics are gone.
// The last mesh's release empties it, so a run that ends normally holds
// nothing here.
SSharedSkinning& g_Skinning = *new SSharedSkinning;

// ---- The application's side of drawing -----------------------------------------------

// Without an application: the device's own light, ambient colour, material
// and texture.
class DeviceDrawHost : public CMeshDrawHost {
public:
    explicit DeviceDrawHost(gfx::Device& device) : device_(device) {}
    void SetMaterial(const gfx::Material& material) override { device_.SetMaterial(material); }
    void SetTexture(int stage, const gfx::TexturePtr& texture) override {
        device_.SetTexture(stage, texture);
    }
    gfx::Light GetDirectionalLight() const override {
        gfx::Light light;
        device_.GetLight(0, &light);
        return light;
    }
    gfx::ColorValue GetAmbientColor() const override {
        std::uint32_t argb = 0;
        device_.GetRenderState(gfx::RenderState::Ambient, &argb);
        auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 255) / 255.0f; };
        return {channel(16), channel(8), channel(0), channel(24)};
    }

private:
    gfx::Device& device_;
};

// One drawing of a mesh: its device, caps, the application's side.
struct DrawContext {
    CMesh& mesh;
    gfx::Device& device;
    CMeshDrawHost& host;
    gfx::Light light;
    gfx::ColorValue ambient;
};

const gfx::Caps& CapsOf(const CMesh& mesh) {
    static const gfx::Caps kNone{};
    if (mesh.m_pCaps) return *mesh.m_pCaps;
    return mesh.m_pd3dDevice ? mesh.m_pd3dDevice->GetCaps() : kNone;
}

bool ShadersSupported(const gfx::Caps& caps) {
    // Version 1.1 or higher: 0xFFFE0101.
    return caps.vertexShaderVersion >= 0xFFFE0101u;
}

const gfx::Material& MaterialOf(const SMeshContainer& container, std::uint32_t attribute) {
    static const gfx::Material kNone{};
    return attribute < container.materials.size() ? container.materials[attribute] : kNone;
}

std::uint16_t MaterialFlagsOf(const SMeshContainer& container, std::uint32_t attribute) {
    return attribute < container.materialFlags.size() ? container.materialFlags[attribute] : 0;
}

gfx::TexturePtr TextureOf(const SMeshContainer& container, std::uint32_t attribute) {
    return attribute < container.textures.size() ? container.textures[attribute] : nullptr;
}

// Material, texture and culling of one attribute.
void ApplyMaterial(DrawContext& dc, const SMeshContainer& container, std::uint32_t attribute) {
    dc.host.SetMaterial(MaterialOf(container, attribute));
    dc.host.SetTexture(0, TextureOf(container, attribute));
    SetCullModeFromMaterialFlags(MaterialFlagsOf(container, attribute), dc.device);
}

// Texture and culling only: the shaders take the material as constants.
void ApplyTextureAndCulling(DrawContext& dc, const SMeshContainer& container, std::uint32_t attribute) {
    dc.host.SetTexture(0, TextureOf(container, attribute));
    SetCullModeFromMaterialFlags(MaterialFlagsOf(container, attribute), dc.device);
}

// Bone i's matrix for drawing: its offset then its frame's combined matrix.
math::Matrix BoneMatrix(const SMeshContainer& container, std::uint32_t bone) {
    const math::Matrix* combined =
        bone < container.boneMatrices.size() ? container.boneMatrices[bone] : nullptr;
    const math::Matrix offset =
        bone < container.boneOffsets.size() ? container.boneOffsets[bone] : math::MatrixIdentity();
    return combined ? offset * *combined : offset;
}

// Material ambient x ambient colour + emissive.
math::Vec4 AmbientTerm(const gfx::Material& m, const gfx::ColorValue& ambient) {
    return {m.ambient.r * ambient.r + m.emissive.r, m.ambient.g * ambient.g + m.emissive.g,
            m.ambient.b * ambient.b + m.emissive.b, 1};
}

math::Vec4 LightDirectionTowards(const gfx::Light& light) {
    return {-light.direction.x, -light.direction.y, -light.direction.z, 0};
}

float RadiusOf(const gfx::XMesh& mesh) {
    if (mesh.positions.empty()) return 0;
    math::Vec3 lo = mesh.positions[0], hi = lo;
    for (const math::Vec3& p : mesh.positions) {
        lo = math::Vec3Minimize(lo, p);
        hi = math::Vec3Maximize(hi, p);
    }
    const math::Vec3 centre = (lo + hi) / 2;
    float radius = 0;
    for (const math::Vec3& p : mesh.positions)
        radius = std::max(radius, math::Vec3Length(p - centre));
    return radius;
}

void ReportUndrawable(SMeshContainer& container, const char* reason) {
    if (container.skinned->reportedUndrawable) return;
    container.skinned->reportedUndrawable = true;
    DebugTrace("The skinned mesh %s is not drawn: %s.\n", container.name.c_str(), reason);
}

// Makes room for `bones` matrices in the mesh's bone matrix buffer (it only grows).
gfx::Result GrowBoneMatrices(CMesh& mesh, std::size_t bones) {
    try {
        if (mesh.m_BoneMatrices.size() < bones) mesh.m_BoneMatrices.resize(bones);
    } catch (const std::bad_alloc&) {
        return gfx::kOutOfMemory;
    }
    return gfx::kOk;
}

// ---- Conversion --------------------------------------------------------------------------

gfx::Result ConvertSoftware(CMesh& mesh, const SMeshContainer& container, SSkinnedMesh& out) {
    out.mesh = BuildPlainGeometry(container.mesh);
    out.attributeTable = out.mesh.ranges;
    return GrowBoneMatrices(mesh, container.mesh.skin.size());
}

gfx::Result ConvertFixedFunction(CMesh& mesh, const SMeshContainer& container, SSkinnedMesh& out,
                                 std::string* error) {
    SBlendedMesh blended;
    if (!ConvertToBlendedMesh(container.mesh, out.vertexInfluences, &blended, error)) return gfx::kFail;
    out.mesh = std::move(blended.geometry);
    out.influences = blended.influences;
    out.boneCombinations = std::move(blended.combinations);
    const int blendMatrices = CapsOf(mesh).maxVertexBlendMatrices;
    const auto needsMore = [blendMatrices](const SBoneCombination& c) {
        return c.HighestUsedPosition() + 1 > blendMatrices;
    };
    out.firstSoftwareAttribute = static_cast<std::size_t>(
        std::find_if(out.boneCombinations.begin(), out.boneCombinations.end(), needsMore) -
        out.boneCombinations.begin());
    return gfx::kOk;
}

gfx::Result ConvertIndexed(CMesh& mesh, const SMeshContainer& container, SSkinnedMesh& out,
                           std::string* error) {
    const std::size_t bones = container.mesh.skin.size();
    out.paletteEntries = static_cast<int>(std::min<std::size_t>(kMaxPaletteEntries, bones));
    out.softwareProcessing = ShadersSupported(CapsOf(mesh)) ? 0 : 1;
    SBlendedMesh blended;
    if (!ConvertToIndexedBlendedMesh(container.mesh, out.vertexInfluences, out.paletteEntries, &blended,
                                     error))
        return gfx::kFail;
    out.mesh = std::move(blended.geometry);
    out.influences = blended.influences;
    out.boneCombinations = std::move(blended.combinations);
    return GrowBoneMatrices(mesh, bones);
}

// ---- Drawing -----------------------------------------------------------------------------

void DrawPlain(DrawContext& dc, SMeshContainer& container, SMeshFrame& frame) {
    if (!container.skinned) {
        container.skinned = std::make_unique<SSkinnedMesh>();
        container.skinned->mesh = BuildPlainGeometry(container.mesh);
        container.skinned->boundingRadius = RadiusOf(container.mesh);
    }
    dc.device.SetTransform(gfx::TransformType::World, frame.combined);
    for (std::uint32_t i = 0; i < container.materials.size(); ++i) {
        ApplyMaterial(dc, container, i);
        DrawSubset(dc.device, container.skinned->mesh, i);
    }
}

void DrawSoftware(DrawContext& dc, SMeshContainer& container) {
    SSkinnedMesh& skin = *container.skinned;
    const std::size_t bones = container.mesh.skin.size();
    if (dc.mesh.m_BoneMatrices.size() < bones) dc.mesh.m_BoneMatrices.resize(bones);
    for (std::uint32_t i = 0; i < bones; ++i)
        dc.mesh.m_BoneMatrices[i] = BoneMatrix(container, i);
    dc.device.SetTransform(gfx::TransformType::World, math::MatrixIdentity());
    UpdateSkinnedMesh(container.mesh, skin.vertexInfluences, dc.mesh.m_BoneMatrices, skin.mesh);
    for (const SAttributeRange& range : skin.attributeTable) {
        ApplyMaterial(dc, container, range.attribId);
        DrawSubset(dc.device, skin.mesh, range.attribId);
    }
}

void DrawFixedFunction(DrawContext& dc, SMeshContainer& container) {
    SSkinnedMesh& skin = *container.skinned;
    const int blendMatrices = CapsOf(dc.mesh).maxVertexBlendMatrices;
    std::uint32_t previousAttribute = kUnusedBone;
    auto drawGroup = [&](std::size_t g) {
        const SBoneCombination& group = skin.boneCombinations[g];
        const int n = group.HighestUsedPosition();
        for (int k = 0; k <= n; ++k)
            if (group.boneIds[k] != kUnusedBone)
                dc.device.SetTransform(gfx::WorldMatrix(k), BoneMatrix(container, group.boneIds[k]));
        dc.device.SetRenderState(gfx::RenderState::VertexBlend, static_cast<std::uint32_t>(std::max(n, 0)));
        if (group.attribId != previousAttribute) ApplyMaterial(dc, container, group.attribId);
        previousAttribute = group.attribId;
        DrawSubset(dc.device, skin.mesh, static_cast<std::uint32_t>(g));
    };
    auto fits = [&](std::size_t g) {
        return skin.boneCombinations[g].HighestUsedPosition() + 1 <= blendMatrices;
    };
    for (std::size_t g = 0; g < skin.boneCombinations.size(); ++g)
        if (fits(g)) drawGroup(g);
    if (skin.firstSoftwareAttribute < skin.boneCombinations.size()) {
        if (gfx::Succeeded(dc.device.SetSoftwareVertexProcessing(true))) {
            for (std::size_t g = skin.firstSoftwareAttribute; g < skin.boneCombinations.size(); ++g)
                if (!fits(g)) drawGroup(g);
            dc.device.SetSoftwareVertexProcessing(false);
        } else {
            ReportUndrawable(container, "its groups need more blend matrices than the device offers");
        }
    }
    dc.device.SetRenderState(gfx::RenderState::VertexBlend, 0u);
}

// Software vertex processing for a container whose shaders the device cannot
// run; false when the device was made for hardware processing only.
bool BeginShaderProcessing(DrawContext& dc, SMeshContainer& container) {
    if (!container.skinned->softwareProcessing) return true;
    if (g_Skinning.behaviorFlags & gfx::CreateFlags::HardwareVertexProcessing) {
        ReportUndrawable(container, "it needs software vertex processing on a hardware-only device");
        return false;
    }
    dc.device.SetSoftwareVertexProcessing(true);
    return true;
}

void EndShaderProcessing(DrawContext& dc, const SMeshContainer& container) {
    if (container.skinned->softwareProcessing) dc.device.SetSoftwareVertexProcessing(false);
}

void SetRegister(gfx::Device& device, int index, const math::Vec4& value) {
    device.SetVertexShaderConstantF(index, &value.x, 1);
}

void DrawVertexShader(DrawContext& dc, SMeshContainer& container) {
    SSkinnedMesh& skin = *container.skinned;
    const int slot = std::clamp(skin.influences, 1, kShaderCount) - 1;
    if (!g_Skinning.shaders[slot]) {
        ReportUndrawable(container, "the skinning vertex shaders are not built");
        return;
    }
    SetRegister(dc.device, 0, {1, 0, 0, kIndexScale});
    if (!BeginShaderProcessing(dc, container)) return;
    dc.device.SetShaderProgram(g_Skinning.shaders[slot]);
    for (std::size_t g = 0; g < skin.boneCombinations.size(); ++g) {
        const SBoneCombination& group = skin.boneCombinations[g];
        for (std::size_t k = 0; k < group.boneIds.size(); ++k) {
            if (group.boneIds[k] == kUnusedBone) continue;
            const math::Matrix t = math::MatrixTranspose(BoneMatrix(container, group.boneIds[k]));
            dc.device.SetVertexShaderConstantF(kPaletteRegister + 3 * static_cast<int>(k), &t.m[0][0], 3);
        }
        const gfx::Material& m = MaterialOf(container, group.attribId);
        SetRegister(dc.device, 8,
                    {m.diffuse.r * dc.light.diffuse.r, m.diffuse.g * dc.light.diffuse.g,
                     m.diffuse.b * dc.light.diffuse.b, 1});
        SetRegister(dc.device, 7, AmbientTerm(m, dc.ambient));
        ApplyTextureAndCulling(dc, container, group.attribId);
        DrawSubset(dc.device, skin.mesh, static_cast<std::uint32_t>(g));
    }
    EndShaderProcessing(dc, container);
    dc.device.SetShaderProgram(nullptr);
}

void DrawEffect(DrawContext& dc, SMeshContainer& container) {
    SSkinnedMesh& skin = *container.skinned;
    gfx::Effect* effect = g_Skinning.effect.get();
    if (!effect) {
        ReportUndrawable(container, "the skinning effect does not exist");
        return;
    }
    if (!BeginShaderProcessing(dc, container)) return;
    std::vector<math::Matrix>& palette = dc.mesh.m_BoneMatrices;
    if (palette.size() < static_cast<std::size_t>(skin.paletteEntries)) palette.resize(skin.paletteEntries);
    for (std::size_t g = 0; g < skin.boneCombinations.size(); ++g) {
        const SBoneCombination& group = skin.boneCombinations[g];
        for (std::size_t k = 0; k < group.boneIds.size() && k < palette.size(); ++k)
            palette[k] = group.boneIds[k] == kUnusedBone ? math::MatrixIdentity()
                                                         : BoneMatrix(container, group.boneIds[k]);
        effect->SetMatrixArray("mWorldMatrixArray", palette.data(), skin.paletteEntries);
        const gfx::Material& m = MaterialOf(container, group.attribId);
        effect->SetVector("MaterialAmbient", AmbientTerm(m, dc.ambient));
        effect->SetVector("MaterialDiffuse", {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a});
        ApplyTextureAndCulling(dc, container, group.attribId);
        effect->SetInt("CurNumBones", skin.influences - 1);
        int passes = 0;
        if (gfx::Failed(effect->Begin(&passes, gfx::kEffectDoNotSaveState))) continue;
        for (int pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            DrawSubset(dc.device, skin.mesh, static_cast<std::uint32_t>(g));
            effect->EndPass();
        }
        effect->End();
    }
    dc.device.SetShaderProgram(nullptr);
    EndShaderProcessing(dc, container);
}

// Light 0 goes off for a small container whose reference point stands in
// the terrain's shadow; the caller's state of light 0 is put back afterwards.
class TerrainShadow {
public:
    TerrainShadow(DrawContext& dc, const SMeshContainer& container, const SMeshFrame& frame)
        : device_(dc.device) {
        const CTerrainShadowQuery* terrain = dc.host.GetTerrainShadow();
        if (!terrain) return;
        float radius = container.boundingRadius;
        if (radius <= 0 && container.skinned) radius = container.skinned->boundingRadius;
        if (!(radius < kShadowCells * terrain->CellSize())) return;
        const math::Matrix* reference = &frame.combined;
        if (container.IsSkinned() && !container.boneMatrices.empty() && container.boneMatrices[0])
            reference = container.boneMatrices[0];
        const math::Vec3 point{(*reference)[3][0], (*reference)[3][1], (*reference)[3][2] - radius / 2};
        if (terrain->IsLit(point, dc.light.direction)) return;
        device_.GetLightEnable(0, &wasOn_);
        device_.LightEnable(0, false);
        switched_ = true;
    }
    ~TerrainShadow() {
        if (switched_) device_.LightEnable(0, wasOn_);
    }
    TerrainShadow(const TerrainShadow&) = delete;
    TerrainShadow& operator=(const TerrainShadow&) = delete;

private:
    gfx::Device& device_;
    bool switched_ = false;
    bool wasOn_ = true;
};

DrawContext MakeContext(CMesh& mesh, gfx::Device& device, DeviceDrawHost& fallback) {
    CMeshDrawHost* host = dynamic_cast<CMeshDrawHost*>(mesh.m_pApplication);
    if (!host) host = &fallback;
    return {mesh, device, *host, host->GetDirectionalLight(), host->GetAmbientColor()};
}

void DrawContainer(DrawContext& dc, SMeshContainer& container, SMeshFrame& frame) {
    if (!container.IsSkinned()) {
        TerrainShadow shadow(dc, container, frame);
        DrawPlain(dc, container, frame);
        return;
    }
    if (!container.skinned) return;  // the conversion failed; it was reported then
    TerrainShadow shadow(dc, container, frame);
    switch (container.skinned->method) {
        case SkinningMethod::kSoftware:
            DrawSoftware(dc, container);
            break;
        case SkinningMethod::kFixedFunction:
            DrawFixedFunction(dc, container);
            break;
        case SkinningMethod::kVertexShader:
            DrawVertexShader(dc, container);
            break;
        case SkinningMethod::kEffect:
            DrawEffect(dc, container);
            break;
    }
}

// A frame's containers, then its sibling subtree, then its child subtree.
void DrawFrames(DrawContext& dc, SMeshFrame* frame) {
    if (!frame) return;
    for (SMeshContainer* c = frame->meshContainer.get(); c; c = c->next.get())
        DrawContainer(dc, *c, *frame);
    DrawFrames(dc, frame->sibling);
    DrawFrames(dc, frame->firstChild);
}

}  // namespace

// ---- Shared effect and shaders -------------------------------------------------------------

gfx::Result AcquireSkinningEffect(gfx::Device* device) {
    if (device && !g_Skinning.effect) {
        std::string error;
        const gfx::Result r = gfx::Effect::CreateFromFile(*device, kEffectFile, &g_Skinning.effect, &error);
        if (gfx::Failed(r)) {
            DebugTrace("The skinning effect %s cannot be made: %s\n", kEffectFile, error.c_str());
            g_Skinning.effect.reset();
            return r;
        }
        g_Skinning.device = device;
        g_Skinning.behaviorFlags = device->BehaviorFlags();
    }
    ++g_Skinning.users;
    return gfx::kOk;
}

void ReleaseSkinningEffect() {
    if (g_Skinning.users == 0) return;
    if (--g_Skinning.users > 0) return;
    g_Skinning = SSharedSkinning{};
}

int SkinningEffectUsers() {
    return g_Skinning.users;
}

gfx::Effect* SkinningEffect() {
    return g_Skinning.effect.get();
}

bool SkinningShadersCreated() {
    return g_Skinning.shadersCreated;
}

gfx::Result RestoreSkinningDeviceObjects() {
    if (!g_Skinning.effect || g_Skinning.shadersCreated) return gfx::kOk;
    g_Skinning.effect->OnResetDevice();
    std::array<gfx::ShaderProgramPtr, kShaderCount> shaders;
    for (int i = 0; i < kShaderCount; ++i) {
        const std::string file = "skinning/skinmesh" + std::to_string(i + 1) + ".vsh";
        std::string error;
        const gfx::Result r = gfx::CreateVertexShaderFromFile(*g_Skinning.device, file, &shaders[i], &error);
        if (gfx::Failed(r)) {
            DebugTrace("The skinning vertex shader %s cannot be made: %s\n", file.c_str(), error.c_str());
            return r;
        }
    }
    g_Skinning.shaders = std::move(shaders);
    g_Skinning.shadersCreated = true;
    return gfx::kOk;
}

void InvalidateSkinningDeviceObjects() {
    if (!g_Skinning.effect || !g_Skinning.shadersCreated) return;
    g_Skinning.effect->OnLostDevice();
    g_Skinning.shaders = {};
    g_Skinning.shadersCreated = false;
}

// ---- Conversion ----------------------------------------------------------------------------

gfx::Result GenerateSkinnedMesh(CMesh& mesh, SMeshContainer& container) {
    if (!container.IsSkinned()) return gfx::kOk;
    container.skinned.reset();
    auto skin = std::make_unique<SSkinnedMesh>();
    skin->method = mesh.m_nSkinningMethod;
    skin->vertexInfluences = GatherInfluences(container.mesh);
    skin->boundingRadius = RadiusOf(container.mesh);
    std::string error;
    gfx::Result r = gfx::kOk;
    switch (skin->method) {
        case SkinningMethod::kSoftware:
            r = ConvertSoftware(mesh, container, *skin);
            break;
        case SkinningMethod::kFixedFunction:
            r = ConvertFixedFunction(mesh, container, *skin, &error);
            break;
        case SkinningMethod::kVertexShader:
        case SkinningMethod::kEffect:
            r = ConvertIndexed(mesh, container, *skin, &error);
            break;
        default:
            r = kInvalidArg;
            error = "there is no skinning method " + std::to_string(skin->method);
            break;
    }
    if (gfx::Failed(r)) {
        if (error.empty()) error = "out of memory";
        DebugTrace("The skinned mesh %s of %s cannot be converted for skinning method %d: %s.\n",
                   container.name.c_str(), mesh.GetFileName().c_str(), mesh.m_nSkinningMethod, error.c_str());
        return r;
    }
    container.skinned = std::move(skin);
    return gfx::kOk;
}

// ---- Drawing -------------------------------------------------------------------------------

void SetCullModeFromMaterialFlags(std::uint16_t flags, gfx::Device& device) {
    device.SetRenderState(gfx::RenderState::CullMode, (flags & 1) ? gfx::Cull::None : gfx::Cull::CW);
}

void DrawMeshContainer(CMesh& mesh, SMeshContainer& container, SMeshFrame& frame) {
    if (!mesh.m_pd3dDevice) return;
    DeviceDrawHost fallback(*mesh.m_pd3dDevice);
    DrawContext dc = MakeContext(mesh, *mesh.m_pd3dDevice, fallback);
    DrawContainer(dc, container, frame);
}

void DrawFrame(CMesh& mesh, SMeshFrame* frame) {
    if (!mesh.m_pd3dDevice) return;
    DeviceDrawHost fallback(*mesh.m_pd3dDevice);
    DrawContext dc = MakeContext(mesh, *mesh.m_pd3dDevice, fallback);
    DrawFrames(dc, frame);
}

void RenderMesh(CMesh& mesh) {
    gfx::Device* device = mesh.m_pd3dDevice;
    if (!device || !mesh.GetRoot()) return;
    DeviceDrawHost fallback(*device);
    DrawContext dc = MakeContext(mesh, *device, fallback);
    const int method = mesh.m_nSkinningMethod;
    if (method == SkinningMethod::kVertexShader || method == SkinningMethod::kEffect) {
        math::Matrix view, projection;
        device->GetTransform(gfx::TransformType::View, &view);
        device->GetTransform(gfx::TransformType::Projection, &projection);
        const math::Vec4 towards = LightDirectionTowards(dc.light);
        const math::Vec4 colour{dc.light.diffuse.r, dc.light.diffuse.g, dc.light.diffuse.b, 1};
        if (method == SkinningMethod::kVertexShader) {
            const math::Matrix viewProjT = math::MatrixTranspose(view * projection);
            device->SetVertexShaderConstantF(2, &viewProjT.m[0][0], 4);
            SetRegister(*device, 1, towards);
        } else if (gfx::Effect* effect = g_Skinning.effect.get()) {
            effect->SetMatrix("mViewProj", view * projection);
            effect->SetVector("lhtDir", towards);
            effect->SetVector("lightDiffuse", colour);
        }
    }
    std::uint32_t cull = 0;
    device->GetRenderState(gfx::RenderState::CullMode, &cull);
    device->SetRenderState(gfx::RenderState::ZFunc,
                           (mesh.flags & MeshFlags::kDepthAlways) ? gfx::Cmp::Always : gfx::Cmp::LessEqual);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, (mesh.flags & MeshFlags::kNoDepthWrite) ? 0u : 1u);
    DrawFrames(dc, mesh.GetRoot());
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::Cmp::LessEqual);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1u);
    // The materials' culling does not outlive the mesh.
    device->SetRenderState(gfx::RenderState::CullMode, cull);
}

int RenderFrameObject(SMeshFrame* frame, void* data) {
    const int mode = data ? *static_cast<const int*>(data) : 0;
    if (frame && frame->physicObject) frame->physicObject->Render(mode);
    return 1;
}
