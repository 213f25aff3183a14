// The OpenGL device rendering headless (EGL surfaceless, llvmpipe). Every
// expectation is worked out from the fixed-function rules the game relies
// on: screen y down, depth 0..1, on-screen winding, blending and lighting
// formulas. Colour checks allow a small tolerance for rasteriser rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "tests/platform/gfx/gl_device_fixture.h"
#include "tests/support/offscreen_video.h"

namespace {

using namespace gfx;
using namespace gltest;

TEST_F(GlDeviceTest, ClearFillsTheViewportAndReadsBackTopRowFirst) {
    ASSERT_EQ(device_->Clear(ClearFlags::Target, 0xFF336699, 1.0f, 0), kOk);
    ASSERT_EQ(device_->SetViewport({8, 4, 16, 8, 0, 1}), kOk);
    ASSERT_EQ(device_->Clear(ClearFlags::Target, 0xFFFF0000, 1.0f, 0), kOk);
    const Image image = BackBuffer();
    ASSERT_EQ(image.width, kSize);
    ASSERT_EQ(image.height, kSize);
    EXPECT_TRUE(Near(PixelAt(image, 0, 0), {0x33, 0x66, 0x99, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 8, 4), {255, 0, 0, 255}, 0));    // viewport's top-left pixel
    EXPECT_TRUE(Near(PixelAt(image, 23, 11), {255, 0, 0, 255}, 0));  // its bottom-right pixel
    EXPECT_TRUE(Near(PixelAt(image, 24, 11), {0x33, 0x66, 0x99, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 8, 12), {0x33, 0x66, 0x99, 255}, 0));
}

TEST_F(GlDeviceTest, PretransformedRectangleCoversExactlyItsPixelsWithYDown) {
    DrawScreen(Rect(16, 8, 48, 24, 0xFF00FF00));
    const Image image = BackBuffer();
    int covered = 0, minX = kSize, maxX = -1, minY = kSize, maxY = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (PixelAt(image, x, y).g < 128) continue;
            ++covered;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(covered, 32 * 16);
    EXPECT_EQ(minX, 16);
    EXPECT_EQ(maxX, 47);
    EXPECT_EQ(minY, 8);
    EXPECT_EQ(maxY, 23);
}

TEST_F(GlDeviceTest, CullModesRemoveTrianglesByTheirWindingOnScreen) {
    // Top-left, top-right, bottom-left is clockwise on a y-down screen.
    const std::vector<ScreenVertex> cwScreen = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                                {32, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                                {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    const std::vector<ScreenVertex> ccwScreen = {cwScreen[0], cwScreen[2], cwScreen[1]};
    // The same corners in clip space (y up) through identity transforms.
    const std::vector<ColorVertex> cwWorld = {
        {-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, 0, 0.5f, 0xFFFFFFFF}};
    const std::vector<ColorVertex> ccwWorld = {cwWorld[0], cwWorld[2], cwWorld[1]};

    struct Case {
        Cull cull;
        bool clockwise;
        bool drawn;
    } cases[] = {
        {Cull::None, true, true}, {Cull::None, false, true}, {Cull::CW, true, false},
        {Cull::CW, false, true},  {Cull::CCW, true, true},   {Cull::CCW, false, false},
    };
    for (const Case& c : cases) {
        for (bool pretransformed : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "cull " << static_cast<int>(c.cull) << " clockwise "
                                              << c.clockwise << " pretransformed " << pretransformed);
            device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
            device_->SetRenderState(RenderState::CullMode, c.cull);
            if (pretransformed)
                DrawScreen(c.clockwise ? cwScreen : ccwScreen);
            else
                DrawWorld(c.clockwise ? cwWorld : ccwWorld, kColorFvf);
            EXPECT_EQ(PixelAt(BackBuffer(), 4, 4).r > 128, c.drawn);
        }
    }
}

TEST_F(GlDeviceTest, DepthRunsFromZeroToOneAndTheNearerTriangleWins) {
    device_->SetRenderState(RenderState::ZEnable, 1u);
    device_->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    const std::vector<ColorVertex> nearRed = {
        {-1, 1, 0.2f, 0xFFFF0000}, {1, 1, 0.2f, 0xFFFF0000}, {-1, -1, 0.2f, 0xFFFF0000}};
    const std::vector<ColorVertex> farBlue = {
        {-1, 1, 0.8f, 0xFF0000FF}, {1, 1, 0.8f, 0xFF0000FF}, {-1, -1, 0.8f, 0xFF0000FF}};
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near drawn first" : "far drawn first");
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        DrawWorld(nearFirst ? nearRed : farBlue, kColorFvf);
        DrawWorld(nearFirst ? farBlue : nearRed, kColorFvf);
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 4, 4), {255, 0, 0, 255}));
    }

    // Clip-space z below 0 lies in front of the near plane; z is stored as is.
    struct Case {
        float z, clearZ;
        bool drawn;
    } cases[] = {{-0.5f, 1.0f, false}, {0.5f, 1.0f, true}, {0.5f, 0.6f, true}, {0.5f, 0.4f, false}};
    device_->SetRenderState(RenderState::ZFunc, Cmp::Less);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "z " << c.z << " cleared to " << c.clearZ);
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, c.clearZ, 0);
        DrawWorld(
            std::vector<ColorVertex>{
                {-1, 1, c.z, 0xFFFFFFFF}, {1, 1, c.z, 0xFFFFFFFF}, {-1, -1, c.z, 0xFFFFFFFF}},
            kColorFvf);
        EXPECT_EQ(PixelAt(BackBuffer(), 4, 4).r > 128, c.drawn);
    }
}

TEST_F(GlDeviceTest, AlphaBlendingMixesSourceOverDestination) {
    device_->Clear(ClearFlags::Target, 0xFF0000FF, 1, 0);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    // Alpha from texture x diffuse; a stage without a texture reads white.
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg2, TA::Diffuse);
    DrawScreen(Rect(0, 0, 32, 32, 0x40FF0000));  // alpha 64: a quarter red
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 8, 8), {64, 0, 191, 255}));
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 40, 40), {0, 0, 255, 255}, 0));
}

TEST_F(GlDeviceTest, AlphaTestKeepsFragmentsAtOrAboveTheReference) {
    device_->SetRenderState(RenderState::AlphaTestEnable, 1u);
    device_->SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    device_->SetRenderState(RenderState::AlphaRef, 16u);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TA::Diffuse);
    DrawScreen(Rect(0, 0, 16, 16, 0x0FFFFFFF));   // alpha 15: discarded
    DrawScreen(Rect(16, 0, 32, 16, 0x10FFFFFF));  // alpha 16: kept
    const Image image = BackBuffer();
    EXPECT_EQ(PixelAt(image, 8, 8).r, 0);
    EXPECT_EQ(PixelAt(image, 24, 8).r, 255);
}

TEST_F(GlDeviceTest, DepthBiasPullsCoplanarGeometryInFront) {
    device_->SetRenderState(RenderState::ZFunc, Cmp::Less);
    DrawScreen(Rect(0, 0, 32, 32, 0xFF0000FF, 0.5f));
    DrawScreen(Rect(0, 0, 16, 32, 0xFFFF0000, 0.5f));  // same depth: fails "less"
    device_->SetRenderStateF(RenderState::DepthBias, -0.001f);
    DrawScreen(Rect(16, 0, 32, 32, 0xFFFF0000, 0.5f));
    const Image image = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(image, 8, 8), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 24, 8), {255, 0, 0, 255}, 0));
}

TEST_F(GlDeviceTest, DirectionalLightShadesByTheAngleToTheNormal) {
    // A surface facing the viewer (normal -z) in an identity view; the light
    // travels at 60 degrees to the normal, so N.L = 0.5.
    const std::vector<NormalVertex> tri = {
        {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
    Material material;
    material.diffuse = material.ambient = {1, 1, 1, 1};
    device_->SetMaterial(material);
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0.8660254f, 0.5f};
    device_->SetLight(0, light);
    device_->SetRenderState(RenderState::Lighting, 1u);
    device_->SetRenderState(RenderState::Ambient, ColorArgb(0, 32, 32, 32));

    struct Case {
        bool enabled;
        int expected;
    } cases[] = {{true, 128 + 32}, {false, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled ? "light on" : "light off");
        device_->LightEnable(0, c.enabled);
        device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
        DrawWorld(tri, kNormalFvf);
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 4, 4), {c.expected, c.expected, c.expected, 255}));
    }
}

TEST_F(GlDeviceTest, LightsAreGivenInWorldSpaceAndAttenuateWithDistance) {
    // Camera on +x looking at the origin; a square in the plane x = 0 facing
    // it. Lighting is per vertex, so the centre shows the corners' value.
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({10, 0, 0}, {0, 0, 0}, {0, 0, 1}));
    device_->SetTransform(TransformType::Projection, math::MatrixPerspectiveFovRH(1.0f, 1, 1, 100));
    const std::vector<NormalVertex> square = {{0, -3, -3, 1, 0, 0}, {0, 3, -3, 1, 0, 0},
                                              {0, 3, 3, 1, 0, 0},   {0, 3, 3, 1, 0, 0},
                                              {0, -3, 3, 1, 0, 0},  {0, -3, -3, 1, 0, 0}};
    Material material;
    material.diffuse = {1, 1, 1, 1};
    device_->SetMaterial(material);
    device_->SetRenderState(RenderState::Lighting, 1u);

    Light directional;
    directional.type = LightType::Directional;
    directional.diffuse = {1, 1, 1, 1};
    directional.direction = {-1, 0, 0};
    Light point;
    point.type = LightType::Point;
    point.diffuse = {1, 1, 1, 1};
    point.position = {5, 0, 0};
    point.range = 100;
    point.attenuation1 = 0.4f;
    const float corner = std::sqrt(25.0f + 18.0f);  // light to each corner
    const int pointShade = static_cast<int>(255 * (5 / corner) / (0.4f * corner) + 0.5f);
    struct Case {
        const char* name;
        Light light;
        int expected;
    } cases[] = {{"directional", directional, 255}, {"point", point, pointShade}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetLight(0, c.light);
        device_->LightEnable(0, true);
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        DrawWorld(square, kNormalFvf);
        EXPECT_TRUE(
            Near(PixelAt(BackBuffer(), kSize / 2, kSize / 2), {c.expected, c.expected, c.expected, 255}));
    }
}

TEST_F(GlDeviceTest, LinearFogMixesTowardTheFogColourByViewDepth) {
    device_->SetRenderState(RenderState::FogEnable, 1u);
    device_->SetRenderState(RenderState::FogColor, 0xFF00FF00u);
    device_->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device_->SetRenderStateF(RenderState::FogStart, 10);
    device_->SetRenderStateF(RenderState::FogEnd, 30);
    // A right-handed camera at the origin looking down -z, as the game sets
    // it up; the triangle is 25 units away: three quarters fogged.
    device_->SetTransform(TransformType::View, math::MatrixLookAtRH({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
    device_->SetTransform(TransformType::Projection, math::MatrixPerspectiveFovRH(1.5f, 1, 1, 100));
    const float z = -25;
    DrawWorld(
        std::vector<ColorVertex>{
            {-50, 50, z, 0xFFFFFFFF}, {50, 50, z, 0xFFFFFFFF}, {-50, -50, z, 0xFFFFFFFF}},
        kColorFvf);
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 8, 8), {64, 255, 64, 255}));
}

TEST_F(GlDeviceTest, ModulateSamplesTheTextureTopRowFirst) {
    TexturePtr texture;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    const Color texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, texels[y], sizeof texels[y]);
    ASSERT_EQ(texture->UnlockRect(0), kOk);

    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TA::Texture);
    device_->SetTextureStageState(0, TextureStageState::ColorArg2, TA::Diffuse);
    device_->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
    device_->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
    DrawScreen(Rect(0, 0, 32, 32, 0xFF808080));
    const Image image = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(image, 8, 8), {128, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(image, 24, 8), {0, 128, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(image, 8, 24), {0, 0, 128, 255}));
    EXPECT_TRUE(Near(PixelAt(image, 24, 24), {128, 128, 128, 255}));
}

TEST_F(GlDeviceTest, TextureStagesCombineLikeTheFixedFunctionCascade) {
    device_->SetTexture(0, MakeTexture(1, 1, {0xFFC86432}));  // (200, 100, 50)
    device_->SetTexture(1, MakeTexture(1, 1, {0xFF808080}));  // half grey
    device_->SetRenderState(RenderState::TextureFactor, 0xFF00FF00u);
    struct Case {
        const char* name;
        TextureOp op0;
        std::uint32_t arg01, arg02;
        TextureOp op1;
        std::uint32_t arg11, arg12;
        Color diffuse;
        Rgba expected;
    } cases[] = {
        {"select texture",
         TextureOp::SelectArg1,
         TA::Texture,
         TA::Diffuse,
         TextureOp::Disable,
         0,
         0,
         0xFFFFFFFF,
         {200, 100, 50, 255}},
        {"select factor",
         TextureOp::SelectArg2,
         TA::Texture,
         TA::TFactor,
         TextureOp::Disable,
         0,
         0,
         0xFFFFFFFF,
         {0, 255, 0, 255}},
        {"detail stage modulates current",
         TextureOp::SelectArg1,
         TA::Texture,
         TA::Diffuse,
         TextureOp::Modulate,
         TA::Texture,
         TA::Current,
         0xFFFFFFFF,
         {100, 50, 25, 255}},
        {"modulate 2x with half grey",
         TextureOp::Modulate2X,
         TA::Texture,
         TA::Diffuse,
         TextureOp::Disable,
         0,
         0,
         0xFF808080,
         {200, 100, 50, 255}},
        {"add saturates",
         TextureOp::Add,
         TA::Texture,
         TA::Diffuse,
         TextureOp::Disable,
         0,
         0,
         0xFF808080,
         {255, 228, 178, 255}},
        {"blend by diffuse alpha",
         TextureOp::BlendDiffuseAlpha,
         TA::Texture,
         TA::TFactor,
         TextureOp::Disable,
         0,
         0,
         0x40FFFFFF,
         {50, 216, 12, 255}},
        {"complemented texture",
         TextureOp::SelectArg1,
         TA::Texture | TA::Complement,
         TA::Diffuse,
         TextureOp::Disable,
         0,
         0,
         0xFFFFFFFF,
         {55, 155, 205, 255}},
        {"disabled stage ends the cascade",
         TextureOp::Disable,
         TA::Texture,
         TA::Diffuse,
         TextureOp::Modulate,
         TA::Texture,
         TA::Current,
         0xFF336699,
         {0x33, 0x66, 0x99, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage(0, c.op0, c.arg01, c.arg02);
        Stage(1, c.op1, c.arg11, c.arg12);
        device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
        DrawScreen(Rect(0, 0, 16, 16, c.diffuse));
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 8, 8), c.expected));
    }
}

TEST_F(GlDeviceTest, SamplerAddressModesAndMipFilter) {
    device_->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00}));
    Stage(0, TextureOp::SelectArg1, TA::Texture, TA::Diffuse);
    device_->SetSamplerState(0, SamplerState::BorderColor, 0xFF0000FFu);
    // u runs from 0 to 2 across 32 pixels; pixel 20 samples u = 1.28.
    auto quad = Rect(0, 0, 32, 8, 0xFFFFFFFF);
    for (ScreenVertex& v : quad)
        v.u *= 2;
    struct Case {
        TextureAddress mode;
        Rgba expected;
    } cases[] = {
        {TextureAddress::Wrap, {255, 0, 0, 255}},
        {TextureAddress::Clamp, {0, 255, 0, 255}},
        {TextureAddress::Mirror, {0, 255, 0, 255}},
        {TextureAddress::Border, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        device_->SetSamplerState(0, SamplerState::AddressU, c.mode);
        DrawScreen(quad);
        const Image image = BackBuffer();
        EXPECT_TRUE(Near(PixelAt(image, 4, 4), {255, 0, 0, 255}, 0));
        EXPECT_TRUE(Near(PixelAt(image, 20, 4), c.expected, 0));
    }

    // A 2 x 2 texture drawn on one pixel is minified by two: level 1 with a
    // mip filter, level 0 without.
    device_->SetTexture(0, MakeTexture(2, 2, std::vector<Color>(4, 0xFFFF0000), {{0xFF00FF00}}));
    for (auto [mip, expected] : {std::pair{TextureFilter::None, Rgba{255, 0, 0, 255}},
                                 std::pair{TextureFilter::Point, Rgba{0, 255, 0, 255}}}) {
        SCOPED_TRACE(static_cast<int>(mip));
        device_->SetSamplerState(0, SamplerState::MipFilter, mip);
        DrawScreen(Rect(40, 40, 41, 41, 0xFFFFFFFF));
        EXPECT_TRUE(Near(PixelAt(BackBuffer(), 40, 40), expected, 0));
    }
}

TEST_F(GlDeviceTest, RenderTargetTextureIsDrawnReadBackAndSampledUpright) {
    TexturePtr target;
    ASSERT_EQ(
        device_->CreateTexture(16, 16, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target),
        kOk);
    LockedRect locked;
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), kInvalidCall);
    SurfacePtr back, level = target->GetSurfaceLevel(0);
    ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);

    ASSERT_EQ(device_->SetRenderTarget(0, level), kOk);
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), kOk);
    Viewport viewport;
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 16);
    EXPECT_EQ(viewport.height, 16);
    EXPECT_EQ(device_->Clear(ClearFlags::ZBuffer, 0, 1, 0), kInvalidCall);  // no depth surface
    device_->Clear(ClearFlags::Target, 0x00FFFFFF, 1, 0);
    DrawScreen(Rect(0, 0, 8, 8, 0xFFFF0000));  // top-left quarter red

    Image image;
    ASSERT_EQ(device_->GetRenderTargetData(level, &image), kOk);
    ASSERT_EQ(image.width, 16);
    EXPECT_TRUE(Near(PixelAt(image, 2, 2), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 12, 12), {255, 255, 255, 0}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 2, 12), {255, 255, 255, 0}, 0));

    // Sampled back onto the screen, red stays in the top-left corner.
    ASSERT_EQ(device_->SetRenderTarget(0, back), kOk);
    device_->SetTexture(0, target);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TA::Texture);
    DrawScreen(Rect(0, 0, 32, 32, 0xFFFFFFFF));
    const Image screen = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(screen, 4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(screen, 4, 28), {255, 255, 255, 255}));
}

TEST_F(GlDeviceTest, UpdateSurfaceWritesImagesIntoTargetsAndTextures) {
    Image pattern(kSize, kSize, Format::A8R8G8B8);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = pattern.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 4), p[1] = static_cast<std::uint8_t>(y * 4), p[2] = 77,
            p[3] = 255;
        }
    SurfacePtr back;
    device_->GetBackBuffer(&back);
    ASSERT_EQ(device_->UpdateSurface(pattern, back), kOk);
    EXPECT_EQ(BackBuffer().pixels, pattern.pixels);

    TexturePtr texture;
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    ASSERT_EQ(device_->UpdateSurface(pattern, texture->GetSurfaceLevel(0)), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, Lock::ReadOnly), kOk);
    EXPECT_EQ(std::memcmp(locked.bits, pattern.pixels.data(), pattern.pixels.size()), 0);
    texture->UnlockRect(0);

    EXPECT_EQ(device_->UpdateSurface(Image(8, 8), back), kInvalidCall);
}

TEST_F(GlDeviceTest, ResizeKeepsResourcesAndResizesTheBackBuffer) {
    TexturePtr texture;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, Format::X8R8G8B8, Pool::Managed, &texture), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    *static_cast<std::uint32_t*>(locked.bits) = 0x0000FFFF;  // alpha byte ignored by X8R8G8B8
    texture->UnlockRect(0);

    ASSERT_EQ(device_->Resize(40, 20), kOk);
    EXPECT_EQ(device_->BackBufferWidth(), 40);
    EXPECT_EQ(device_->BackBufferHeight(), 20);
    device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    DrawScreen(Rect(30, 10, 40, 20, 0xFFFFFFFF));
    const Image image = BackBuffer();
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 20);
    EXPECT_TRUE(Near(PixelAt(image, 35, 15), {0, 255, 255, 255}, 0));
    EXPECT_TRUE(Near(PixelAt(image, 5, 5), {0, 0, 0, 255}, 0));
}

TEST_F(GlDeviceTest, BadDrawsFailWithoutDrawing) {
    const auto quad = Rect(0, 0, 32, 32, 0xFFFFFFFF);
    device_->SetFVF(kScreenFvf);
    // Outside a scene.
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, quad.data(), sizeof(ScreenVertex)),
              kInvalidCall);
    ASSERT_EQ(device_->BeginScene(), kOk);
    EXPECT_EQ(device_->BeginScene(), kInvalidCall);
    // More primitives than the buffer holds, and an index past its vertices.
    VertexBufferPtr vb;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof(ScreenVertex) * 6, Usage::Dynamic | Usage::WriteOnly,
                                          kScreenFvf, Pool::Default, &vb),
              kOk);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, Lock::Discard), kOk);
    std::memcpy(data, quad.data(), sizeof(ScreenVertex) * 6);
    ASSERT_EQ(vb->Unlock(), kOk);
    device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 1, 2), kInvalidCall);
    const std::uint16_t indices[] = {0, 1, 6};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 6, 1, indices, Format::Index16,
                                              quad.data(), sizeof(ScreenVertex)),
              kInvalidCall);
    device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    EXPECT_TRUE(Near(PixelAt(BackBuffer(), 4, 4), {255, 255, 255, 255}, 0));
}

// The window context with SDL's offscreen video driver (no display needed):
// the same drawing path, the back buffer taking the window's size, Present
// copying it to the window.
TEST(GlWindowDeviceTest, RendersIntoTheWindowBackBufferAndPresents) {
    UseOffscreenVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("device test", 0, 0, 48, 32, SDL_WINDOW_OPENGL);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
    }
    {
        std::string error;
        auto device = CreateWindowDevice(window, &error);
        ASSERT_TRUE(device) << error;
        EXPECT_EQ(device->BackBufferWidth(), 48);
        EXPECT_EQ(device->BackBufferHeight(), 32);
        device->Clear(ClearFlags::Target, 0xFF0000FF, 1, 0);
        EXPECT_EQ(device->Present(), kOk);
        device->Clear(ClearFlags::Target, 0xFF00FF00, 1, 0);
        SurfacePtr back;
        device->GetBackBuffer(&back);
        Image image;
        ASSERT_EQ(device->GetRenderTargetData(back, &image), kOk);
        EXPECT_TRUE(Near(PixelAt(image, 47, 31), {0, 255, 0, 255}, 0));
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
