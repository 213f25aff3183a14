// Effects and vertex shaders from GLSL files on the headless device: the
// program draws while its pass is open, parameters reach it (matrices in the
// row-vector convention), the previous program comes back at End, and
// missing, empty or broken files give clear errors.
#include "platform/gfx/effect.h"

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/texturefile.h"
#include "platform/math/matrix.h"
#include "tests/platform/gfx/draw2d_support.h"

namespace {

using namespace draw2d_test;

struct ScreenVertex {
    float x, y, z, rhw;
    Color color;
};

constexpr const char* kTintEffect =
    "#version 120\n"
    "uniform vec4 tint;\n"
    "uniform mat4 offset;\n"
    "#ifdef VERTEX_SHADER\n"
    "void main() { gl_Position = gl_ProjectionMatrix * (offset * gl_Vertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT_SHADER\n"
    "void main() { gl_FragColor = tint; }\n"
    "#endif\n";

constexpr const char* kRegisterShader =
    "#version 120\n"
    "uniform vec4 c[12];\n"
    "void main() {\n"
    "    gl_Position = ftransform();\n"
    "    gl_FrontColor = c[3];\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";

class EffectTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        platform::MakeDirectories("skinning");
        device_->SetRenderState(RenderState::Lighting, 0u);
        device_->SetRenderState(RenderState::CullMode, Cull::None);
        device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg2);
        device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg2);
    }
    // A red 8 x 8 square with its top-left pixel at (x, y).
    void DrawSquare(float x, float y) {
        const Color red = 0xFFFF0000;
        const ScreenVertex v[] = {{x, y, 0.5f, 1, red},         {x + 8, y, 0.5f, 1, red},
                                  {x + 8, y + 8, 0.5f, 1, red}, {x + 8, y + 8, 0.5f, 1, red},
                                  {x, y + 8, 0.5f, 1, red},     {x, y, 0.5f, 1, red}};
        device_->SetFVF(FVF::XYZRHW | FVF::Diffuse);
        ASSERT_EQ(device_->BeginScene(), kOk);
        EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(ScreenVertex)), kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }
};

TEST_F(EffectTest, PassDrawsWithTheProgramAndParameters) {
    ASSERT_TRUE(platform::WriteFileAtomic("skinning/Tint.fx", kTintEffect));
    std::unique_ptr<Effect> effect;
    std::string error;
    // The name as the game writes it: backslash and another case.
    ASSERT_EQ(Effect::CreateFromFile(*device_, "Skinning\\tint.fx", &effect, &error), kOk) << error;
    EXPECT_EQ(effect->SetVector("tint", {0, 0, 1, 1}), kOk);
    math::Matrix offset = math::MatrixIdentity();
    offset[3][0] = 20;  // a row-vector translation by 20 pixels in x
    EXPECT_EQ(effect->SetMatrix("offset", offset), kOk);
    EXPECT_EQ(effect->SetFloat("unused", 1), kOk) << "names the program lacks are ignored";

    int passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), kOk);
    EXPECT_EQ(passes, 1);
    ASSERT_EQ(effect->BeginPass(0), kOk);
    DrawSquare(4, 4);
    ASSERT_EQ(effect->EndPass(), kOk);
    ASSERT_EQ(effect->End(), kOk);
    EXPECT_EQ(device_->GetShaderProgram(), nullptr);
    DrawSquare(4, 30);  // fixed function again: the vertex colour

    const Image image = BackBuffer();
    EXPECT_TRUE(NearRgb(PixelAt(image, 27, 8), {0, 0, 255, 0})) << "moved by the matrix, in the tint";
    EXPECT_TRUE(NearRgb(PixelAt(image, 6, 8), {0, 0, 0, 0}));
    EXPECT_TRUE(NearRgb(PixelAt(image, 6, 34), {255, 0, 0, 0}));
}

TEST_F(EffectTest, VertexShaderReadsItsConstantRegisters) {
    ASSERT_TRUE(platform::WriteFileAtomic("skinning/skinmesh1.vsh", kRegisterShader));
    ShaderProgramPtr shader;
    std::string error;
    ASSERT_EQ(CreateVertexShaderFromFile(*device_, "skinning/skinmesh1.vsh", &shader, &error), kOk) << error;
    const float green[4] = {0, 1, 0, 1};
    EXPECT_EQ(SetVertexShaderConstantF(*shader, 3, green, 1), kOk);
    EXPECT_EQ(SetVertexShaderConstantF(*shader, 11, green, 2), kInvalidCall) << "past the last register";
    device_->SetShaderProgram(shader);
    DrawSquare(10, 10);
    device_->SetShaderProgram(nullptr);
    EXPECT_TRUE(NearRgb(PixelAt(BackBuffer(), 14, 14), {0, 255, 0, 0}));
}

TEST_F(EffectTest, MissingEmptyOrBrokenFilesAreReported) {
    struct Case {
        const char* file;
        const char* contents;  // null: no file
        Result result;
        const char* mentions;
    };
    const Case cases[] = {
        {"skinning/SkinnedMesh.fx", nullptr, kNotFound, "skinning/SkinnedMesh.fx"},
        {"skinning/empty.fx", " \n", kFail, "skinning/empty.fx"},
        {"skinning/broken.fx", "#version 120\nvoid main() { gl_Position = undefined_thing; }\n", kFail,
         "vertex"},
    };
    for (const Case& c : cases) {
        if (c.contents) {
            ASSERT_TRUE(platform::WriteFileAtomic(c.file, c.contents));
        }
        std::unique_ptr<Effect> effect;
        std::string error;
        EXPECT_EQ(Effect::CreateFromFile(*device_, c.file, &effect, &error), c.result) << c.file;
        EXPECT_FALSE(effect);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
    }
    ShaderProgramPtr shader;
    std::string error;
    EXPECT_EQ(CreateVertexShaderFromFile(*device_, "skinning/skinmesh4.vsh", &shader, &error), kNotFound);
    EXPECT_FALSE(shader);
}

TEST(EffectRecording, EndRestoresTheProgramSetBeforeBegin) {
    RecordingDevice device;
    ASSERT_TRUE(platform::WriteFileAtomic("a.fx", "void main() {}\n"));
    std::unique_ptr<Effect> effect;
    ASSERT_EQ(Effect::CreateFromFile(device, "a.fx", &effect), kOk);
    ShaderProgramPtr earlier;
    ASSERT_EQ(device.CreateShaderProgram("void main(){}", "void main(){}", &earlier, nullptr), kOk);
    device.SetShaderProgram(earlier);

    EXPECT_EQ(effect->BeginPass(0), kInvalidCall) << "pass before Begin";
    ASSERT_EQ(effect->Begin(nullptr, 0), kOk);
    EXPECT_EQ(effect->BeginPass(1), kInvalidCall) << "only pass 0 exists";
    ASSERT_EQ(effect->BeginPass(0), kOk);
    EXPECT_EQ(device.GetShaderProgram(), effect->Program());
    EXPECT_EQ(effect->End(), kInvalidCall) << "the pass is still open";
    ASSERT_EQ(effect->EndPass(), kOk);
    ASSERT_EQ(effect->End(), kOk);
    EXPECT_EQ(device.GetShaderProgram(), earlier);

    ASSERT_EQ(effect->Begin(nullptr, kEffectDoNotSaveState), kOk);
    ASSERT_EQ(effect->BeginPass(0), kOk);
    ASSERT_EQ(effect->EndPass(), kOk);
    ASSERT_EQ(effect->End(), kOk);
    EXPECT_EQ(device.GetShaderProgram(), effect->Program()) << "not restored without saving";
}

}  // namespace
