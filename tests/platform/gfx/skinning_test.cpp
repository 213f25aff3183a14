// Skinned drawing on the headless device: a strip bent by a palette of bones
// is drawn with fixed-function vertex blending, with each shipped vertex
// shader (1 to 4 influences) and with the shipped effect, and every method
// must cover the same pixels with the same lit, textured (and fogged) colours
// as the strip skinned on the CPU and drawn with fixed-function lighting.
// Also: what programs receive when the vertex lacks an input, the device's
// constant registers, the blend fields of vertex formats and the recording
// device's records of the skinning calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/effect.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/shader.h"
#include "tests/platform/gfx/gl_device_fixture.h"

namespace {

using namespace gltest;

std::string ShippedFile(const std::string& name) {
    return std::string(ZD_SOURCE_DIR) + "/data/skinning/" + name;
}

// ---- The scene ------------------------------------------------------------------

constexpr int kBones = 4;
constexpr int kSegments = 12;
// Influence k of a vertex uses this palette entry, so no index equals its
// influence number.
constexpr int kPaletteOf[4] = {2, 0, 3, 1};

const math::Vec3 kLightDirection = math::Vec3Normalize({0.3f, -0.2f, -1.0f});  // as the light travels
const ColorValue kLightDiffuse{0.9f, 0.8f, 0.7f, 1};
const ColorValue kAmbient{0.2f, 0.2f, 0.3f, 1};
const Material kMaterial{{0.8f, 0.9f, 1.0f, 1}, {1, 1, 1, 1}, {}, {0.05f, 0, 0, 0}, 0};
constexpr Color kTexel = 0xFFC0E0FF;

std::vector<math::Matrix> Palette() {
    return {
        math::MatrixRotationZ(0.15f),
        math::MatrixRotationY(0.6f) * math::MatrixRotationZ(0.4f) * math::MatrixTranslation(0.1f, 0.2f, 0),
        math::MatrixRotationX(-0.5f) * math::MatrixTranslation(0, -0.15f, 0.2f),
        math::MatrixRotationY(-0.7f) * math::MatrixTranslation(-0.1f, 0.1f, -0.1f)};
}

math::Matrix View() {
    return math::MatrixLookAtRH({0, -0.5f, 3}, {0, 0, 0}, {0, 1, 0});
}
math::Matrix Projection() {
    return math::MatrixPerspectiveFovRH(1.0f, 1, 0.5f, 10);
}

struct Influence {
    int entry;  // palette entry
    float weight;
};

// One rest-pose vertex of the strip with its influences (weights sum to 1).
struct StripVertex {
    math::Vec3 position;
    std::vector<Influence> influences;
};

// A strip along x, split into segments; with n influences each vertex mixes
// n bones by hat functions spread along the strip.
std::vector<StripVertex> Strip(int influences) {
    std::vector<StripVertex> out;
    const float left = -1.2f, width = 2.4f;
    auto vertex = [&](float x, float y) {
        StripVertex v{{x, y, 0}, {}};
        const float spacing = influences > 1 ? width / static_cast<float>(influences - 1) : 1;
        for (int k = 0; k < influences; ++k) {
            const float centre = left + spacing * static_cast<float>(k);
            const float w = influences > 1 ? std::max(0.0f, 1 - std::fabs(x - centre) / spacing) : 1;
            v.influences.push_back({kPaletteOf[k], w});
        }
        return v;
    };
    for (int s = 0; s < kSegments; ++s) {
        const float x0 = left + width * static_cast<float>(s) / kSegments;
        const float x1 = left + width * static_cast<float>(s + 1) / kSegments;
        for (auto [x, y] :
             {std::pair{x0, -0.2f}, {x1, -0.2f}, {x1, 0.2f}, {x1, 0.2f}, {x0, 0.2f}, {x0, -0.2f}})
            out.push_back(vertex(x, y));
    }
    return out;
}

constexpr math::Vec3 kNormal{0, 0, 1};

// ---- Vertex data ---------------------------------------------------------------

void Put(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// Rest-pose vertices for indexed skinning: position, n - 1 weights, the
// indices as a colour, normal, texture coordinates.
std::vector<std::uint8_t> IndexedVertices(const std::vector<StripVertex>& strip, int influences,
                                          std::uint32_t* fvf, int* stride) {
    *fvf = (FVF::XYZRHW + 2 * static_cast<std::uint32_t>(influences)) | FVF::LastBetaD3DColor | FVF::Normal |
           FVF::Tex1;
    *stride = FvfVertexSize(*fvf);
    std::vector<std::uint8_t> bytes;
    const float uv[2] = {0.5f, 0.5f};
    for (const StripVertex& v : strip) {
        Put(bytes, &v.position, 12);
        std::uint32_t indices = 0;
        for (int k = 0; k < influences; ++k) {
            if (k < influences - 1) Put(bytes, &v.influences[k].weight, 4);
            indices |= static_cast<std::uint32_t>(v.influences[k].entry) << (8 * k);
        }
        Put(bytes, &indices, 4);
        Put(bytes, &kNormal, 12);
        Put(bytes, uv, 8);
    }
    return bytes;
}

// Two-bone vertices for fixed-function blending: position, the first weight,
// normal, texture coordinates.
std::vector<std::uint8_t> BlendVertices(const std::vector<StripVertex>& strip, int* stride) {
    *stride = FvfVertexSize(FVF::XYZB1 | FVF::Normal | FVF::Tex1);
    std::vector<std::uint8_t> bytes;
    const float uv[2] = {0.5f, 0.5f};
    for (const StripVertex& v : strip) {
        Put(bytes, &v.position, 12);
        Put(bytes, &v.influences[0].weight, 4);
        Put(bytes, &kNormal, 12);
        Put(bytes, uv, 8);
    }
    return bytes;
}

// The strip skinned on the CPU: blended positions and normals.
std::vector<std::uint8_t> SkinnedOnCpu(const std::vector<StripVertex>& strip, int* stride) {
    *stride = FvfVertexSize(FVF::XYZ | FVF::Normal | FVF::Tex1);
    const std::vector<math::Matrix> palette = Palette();
    std::vector<std::uint8_t> bytes;
    const float uv[2] = {0.5f, 0.5f};
    for (const StripVertex& v : strip) {
        math::Vec3 p, n;
        for (const Influence& i : v.influences) {
            p += math::Vec3TransformCoord(v.position, palette[i.entry]) * i.weight;
            n += math::Vec3TransformNormal(kNormal, palette[i.entry]) * i.weight;
        }
        n = math::Vec3Normalize(n);
        Put(bytes, &p, 12);
        Put(bytes, &n, 12);
        Put(bytes, uv, 8);
    }
    return bytes;
}

// ---- The fixture ---------------------------------------------------------------

enum class Method { FixedFunction, VertexShader, Effect };

class SkinningTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        device_->SetTransform(TransformType::View, View());
        device_->SetTransform(TransformType::Projection, Projection());
        Light light;
        light.type = LightType::Directional;
        light.diffuse = kLightDiffuse;
        light.direction = kLightDirection;
        device_->SetLight(0, light);
        device_->LightEnable(0, true);
        device_->SetRenderState(RenderState::Ambient, ColorArgb(255, 51, 51, 77));
        device_->SetRenderState(RenderState::Lighting, 1u);
        device_->SetRenderState(RenderState::NormalizeNormals, 1u);
        device_->SetMaterial(kMaterial);
        device_->SetTexture(0, MakeTexture(1, 1, {kTexel}));
        Stage(0, TextureOp::Modulate, TA::Texture, TA::Diffuse);
        device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
        // The registers every skinned container shares, set once per frame
        // before any shader is chosen.
        const float light4[4] = {-kLightDirection.x, -kLightDirection.y, -kLightDirection.z, 0};
        ASSERT_EQ(device_->SetVertexShaderConstantF(1, light4, 1), kOk);
        const math::Matrix viewProjT = math::MatrixTranspose(View() * Projection());
        ASSERT_EQ(device_->SetVertexShaderConstantF(2, &viewProjT.m[0][0], 4), kOk);
    }

    void Fog(bool on) {
        device_->SetRenderState(RenderState::FogEnable, on ? 1u : 0u);
        device_->SetRenderState(RenderState::FogColor, 0xFF000000u);
        device_->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
        device_->SetRenderStateF(RenderState::FogStart, 2.4f);
        device_->SetRenderStateF(RenderState::FogEnd, 4.0f);
    }

    // Ambient and emissive: material ambient x ambient + emissive.
    static math::Vec4 AmbientTerm() {
        return {kMaterial.ambient.r * kAmbient.r + kMaterial.emissive.r,
                kMaterial.ambient.g * kAmbient.g + kMaterial.emissive.g,
                kMaterial.ambient.b * kAmbient.b + kMaterial.emissive.b, 1};
    }

    void Draw(const std::vector<std::uint8_t>& bytes, std::uint32_t fvf, int stride) {
        device_->SetFVF(fvf);
        ASSERT_EQ(device_->BeginScene(), kOk);
        const int triangles = static_cast<int>(bytes.size()) / stride / 3;
        EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, triangles, bytes.data(), stride),
                  kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }

    Image Render(const std::vector<std::uint8_t>& bytes, std::uint32_t fvf, int stride) {
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        Draw(bytes, fvf, stride);
        return BackBuffer();
    }

    Image Reference(int influences) {
        int stride = 0;
        const auto bytes = SkinnedOnCpu(Strip(influences), &stride);
        return Render(bytes, FVF::XYZ | FVF::Normal | FVF::Tex1, stride);
    }

    Image FixedFunctionBlend() {
        const std::vector<math::Matrix> palette = Palette();
        device_->SetTransform(WorldMatrix(0), palette[kPaletteOf[0]]);
        device_->SetTransform(WorldMatrix(1), palette[kPaletteOf[1]]);
        device_->SetRenderState(RenderState::VertexBlend, 1u);
        int stride = 0;
        const auto bytes = BlendVertices(Strip(2), &stride);
        const Image image = Render(bytes, FVF::XYZB1 | FVF::Normal | FVF::Tex1, stride);
        device_->SetRenderState(RenderState::VertexBlend, 0u);
        device_->SetTransform(WorldMatrix(0), math::MatrixIdentity());
        return image;
    }

    Image WithVertexShader(int influences) {
        ShaderProgramPtr shader;
        std::string error;
        const std::string file = ShippedFile("skinmesh" + std::to_string(influences) + ".vsh");
        EXPECT_EQ(CreateVertexShaderFromFile(*device_, file, &shader, &error), kOk) << error;
        if (!shader) return {};
        const float c0[4] = {1, 0, 0, 765.01f};
        device_->SetVertexShaderConstantF(0, c0, 1);
        const math::Vec4 ambient = AmbientTerm();
        const float c7[4] = {ambient.x, ambient.y, ambient.z, ambient.w};
        const float c8[4] = {kMaterial.diffuse.r * kLightDiffuse.r, kMaterial.diffuse.g * kLightDiffuse.g,
                             kMaterial.diffuse.b * kLightDiffuse.b, 1};
        device_->SetVertexShaderConstantF(7, c7, 1);
        device_->SetVertexShaderConstantF(8, c8, 1);
        const std::vector<math::Matrix> palette = Palette();
        for (int k = 0; k < kBones; ++k) {
            const math::Matrix t = math::MatrixTranspose(palette[k]);
            EXPECT_EQ(device_->SetVertexShaderConstantF(9 + 3 * k, &t.m[0][0], 3), kOk);
        }
        device_->SetShaderProgram(shader);
        std::uint32_t fvf = 0;
        int stride = 0;
        const auto bytes = IndexedVertices(Strip(influences), influences, &fvf, &stride);
        const Image image = Render(bytes, fvf, stride);
        device_->SetShaderProgram(nullptr);
        return image;
    }

    Image WithEffect(int influences) {
        std::unique_ptr<Effect> effect;
        std::string error;
        EXPECT_EQ(Effect::CreateFromFile(*device_, ShippedFile("SkinnedMesh.fx"), &effect, &error), kOk)
            << error;
        if (!effect) return {};
        effect->SetMatrix("mViewProj", View() * Projection());
        effect->SetVector("lhtDir", {-kLightDirection.x, -kLightDirection.y, -kLightDirection.z, 0});
        effect->SetVector("lightDiffuse", {kLightDiffuse.r, kLightDiffuse.g, kLightDiffuse.b, 1});
        const std::vector<math::Matrix> palette = Palette();
        effect->SetMatrixArray("mWorldMatrixArray", palette.data(), kBones);
        effect->SetVector("MaterialAmbient", AmbientTerm());
        effect->SetVector("MaterialDiffuse", {kMaterial.diffuse.r, kMaterial.diffuse.g, kMaterial.diffuse.b,
                                              kMaterial.diffuse.a});
        effect->SetInt("CurNumBones", influences - 1);
        std::uint32_t fvf = 0;
        int stride = 0;
        const auto bytes = IndexedVertices(Strip(influences), influences, &fvf, &stride);
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        int passes = 0;
        EXPECT_EQ(effect->Begin(&passes, kEffectDoNotSaveState), kOk);
        for (int pass = 0; pass < passes; ++pass) {
            EXPECT_EQ(effect->BeginPass(pass), kOk);
            Draw(bytes, fvf, stride);
            EXPECT_EQ(effect->EndPass(), kOk);
        }
        EXPECT_EQ(effect->End(), kOk);
        device_->SetShaderProgram(nullptr);
        return BackBuffer();
    }
};

bool Covered(const Image& image, int x, int y) {
    const Rgba p = PixelAt(image, x, y);
    return p.r + p.g + p.b > 0;
}

// Coverage and colour of two renders of the same shape: a few edge pixels may
// differ by rounding, the colours of pixels both cover by a few steps.
::testing::AssertionResult SameDrawing(const Image& got, const Image& want) {
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << "no image";
    int covered = 0, coverageMismatch = 0, colourMismatch = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const bool a = Covered(got, x, y), b = Covered(want, x, y);
            covered += b;
            coverageMismatch += a != b;
            if (a && b && !Near(PixelAt(got, x, y), PixelAt(want, x, y), 4)) ++colourMismatch;
        }
    if (covered < 200) return ::testing::AssertionFailure() << "the reference covers only " << covered;
    if (coverageMismatch > 6 || colourMismatch > 3)
        return ::testing::AssertionFailure() << covered << " pixels covered, " << coverageMismatch
                                             << " differ in coverage, " << colourMismatch << " in colour";
    return ::testing::AssertionSuccess() << covered << " pixels covered";
}

// ---- Tests ---------------------------------------------------------------------

TEST_F(SkinningTest, EveryMethodDrawsTheBentStripLikeTheCpu) {
    struct Case {
        const char* name;
        Method method;
        int influences;
    };
    const Case cases[] = {
        {"fixed-function blending", Method::FixedFunction, 2},
        {"skinmesh1.vsh", Method::VertexShader, 1},
        {"skinmesh2.vsh", Method::VertexShader, 2},
        {"skinmesh3.vsh", Method::VertexShader, 3},
        {"skinmesh4.vsh", Method::VertexShader, 4},
        {"SkinnedMesh.fx, 1 influence", Method::Effect, 1},
        {"SkinnedMesh.fx, 2 influences", Method::Effect, 2},
        {"SkinnedMesh.fx, 4 influences", Method::Effect, 4},
    };
    for (bool fog : {false, true}) {
        Fog(fog);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (fog ? ", fogged" : ""));
            const Image want = Reference(c.influences);
            const Image got = c.method == Method::FixedFunction  ? FixedFunctionBlend()
                              : c.method == Method::VertexShader ? WithVertexShader(c.influences)
                                                                 : WithEffect(c.influences);
            EXPECT_TRUE(SameDrawing(got, want));
        }
    }
}

TEST_F(SkinningTest, FoggedStripDarkensWithDistance) {
    // The fogged comparison above holds only if fog does something: the far
    // end of the bent strip is darker with fog than without.
    const Image clear = WithVertexShader(2);
    Fog(true);
    const Image fogged = WithVertexShader(2);
    long sumClear = 0, sumFogged = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgba a = PixelAt(clear, x, y), b = PixelAt(fogged, x, y);
            sumClear += a.r + a.g + a.b;
            sumFogged += b.r + b.g + b.b;
        }
    EXPECT_LT(sumFogged, sumClear * 9 / 10);
    EXPECT_GT(sumFogged, 0);
}

TEST_F(SkinningTest, ProgramDrawsWhenTheVertexLacksItsInputs) {
    // skinmesh2.vsh reads weights, indices, normal and texture coordinates;
    // plain coloured vertices have none of them. Missing indices read 0
    // (palette entry 0), the missing weight 0 (the last influence, entry 0
    // again, takes all), the missing normal 0 (only the ambient term lights).
    ShaderProgramPtr shader;
    std::string error;
    ASSERT_EQ(CreateVertexShaderFromFile(*device_, ShippedFile("skinmesh2.vsh"), &shader, &error), kOk)
        << error;
    const math::Matrix shift = math::MatrixTranspose(math::MatrixTranslation(0.5f, 0, 0));
    ASSERT_EQ(device_->SetVertexShaderConstantF(9, &shift.m[0][0], 3), kOk);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    device_->SetVertexShaderConstantF(7, green, 1);
    device_->SetVertexShaderConstantF(8, red, 1);
    const float c0[4] = {1, 0, 0, 765.01f};
    device_->SetVertexShaderConstantF(0, c0, 1);
    device_->SetTexture(0, nullptr);
    // A square around the origin, 0.3 wide, which entry 0 moves right.
    const std::vector<ColorVertex> square = {
        {-0.15f, -0.15f, 0, 0xFFFFFFFF}, {0.15f, -0.15f, 0, 0xFFFFFFFF}, {0.15f, 0.15f, 0, 0xFFFFFFFF},
        {0.15f, 0.15f, 0, 0xFFFFFFFF},   {-0.15f, 0.15f, 0, 0xFFFFFFFF}, {-0.15f, -0.15f, 0, 0xFFFFFFFF}};
    auto render = [&] {
        device_->SetShaderProgram(shader);
        device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        DrawWorld(square, kColorFvf);
        device_->SetShaderProgram(nullptr);
        return BackBuffer();
    };
    // Where the moved square's centre lands on screen.
    const math::Vec3 centre = math::Vec3TransformCoord({0.5f, 0, 0}, View() * Projection());
    const int cx = static_cast<int>((centre.x + 1) / 2 * kSize),
              cy = static_cast<int>((1 - centre.y) / 2 * kSize);

    const Image image = render();
    EXPECT_TRUE(Near(PixelAt(image, cx, cy), {0, 255, 0, 255}));
    EXPECT_FALSE(Covered(image, kSize / 2, cy)) << "the square was moved off the centre";

    // The device's alpha test applies to what the program outputs (its
    // alpha is c8's w).
    const float clearRed[4] = {1, 0, 0, 0};
    device_->SetVertexShaderConstantF(8, clearRed, 1);
    device_->SetRenderState(RenderState::AlphaTestEnable, 1u);
    device_->SetRenderState(RenderState::AlphaRef, 16u);
    device_->SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    EXPECT_FALSE(Covered(render(), cx, cy));
}

TEST_F(SkinningTest, ShippedFilesBuildWithTheirPaletteSizes) {
    for (int n = 1; n <= 4; ++n) {
        const std::string file = ShippedFile("skinmesh" + std::to_string(n) + ".vsh");
        ShaderProgramPtr shader;
        std::string error;
        ASSERT_EQ(CreateVertexShaderFromFile(*device_, file, &shader, &error), kOk) << error;
        // c9 + 3 x 26 palette registers fit below 96.
        EXPECT_EQ(static_cast<CpuShaderProgram&>(*shader).Elements("c"), 96) << file;
    }
    std::unique_ptr<Effect> effect;
    std::string error;
    ASSERT_EQ(Effect::CreateFromFile(*device_, ShippedFile("SkinnedMesh.fx"), &effect, &error), kOk) << error;
    auto& program = static_cast<CpuShaderProgram&>(*effect->Program());
    EXPECT_EQ(program.Elements("mWorldMatrixArray"), 26);
    for (const char* name :
         {"mViewProj", "lhtDir", "lightDiffuse", "MaterialAmbient", "MaterialDiffuse", "CurNumBones"})
        EXPECT_EQ(program.Elements(name), 1) << name;
}

TEST_F(SkinningTest, ConstantRegistersAreDeviceStateWithBounds) {
    float back[8] = {};
    ASSERT_EQ(device_->GetVertexShaderConstantF(2, back, 1), kOk);
    const math::Matrix viewProjT = math::MatrixTranspose(View() * Projection());
    EXPECT_EQ(std::memcmp(back, &viewProjT.m[0][0], sizeof(float) * 4), 0);
    const float one[4] = {1, 2, 3, 4};
    EXPECT_EQ(device_->SetVertexShaderConstantF(kMaxVertexShaderConstants - 1, one, 1), kOk);
    EXPECT_EQ(device_->SetVertexShaderConstantF(kMaxVertexShaderConstants - 1, one, 2), kInvalidCall);
    EXPECT_EQ(device_->SetVertexShaderConstantF(-1, one, 1), kInvalidCall);
    EXPECT_EQ(device_->SetVertexShaderConstantF(0, nullptr, 1), kInvalidCall);
    EXPECT_EQ(device_->GetCaps().vertexShaderVersion, 0xFFFE0200u)
        << "programs stand in for shader model 2.0";
    EXPECT_TRUE(device_->BehaviorFlags() & CreateFlags::MixedVertexProcessing);
    EXPECT_EQ(device_->SetSoftwareVertexProcessing(true), kOk);
    EXPECT_TRUE(device_->GetSoftwareVertexProcessing());
}

TEST_F(SkinningTest, ProgramOfAnotherDeviceIsRefused) {
    std::string error;
    auto other = CreateHeadlessDevice(kSize, kSize, &error);
    ASSERT_TRUE(other) << error;
    ShaderProgramPtr foreign;
    ASSERT_EQ(CreateVertexShaderFromFile(*other, ShippedFile("skinmesh1.vsh"), &foreign, &error), kOk)
        << error;
    EXPECT_EQ(device_->SetShaderProgram(foreign), kInvalidCall);
    EXPECT_EQ(device_->GetShaderProgram(), nullptr);
}

// ---- Fixed-function blending with fewer weights than asked -----------------------

struct OneWeightVertex {
    float x, y, z, weight;
    Color color;
};

TEST_F(GlDeviceTest, BlendingNeverReadsMoreWeightsThanTheVertexHas) {
    // XYZB1 vertices carry one weight: asking for two must not read the
    // colour that follows as a second weight.
    device_->SetTransform(WorldMatrix(1), math::MatrixTranslation(1, 0, 0));
    device_->SetTransform(WorldMatrix(2), math::MatrixTranslation(0, -5, 0));
    device_->SetRenderState(RenderState::VertexBlend, 2u);
    const float l = -1, r = -0.75f, w = 0.5f;
    const Color c = 0x3FFF0000;  // red, and as a float almost 2
    const std::vector<OneWeightVertex> strip = {{l, 1, 0.5f, w, c}, {r, 1, 0.5f, w, c},  {l, -1, 0.5f, w, c},
                                                {r, 1, 0.5f, w, c}, {r, -1, 0.5f, w, c}, {l, -1, 0.5f, w, c}};
    DrawWorld(strip, FVF::XYZB1 | FVF::Diffuse);
    const Image image = BackBuffer();
    EXPECT_GT(PixelAt(image, 20, 32).r, 0) << "halfway between world 0 and world 1";
    EXPECT_EQ(PixelAt(image, 4, 32).r, 0);
}

// ---- Vertex formats and the recording device --------------------------------------

TEST(SkinningFormats, BlendFieldsOfVertexFormats) {
    struct Case {
        std::uint32_t fvf;
        int weights, weight, indices;
        bool asColor;
        int normal, size;
    };
    const Case cases[] = {
        {FVF::XYZ | FVF::Normal, 0, -1, -1, false, 12, 24},
        {FVF::XYZB1 | FVF::Normal, 1, 12, -1, false, 16, 28},
        {FVF::XYZB1 | FVF::LastBetaD3DColor | FVF::Normal, 0, -1, 12, true, 16, 28},
        {FVF::XYZB2 | FVF::LastBetaUByte4 | FVF::Normal | FVF::Tex1, 1, 12, 16, false, 20, 40},
        {FVF::XYZB4 | FVF::LastBetaD3DColor | FVF::Normal | FVF::Tex1, 3, 12, 24, true, 28, 48},
        {FVF::XYZB5, 5, 12, -1, false, -1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.fvf);
        const FvfLayout l = ComputeFvfLayout(c.fvf);
        EXPECT_EQ(l.blendWeights, c.weights);
        EXPECT_EQ(l.blendWeight, c.weight);
        EXPECT_EQ(l.blendIndices, c.indices);
        EXPECT_EQ(l.blendIndicesAsColor, c.asColor);
        EXPECT_EQ(l.normal, c.normal);
        EXPECT_EQ(l.size, c.size);
    }
}

TEST(SkinningRecording, RegistersAndSoftwareProcessingAreRecorded) {
    RecordingDevice device;
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(device.SetVertexShaderConstantF(9, values, 2), kOk);
    EXPECT_EQ(device.SetVertexShaderConstantF(255, values, 2), kInvalidCall);
    const auto calls = device.CallsNamed("SetVertexShaderConstantF");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{9, 2}));
    EXPECT_EQ(calls[0].floats, std::vector<float>(values, values + 8));
    EXPECT_TRUE(calls[1].floats.empty());
    float back[4] = {};
    ASSERT_EQ(device.GetVertexShaderConstantF(10, back, 1), kOk);
    EXPECT_EQ(back[3], 8);

    EXPECT_EQ(device.SetSoftwareVertexProcessing(true), kOk);
    EXPECT_TRUE(device.GetSoftwareVertexProcessing());
    device.SetBehaviorFlags(CreateFlags::HardwareVertexProcessing);
    EXPECT_EQ(device.SetSoftwareVertexProcessing(false), kInvalidCall) << "only a mixed device switches";
    EXPECT_EQ(device.CountOf("SetSoftwareVertexProcessing"), 2);
}

}  // namespace
