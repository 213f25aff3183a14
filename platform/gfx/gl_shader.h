// GLSL programs of the OpenGL device: compiling and linking, and binding a
// program (with its changed uniforms) for a draw.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/device.h"
#include "platform/gfx/gl_context.h"

namespace gfx {

// The context must be current. kFail with the compiler's or linker's
// message in *log when the sources do not build.
Result CreateGlShaderProgram(const void* owner, std::shared_ptr<GlContext> context,
                             std::string_view vertexSource, std::string_view fragmentSource,
                             ShaderProgramPtr* out, std::string* log);
// Makes the program current and uploads its changed uniforms; null (or a
// program of another device) selects the fixed-function pipeline.
void UseGlShaderProgram(const void* owner, ShaderProgram* program);
// Whether the program is an OpenGL program created for that owner.
bool IsGlShaderProgramOf(const void* owner, const ShaderProgram* program);

}  // namespace gfx
