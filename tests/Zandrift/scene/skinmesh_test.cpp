// Skinned meshes: the conversion of a container for each skinning method
// (groups, palettes, software fallbacks), the drawing of a bent two-bone arm
// with every method on the headless device, the render states around a mesh,
// the terrain-shadow test and the lifetime of the shared effect and shaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/scene/meshskin.h"
#include "platform/core/paths.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/recording.h"
#include "platform/math/math.h"

namespace {

const std::string kFixtures = std::string(ZD_TEST_DIR) + "/fixtures/";
constexpr float kPi = 3.14159265f;

// The skinning data files beside the program (the test's folder).
void StageSkinningFiles() {
    ASSERT_TRUE(platform::MakeDirectories("skinning"));
    for (const char* name :
         {"SkinnedMesh.fx", "skinmesh1.vsh", "skinmesh2.vsh", "skinmesh3.vsh", "skinmesh4.vsh"}) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/" + name, bytes));
        ASSERT_TRUE(platform::WriteFileAtomic(std::string("skinning/") + name, bytes));
    }
}

class FakeTerrain : public CTerrainShadowQuery {
public:
    float CellSize() const override { return cellSize; }
    bool IsLit(const math::Vec3& point, const math::Vec3&) const override {
        asked.push_back(point);
        return !shadowed;
    }
    float cellSize = 1;
    bool shadowed = true;
    mutable std::vector<math::Vec3> asked;
};

// The application's side: no textures or objects; materials and textures
// go to the device; the light, ambient colour and terrain are the test's.
class Host : public CMeshHost, public CMeshDrawHost {
public:
    gfx::TexturePtr FindCachedTexture(const std::string&) override { return nullptr; }
    gfx::TexturePtr LoadTexture(const std::string&, std::string*) override { return nullptr; }
    void CacheTexture(const std::string&, const gfx::TexturePtr&) override {}
    void ReleaseCachedTexture(const gfx::TexturePtr&) override {}
    void DeletePhysicObject(CPhysicObject*) override {}
    void UpdateRenderLists() override {}

    void SetMaterial(const gfx::Material& material) override { device->SetMaterial(material); }
    void SetTexture(int stage, const gfx::TexturePtr& texture) override {
        device->SetTexture(stage, texture);
    }
    gfx::Light GetDirectionalLight() const override { return light; }
    gfx::ColorValue GetAmbientColor() const override { return ambient; }
    const CTerrainShadowQuery* GetTerrainShadow() const override { return terrain; }

    gfx::Device* device = nullptr;
    gfx::Light light;
    gfx::ColorValue ambient{0.2f, 0.2f, 0.2f, 1};
    const CTerrainShadowQuery* terrain = nullptr;
};

class SkinMeshTest : public testing::Test {
protected:
    void SetUp() override {
        StageSkinningFiles();
        host.light.direction = {0, 0, -1};
        host.light.diffuse = {1, 1, 1, 1};
    }

    std::unique_ptr<CMesh> Load(gfx::Device* device, const std::string& file = kFixtures + "bentarm.x",
                                int method = SkinningMethod::kSoftware) {
        auto mesh = std::make_unique<CMesh>();
        mesh->SetFileName(&host, file);
        mesh->m_nSkinningMethod = method;
        EXPECT_EQ(mesh->Load(device, device ? &device->GetCaps() : nullptr), gfx::kOk) << file;
        return mesh;
    }

    static SMeshContainer& Arm(CMesh& mesh) { return *mesh.FindFrame("Root")->meshContainer; }

    Host host;
};

// ---- A skin built in code ---------------------------------------------------------------------

// A strip of `bones` segments along x; segment b's four corners belong to
// bone b alone, except that each segment's right edge is shared half with
// the next bone. Every face has material `material`.
gfx::XMesh Strip(int bones, std::uint32_t material = 0) {
    gfx::XMesh mesh;
    for (int i = 0; i <= bones; ++i)
        for (float y : {0.0f, 1.0f})
            mesh.positions.push_back({static_cast<float>(i), y, 0});
    mesh.normals.assign(mesh.positions.size(), {0, 0, 1});
    for (std::uint32_t b = 0; b < static_cast<std::uint32_t>(bones); ++b) {
        const std::uint32_t a = 2 * b;
        for (std::uint32_t v : {a, a + 2, a + 3, a, a + 3, a + 1})
            mesh.indices.push_back(v);
        mesh.attributes.insert(mesh.attributes.end(), 2, material);
    }
    mesh.skin.resize(static_cast<std::size_t>(bones));
    for (int b = 0; b < bones; ++b) {
        gfx::XSkinWeights& w = mesh.skin[b];
        w.boneName = "Bone" + std::to_string(b);
        const std::uint32_t left = 2 * static_cast<std::uint32_t>(b);
        w.vertices = {left, left + 1, left + 2, left + 3};
        const float shared = b + 1 < bones ? 0.5f : 1.0f;
        w.weights = {b == 0 ? 1.0f : 0.5f, b == 0 ? 1.0f : 0.5f, shared, shared};
    }
    return mesh;
}

std::unique_ptr<SMeshContainer> Container(gfx::XMesh mesh) {
    auto c = std::make_unique<SMeshContainer>();
    c->name = "strip";
    c->mesh = std::move(mesh);
    c->materials.resize(2);
    c->materialFlags.assign(2, 0);
    c->textures.resize(2);
    c->boneOffsets.assign(c->mesh.skin.size(), math::MatrixIdentity());
    c->boneMatrices.assign(c->mesh.skin.size(), nullptr);
    return c;
}

// The bones each face's vertices name through their palette indices.
std::vector<std::uint32_t> IndexedBonesOf(const SSkinnedMesh& skin, const SBoneCombination& group,
                                          std::uint32_t vertex) {
    const gfx::FvfLayout layout = gfx::ComputeFvfLayout(skin.mesh.fvf);
    std::uint32_t packed = 0;
    std::memcpy(&packed, skin.mesh.vertices.data() + vertex * skin.mesh.stride + layout.blendIndices, 4);
    std::vector<std::uint32_t> bones;
    for (int k = 0; k < skin.influences; ++k)
        bones.push_back(group.boneIds[(packed >> (8 * k)) & 255]);
    return bones;
}

TEST(SkinConversion, FortyBonesSplitIntoPalettesOfAtMost26WhoseIndicesNameTheRightBones) {
    CMesh mesh;
    mesh.m_nSkinningMethod = SkinningMethod::kEffect;
    auto container = Container(Strip(40));
    ASSERT_EQ(GenerateSkinnedMesh(mesh, *container), gfx::kOk);
    const SSkinnedMesh& skin = *container->skinned;
    EXPECT_EQ(skin.paletteEntries, 26);
    EXPECT_EQ(skin.influences, 2);
    ASSERT_GE(skin.boneCombinations.size(), 2u);
    EXPECT_GE(mesh.m_BoneMatrices.size(), 40u);
    std::size_t faces = 0;
    for (const SBoneCombination& group : skin.boneCombinations) {
        ASSERT_EQ(group.boneIds.size(), 26u);
        EXPECT_LE(group.HighestUsedPosition(), 25);
        faces += group.faceCount;
        // Every vertex of the group names, through its indices, the bones
        // that influence it in the source (the strongest first).
        for (std::uint32_t f = group.faceStart; f < group.faceStart + group.faceCount; ++f)
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint32_t v = skin.mesh.indices[3 * f + corner];
                EXPECT_GE(v, group.vertexStart);
                EXPECT_LT(v, group.vertexStart + group.vertexCount);
                const auto named = IndexedBonesOf(skin, group, v);
                math::Vec3 p;
                std::memcpy(&p, skin.mesh.vertices.data() + v * skin.mesh.stride, 12);
                // Column c of the strip belongs to bones c - 1 and c, halves
                // each (the lower bone first); the ends to one bone.
                const int column = static_cast<int>(std::lround(p.x));
                const std::vector<std::uint32_t> want =
                    column == 0 ? std::vector<std::uint32_t>{0}
                    : column == 40
                        ? std::vector<std::uint32_t>{39}
                        : std::vector<std::uint32_t>{std::uint32_t(column - 1), std::uint32_t(column)};
                EXPECT_EQ(std::vector<std::uint32_t>(named.begin(), named.begin() + want.size()), want)
                    << "vertex at x " << p.x;
            }
    }
    EXPECT_EQ(faces, 80u);
}

TEST(SkinConversion, BlendedGroupsBeyondTheBlendMatricesAreDrawnWithSoftwareProcessing) {
    // Three bones meet in each face of a strip whose vertices have three
    // influences; a device with two blend matrices cannot draw those groups.
    gfx::XMesh source = Strip(3);
    source.skin[2].vertices.push_back(0);
    source.skin[2].weights.push_back(0.3f);
    // The last segment (bones 1 and 2 only) has a material of its own, so
    // its group fits the device.
    source.attributes[4] = source.attributes[5] = 1;
    gfx::RecordingDevice device;
    gfx::Caps caps = device.GetCaps();
    caps.maxVertexBlendMatrices = 2;
    CMesh mesh;
    mesh.m_pd3dDevice = &device;
    mesh.m_pCaps = &caps;
    mesh.m_nSkinningMethod = SkinningMethod::kFixedFunction;
    auto container = Container(source);
    ASSERT_EQ(GenerateSkinnedMesh(mesh, *container), gfx::kOk);
    const SSkinnedMesh& skin = *container->skinned;
    EXPECT_EQ(skin.influences, 3);
    ASSERT_LT(skin.firstSoftwareAttribute, skin.boneCombinations.size());
    EXPECT_EQ(skin.boneCombinations[skin.firstSoftwareAttribute].HighestUsedPosition(), 2);
    ASSERT_EQ(skin.boneCombinations.size(), 2u);
    EXPECT_EQ(skin.boneCombinations[1].HighestUsedPosition(), 1);

    SMeshFrame frame;
    DrawMeshContainer(mesh, *container, frame);
    // Every group is drawn; the wide ones between software processing on and off.
    bool software = false;
    int draws = 0, softwareDraws = 0;
    for (const gfx::DeviceCall& call : device.Calls()) {
        if (call.name == "SetSoftwareVertexProcessing") software = call.args[0] != 0;
        if (call.name != "DrawIndexedPrimitiveUP") continue;
        ++draws;
        softwareDraws += software;
    }
    EXPECT_EQ(draws, static_cast<int>(skin.boneCombinations.size()));
    EXPECT_EQ(softwareDraws, 1);
    EXPECT_FALSE(device.GetSoftwareVertexProcessing());
    std::uint32_t blend = 9;
    device.GetRenderState(gfx::RenderState::VertexBlend, &blend);
    EXPECT_EQ(blend, 0u);
}

TEST(SkinConversion, ShadersTheDeviceCannotRunAskForSoftwareProcessingOrSkipTheContainer) {
    for (std::uint32_t behaviour :
         {gfx::CreateFlags::MixedVertexProcessing, gfx::CreateFlags::HardwareVertexProcessing}) {
        SCOPED_TRACE(behaviour);
        gfx::RecordingDevice device;
        device.SetBehaviorFlags(behaviour);
        StageSkinningFiles();
        ASSERT_EQ(AcquireSkinningEffect(&device), gfx::kOk);
        ASSERT_EQ(RestoreSkinningDeviceObjects(), gfx::kOk);
        gfx::Caps caps = device.GetCaps();
        caps.vertexShaderVersion = 0;
        CMesh mesh;
        mesh.m_pd3dDevice = &device;
        mesh.m_pCaps = &caps;
        mesh.m_nSkinningMethod = SkinningMethod::kVertexShader;
        auto container = Container(Strip(2));
        ASSERT_EQ(GenerateSkinnedMesh(mesh, *container), gfx::kOk);
        EXPECT_EQ(container->skinned->softwareProcessing, 1);
        device.ClearCalls();
        SMeshFrame frame;
        DrawMeshContainer(mesh, *container, frame);
        const bool mixed = behaviour == gfx::CreateFlags::MixedVertexProcessing;
        EXPECT_EQ(device.CountOf("DrawIndexedPrimitiveUP"), mixed ? 1 : 0);
        EXPECT_EQ(device.CountOf("SetSoftwareVertexProcessing"), mixed ? 2 : 0);
        ReleaseSkinningEffect();
    }
}

TEST(SkinConversion, AContainerThatCannotBeConvertedIsSkippedWithANote) {
    OpenLogFile("skin.log");
    gfx::RecordingDevice device;
    CMesh mesh;
    mesh.m_pd3dDevice = &device;
    mesh.m_nSkinningMethod = 7;
    auto container = Container(Strip(2));
    EXPECT_EQ(GenerateSkinnedMesh(mesh, *container), static_cast<gfx::Result>(0x80070057u));
    EXPECT_EQ(container->skinned, nullptr);
    SMeshFrame frame;
    DrawMeshContainer(mesh, *container, frame);
    EXPECT_EQ(device.CountOf("DrawIndexedPrimitiveUP"), 0);
    CloseLogFile();
    std::string log;
    ASSERT_TRUE(platform::ReadFileBytes("skin.log", log));
    EXPECT_NE(log.find("cannot be converted for skinning method 7"), std::string::npos) << log;
}

TEST(SkinConversion, InfluencesAreCappedNormalisedAndNeverMissing) {
    gfx::XMesh mesh;
    mesh.positions.resize(3);
    mesh.skin.resize(5);
    // Vertex 0: five influences; vertex 1: a half weight and a bad one; vertex 2: none.
    for (std::uint32_t b = 0; b < 5; ++b) {
        mesh.skin[b].vertices = {0};
        mesh.skin[b].weights = {0.1f * static_cast<float>(b + 1)};
    }
    mesh.skin[3].vertices.push_back(1);
    mesh.skin[3].weights.push_back(0.5f);
    mesh.skin[4].vertices.insert(mesh.skin[4].vertices.end(), {1, 9});
    mesh.skin[4].weights.insert(mesh.skin[4].weights.end(), {NAN, 1.0f});
    const auto influences = GatherInfluences(mesh);
    ASSERT_EQ(influences[0].size(), 4u);
    EXPECT_EQ(influences[0][0].bone, 4u);
    EXPECT_EQ(influences[0][3].bone, 1u);
    EXPECT_NEAR(influences[0][0].weight, 0.5f / 1.4f, 1e-6);
    ASSERT_EQ(influences[1].size(), 1u);
    EXPECT_EQ(influences[1][0].bone, 3u);
    EXPECT_FLOAT_EQ(influences[1][0].weight, 1);
    ASSERT_EQ(influences[2].size(), 1u);
    EXPECT_EQ(influences[2][0].bone, 0u);
}

// ---- The bent arm ----------------------------------------------------------------------------

TEST_F(SkinMeshTest, SoftwareSkinningPutsTheBentArmWhereItsBonesSay) {
    auto mesh = Load(nullptr);
    SMeshContainer& arm = Arm(*mesh);
    ASSERT_NE(arm.skinned, nullptr);
    const auto influences = GatherInfluences(arm.mesh);
    std::vector<math::Matrix> bones;
    for (std::size_t b = 0; b < arm.boneOffsets.size(); ++b)
        bones.push_back(arm.boneOffsets[b] * *arm.boneMatrices[b]);
    SDrawGeometry geometry = BuildPlainGeometry(arm.mesh);
    UpdateSkinnedMesh(arm.mesh, influences, bones, geometry);
    auto position = [&](int v) {
        math::Vec3 p;
        std::memcpy(&p, geometry.vertices.data() + v * geometry.stride, 12);
        return p;
    };
    struct Case {
        int vertex;
        math::Vec3 want;
    };
    // Root end unmoved; the joint halfway between the straight and the bent
    // places; the tip turned up about the joint.
    const Case cases[] = {{0, {0, -0.2f, 0}}, {2, {1.1f, -0.1f, 0}}, {4, {1.2f, 1, 0}}, {9, {0.8f, 1, 0}}};
    for (const Case& c : cases) {
        const math::Vec3 p = position(c.vertex);
        EXPECT_NEAR(p.x, c.want.x, 1e-5) << c.vertex;
        EXPECT_NEAR(p.y, c.want.y, 1e-5) << c.vertex;
        EXPECT_NEAR(p.z, c.want.z, 1e-5) << c.vertex;
    }
}

class SkinDrawingTest : public SkinMeshTest {
protected:
    static constexpr int kSize = 96;

    void SetUp() override {
        SkinMeshTest::SetUp();
        std::string error;
        device = gfx::CreateHeadlessDevice(kSize, kSize, &error);
        ASSERT_TRUE(device) << error;
        host.device = device.get();
        device->SetTransform(gfx::TransformType::View,
                             math::MatrixLookAtRH({1, 0.4f, 4}, {1, 0.4f, 0}, {0, 1, 0}));
        device->SetTransform(gfx::TransformType::Projection, math::MatrixPerspectiveFovRH(0.9f, 1, 0.5f, 10));
        device->SetLight(0, host.light);
        device->LightEnable(0, true);
        device->SetRenderState(gfx::RenderState::Lighting, 1u);
        device->SetRenderState(gfx::RenderState::NormalizeNormals, 1u);
    }
    void TearDown() override {
        mesh.reset();
        device.reset();
    }

    // Which pixels the arm covers, drawn with the method.
    std::vector<bool> Coverage(int method) {
        mesh->SetSkinningMethod(method);
        device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        device->BeginScene();
        mesh->Render();
        device->EndScene();
        gfx::SurfacePtr back;
        device->GetBackBuffer(&back);
        gfx::Image image;
        device->GetRenderTargetData(back, &image);
        std::vector<bool> mask;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const std::uint8_t* p = image.Row(y) + 4 * x;
                mask.push_back(p[0] + p[1] + p[2] > 30);
            }
        return mask;
    }

    static int Differences(const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    static int Count(const std::vector<bool>& mask) {
        return static_cast<int>(std::count(mask.begin(), mask.end(), true));
    }

    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<CMesh> mesh;
};

TEST_F(SkinDrawingTest, EveryMethodDrawsTheBentArmAlike) {
    mesh = Load(device.get());
    mesh->RestoreDeviceObjects();
    ASSERT_TRUE(SkinningShadersCreated());
    const std::vector<bool> software = Coverage(SkinningMethod::kSoftware);
    ASSERT_GT(Count(software), 300);
    for (int method :
         {SkinningMethod::kFixedFunction, SkinningMethod::kVertexShader, SkinningMethod::kEffect}) {
        SCOPED_TRACE(method);
        const std::vector<bool> got = Coverage(method);
        EXPECT_EQ(Arm(*mesh).skinned->method, method);
        EXPECT_LE(Differences(got, software), 8) << Count(got) << " covered against " << Count(software);
    }
    // The comparison means something: the straight arm covers other pixels.
    mesh->FindFrame("Lower")->transformation = math::MatrixTranslation(1, 0, 0);
    mesh->UpdateFrameMatrices(0);
    EXPECT_GT(Differences(Coverage(SkinningMethod::kSoftware), software), 100);
}

// ---- Render states and the terrain's shadow ----------------------------------------------------

class RecordedDrawingTest : public SkinMeshTest {
protected:
    void SetUp() override {
        SkinMeshTest::SetUp();
        host.device = &device;
    }
    std::vector<std::int64_t> StateValues(gfx::RenderState state) const {
        std::vector<std::int64_t> values;
        for (const gfx::DeviceCall& call : device.CallsNamed("SetRenderState"))
            if (call.args[0] == static_cast<std::int64_t>(state)) values.push_back(call.args[1]);
        return values;
    }
    gfx::RecordingDevice device;
};

TEST_F(RecordedDrawingTest, DepthStatesFollowTheMeshFlagsAndAreRestored) {
    auto mesh = Load(&device);
    struct Case {
        std::uint32_t flags;
        std::int64_t zfunc, zwrite;
    };
    const Case cases[] = {{MeshFlags::kRender, 4, 1},
                          {MeshFlags::kRender | MeshFlags::kDepthAlways, 8, 1},
                          {MeshFlags::kRender | MeshFlags::kNoDepthWrite, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        device.ClearCalls();
        mesh->flags = c.flags;
        mesh->Render();
        EXPECT_EQ(StateValues(gfx::RenderState::ZFunc), (std::vector<std::int64_t>{c.zfunc, 4}));
        EXPECT_EQ(StateValues(gfx::RenderState::ZWriteEnable), (std::vector<std::int64_t>{c.zwrite, 1}));
        EXPECT_EQ(device.CountOf("DrawIndexedPrimitiveUP"), 1);
    }
    device.ClearCalls();
    mesh->flags = 0;
    mesh->Render();
    EXPECT_EQ(device.CountOf("DrawIndexedPrimitiveUP"), 0);
}

// Containers in drawing order: a frame's, its siblings', then its children's.
void CollectContainers(SMeshFrame* frame, std::vector<SMeshContainer*>& out) {
    if (!frame) return;
    for (SMeshContainer* c = frame->meshContainer.get(); c; c = c->next.get())
        out.push_back(c);
    CollectContainers(frame->sibling, out);
    CollectContainers(frame->firstChild, out);
}

TEST_F(RecordedDrawingTest, MaterialFlagBitZeroDrawsWithoutCulling) {
    // The blocks' file gives its material the no-culling flag; the arm's
    // material has no flags.
    std::vector<std::int64_t> all;
    for (const char* file : {"blocks.x", "bentarm.x"}) {
        SCOPED_TRACE(file);
        auto mesh = Load(&device, kFixtures + file);
        std::vector<SMeshContainer*> containers;
        CollectContainers(mesh->GetRoot(), containers);
        std::vector<std::int64_t> want;
        for (SMeshContainer* c : containers)
            for (std::uint16_t flags : c->materialFlags)
                want.push_back(
                    static_cast<std::int64_t>((flags & kMaterialNoCull) ? gfx::Cull::None : gfx::Cull::CW));
        all.insert(all.end(), want.begin(), want.end());
        device.SetRenderState(gfx::RenderState::CullMode, gfx::Cull::CCW);
        device.ClearCalls();
        mesh->Render();
        // The caller's culling comes back after the mesh.
        want.push_back(static_cast<std::int64_t>(gfx::Cull::CCW));
        EXPECT_EQ(StateValues(gfx::RenderState::CullMode), want);
    }
    EXPECT_NE(std::count(all.begin(), all.end(), static_cast<std::int64_t>(gfx::Cull::None)), 0);
    EXPECT_NE(std::count(all.begin(), all.end(), static_cast<std::int64_t>(gfx::Cull::CW)), 0);
}

TEST_F(RecordedDrawingTest, SmallContainersInTheTerrainShadowLoseLightZero) {
    FakeTerrain terrain;
    auto mesh = Load(&device);
    const float radius = Arm(*mesh).skinned->boundingRadius;
    ASSERT_GT(radius, 0);
    struct Case {
        const char* name;
        bool terrainExists, shadowed;
        float cellSize;
        bool lightOff;
    };
    const Case cases[] = {
        {"no terrain", false, true, 1, false},
        {"small, in shadow", true, true, radius / 3, true},
        {"small, lit", true, false, radius / 3, false},
        {"four cells or more", true, true, radius / 4, false},
    };
    for (bool lightWasOn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (lightWasOn ? "" : ", light 0 off"));
            terrain.cellSize = c.cellSize;
            terrain.shadowed = c.shadowed;
            terrain.asked.clear();
            host.terrain = c.terrainExists ? &terrain : nullptr;
            device.LightEnable(0, lightWasOn);
            device.ClearCalls();
            mesh->Render();
            const auto switches = device.CallsNamed("LightEnable");
            if (c.lightOff) {
                ASSERT_EQ(switches.size(), 2u);
                EXPECT_EQ(switches[0].args, (std::vector<std::int64_t>{0, 0}));
                EXPECT_EQ(switches[1].args, (std::vector<std::int64_t>{0, lightWasOn}));
                // The first bone's origin, lowered by half the radius.
                ASSERT_EQ(terrain.asked.size(), 1u);
                EXPECT_NEAR(terrain.asked[0].z, -radius / 2, 1e-5);
            } else {
                EXPECT_TRUE(switches.empty());
            }
        }
    }
}

TEST_F(RecordedDrawingTest, ChangingTheMethodRegeneratesEveryContainerOnce) {
    auto mesh = Load(&device, kFixtures + "bentarm.x", SkinningMethod::kFixedFunction);
    const SSkinnedMesh* before = Arm(*mesh).skinned.get();
    ASSERT_NE(before, nullptr);
    mesh->SetSkinningMethod(SkinningMethod::kFixedFunction);
    EXPECT_EQ(Arm(*mesh).skinned.get(), before) << "the same method changes nothing";
    mesh->SetSkinningMethod(SkinningMethod::kEffect);
    ASSERT_NE(Arm(*mesh).skinned, nullptr);
    EXPECT_EQ(Arm(*mesh).skinned->method, SkinningMethod::kEffect);
    EXPECT_EQ(Arm(*mesh).skinned->paletteEntries, 2);
}

// ---- The shared effect and shaders -------------------------------------------------------------

TEST_F(RecordedDrawingTest, TheEffectIsMadeOnceAndReleasedWithTheLastMesh) {
    std::vector<std::unique_ptr<CMesh>> meshes;
    for (int i = 0; i < 3; ++i)
        meshes.push_back(Load(&device));
    EXPECT_EQ(device.CountOf("CreateShaderProgram"), 1);
    gfx::Effect* effect = SkinningEffect();
    ASSERT_NE(effect, nullptr);
    for (auto& mesh : meshes)
        mesh->RestoreDeviceObjects();
    EXPECT_EQ(device.CountOf("CreateShaderProgram"), 5) << "the four shaders, once";
    for (auto& mesh : meshes)
        mesh->InvalidateDeviceObjects();
    EXPECT_FALSE(SkinningShadersCreated());
    meshes[1]->RestoreDeviceObjects();
    EXPECT_EQ(device.CountOf("CreateShaderProgram"), 9);

    meshes.erase(meshes.begin() + 1);
    meshes.erase(meshes.begin());
    EXPECT_EQ(SkinningEffect(), effect);
    EXPECT_TRUE(SkinningShadersCreated());
    meshes.clear();
    EXPECT_EQ(SkinningEffect(), nullptr);
    EXPECT_FALSE(SkinningShadersCreated());
    EXPECT_EQ(SkinningEffectUsers(), 0);
}

TEST_F(RecordedDrawingTest, MissingSkinningFilesFailTheLoadOrTheRestore) {
    platform::WriteFileAtomic("skinning/skinmesh3.vsh", "");
    auto mesh = Load(&device);
    mesh->RestoreDeviceObjects();
    EXPECT_FALSE(SkinningShadersCreated());
    EXPECT_NE(RestoreSkinningDeviceObjects(), gfx::kOk);
    mesh.reset();

    std::remove("skinning/SkinnedMesh.fx");
    CMesh orphan;
    orphan.SetFileName(&host, kFixtures + "bentarm.x");
    EXPECT_TRUE(gfx::Failed(orphan.Load(&device, nullptr)));
    EXPECT_EQ(orphan.GetRoot(), nullptr);
    EXPECT_EQ(SkinningEffectUsers(), 0);
}

}  // namespace
