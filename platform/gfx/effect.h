// Effects and vertex shaders, kept as GLSL data files under the names the
// game loads ("skinning/SkinnedMesh.fx", "skinning/skinmesh1.vsh" ...).
//
// An effect file is one GLSL text compiled twice: as the vertex shader with
// VERTEX_SHADER defined and as the fragment shader with FRAGMENT_SHADER
// defined (the definitions go after a leading #version line). It has one
// pass. Parameters are its uniforms, set by name.
//
// A vertex-shader file is a GLSL vertex shader. It is linked with a fragment
// shader that modulates texture stage 0 by the interpolated colour
// (gl_FrontColor and gl_TexCoord[0] from the vertex shader) and applies the
// device's fog. Its constant registers are the uniform array `c` of vec4:
// the device's registers (Device::SetVertexShaderConstantF) reach it at each
// draw, and SetVertexShaderConstantF below sets one program's own.
//
// Vertex inputs and device uniforms are those of shader.h. Every vertex
// stage built from a file may call
//     vec4 zd_DeviceClip(vec4 clip)   the game's clip space to the device's
// and every fragment stage
//     vec4 zd_ApplyFog(vec4 color)    the device's fog by the view distance
// (their declarations are added after the #version line).
//
// A missing file gives kNotFound, an empty one or one that does not compile
// kFail; the error text names the file and, for compile failures, carries the
// compiler's message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/device.h"
#include "platform/math/types.h"

namespace gfx {

constexpr std::uint32_t kEffectDoNotSaveState = 0x1;

class Effect {
public:
    static Result CreateFromFile(Device& device, std::string_view path, std::unique_ptr<Effect>* out,
                                 std::string* error = nullptr);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    const std::string& Path() const { return path_; }
    const ShaderProgramPtr& Program() const { return program_; }

    // Parameters. A name the program does not use (unknown, or dropped by the
    // compiler as unused) is ignored.
    Result SetMatrix(std::string_view name, const math::Matrix& matrix);
    Result SetMatrixArray(std::string_view name, const math::Matrix* matrices, int count);
    Result SetVector(std::string_view name, const math::Vec4& vector);
    Result SetFloat(std::string_view name, float value);
    Result SetInt(std::string_view name, int value);

    // Begin reports one pass and remembers the device's program (unless
    // kEffectDoNotSaveState); BeginPass sets the effect's program; End puts
    // the remembered one back.
    Result Begin(int* passes, std::uint32_t flags);
    Result BeginPass(int pass);
    Result CommitChanges() { return inPass_ ? kOk : kInvalidCall; }
    Result EndPass();
    Result End();

    // Programs survive a device reset: nothing to release or rebuild.
    Result OnLostDevice() { return kOk; }
    Result OnResetDevice() { return kOk; }

private:
    Effect(Device& device, std::string path, ShaderProgramPtr program)
        : device_(device), path_(std::move(path)), program_(std::move(program)) {}

    Device& device_;
    std::string path_;
    ShaderProgramPtr program_;
    ShaderProgramPtr saved_;
    bool inBegin_ = false, inPass_ = false, saveState_ = true;
};

// Loads and builds a vertex-shader file (see above).
Result CreateVertexShaderFromFile(Device& device, std::string_view path, ShaderProgramPtr* out,
                                  std::string* error = nullptr);
// Sets `vector4Count` constant registers from `startRegister` on.
Result SetVertexShaderConstantF(ShaderProgram& shader, int startRegister, const float* data,
                                int vector4Count);

}  // namespace gfx
