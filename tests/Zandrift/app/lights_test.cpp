// The application's lights, default render states, depth shading, drawing
// wrappers, skinning choice, render lists and projected-shadow pass, observed
// on the recording device.
#include "Zandrift/app/lights.h"

#include <algorithm>
#include <cstring>

#include "../scene/fakerenderable.h"
#include "appfixture.h"
#include "platform/math/matrix.h"

namespace {

using gfx::RenderState;
using FakeMesh = TFakeRenderable<CMesh>;

struct ProjectedShadow {
    math::Matrix shadow;
    const gfx::Texture* texture;
    math::Vec3 centre;
    float radius;
    math::Vec3 direction;
    int lod, twoSided;
};

class FakeReceiver : public CShadowReceiver {
public:
    void RenderProjectedShadow(const math::Matrix& shadow, const gfx::TexturePtr& texture,
                               const math::Vec3& centre, float radius, const math::Vec3& direction, int lod,
                               int twoSided) override {
        calls.push_back({shadow, texture.get(), centre, radius, direction, lod, twoSided});
    }
    std::vector<ProjectedShadow> calls;
};

class LightsTest : public AppTest {
protected:
    // A mesh of the scene's table (the application owns and deletes it).
    FakeMesh* AddFake(float priority, const std::string& name, math::Vec3 position = {}, float radius = 1) {
        auto* mesh = new FakeMesh();
        mesh->fake.priority = priority;
        mesh->fake.fileName = name;
        mesh->fake.position = position;
        mesh->fake.radius = radius;
        app.AddMesh(mesh);
        return mesh;
    }
    std::uint32_t State(RenderState state) {
        std::uint32_t value = 0;
        device.GetRenderState(state, &value);
        return value;
    }
    bool Light0On() {
        bool on = false;
        device.GetLightEnable(0, &on);
        return on;
    }
    static std::vector<CRenderable*> ListOf(const CGrowArray<CRenderable*>& list) {
        return {list.m_pItems, list.m_pItems + list.GetSize()};
    }
};

TEST(LightHelpers, ColorSetsSaturateAndRound) {
    struct Case {
        float value;
        int channel;
    };
    for (const Case c : {Case{1.0f, 255}, {1.2f, 255}, {0.0f, 0}, {-0.1f, 0}, {0.5f, 128}, {0.1f, 26}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ColorFromValue({c.value, 0, 1, 1}), gfx::ColorArgb(255, c.channel, 0, 255));
        EXPECT_EQ(ColorFromValue({0, c.value, 0, 1}), gfx::ColorArgb(255, 0, c.channel, 0));
    }
}

TEST(LightHelpers, SkinningMethodFollowsVertexShaderVersion) {
    struct Case {
        std::uint32_t version;
        int method;
    };
    for (const Case c :
         {Case{0, 0}, {0xFFFE0100, 0}, {0xFFFE0101, 2}, {0xFFFE0104, 2}, {0xFFFE0200, 3}, {0xFFFE0300, 3}}) {
        gfx::Caps caps;
        caps.vertexShaderVersion = c.version;
        EXPECT_EQ(MaxSkinningMethod(caps), c.method) << std::hex << c.version;
    }
    EXPECT_STREQ(CZandrift::GetSkinningMethodName(2), "Assembly vertex shader indexed skinning");
    EXPECT_STREQ(CZandrift::GetSkinningMethodName(4), "No skinning");
    EXPECT_STREQ(CZandrift::GetSkinningMethodName(-1), "No skinning");
}

TEST_F(LightsTest, LightSettersReachTheDeviceAtOnce) {
    StartCounting();
    app.SetAmbientLight(0.2f, 0.4f, 0.6f, 0.1f, 0.1f, 0.1f, 0.3f, 0.3f, 0.3f);
    EXPECT_EQ(State(RenderState::Ambient), ColorFromValue({0.2f, 0.4f, 0.6f, 1}));
    EXPECT_FLOAT_EQ(app.m_ShadowColor.r, 0.1f);
    EXPECT_FLOAT_EQ(app.m_ProjectedShadowColor.b, 0.3f);

    app.SetDirectionalLightColor(1, 0.5f, 0);
    app.SetDirectionalLightDirection(0, 3, -4);
    gfx::Light light;
    device.GetLight(0, &light);
    EXPECT_FLOAT_EQ(light.diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(light.direction.y, 0.6f);
    EXPECT_FLOAT_EQ(light.direction.z, -0.8f);

    // A zero direction has none to normalise: the light keeps its own.
    app.SetDirectionalLightDirection(0, 0, 0);
    device.GetLight(0, &light);
    EXPECT_FLOAT_EQ(light.direction.z, -0.8f);
    EXPECT_FLOAT_EQ(app.m_Light.direction.z, -0.8f);
}

TEST_F(LightsTest, DefaultRenderStatesUndoADrawingPath) {
    StartCounting();
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::Always);
    device.SetRenderState(RenderState::ZWriteEnable, 0u);
    device.SetRenderState(RenderState::CullMode, gfx::Cull::None);
    device.SetRenderState(RenderState::DestBlend, gfx::Blend::One);
    device.SetRenderState(RenderState::Lighting, 0u);
    device.SetRenderState(RenderState::ColorVertex, 1u);
    device.SetSamplerState(0, gfx::SamplerState::AddressU, gfx::TextureAddress::Clamp);
    app.SetDefaultRenderStates();
    EXPECT_EQ(State(RenderState::ZFunc), static_cast<std::uint32_t>(gfx::Cmp::LessEqual));
    EXPECT_EQ(State(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(State(RenderState::CullMode), static_cast<std::uint32_t>(gfx::Cull::CW));
    EXPECT_EQ(State(RenderState::SrcBlend), static_cast<std::uint32_t>(gfx::Blend::SrcAlpha));
    EXPECT_EQ(State(RenderState::DestBlend), static_cast<std::uint32_t>(gfx::Blend::InvSrcAlpha));
    EXPECT_EQ(State(RenderState::Lighting), 1u);
    EXPECT_EQ(State(RenderState::ColorVertex), 0u);
    EXPECT_EQ(State(RenderState::AlphaRef), 16u);
    EXPECT_EQ(State(RenderState::AlphaTestEnable), 1u);
    std::uint32_t address = 0;
    device.GetSamplerState(0, gfx::SamplerState::AddressU, &address);
    EXPECT_EQ(address, static_cast<std::uint32_t>(gfx::TextureAddress::Wrap));

    // Without the greater-or-equal compare the alpha test is left alone.
    app.m_Caps.alphaCmpCaps = gfx::CmpCapBit(gfx::Cmp::Always);
    device.ClearCalls();
    app.SetDefaultRenderStates();
    for (const gfx::DeviceCall& call : device.CallsNamed("SetRenderState"))
        EXPECT_NE(call.args[0], static_cast<int>(RenderState::AlphaTestEnable));
}

TEST_F(LightsTest, SkinningMethodIsClampedAndGivenToEveryMesh) {
    StartCounting();
    FakeMesh* mesh = AddFake(1, "a.x");
    struct Case {
        std::uint32_t version;
        int request, stored;
    };
    for (const Case c : {Case{0xFFFE0101, 3, 2}, {0xFFFE0200, 3, 3}, {0, 1, 0}, {0xFFFE0200, -1, 0}}) {
        app.m_Caps.vertexShaderVersion = c.version;
        app.SetSkinningMethod(c.request);
        EXPECT_EQ(app.m_nSkinningMethod, c.stored) << c.request;
        EXPECT_EQ(mesh->fake.skinningMethod, c.stored) << c.request;
    }
}

TEST_F(LightsTest, RenderListsSplitAtPriorityTwoAndSort) {
    StartCounting();
    FakeMesh* ground = AddFake(1, "b.x");
    FakeMesh* sky = AddFake(2, "sky.x");
    FakeMesh* stars = AddFake(3, "stars.x");
    FakeMesh* twinA = AddFake(1, "a.x");
    FakeMesh* twinB = AddFake(1, "a.x");
    FakeMesh* low = AddFake(0.5f, "0.x");
    FakeMesh* hidden = AddFake(1, "hidden.x");
    hidden->fake.flags = 0;
    app.DeleteMesh(AddFake(1, "gone.x"));  // leaves an empty slot; rebuilds the lists

    EXPECT_EQ(ListOf(app.m_SkyList), (std::vector<CRenderable*>{stars, sky}));
    FakeMesh* first = std::min(twinA, twinB, std::less<FakeMesh*>());
    FakeMesh* second = first == twinA ? twinB : twinA;
    EXPECT_EQ(ListOf(app.m_SceneList), (std::vector<CRenderable*>{first, second, ground, low}));

    // Switching a mesh's render flag on takes effect at the next rebuild.
    hidden->fake.flags = RenderFlags::kRender;
    EXPECT_EQ(app.m_SceneList.GetSize(), 4);
    app.UpdateRenderLists();
    EXPECT_EQ(app.m_SceneList.GetSize(), 5);
}

TEST_F(LightsTest, DepthShadingFogFitsTheOnlyMesh) {
    StartCounting();
    app.m_Frustum.m_View = math::MatrixLookAtRH({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    FakeMesh* mesh = AddFake(1, "a.x", {0, 500, 0}, 50);
    app.m_bDepthShading = 1;
    app.SetDepthShading();
    EXPECT_EQ(State(RenderState::FogEnable), 1u);
    EXPECT_EQ(State(RenderState::FogColor) & 0xFFFFFF, 0u);
    EXPECT_EQ(State(RenderState::FogVertexMode), static_cast<std::uint32_t>(gfx::FogMode::Linear));
    EXPECT_FLOAT_EQ(gfx::BitsFloat(State(RenderState::FogStart)), 450);
    EXPECT_FLOAT_EQ(gfx::BitsFloat(State(RenderState::FogEnd)), 550);
    EXPECT_TRUE(app.m_Draw.IsSIRDSEnabled());

    // Several meshes (or none): the fixed range.
    AddFake(1, "b.x", {0, 900, 0}, 10);
    app.SetDepthShading();
    EXPECT_FLOAT_EQ(gfx::BitsFloat(State(RenderState::FogStart)), 400);
    EXPECT_FLOAT_EQ(gfx::BitsFloat(State(RenderState::FogEnd)), 1400);
    mesh->fake.flags = 0;  // a mesh that is not drawn does not count
    app.SetDepthShading();
    EXPECT_FLOAT_EQ(gfx::BitsFloat(State(RenderState::FogStart)), 890);
}

TEST_F(LightsTest, DepthShadingReplacesMaterialsAndTexturesUntilSwitchedOff) {
    StartCounting();
    gfx::TexturePtr texture;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture),
              gfx::kOk);
    gfx::Material red;
    red.diffuse = {1, 0, 0, 1};
    gfx::Material onDevice;

    app.m_bDepthShading = 1;
    app.SetDepthShading();
    gfx::Light light;
    device.GetLight(0, &light);
    EXPECT_FLOAT_EQ(light.diffuse.r + light.diffuse.g + light.diffuse.b, 0);
    app.SetTexture(0, texture);
    EXPECT_EQ(device.GetTexture(0), nullptr);
    app.SetMaterial(red);
    device.GetMaterial(&onDevice);
    EXPECT_FLOAT_EQ(onDevice.diffuse.g, 1);
    EXPECT_FLOAT_EQ(onDevice.ambient.b, 1);
    EXPECT_FLOAT_EQ(onDevice.specular.r, 0);

    app.m_bDepthShading = 0;
    app.SetDepthShading();
    EXPECT_EQ(State(RenderState::FogEnable), 0u);
    EXPECT_FALSE(app.m_Draw.IsSIRDSEnabled());
    device.GetLight(0, &light);
    EXPECT_FLOAT_EQ(light.diffuse.r, app.m_Light.diffuse.r);
    app.SetTexture(0, texture);
    EXPECT_EQ(device.GetTexture(0), texture);
    app.SetMaterial(red);
    device.GetMaterial(&onDevice);
    EXPECT_FLOAT_EQ(onDevice.diffuse.g, 0);
}

TEST_F(LightsTest, TransformWrapperKeepsViewAndProjection) {
    StartCounting();
    const math::Matrix view = math::MatrixTranslation(1, 2, 3);
    const math::Matrix world = math::MatrixTranslation(4, 5, 6);
    app.SetTransform(gfx::TransformType::View, view);
    app.SetTransform(gfx::TransformType::World, world);
    ASSERT_NE(app.GetTransform(gfx::TransformType::View), nullptr);
    EXPECT_FLOAT_EQ(app.GetTransform(gfx::TransformType::View)->m[3][2], 3);
    EXPECT_EQ(app.GetTransform(gfx::TransformType::World), nullptr);
    math::Matrix onDevice;
    device.GetTransform(gfx::TransformType::World, &onDevice);
    EXPECT_FLOAT_EQ(onDevice.m[3][1], 5);
}

// ---- Projected-shadow pass --------------------------------------------------------------------

class ShadowPassTest : public LightsTest {
protected:
    void SetUp() override {
        LightsTest::SetUp();
        StartCounting();
        app.m_pShadowReceiver = &receiver;
        app.SetDirectionalLightDirection(1, 1, -2);
        device.GetBackBuffer(&backBuffer);
    }
    // The pass inside an open scene, as the frame runs it.
    void RunPass(int pass) {
        ASSERT_EQ(device.BeginScene(), gfx::kOk);
        device.ClearCalls();
        app.RenderScene(pass);
    }
    int ShadowTargetRenders() {
        int count = 0;
        for (const gfx::DeviceCall& call : device.CallsNamed("SetRenderTarget"))
            count += call.object != backBuffer.get();
        return count;
    }

    FakeReceiver receiver;
    gfx::SurfacePtr backBuffer;
};

TEST_F(ShadowPassTest, EachGroupRendersItsOwnShadowAndTheFrameIsRestored) {
    FakeMesh* rock = AddFake(1, "rock.x", {0, 0, 0}, 1);
    FakeMesh* bike = AddFake(1, "bike.x", {0.5f, 0, 0}, 1);
    rock->fake.shadow.group = 1;
    bike->fake.shadow.group = 2;
    bike->fake.flags |= RenderFlags::kDepthAlways;  // a flag of its own, kept after its shadow render
    RunPass(1);

    EXPECT_EQ(ShadowTargetRenders(), 2);
    ASSERT_EQ(receiver.calls.size(), 2u);
    for (const ProjectedShadow& call : receiver.calls) {
        EXPECT_EQ(call.texture, app.m_pShadowTexture.get());
        EXPECT_FLOAT_EQ(call.radius, 2);
        EXPECT_EQ(call.lod, 1);
        EXPECT_EQ(call.twoSided, 0);
        EXPECT_FLOAT_EQ(call.direction.z, app.m_Light.direction.z);
    }
    // In scene-list order: "bike.x" sorts before "rock.x".
    EXPECT_FLOAT_EQ(receiver.calls[0].centre.x, 0.5f);
    EXPECT_FLOAT_EQ(receiver.calls[1].centre.x, 0);
    // Drawn once each into the shadow texture, with the shadow-drawing flags.
    for (FakeMesh* mesh : {rock, bike}) {
        ASSERT_EQ(mesh->fake.renderedFlags.size(), 1u);
        EXPECT_EQ(mesh->fake.renderedFlags[0] & RenderFlags::kShadowDrawing, RenderFlags::kShadowDrawing);
        EXPECT_EQ(mesh->fake.centreUpdates, 1);
    }
    EXPECT_EQ(rock->fake.flags & RenderFlags::kShadowDrawing, 0u);
    EXPECT_EQ(bike->fake.flags & RenderFlags::kShadowDrawing, RenderFlags::kDepthAlways);

    // The frame goes on where it was: back buffer, open scene, lights and
    // states of the frame, the frustum's matrices.
    gfx::SurfacePtr target;
    device.GetRenderTarget(0, &target);
    EXPECT_EQ(target, backBuffer);
    EXPECT_EQ(device.CountOf("BeginScene"), device.CountOf("EndScene"));
    EXPECT_TRUE(Light0On());
    EXPECT_EQ(State(RenderState::Ambient), ColorFromValue(app.m_AmbientColor));
    EXPECT_EQ(State(RenderState::DestBlend), static_cast<std::uint32_t>(gfx::Blend::InvSrcAlpha));
    math::Matrix projection;
    device.GetTransform(gfx::TransformType::Projection, &projection);
    EXPECT_EQ(std::memcmp(&projection, &app.m_Frustum.m_Projection, sizeof(projection)), 0);
    EXPECT_EQ(std::memcmp(app.GetTransform(gfx::TransformType::Projection), &app.m_Frustum.m_Projection,
                          sizeof(projection)),
              0);
}

TEST_F(ShadowPassTest, CastersAreDrawnUnlitAndAdditiveIntoAClearedTexture) {
    FakeMesh* rock = AddFake(1, "rock.x", {0, 0, 0}, 1);
    std::uint32_t destBlend = 0, ambient = 1;
    bool lit = true;
    gfx::SurfacePtr target;
    rock->onRender = [&](const SFakeRenderState&) {
        destBlend = State(RenderState::DestBlend);
        ambient = State(RenderState::Ambient);
        lit = Light0On();
        device.GetRenderTarget(0, &target);
    };
    RunPass(1);
    EXPECT_EQ(destBlend, static_cast<std::uint32_t>(gfx::Blend::One));
    EXPECT_EQ(ambient, 0u);
    EXPECT_FALSE(lit);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Desc().width, 512);
    const auto clears = device.CallsNamed("Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[1], 0);  // transparent black
}

TEST_F(ShadowPassTest, NothingToDrawLeavesTheFrameAlone) {
    struct Case {
        const char* name;
        int pass;
        std::uint32_t flags;
        float radius;
        int depthShading;
    };
    const std::uint32_t caster = RenderFlags::kRender | RenderFlags::kShadowCaster;
    for (const Case c : {Case{"other pass", 0, caster, 1, 0},
                         {"no caster", 1, RenderFlags::kRender, 1, 0},
                         {"depth shading", 1, caster, 1, 1},
                         {"zero radius", 1, caster, 0, 0}}) {
        SCOPED_TRACE(c.name);
        FakeMesh* mesh = AddFake(1, "rock.x", {}, c.radius);
        mesh->fake.flags = c.flags;
        app.m_bDepthShading = c.depthShading;
        RunPass(c.pass);
        EXPECT_EQ(ShadowTargetRenders(), 0);
        EXPECT_TRUE(receiver.calls.empty());
        EXPECT_TRUE(mesh->fake.renderedFlags.empty());
        EXPECT_EQ(device.CountOf("EndScene"), 0);
        app.DeleteMesh(mesh);
        device.EndScene();
    }
}

TEST_F(ShadowPassTest, TheFrameRunsThePassBeforeTheSceneList) {
    FakeMesh* rock = AddFake(1, "rock.x", {0, 0, 0}, 1);
    Frame(0.01f);
    ASSERT_EQ(receiver.calls.size(), 1u);
    // Once into the shadow texture, once into the frame.
    ASSERT_EQ(rock->fake.renderedFlags.size(), 2u);
    EXPECT_NE(rock->fake.renderedFlags[0] & RenderFlags::kShadowDrawing, 0u);
    EXPECT_EQ(rock->fake.renderedFlags[1] & RenderFlags::kShadowDrawing, 0u);
}

}  // namespace
