#include "platform/gfx/gl_shader.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "platform/gfx/shader.h"

namespace gfx {

namespace {

int ComponentsOf(GLenum type) {
    switch (type) {
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
            return 3;
        case GL_FLOAT_VEC4:
        case GL_INT_VEC4:
        case GL_FLOAT_MAT2:
            return 4;
        case GL_FLOAT_MAT3:
            return 9;
        case GL_FLOAT_MAT4:
            return 16;
        default:
            return 1;
    }
}

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

// A compiled shader object, deleted with this holder (a linked program
// keeps what it needs).
class ShaderObject {
public:
    ShaderObject(GLenum kind, std::string_view source) : name_(glCreateShader(kind)) {
        const char* text = source.data();
        const GLint length = static_cast<GLint>(source.size());
        glShaderSource(name_, 1, &text, &length);
        glCompileShader(name_);
    }
    ~ShaderObject() { glDeleteShader(name_); }
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;
    GLuint Name() const { return name_; }
    bool Compiled() const {
        GLint ok = 0;
        glGetShaderiv(name_, GL_COMPILE_STATUS, &ok);
        return ok != 0;
    }

private:
    GLuint name_;
};

class GlShaderProgram final : public CpuShaderProgram {
public:
    GlShaderProgram(const void* owner, std::shared_ptr<GlContext> context, std::string_view vs,
                    std::string_view fs)
        : CpuShaderProgram(owner, std::string(vs), std::string(fs)),
          context_(std::move(context)),
          name_(glCreateProgram()) {}
    ~GlShaderProgram() override {
        if (context_->MakeCurrent()) glDeleteProgram(name_);
    }

    bool Build(std::string* log) {
        ShaderObject vertex(GL_VERTEX_SHADER, VertexSource());
        ShaderObject fragment(GL_FRAGMENT_SHADER, FragmentSource());
        for (const ShaderObject* s : {&vertex, &fragment}) {
            if (s->Compiled()) continue;
            if (log)
                *log = (s == &vertex ? "vertex shader: " : "fragment shader: ") + InfoLog(s->Name(), false);
            return false;
        }
        glAttachShader(name_, vertex.Name());
        glAttachShader(name_, fragment.Name());
        // Names the program does not declare are ignored by the linker.
        for (const VertexAttributeName& a : kVertexAttributes)
            glBindAttribLocation(name_, static_cast<GLuint>(a.location), a.name);
        glLinkProgram(name_);
        GLint linked = 0;
        glGetProgramiv(name_, GL_LINK_STATUS, &linked);
        if (!linked) {
            if (log) *log = "link: " + InfoLog(name_, true);
            return false;
        }
        DeclareUniforms();
        return true;
    }

    void Use() {
        glUseProgram(name_);
        for (auto& [name, u] : Uniforms()) {
            if (!u.dirty) continue;
            Upload(u);
            u.dirty = false;
        }
    }

private:
    void DeclareUniforms() {
        GLint count = 0;
        glGetProgramiv(name_, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char buffer[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(name_, static_cast<GLuint>(i), sizeof buffer, &length, &size, &type, buffer);
            std::string name(buffer, static_cast<std::size_t>(length));
            if (name.compare(0, 3, "gl_") == 0) continue;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
            Uniform u;
            u.location = glGetUniformLocation(name_, name.c_str());
            u.type = type;
            u.elements = size;
            u.componentsPer = ComponentsOf(type);
            Declare(name, std::move(u));
        }
    }

    static void Upload(const Uniform& u) {
        const GLsizei floatElements = static_cast<GLsizei>(u.floats.size()) / u.componentsPer;
        const GLsizei intElements = static_cast<GLsizei>(u.ints.size()) / u.componentsPer;
        const float* f = u.floats.data();
        switch (u.type) {
            case GL_FLOAT:
                return glUniform1fv(u.location, floatElements, f);
            case GL_FLOAT_VEC2:
                return glUniform2fv(u.location, floatElements, f);
            case GL_FLOAT_VEC3:
                return glUniform3fv(u.location, floatElements, f);
            case GL_FLOAT_VEC4:
                return glUniform4fv(u.location, floatElements, f);
            case GL_FLOAT_MAT3:
                return glUniformMatrix3fv(u.location, floatElements, GL_FALSE, f);
            case GL_FLOAT_MAT4:
                return glUniformMatrix4fv(u.location, floatElements, GL_FALSE, f);
            default:
                if (!u.ints.empty()) glUniform1iv(u.location, intElements, u.ints.data());
        }
    }

    std::shared_ptr<GlContext> context_;
    GLuint name_;
};

}  // namespace

Result CreateGlShaderProgram(const void* owner, std::shared_ptr<GlContext> context,
                             std::string_view vertexSource, std::string_view fragmentSource,
                             ShaderProgramPtr* out, std::string* log) {
    if (!out || vertexSource.empty() || fragmentSource.empty()) return kInvalidCall;
    auto program = std::make_shared<GlShaderProgram>(owner, std::move(context), vertexSource, fragmentSource);
    if (!program->Build(log)) return kFail;
    *out = std::move(program);
    return kOk;
}

bool IsGlShaderProgramOf(const void* owner, const ShaderProgram* program) {
    auto* gl = dynamic_cast<const GlShaderProgram*>(program);
    return gl && gl->Owner() == owner;
}

void UseGlShaderProgram(const void* owner, ShaderProgram* program) {
    if (IsGlShaderProgramOf(owner, program)) {
        static_cast<GlShaderProgram*>(program)->Use();
        return;
    }
    glUseProgram(0);
}

}  // namespace gfx
