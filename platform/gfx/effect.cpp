#include "platform/gfx/effect.h"

#include "platform/core/paths.h"
#include "platform/gfx/texturefile.h"

namespace gfx {

namespace {

// Texture stage 0 modulated by the colour, then fogged: the pixel stage of
// vertex shaders. A stage without a texture samples white on the device.
constexpr std::string_view kModulateFragment =
    "#version 120\n"
    "uniform sampler2D texture0;\n"
    "void main() {\n"
    "    gl_FragColor = zd_ApplyFog(gl_Color * texture2D(texture0, gl_TexCoord[0].xy));\n"
    "}\n";

// Helpers every vertex stage built from a file can call: the device's
// clip-space correction (see shader.h).
constexpr std::string_view kVertexPrelude =
    "uniform mat4 zd_ClipFix;\n"
    "vec4 zd_DeviceClip(vec4 clip) { return zd_ClipFix * clip; }\n";

// Helpers every fragment stage built from a file can call: the device's fog
// applied to a colour, by the view distance 1 / w of the fragment.
constexpr std::string_view kFragmentPrelude =
    "uniform vec4 zd_Fog;\n"
    "uniform vec4 zd_FogColor;\n"
    "vec4 zd_ApplyFog(vec4 color) {\n"
    "    if (zd_Fog.x < 0.5) return color;\n"
    "    float d = 1.0 / gl_FragCoord.w;\n"
    "    float f;\n"
    "    if (zd_Fog.x < 1.5) f = exp(-zd_Fog.w * d);\n"
    "    else if (zd_Fog.x < 2.5) f = exp(-(zd_Fog.w * d) * (zd_Fog.w * d));\n"
    "    else if (zd_Fog.z == zd_Fog.y) f = d < zd_Fog.z ? 1.0 : 0.0;\n"
    "    else f = (zd_Fog.z - d) / (zd_Fog.z - zd_Fog.y);\n"
    "    return vec4(mix(zd_FogColor.rgb, color.rgb, clamp(f, 0.0, 1.0)), color.a);\n"
    "}\n";

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The file's text; kNotFound or kFail (empty) with the reason.
Result ReadSource(std::string_view path, std::string* source, std::string* error) {
    if (!platform::FileExists(path)) {
        SetError(error, "File " + std::string(path) + " not found");
        return kNotFound;
    }
    if (!platform::ReadFileBytes(path, *source)) {
        SetError(error, "Cannot read " + std::string(path));
        return kFail;
    }
    if (source->find_first_not_of(" \t\r\n") == std::string::npos) {
        SetError(error, std::string(path) + " holds no shader");
        return kFail;
    }
    return kOk;
}

// The source with a header (definitions, helpers) put after its #version
// line, or first when it has none.
std::string WithHeader(std::string_view source, const std::string& header) {
    std::size_t version = source.rfind("#version", 0) == 0 ? 0 : source.find("\n#version");
    if (version == std::string_view::npos) return header + std::string(source);
    if (source[version] == '\n') ++version;
    const std::size_t end = source.find('\n', version);
    if (end == std::string_view::npos) return std::string(source) + "\n" + header;
    return std::string(source.substr(0, end + 1)) + header + std::string(source.substr(end + 1));
}

std::string Define(std::string_view name) {
    return "#define " + std::string(name) + " 1\n";
}

Result Build(Device& device, std::string_view path, std::string_view vertex, std::string_view fragment,
             ShaderProgramPtr* out, std::string* error) {
    std::string log;
    const Result r = device.CreateShaderProgram(vertex, fragment, out, &log);
    if (Failed(r)) SetError(error, std::string(path) + ": " + log);
    return r;
}

}  // namespace

Result Effect::CreateFromFile(Device& device, std::string_view path, std::unique_ptr<Effect>* out,
                              std::string* error) {
    if (!out) return kInvalidCall;
    std::string source;
    Result r = ReadSource(path, &source, error);
    if (Failed(r)) return r;
    ShaderProgramPtr program;
    r = Build(device, path, WithHeader(source, Define("VERTEX_SHADER") + std::string(kVertexPrelude)),
              WithHeader(source, Define("FRAGMENT_SHADER") + std::string(kFragmentPrelude)), &program, error);
    if (Failed(r)) return r;
    out->reset(new Effect(device, std::string(path), std::move(program)));
    return kOk;
}

Result Effect::SetMatrix(std::string_view name, const math::Matrix& matrix) {
    return SetMatrixArray(name, &matrix, 1);
}

Result Effect::SetMatrixArray(std::string_view name, const math::Matrix* matrices, int count) {
    if (!matrices || count < 0) return kInvalidCall;
    program_->SetFloats(name, 0, &matrices[0].m[0][0], 16 * count);
    return kOk;
}

Result Effect::SetVector(std::string_view name, const math::Vec4& vector) {
    const float values[4] = {vector.x, vector.y, vector.z, vector.w};
    program_->SetFloats(name, 0, values, 4);
    return kOk;
}

Result Effect::SetFloat(std::string_view name, float value) {
    program_->SetFloats(name, 0, &value, 1);
    return kOk;
}

Result Effect::SetInt(std::string_view name, int value) {
    program_->SetInts(name, 0, &value, 1);
    return kOk;
}

Result Effect::Begin(int* passes, std::uint32_t flags) {
    if (inBegin_) return kInvalidCall;
    inBegin_ = true;
    saveState_ = !(flags & kEffectDoNotSaveState);
    if (saveState_) saved_ = device_.GetShaderProgram();
    if (passes) *passes = 1;
    return kOk;
}

Result Effect::BeginPass(int pass) {
    if (!inBegin_ || inPass_ || pass != 0) return kInvalidCall;
    inPass_ = true;
    return device_.SetShaderProgram(program_);
}

Result Effect::EndPass() {
    if (!inPass_) return kInvalidCall;
    inPass_ = false;
    return kOk;
}

Result Effect::End() {
    if (!inBegin_ || inPass_) return kInvalidCall;
    inBegin_ = false;
    if (saveState_) device_.SetShaderProgram(std::move(saved_));
    saved_.reset();
    return kOk;
}

Result CreateVertexShaderFromFile(Device& device, std::string_view path, ShaderProgramPtr* out,
                                  std::string* error) {
    if (!out) return kInvalidCall;
    std::string source;
    const Result r = ReadSource(path, &source, error);
    if (Failed(r)) return r;
    ShaderProgramPtr program;
    const Result built = Build(device, path, WithHeader(source, std::string(kVertexPrelude)),
                               WithHeader(kModulateFragment, std::string(kFragmentPrelude)), &program, error);
    if (Failed(built)) return built;
    *out = std::move(program);
    return kOk;
}

Result SetVertexShaderConstantF(ShaderProgram& shader, int startRegister, const float* data,
                                int vector4Count) {
    if (!data || startRegister < 0 || vector4Count < 0) return kInvalidCall;
    return shader.SetFloats("c", startRegister, data, 4 * vector4Count) ? kOk : kInvalidCall;
}

}  // namespace gfx
