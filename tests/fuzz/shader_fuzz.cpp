// Shader files as the skinning code loads them: the effect file and the
// vertex-shader file built on a headless OpenGL device (the recording
// device when none can be made), then used for one pass.
#include <memory>

#include "fuzz_support.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/recording.h"

namespace {

gfx::Device& TheDevice() {
    static std::unique_ptr<gfx::Device> device = [] {
        std::unique_ptr<gfx::Device> headless = gfx::CreateHeadlessDevice(64, 64);
        if (headless) return headless;
        std::fprintf(stderr, "shader_fuzz: no OpenGL device; the recording device stands in\n");
        return std::unique_ptr<gfx::Device>(std::make_unique<gfx::RecordingDevice>(64, 64));
    }();
    return *device;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv);
    TheDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    gfx::Device& device = TheDevice();
    fuzz::WriteInput("skinning/input.fx", fuzz::Bytes(data, size));
    std::unique_ptr<gfx::Effect> effect;
    if (gfx::Succeeded(gfx::Effect::CreateFromFile(device, "skinning/input.fx", &effect))) {
        const math::Matrix bones[4] = {};
        effect->SetMatrixArray("mWorldMatrixArray", bones, 4);
        effect->SetInt("CurNumBones", 2);
        int passes = 0;
        if (gfx::Succeeded(effect->Begin(&passes, 0)) && gfx::Succeeded(effect->BeginPass(0))) {
            effect->EndPass();
        }
        effect->End();
    }
    gfx::ShaderProgramPtr shader;
    if (gfx::Succeeded(gfx::CreateVertexShaderFromFile(device, "skinning/input.fx", &shader))) {
        const float constants[8] = {};
        gfx::SetVertexShaderConstantF(*shader, 0, constants, 2);
    }
    return 0;
}
