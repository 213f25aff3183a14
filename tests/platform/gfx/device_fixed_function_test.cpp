// The fixed-function pipeline of the OpenGL device, checked pixel by pixel
// against values worked out by hand from the classic formulas: per-vertex
// lighting (directional, point and spot lights with range, attenuation and
// cone falloff; material colour sources; specular), vertex and table fog,
// filtering, blending, alpha test, depth and viewport, render-target
// textures, vertex blending, and one mesh that combines them all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/platform/gfx/gl_device_fixture.h"

namespace {

using namespace gfx;
using namespace gltest;

constexpr float kDegree = 3.14159265f / 180;

// ---- Lighting ------------------------------------------------------------------

struct LitVertex {
    float x, y, z, nx, ny, nz;
    Color diffuse, specular;
};
constexpr std::uint32_t kLitFvf = FVF::XYZ | FVF::Normal | FVF::Diffuse | FVF::Specular;

Light Directional(math::Vec3 direction, ColorValue diffuse = {1, 1, 1, 1}) {
    Light l;
    l.type = LightType::Directional;
    l.diffuse = diffuse;
    l.direction = direction;
    return l;
}

Light PointLight(float range, float attenuation1, ColorValue ambient = {}) {
    Light l;
    l.type = LightType::Point;
    l.diffuse = {1, 1, 1, 1};
    l.ambient = ambient;
    l.position = {0, 0, 3};
    l.range = range;
    l.attenuation1 = attenuation1;
    return l;
}

// A spot light 3 units above the triangle's circumcentre pointing down: every
// corner sees it 25.24 degrees off its axis.
Light Spot(float innerDegrees, float outerDegrees, float falloff) {
    Light l;
    l.type = LightType::Spot;
    l.diffuse = {1, 1, 1, 1};
    l.position = {0, 0, 3};
    l.direction = {0, 0, -1};
    l.range = 100;
    l.attenuation0 = 1;
    l.theta = innerDegrees * kDegree;
    l.phi = outerDegrees * kDegree;
    l.falloff = falloff;
    return l;
}

Light Highlight() {
    Light l = Directional({0, 0, -1}, {0, 0, 0, 1});
    l.specular = {1, 1, 1, 1};
    return l;
}

Material MakeMaterial(ColorValue diffuse, ColorValue ambient = {}, ColorValue emissive = {},
                      ColorValue specular = {}, float power = 0) {
    Material m;
    m.diffuse = diffuse, m.ambient = ambient, m.emissive = emissive, m.specular = specular;
    m.power = power;
    return m;
}

using States = std::vector<std::pair<RenderState, std::uint32_t>>;

TEST_F(GlDeviceTest, PerVertexLightingFollowsTheFixedFunctionFormulas) {
    // A right-handed camera 10 units up the z axis looking at the origin; the
    // triangle lies in z = 0 facing it. Its corners are equally far from the
    // point (0, 0, 3), so point and spot lights light it evenly too.
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    device_->SetTransform(TransformType::Projection, math::MatrixOrthoOffCenterRH(-1, 1, -1, 1, 1, 20));
    device_->SetRenderState(RenderState::Lighting, 1u);

    const ColorValue white{1, 1, 1, 1}, red{1, 0, 0, 1}, black{0, 0, 0, 1};
    const auto color2Source = static_cast<std::uint32_t>(MaterialSource::Color2);
    struct Case {
        const char* name;
        std::vector<Light> lights;
        Material material;
        States states;
        Color diffuse, specular;  // the vertices' colours
        float worldScale;
        Rgba expected;
    } cases[] = {
        {"directional at 60 degrees plus global ambient",
         {Directional({0, -0.8660254f, -0.5f})},
         MakeMaterial(white, white),
         {{RenderState::Ambient, 0x00202020}},
         0,
         0,
         1,
         {160, 160, 160, 255}},
        {"material diffuse, ambient (global and light) and emissive",
         {[] {
             Light l = Directional({0, 0, -1});
             l.ambient = {0.25f, 0.25f, 0.25f, 1};
             return l;
         }()},
         MakeMaterial(red, {0, 1, 0, 1}, {0, 0, 0.5f, 1}),
         {{RenderState::Ambient, 0x00404040}},
         0,
         0,
         1,
         {255, 128, 128, 255}},
        {"point light attenuated by distance",
         {PointLight(100, 0.5f)},
         MakeMaterial(white),
         {},
         0,
         0,
         1,
         {139, 139, 139, 255}},
        {"point light out of range lends no ambient either",
         {PointLight(3, 0.5f, {0.5f, 0.5f, 0.5f, 1})},
         MakeMaterial(white, white),
         {},
         0,
         0,
         1,
         {0, 0, 0, 255}},
        {"spot between its cones, falloff 1",
         {Spot(40, 60, 1)},
         MakeMaterial(white),
         {},
         0,
         0,
         1,
         {121, 121, 121, 255}},
        {"spot between its cones, falloff 2",
         {Spot(40, 60, 2)},
         MakeMaterial(white),
         {},
         0,
         0,
         1,
         {63, 63, 63, 255}},
        {"spot inside its inner cone",
         {Spot(60, 90, 2)},
         MakeMaterial(white),
         {},
         0,
         0,
         1,
         {231, 231, 231, 255}},
        {"spot outside its outer cone", {Spot(20, 40, 1)}, MakeMaterial(white), {}, 0, 0, 1, {0, 0, 0, 255}},
        {"colour vertex takes diffuse from the vertex colour",
         {Directional({0, 0, -1})},
         MakeMaterial(red),
         {{RenderState::ColorVertex, 1}},
         0xFF00FF00,
         0,
         1,
         {0, 255, 0, 255}},
        {"colour vertex off keeps the material",
         {Directional({0, 0, -1})},
         MakeMaterial(red),
         {},
         0xFF00FF00,
         0,
         1,
         {255, 0, 0, 255}},
        {"ambient from the specular colour",
         {},
         MakeMaterial(black, red),
         {{RenderState::ColorVertex, 1},
          {RenderState::Ambient, 0x00FFFFFF},
          {RenderState::AmbientMaterialSource, color2Source}},
         0xFF00FF00,
         0xFF0000FF,
         1,
         {0, 0, 255, 255}},
        {"emissive from the diffuse colour",
         {},
         MakeMaterial(black),
         {{RenderState::ColorVertex, 1},
          {RenderState::EmissiveMaterialSource, static_cast<std::uint32_t>(MaterialSource::Color1)}},
         0xFF804020,
         0,
         1,
         {128, 64, 32, 255}},
        {"specular highlight seen from the camera position",
         {Highlight()},
         MakeMaterial(black, {}, {}, white, 10),
         {{RenderState::SpecularEnable, 1}},
         0,
         0,
         1,
         {249, 249, 249, 255}},
        {"specular off", {Highlight()}, MakeMaterial(black, {}, {}, white, 10), {}, 0, 0, 1, {0, 0, 0, 255}},
        {"specular from a viewer at infinity",
         {Highlight()},
         MakeMaterial(black, {}, {}, white, 10),
         {{RenderState::SpecularEnable, 1}, {RenderState::LocalViewer, 0}},
         0,
         0,
         1,
         {255, 255, 255, 255}},
        {"specular colour from the vertex",
         {Highlight()},
         MakeMaterial(black, {}, {}, white, 10),
         {{RenderState::SpecularEnable, 1},
          {RenderState::LocalViewer, 0},
          {RenderState::ColorVertex, 1},
          {RenderState::DiffuseMaterialSource, 0},
          {RenderState::SpecularMaterialSource, color2Source}},
         0xFFFFFFFF,
         0xFFFF8000,
         1,
         {255, 128, 0, 255}},
        {"a scaled world shortens normals that are not renormalized",
         {Directional({0, 0, -1})},
         MakeMaterial(white),
         {},
         0,
         0,
         2,
         {128, 128, 128, 255}},
        {"renormalized normals",
         {Directional({0, 0, -1})},
         MakeMaterial(white),
         {{RenderState::NormalizeNormals, 1}},
         0,
         0,
         2,
         {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const States defaults = {
            {RenderState::Ambient, 0},
            {RenderState::ColorVertex, 0},
            {RenderState::SpecularEnable, 0},
            {RenderState::LocalViewer, 1},
            {RenderState::NormalizeNormals, 0},
            {RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Color1)},
            {RenderState::SpecularMaterialSource, static_cast<std::uint32_t>(MaterialSource::Color2)},
            {RenderState::AmbientMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material)},
            {RenderState::EmissiveMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material)},
        };
        for (const States* states : {&defaults, &c.states})
            for (auto [state, value] : *states)
                device_->SetRenderState(state, value);
        for (int i = 0; i < 3; ++i) {
            if (i < static_cast<int>(c.lights.size())) device_->SetLight(i, c.lights[i]);
            device_->LightEnable(i, i < static_cast<int>(c.lights.size()));
        }
        device_->SetMaterial(c.material);
        device_->SetTransform(TransformType::World,
                              math::MatrixScaling(c.worldScale, c.worldScale, c.worldScale));
        const float s = 1 / c.worldScale;
        const std::vector<LitVertex> triangle = {{-s, s, 0, 0, 0, 1, c.diffuse, c.specular},
                                                 {s, s, 0, 0, 0, 1, c.diffuse, c.specular},
                                                 {-s, -s, 0, 0, 0, 1, c.diffuse, c.specular}};
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        DrawWorld(triangle, kLitFvf);
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 16, 16), c.expected));
    }
}

// ---- Fog ----------------------------------------------------------------------------

struct FogScreenVertex {
    float x, y, z, rhw;
    Color diffuse, specular;
};

TEST_F(GlDeviceTest, FogMixesTowardTheFogColourByDistance) {
    // A white triangle facing a right-handed camera; green fog.
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
    device_->SetTransform(TransformType::Projection, math::MatrixPerspectiveFovRH(1.5f, 1, 1, 100));
    device_->SetRenderState(RenderState::FogColor, 0xFF00FF00u);
    device_->SetRenderStateF(RenderState::FogStart, 10);
    device_->SetRenderStateF(RenderState::FogEnd, 30);
    device_->SetRenderStateF(RenderState::FogDensity, 0.05f);
    struct Case {
        const char* name;
        bool enabled;
        FogMode table, vertex;
        float distance;
        int expected;  // red and blue: the share left of the white surface
    } cases[] = {
        {"vertex linear", true, FogMode::None, FogMode::Linear, 25, 64},
        {"vertex exp", true, FogMode::None, FogMode::Exp, 20, 94},
        {"vertex exp squared", true, FogMode::None, FogMode::Exp2, 20, 94},
        {"table linear", true, FogMode::Linear, FogMode::None, 25, 64},
        {"table exp", true, FogMode::Exp, FogMode::None, 20, 94},
        {"table mode wins over vertex mode", true, FogMode::Linear, FogMode::Exp, 25, 64},
        {"before the start", true, FogMode::None, FogMode::Linear, 5, 255},
        {"fog off", false, FogMode::None, FogMode::Linear, 25, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(RenderState::FogEnable, c.enabled ? 1u : 0u);
        device_->SetRenderState(RenderState::FogTableMode, c.table);
        device_->SetRenderState(RenderState::FogVertexMode, c.vertex);
        const float z = -c.distance, e = 2 * c.distance;
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        DrawWorld(
            std::vector<ColorVertex>{{-e, e, z, 0xFFFFFFFF}, {e, e, z, 0xFFFFFFFF}, {-e, -e, z, 0xFFFFFFFF}},
            kColorFvf);
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 16, 16), {c.expected, 255, c.expected, 255}));
    }

    // Screen-space vertices carry their own fog factor in specular alpha;
    // without a specular colour they stay clear.
    device_->SetRenderState(RenderState::FogEnable, 1u);
    device_->SetRenderState(RenderState::FogTableMode, FogMode::None);
    device_->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    const Color fog = 0x40000000;  // factor 64 / 255
    const std::vector<FogScreenVertex> fogged = {{0, 0, 0.5f, 1, 0xFFFFFFFF, fog},
                                                 {32, 0, 0.5f, 1, 0xFFFFFFFF, fog},
                                                 {0, 32, 0.5f, 1, 0xFFFFFFFF, fog}};
    device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
    device_->SetFVF(FVF::XYZRHW | FVF::Diffuse | FVF::Specular);
    ASSERT_EQ(device_->BeginScene(), kOk);
    EXPECT_EQ(
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, fogged.data(), sizeof(FogScreenVertex)),
        kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 4, 4), {64, 255, 64, 255}));
    DrawScreen(Rect(0, 0, 16, 16, 0xFFFFFFFF));
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 4, 4), {255, 255, 255, 255}, 0));
}

// ---- Filtering, blending, alpha test -----------------------------------------------

TEST_F(GlDeviceTest, MagnificationFiltersPointAndLinear) {
    // Two texels stretched over 32 pixels: pixel 12 samples u = 0.375, a
    // quarter of the way from the red texel's centre to the green one's.
    device_->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00}));
    Stage(0, TextureOp::SelectArg1, TA::Texture, TA::Diffuse);
    device_->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    for (auto [filter, expected] : {std::pair{TextureFilter::Point, Rgba{255, 0, 0, 255}},
                                    std::pair{TextureFilter::Linear, Rgba{191, 64, 0, 255}}}) {
        SCOPED_TRACE(static_cast<int>(filter));
        device_->SetSamplerState(0, SamplerState::MagFilter, filter);
        DrawScreen(Rect(0, 0, 32, 8, 0xFFFFFFFF));
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 12, 4), expected));
    }
}

TEST_F(GlDeviceTest, BlendFactorsAndOperationsUseTheirNumbers) {
    // Source (255, 128, 0) at alpha 128 over (64, 32, 128).
    Stage(0, TextureOp::SelectArg1, TA::Diffuse, TA::Current);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Diffuse);
    struct Case {
        const char* name;
        bool enabled;
        Blend src, dst;
        BlendOp op;
        Rgba expected;
    } cases[] = {
        {"off", false, Blend::One, Blend::Zero, BlendOp::Add, {255, 128, 0, 255}},
        {"source alpha over", true, Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, {160, 80, 64, 255}},
        {"additive", true, Blend::One, Blend::One, BlendOp::Add, {255, 160, 128, 255}},
        {"modulate the destination", true, Blend::Zero, Blend::SrcColor, BlendOp::Add, {64, 16, 0, 255}},
        {"both source alpha ignores the destination factor",
         true,
         Blend::BothSrcAlpha,
         Blend::One,
         BlendOp::Add,
         {160, 80, 64, 255}},
        {"reverse subtract", true, Blend::One, Blend::One, BlendOp::RevSubtract, {0, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(RenderState::AlphaBlendEnable, c.enabled ? 1u : 0u);
        device_->SetRenderState(RenderState::SrcBlend, c.src);
        device_->SetRenderState(RenderState::DestBlend, c.dst);
        device_->SetRenderState(RenderState::BlendOp, c.op);
        device_->Clear(ClearFlags::Target, 0xFF402080, 1, 0);
        DrawScreen(Rect(0, 0, 16, 16, 0x80FF8000));
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 8, 8), c.expected));
    }
}

TEST_F(GlDeviceTest, AlphaTestComparesWithEachFunction) {
    device_->SetRenderState(RenderState::AlphaTestEnable, 1u);
    device_->SetRenderState(RenderState::AlphaRef, 128u);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Diffuse);
    struct Case {
        Cmp func;
        bool below, equal, above;  // alpha 127, 128, 129 kept
    } cases[] = {
        {Cmp::Never, false, false, false},      {Cmp::Less, true, false, false},
        {Cmp::Equal, false, true, false},       {Cmp::LessEqual, true, true, false},
        {Cmp::Greater, false, false, true},     {Cmp::NotEqual, true, false, true},
        {Cmp::GreaterEqual, false, true, true}, {Cmp::Always, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.func));
        device_->SetRenderState(RenderState::AlphaFunc, c.func);
        device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
        DrawScreen(Rect(0, 0, 8, 8, 0x7FFFFFFF));
        DrawScreen(Rect(8, 0, 16, 8, 0x80FFFFFF));
        DrawScreen(Rect(16, 0, 24, 8, 0x81FFFFFF));
        const Image image = BackBuffer();
        EXPECT_EQ(PixelAt(image, 4, 4).r == 255, c.below);
        EXPECT_EQ(PixelAt(image, 12, 4).r == 255, c.equal);
        EXPECT_EQ(PixelAt(image, 20, 4).r == 255, c.above);
    }
}

// ---- Depth and viewport ---------------------------------------------------------

TEST_F(GlDeviceTest, DepthWritesTestsAndPerspectiveDepth) {
    const std::vector<ColorVertex> nearRed = {
        {-1, 1, 0.2f, 0xFFFF0000}, {1, 1, 0.2f, 0xFFFF0000}, {-1, -1, 0.2f, 0xFFFF0000}};
    const std::vector<ColorVertex> farBlue = {
        {-1, 1, 0.8f, 0xFF0000FF}, {1, 1, 0.8f, 0xFF0000FF}, {-1, -1, 0.8f, 0xFF0000FF}};
    // With depth writes off the near triangle leaves the buffer at 1, so the
    // far one still passes.
    for (bool write : {true, false}) {
        SCOPED_TRACE(write ? "z writes on" : "z writes off");
        device_->SetRenderState(RenderState::ZWriteEnable, write ? 1u : 0u);
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        DrawWorld(nearRed, kColorFvf);
        DrawWorld(farBlue, kColorFvf);
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 4, 4), write ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}));
    }
    device_->SetRenderState(RenderState::ZWriteEnable, 1u);

    // A right-handed perspective with near 1 and far 10 stores distance 5 at
    // depth 10 / 9 x (1 - 1 / 5) = 0.8889; beyond the far plane nothing draws.
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
    device_->SetTransform(TransformType::Projection, math::MatrixPerspectiveFovRH(1.5f, 1, 1, 10));
    device_->SetRenderState(RenderState::ZFunc, Cmp::Less);
    struct Case {
        float distance, clearZ;
        bool drawn;
    } cases[] = {{5, 0.9f, true}, {5, 0.88f, false}, {9.5f, 1, true}, {12, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "distance " << c.distance << " cleared to " << c.clearZ);
        const float z = -c.distance, e = 2 * c.distance;
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, c.clearZ, 0);
        DrawWorld(
            std::vector<ColorVertex>{{-e, e, z, 0xFFFFFFFF}, {e, e, z, 0xFFFFFFFF}, {-e, -e, z, 0xFFFFFFFF}},
            kColorFvf);
        EXPECT_EQ(PixelAt(BackBuffer(), 16, 16).r == 255, c.drawn);
    }
}

TEST_F(GlDeviceTest, ViewportPlacesClipsAndMapsDepth) {
    // Geometry fills the viewport; screen-space vertices keep their render-
    // target pixels but are clipped to it.
    ASSERT_EQ(device_->SetViewport({32, 16, 32, 16, 0, 1}), kOk);
    DrawWorld(
        std::vector<ColorVertex>{
            {-1, 1, 0.5f, 0xFFFF0000}, {3, 1, 0.5f, 0xFFFF0000}, {-1, -3, 0.5f, 0xFFFF0000}},
        kColorFvf);
    DrawScreen(Rect(16, 20, 48, 24, 0xFF00FF00));
    const Image image = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(image, 32, 16), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 63, 31), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 31, 16), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 32, 32), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 40, 22), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 20, 22), {0, 0, 0, 255}, 0));  // left of the viewport

    // The viewport's depth range squeezes clip depth 0..1 into 0.5..1.
    ASSERT_EQ(device_->SetViewport({0, 0, kSize, kSize, 0.5f, 1}), kOk);
    device_->SetRenderState(RenderState::ZFunc, Cmp::Less);
    for (auto [clearZ, drawn] : {std::pair{0.6f, true}, std::pair{0.4f, false}}) {
        SCOPED_TRACE(clearZ);
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, clearZ, 0);
        DrawWorld(
            std::vector<ColorVertex>{{-1, 1, 0, 0xFFFFFFFF}, {1, 1, 0, 0xFFFFFFFF}, {-1, -1, 0, 0xFFFFFFFF}},
            kColorFvf);
        EXPECT_EQ(PixelAt(BackBuffer(), 4, 4).r == 255, drawn);
    }
}

// ---- Render-target textures --------------------------------------------------------

TEST_F(GlDeviceTest, ShadowTextureLargerThanTheBackBufferIsDrawnWithoutDepthAndSampled) {
    // The shadow pass: a 512 x 512 target with no depth surface, cleared to
    // transparent black, casters added with source alpha and one.
    TexturePtr shadow;
    ASSERT_EQ(
        device_->CreateTexture(512, 512, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &shadow),
        kOk);
    SurfacePtr back, depth;
    ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, shadow->GetSurfaceLevel(0)), kOk);
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), kOk);
    device_->Clear(ClearFlags::Target, 0x00000000, 1, 0);

    const float m = 4;  // caster radius
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({0, -100 * m, 0}, {0, 0, 0}, {0, 0, 1}));
    device_->SetTransform(TransformType::Projection, math::MatrixOrthoOffCenterLH(-m, m, -m, m, -101 * m, 0));
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, Blend::One);
    Stage(0, TextureOp::SelectArg1, TA::Diffuse, TA::Current);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Diffuse);
    // Two overlapping casters at different heights: without a depth buffer
    // both add up.
    for (float y : {0.0f, 1.0f})
        DrawWorld(std::vector<ColorVertex>{{-m, y, -m, 0x80FFFFFF},
                                           {m, y, -m, 0x80FFFFFF},
                                           {-m, y, m, 0x80FFFFFF},
                                           {m, y, -m, 0x80FFFFFF},
                                           {m, y, m, 0x80FFFFFF},
                                           {-m, y, m, 0x80FFFFFF}},
                  kColorFvf);
    Image image;
    ASSERT_EQ(device_->GetRenderTargetData(shadow->GetSurfaceLevel(0), &image), kOk);
    ASSERT_EQ(image.width, 512);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{256, 256}, std::pair{500, 400}})
        EXPECT_TRUE(Near(PixelAt(image, x, y), {255, 255, 255, 128})) << x << ", " << y;

    // Back on the screen, the texture's alpha modulates a black quad drawn
    // over white.
    ASSERT_EQ(device_->SetRenderTarget(0, back), kOk);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), kOk);
    device_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFFFFFFFF, 1, 0);
    device_->SetTexture(0, shadow);
    Stage(0, TextureOp::Modulate, TA::Texture, TA::Diffuse);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Texture);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg2, TA::Diffuse);
    DrawScreen(Rect(0, 0, 32, 32, 0xFF000000));
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 16, 16), {127, 127, 127, 255}));
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 48, 48), {255, 255, 255, 255}, 0));
}

// ---- Vertex blending -------------------------------------------------------------

struct BlendVertex {
    float x, y, z, weight;
    Color color;
};

TEST_F(GlDeviceTest, VertexBlendingMixesTheWorldMatricesByWeight) {
    Caps caps = device_->GetCaps();
    EXPECT_GE(caps.maxVertexBlendMatrices, 2);
    // World 1 moves half a screen to the right; a strip over the left eighth.
    device_->SetTransform(TransformType::World1, math::MatrixTranslation(1, 0, 0));
    struct Case {
        std::uint32_t blend;
        float weight;
        int litColumn;
    } cases[] = {{1, 1, 4}, {1, 0.5f, 20}, {1, 0, 36}, {0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blend " << c.blend << " weight " << c.weight);
        device_->SetRenderState(RenderState::VertexBlend, c.blend);
        const float l = -1, r = -0.75f, w = c.weight;
        const std::vector<BlendVertex> strip = {{l, 1, 0.5f, w, 0xFFFFFFFF},  {r, 1, 0.5f, w, 0xFFFFFFFF},
                                                {l, -1, 0.5f, w, 0xFFFFFFFF}, {r, 1, 0.5f, w, 0xFFFFFFFF},
                                                {r, -1, 0.5f, w, 0xFFFFFFFF}, {l, -1, 0.5f, w, 0xFFFFFFFF}};
        device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
        DrawWorld(strip, FVF::XYZB1 | FVF::Diffuse);
        const Image image = BackBuffer();
        for (int column : {4, 20, 36})
            EXPECT_EQ(PixelAt(image, column, 32).r == 255, column == c.litColumn) << "column " << column;
    }
}

// ---- Everything at once --------------------------------------------------------

struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr std::uint32_t kMeshFvf = FVF::XYZ | FVF::Normal | FVF::Tex1;

TEST_F(GlDeviceTest, LitFoggedTexturedMeshBlendsOverTheBackground) {
    // The game's default states: clockwise culling, alpha test >= 16, source-
    // alpha blending, texture x diffuse in colour and alpha, no colour vertex.
    device_->SetRenderState(RenderState::CullMode, Cull::CW);
    device_->SetRenderState(RenderState::Lighting, 1u);
    device_->SetRenderState(RenderState::ColorVertex, 0u);
    device_->SetRenderState(RenderState::NormalizeNormals, 1u);
    device_->SetRenderState(RenderState::Ambient, 0x00404040u);
    device_->SetRenderState(RenderState::AlphaTestEnable, 1u);
    device_->SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    device_->SetRenderState(RenderState::AlphaRef, 16u);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device_->SetRenderState(RenderState::FogEnable, 1u);
    device_->SetRenderState(RenderState::FogColor, 0xFF0000FFu);
    device_->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device_->SetRenderStateF(RenderState::FogStart, 0);
    device_->SetRenderStateF(RenderState::FogEnd, 40);
    Stage(0, TextureOp::Modulate, TA::Texture, TA::Diffuse);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Texture);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg2, TA::Diffuse);
    device_->SetTexture(0, MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0x08FFFFFF, 0xFFFFFFFF}));

    // Half-grey light head on, white material at half alpha: lit colour
    // 0.5 + 0.25 ambient; the camera is 10 units away, fog a quarter.
    Material material;
    material.diffuse = {1, 1, 1, 0.5f};
    material.ambient = {1, 1, 1, 1};
    device_->SetMaterial(material);
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {0.5f, 0.5f, 0.5f, 1};
    light.direction = {0, 0, -1};
    device_->SetLight(0, light);
    device_->LightEnable(0, true);
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    device_->SetTransform(TransformType::Projection, math::MatrixPerspectiveFovRH(0.5f, 1, 1, 100));

    // A quad from dynamic buffers; its triangles run counter-clockwise on
    // screen, so clockwise culling keeps them.
    const MeshVertex quad[] = {{-1, 1, 0, 0, 0, 1, 0, 0},
                               {1, 1, 0, 0, 0, 1, 1, 0},
                               {1, -1, 0, 0, 0, 1, 1, 1},
                               {-1, -1, 0, 0, 0, 1, 0, 1}};
    const std::uint16_t indices[] = {0, 3, 2, 0, 2, 1};
    VertexBufferPtr vb;
    IndexBufferPtr ib;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, Usage::Dynamic | Usage::WriteOnly, kMeshFvf,
                                          Pool::Default, &vb),
              kOk);
    ASSERT_EQ(device_->CreateIndexBuffer(sizeof indices, Usage::Dynamic | Usage::WriteOnly, Format::Index16,
                                         Pool::Default, &ib),
              kOk);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, Lock::Discard), kOk);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, Lock::Discard), kOk);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    const Rgba background{0, 128, 0, 255};
    device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF008000, 1, 0);
    device_->SetFVF(kMeshFvf);
    device_->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
    device_->SetIndices(ib);
    ASSERT_EQ(device_->BeginScene(), kOk);
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    const Image image = BackBuffer();

    // Expected: lit x texel, fogged towards blue, then blended by
    // (material alpha x texel alpha) over the background.
    const float lit = 0.5f + 64 / 255.0f, fog = 0.75f;
    auto expect = [&](Rgba texel) {
        const float a = 0.5f * texel.a / 255;
        auto channel = [&](int t, int fogChannel, int dst) {
            const float c = fog * lit * t + (1 - fog) * fogChannel;
            return static_cast<int>(c * a + dst * (1 - a) + 0.5f);
        };
        return Rgba{channel(texel.r, 0, background.r), channel(texel.g, 0, background.g),
                    channel(texel.b, 255, background.b), 255};
    };
    // The quad spans pixels 20..44; its texel quadrants have centres near
    // 26 and 38.
    EXPECT_TRUE(Near(PixelAt(image, 26, 26), expect({255, 0, 0, 255}), 4));
    EXPECT_TRUE(Near(PixelAt(image, 38, 26), expect({0, 255, 0, 255}), 4));
    EXPECT_TRUE(Near(PixelAt(image, 38, 38), expect({255, 255, 255, 255}), 4));
    // Texel alpha 8 x material alpha 0.5 gives 4, below the alpha reference.
    EXPECT_TRUE(Near(PixelAt(image, 26, 38), background, 0));
    EXPECT_TRUE(Near(PixelAt(image, 4, 4), background, 0));

    // The same quad wound the other way is a back face and culled.
    const std::uint16_t reversed[] = {0, 2, 3, 0, 1, 2};
    ASSERT_EQ(ib->Lock(0, 0, &data, Lock::Discard), kOk);
    std::memcpy(data, reversed, sizeof reversed);
    ib->Unlock();
    device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF008000, 1, 0);
    ASSERT_EQ(device_->BeginScene(), kOk);
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 38, 38), background, 0));
}

}  // namespace
