#include "platform/gfx/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/device_state.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_shader.h"
#include "platform/gfx/shader.h"
#include "platform/math/matrix.h"

namespace gfx {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Format and enumeration mapping ----------------------------------------

struct GlFormat {
    GLenum internal = 0, format = 0, type = 0;
};

GlFormat ToGl(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        case Format::X8R8G8B8:
            return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
        case Format::R5G6B5:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case Format::A8:
            return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        default:
            return {};
    }
}

GLenum ToGl(Cmp c) {
    static constexpr GLenum kMap[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    const auto i = static_cast<std::uint32_t>(c);
    return i < 9 ? kMap[i] : GL_ALWAYS;
}

GLenum ToGl(Blend b) {
    switch (b) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
        case Blend::BothSrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
        case Blend::BothInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha:
            return GL_DST_ALPHA;
        case Blend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
    }
    return GL_ONE;
}

// Source and destination factors; the "both" factors set the destination
// too, to the complement of the source.
std::pair<GLenum, GLenum> BlendPair(std::uint32_t src, std::uint32_t dst) {
    const auto s = static_cast<Blend>(src);
    if (s == Blend::BothSrcAlpha) return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    if (s == Blend::BothInvSrcAlpha) return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
    return {ToGl(s), ToGl(static_cast<Blend>(dst))};
}

GLenum ToGl(BlendOp op) {
    switch (op) {
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
        case BlendOp::Add:
            break;
    }
    return GL_FUNC_ADD;
}

GLenum ToGl(StencilOp op) {
    static constexpr GLenum kMap[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    const auto i = static_cast<std::uint32_t>(op);
    return i < 9 ? kMap[i] : GL_KEEP;
}

GLenum ToGl(TextureAddress a) {
    switch (a) {
        case TextureAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border:
            return GL_CLAMP_TO_BORDER;
        case TextureAddress::MirrorOnce:
            return GL_MIRROR_CLAMP_TO_EDGE;
        case TextureAddress::Wrap:
            break;
    }
    return GL_REPEAT;
}

GLenum MinFilter(std::uint32_t min, std::uint32_t mip) {
    const bool linear = min >= static_cast<std::uint32_t>(TextureFilter::Linear);
    switch (static_cast<TextureFilter>(mip)) {
        case TextureFilter::None:
            return linear ? GL_LINEAR : GL_NEAREST;
        case TextureFilter::Point:
            return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        default:
            return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

GLenum ToGl(PrimitiveType t) {
    static constexpr GLenum kMap[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                      GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return kMap[static_cast<int>(t)];
}

std::array<float, 4> ColorFloats(Color c) {
    return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
            ((c >> 24) & 255) / 255.0f};
}

// Drops errors left by earlier calls so a check after an operation sees its
// own.
void ClearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Leaves a framebuffer with no colour attachment, so it holds no reference
// to a texture or renderbuffer the game may release.
void DetachColor(GLenum target) {
    glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// ---- Resources -------------------------------------------------------------

// A GL object name deleted in its own context, which the holder keeps alive.
class GlName {
public:
    GlName(std::shared_ptr<GlContext> context, GLuint name, void (*destroy)(GLuint))
        : context_(std::move(context)), name_(name), destroy_(destroy) {}
    ~GlName() {
        if (name_ && context_->MakeCurrent()) destroy_(name_);
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GLuint Get() const { return name_; }

private:
    std::shared_ptr<GlContext> context_;
    GLuint name_;
    void (*destroy_)(GLuint);
};

void DeleteTexture(GLuint n) {
    glDeleteTextures(1, &n);
}
void DeleteRenderbuffer(GLuint n) {
    glDeleteRenderbuffers(1, &n);
}
void DeleteFramebuffer(GLuint n) {
    glDeleteFramebuffers(1, &n);
}
void DeleteSampler(GLuint n) {
    glDeleteSamplers(1, &n);
}

GLuint NewTexture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return n;
}
GLuint NewRenderbuffer() {
    GLuint n = 0;
    glGenRenderbuffers(1, &n);
    return n;
}
GLuint NewFramebuffer() {
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    return n;
}

class GlTexture final : public CpuTexture {
public:
    GlTexture(const void* owner, std::shared_ptr<GlContext> context, int width, int height, int levels,
              std::uint32_t usage, Format format, Pool pool)
        : CpuTexture(owner, width, height, levels, usage, format, pool),
          context_(context),
          name_(context, NewTexture(), DeleteTexture) {
        const GlFormat f = ToGl(format);
        glBindTexture(GL_TEXTURE_2D, name_.Get());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, LevelCount() - 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (int level = 0; level < LevelCount(); ++level) {
            const void* pixels = IsRenderTarget() ? nullptr : LevelImage(level).pixels.data();
            glTexImage2D(GL_TEXTURE_2D, level, f.internal, Width(level), Height(level), 0, f.format, f.type,
                         pixels);
        }
    }
    GLuint Name() const { return name_.Get(); }

protected:
    void Upload(int level) override {
        if (!context_->MakeCurrent()) return;
        const Image& image = LevelImage(level);
        const GlFormat f = ToGl(GetFormat());
        glBindTexture(GL_TEXTURE_2D, name_.Get());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, image.pitch / BytesPerPixel(image.format));
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, image.width, image.height, f.format, f.type,
                        image.pixels.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    void GenerateRenderTargetMips() override {
        if (!context_->MakeCurrent()) return;
        glBindTexture(GL_TEXTURE_2D, name_.Get());
        glGenerateMipmap(GL_TEXTURE_2D);
    }

private:
    std::shared_ptr<GlContext> context_;
    GlName name_;
};

// The back buffer, the automatic depth surface and depth surfaces the game
// creates: renderbuffers.
class GlRenderbuffer final : public PlainSurface {
public:
    GlRenderbuffer(const void* owner, std::shared_ptr<GlContext> context, SurfaceDesc desc)
        : PlainSurface(owner, desc), name_(std::move(context), NewRenderbuffer(), DeleteRenderbuffer) {
        Allocate(desc.width, desc.height);
    }
    void Allocate(int width, int height) {
        SetSize(width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, name_.Get());
        glRenderbufferStorage(GL_RENDERBUFFER, InternalFormat(), width, height);
    }
    GLuint Name() const { return name_.Get(); }
    bool IsDepth() const { return Desc().usage & Usage::DepthStencil; }
    bool HasStencil() const { return Desc().format == Format::D24S8; }

private:
    GLenum InternalFormat() const {
        switch (Desc().format) {
            case Format::D24S8:
                return GL_DEPTH24_STENCIL8;
            case Format::D24X8:
                return GL_DEPTH_COMPONENT24;
            case Format::D16:
                return GL_DEPTH_COMPONENT16;
            case Format::R5G6B5:
                return GL_RGB565;
            default:
                return GL_RGBA8;
        }
    }
    GlName name_;
};

// ---- Fixed-function vertex stage ----------------------------------------------
//
// Lighting, vertex fog and vertex blending are worked out per vertex on the
// CPU with the classic formulas (GL's fixed-function lighting has no light
// range, a different spot-cone model and only one tracked colour source); GL
// then draws the results as vertex colours and fog coordinates. Lighting is
// done in camera space, like the pipeline the game was written for.

// What the vertex stage does for one draw.
struct VertexStage {
    bool cpu = false;      // any of the below: the stage runs on the CPU
    bool lit = false;      // lighting replaces the vertex colours
    int blendWeights = 0;  // vertex blending: weights read per vertex (matrices = weights + 1)
    FogMode vertexFog = FogMode::None;
    bool fogFromSpecular = false;  // pre-transformed vertices carry their fog factor in specular alpha
    bool tableFog = false;         // per-pixel fog by view depth
};

ColorValue Unpack(Color c) {
    return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
            ((c >> 24) & 255) / 255.0f};
}

Color Pack(float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorArgb(byte(a), byte(r), byte(g), byte(b));
}

// A light moved into camera space, with its cone cosines worked out once.
struct EyeLight {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    math::Vec3 position;  // point and spot
    math::Vec3 toLight;   // directional: unit vector towards the light
    math::Vec3 spotAxis;  // spot: unit direction the light travels
    float range = 0, a0 = 0, a1 = 0, a2 = 0;
    float cosInner = 1, cosOuter = 1, falloff = 1;
};

EyeLight ToEye(const Light& l, const math::Matrix& view) {
    EyeLight e;
    e.type = l.type;
    e.diffuse = l.diffuse, e.specular = l.specular, e.ambient = l.ambient;
    e.position = math::Vec3TransformCoord(l.position, view);
    const math::Vec3 axis = math::Vec3Normalize(math::Vec3TransformNormal(l.direction, view));
    e.toLight = -axis;
    e.spotAxis = axis;
    e.range = l.range;
    // No attenuation factor at all would divide by zero: such a light is
    // taken as unattenuated.
    const bool none = l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0;
    e.a0 = none ? 1.0f : l.attenuation0, e.a1 = l.attenuation1, e.a2 = l.attenuation2;
    e.cosOuter = std::cos(std::clamp(l.phi, 0.0f, kPi) / 2);
    e.cosInner = std::max(std::cos(std::clamp(l.theta, 0.0f, kPi) / 2), e.cosOuter);
    e.falloff = l.falloff;
    return e;
}

// Direction to the light and the light's strength (attenuation times spot
// factor) at a camera-space point; strength 0 when the point is out of reach.
float LightReach(const EyeLight& l, const math::Vec3& p, math::Vec3* toLight) {
    if (l.type == LightType::Directional) {
        *toLight = l.toLight;
        return 1;
    }
    const math::Vec3 d = l.position - p;
    const float distance = math::Vec3Length(d);
    if (distance > l.range) return 0;
    *toLight = distance > 0 ? d / distance : math::Vec3{0, 0, 1};
    const float denominator = l.a0 + l.a1 * distance + l.a2 * distance * distance;
    float strength = denominator > 0 ? 1 / denominator : 1;
    if (l.type == LightType::Spot) {
        const float rho = -math::Vec3Dot(*toLight, l.spotAxis);
        if (rho <= l.cosOuter) return 0;
        if (rho <= l.cosInner) {
            const float t = (rho - l.cosOuter) / (l.cosInner - l.cosOuter);
            strength *= l.falloff == 1 ? t : std::pow(t, l.falloff);
        }
    }
    return strength;
}

// The material colours of one vertex after the colour sources are applied.
struct VertexMaterial {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

struct LitVertex {
    Color diffuse = 0, specular = 0;
};

LitVertex LightVertex(const math::Vec3& p, const math::Vec3* normal, const VertexMaterial& m,
                      const ColorValue& globalAmbient, const std::vector<EyeLight>& lights, bool localViewer,
                      bool specularOn) {
    float ambient[3] = {globalAmbient.r, globalAmbient.g, globalAmbient.b};
    float diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    const math::Vec3 toViewer = localViewer ? math::Vec3Normalize(-p) : math::Vec3{0, 0, 1};
    for (const EyeLight& l : lights) {
        math::Vec3 toLight;
        const float strength = LightReach(l, p, &toLight);
        if (strength <= 0) continue;
        ambient[0] += l.ambient.r * strength, ambient[1] += l.ambient.g * strength,
            ambient[2] += l.ambient.b * strength;
        if (!normal) continue;
        const float nl = math::Vec3Dot(*normal, toLight);
        if (nl <= 0) continue;
        const float d = nl * strength;
        diffuse[0] += l.diffuse.r * d, diffuse[1] += l.diffuse.g * d, diffuse[2] += l.diffuse.b * d;
        if (!specularOn) continue;
        const float nh = math::Vec3Dot(*normal, math::Vec3Normalize(toViewer + toLight));
        if (nh <= 0) continue;
        const float s = (m.power > 0 ? std::pow(nh, m.power) : 1.0f) * strength;
        specular[0] += l.specular.r * s, specular[1] += l.specular.g * s, specular[2] += l.specular.b * s;
    }
    LitVertex out;
    out.diffuse = Pack(m.emissive.r + m.ambient.r * ambient[0] + m.diffuse.r * diffuse[0],
                       m.emissive.g + m.ambient.g * ambient[1] + m.diffuse.g * diffuse[1],
                       m.emissive.b + m.ambient.b * ambient[2] + m.diffuse.b * diffuse[2], m.diffuse.a);
    if (specularOn)
        out.specular = Pack(m.specular.r * specular[0], m.specular.g * specular[1],
                            m.specular.b * specular[2], m.specular.a);
    return out;
}

// Fog factor (1 clear, 0 fully fogged) at a view distance.
float FogFactor(FogMode mode, float distance, float start, float end, float density) {
    switch (mode) {
        case FogMode::Linear:
            if (end == start) return distance < end ? 1.0f : 0.0f;
            return std::clamp((end - distance) / (end - start), 0.0f, 1.0f);
        case FogMode::Exp:
            return std::exp(-density * distance);
        case FogMode::Exp2: {
            const float x = density * distance;
            return std::exp(-x * x);
        }
        case FogMode::None:
            break;
    }
    return 1;
}

// The normal transform that goes with a position transform: the inverse
// transpose (the matrix itself when it cannot be inverted).
math::Matrix NormalMatrix(const math::Matrix& m) {
    const auto inverse = math::MatrixInverse(m);
    return inverse ? math::MatrixTranspose(*inverse) : m;
}

template <class T>
T ReadAt(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// ---- The device --------------------------------------------------------------

class GlDevice final : public StateDevice {
public:
    using StateDevice::SetRenderState;
    using StateDevice::SetSamplerState;
    using StateDevice::SetTextureStageState;

    explicit GlDevice(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}

    bool Init(int width, int height, std::string* error);

    Result DrawPrimitive(PrimitiveType type, int startVertex, int primCount) override {
        DrawSource source;
        const Result r = PrepareStreamDraw(type, startVertex, primCount, &source);
        return Succeeded(r) ? Draw(source) : r;
    }
    Result DrawIndexedPrimitive(PrimitiveType type, int baseVertexIndex, int, int, int startIndex,
                                int primCount) override {
        DrawSource source;
        const Result r = PrepareStreamIndexed(type, baseVertexIndex, startIndex, primCount, &source);
        return Succeeded(r) ? Draw(source) : r;
    }
    Result DrawPrimitiveUP(PrimitiveType type, int primCount, const void* vertices, int stride) override {
        DrawSource source;
        const std::size_t bytes =
            static_cast<std::size_t>(VertexCountFor(type, primCount)) * std::max(stride, 0);
        Result r = PrepareDraw(type, primCount, static_cast<const std::uint8_t*>(vertices), bytes, stride, 0,
                               &source);
        if (Succeeded(r)) r = Draw(source);
        stream_.reset();
        return r;
    }
    Result DrawIndexedPrimitiveUP(PrimitiveType type, int minIndex, int numVertices, int primCount,
                                  const void* indices, Format indexFormat, const void* vertices,
                                  int stride) override {
        DrawSource source;
        const std::size_t indexBytes = static_cast<std::size_t>(VertexCountFor(type, primCount)) *
                                       (indexFormat == Format::Index32 ? 4 : 2);
        const std::size_t vertexBytes =
            static_cast<std::size_t>(std::max(0, minIndex + numVertices)) * std::max(stride, 0);
        Result r = PrepareIndexed(type, primCount, static_cast<const std::uint8_t*>(vertices), vertexBytes,
                                  stride, 0, indices, indexBytes, indexFormat, 0, &source);
        if (Succeeded(r)) r = Draw(source);
        stream_.reset();
        indices_.reset();
        return r;
    }

    Result CreateVertexBuffer(int size, std::uint32_t usage, std::uint32_t fvf, Pool,
                              VertexBufferPtr* out) override {
        if (!out || size <= 0) return kInvalidCall;
        *out = std::make_shared<CpuVertexBuffer>(this, size, usage, fvf);
        return kOk;
    }
    Result CreateIndexBuffer(int size, std::uint32_t usage, Format format, Pool,
                             IndexBufferPtr* out) override {
        if (!out || size <= 0 || (format != Format::Index16 && format != Format::Index32))
            return kInvalidCall;
        *out = std::make_shared<CpuIndexBuffer>(this, size, usage, format);
        return kOk;
    }
    Result CreateTexture(int width, int height, int levels, std::uint32_t usage, Format format, Pool pool,
                         TexturePtr* out) override {
        if (!out || width <= 0 || height <= 0 || levels < 0 || !IsTextureFormat(format)) return kInvalidCall;
        if (width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return kInvalidCall;
        if ((usage & Usage::RenderTarget) && format == Format::A8) return kInvalidCall;
        if (!Current()) return kFail;
        *out = std::make_shared<GlTexture>(this, context_, width, height, levels, usage, format, pool);
        return kOk;
    }
    Result CreateDepthStencilSurface(int width, int height, Format format, SurfacePtr* out) override {
        if (!out || width <= 0 || height <= 0) return kInvalidCall;
        if (format != Format::D24S8 && format != Format::D24X8 && format != Format::D16) return kInvalidCall;
        if (!Current()) return kFail;
        *out = std::make_shared<GlRenderbuffer>(
            this, context_, SurfaceDesc{format, Usage::DepthStencil, Pool::Default, width, height});
        return kOk;
    }

    Result SetRenderTarget(int index, SurfacePtr surface) override;
    Result GetRenderTarget(int index, SurfacePtr* out) const override {
        if (index != 0 || !out) return kInvalidCall;
        *out = renderTarget_;
        return kOk;
    }
    Result SetDepthStencilSurface(SurfacePtr surface) override;
    Result GetDepthStencilSurface(SurfacePtr* out) const override {
        if (!out) return kInvalidCall;
        *out = depthStencil_;
        return depthStencil_ ? kOk : kFail;
    }
    Result GetBackBuffer(SurfacePtr* out) const override {
        if (!out) return kInvalidCall;
        *out = backBuffer_;
        return kOk;
    }
    Result GetRenderTargetData(const SurfacePtr& renderTarget, Image* out) override;
    Result UpdateSurface(const Image& source, const SurfacePtr& destination) override;

    Result Clear(std::uint32_t flags, Color color, float z, std::uint32_t stencil) override;
    Result Present() override {
        if (!Current()) return kFail;
        context_->Present(framebuffer_->Get(), BackBufferWidth(), BackBufferHeight());
        return kOk;
    }
    int BackBufferWidth() const override { return backBuffer_->Desc().width; }
    int BackBufferHeight() const override { return backBuffer_->Desc().height; }
    Result Resize(int width, int height) override;
    Result CreateShaderProgram(std::string_view vertexSource, std::string_view fragmentSource,
                               ShaderProgramPtr* out, std::string* log) override {
        if (!Current()) return kFail;
        return CreateGlShaderProgram(this, context_, vertexSource, fragmentSource, out, log);
    }
    Result SetShaderProgram(ShaderProgramPtr program) override {
        if (program && !IsGlShaderProgramOf(this, program.get())) return kInvalidCall;
        return StateDevice::SetShaderProgram(std::move(program));
    }
    Result SetVertexShaderConstantF(int start, const float* data, int count) override {
        return registers_.Set(start, data, count);
    }
    Result GetVertexShaderConstantF(int start, float* data, int count) const override {
        return registers_.Get(start, data, count);
    }
    // Every vertex is processed on the CPU or by a program alike, so the
    // software switch changes nothing but is offered as on a mixed device.
    std::uint32_t BehaviorFlags() const override { return CreateFlags::MixedVertexProcessing; }
    Result SetSoftwareVertexProcessing(bool software) override {
        softwareVertexProcessing_ = software;
        return kOk;
    }
    bool GetSoftwareVertexProcessing() const override { return softwareVertexProcessing_; }

private:
    bool Current() { return context_->MakeCurrent(); }
    bool OwnsSurface(const Surface& s) const {
        if (auto* plain = dynamic_cast<const PlainSurface*>(&s)) return plain->Owner() == this;
        if (auto* level = dynamic_cast<const TextureLevelSurface*>(&s))
            return level->GetTexture().Owner() == this;
        return false;
    }
    void AttachColor(GLenum target, const Surface& surface);
    void AttachDepth();
    Result Draw(const DrawSource& source);
    void ApplyRasterState(bool pretransformed);
    void ApplyTransforms(bool pretransformed, bool blended);
    math::Matrix DepthFix() const;
    math::Matrix GameClipToGl() const;
    std::pair<FogMode, FogMode> FogModes() const;
    VertexStage ChooseVertexStage(const FvfLayout& layout) const;
    void RunVertexStage(const DrawSource& source, const VertexStage& stage);
    VertexMaterial MaterialFor(const std::uint8_t* vertex, const FvfLayout& layout) const;
    void ApplyFog(const VertexStage& stage);
    int ApplyStages(const FvfLayout& layout);
    void ApplyStage(int unit, const FvfLayout& layout);
    void ApplyArrays(const DrawSource& source, int units, const VertexStage& stage);
    void ApplyProgramInputs(const DrawSource& source);
    void ApplyProgramUniforms(ShaderProgram& program);

    std::shared_ptr<GlContext> context_;
    bool zeroToOneDepth_ = false;
    int textureUnits_ = 1;
    std::unique_ptr<GlName> framebuffer_;
    std::unique_ptr<GlName> readFramebuffer_;
    std::unique_ptr<GlName> copyFramebuffer_;
    std::unique_ptr<GlName> whiteTexture_;
    std::array<std::unique_ptr<GlName>, kMaxSamplers> samplers_{};
    std::shared_ptr<GlRenderbuffer> backBuffer_;
    std::shared_ptr<GlRenderbuffer> autoDepth_;
    SurfacePtr renderTarget_;
    SurfacePtr depthStencil_;
    std::vector<float> scratch_;  // pre-transformed positions as homogeneous coordinates
    VertexShaderRegisters registers_;
    bool softwareVertexProcessing_ = false;
    // Scratch of the CPU vertex stage for the current draw: per-vertex results
    // (one entry per vertex) and the enabled lights in camera space.
    struct VertexWork {
        std::vector<math::Vec3> positions;  // blended, in world space
        std::vector<Color> diffuse, specular;
        std::vector<float> fog;  // fog coordinate: 1 - fog factor
        std::vector<EyeLight> lights;
    } work_;
};

bool GlDevice::Init(int width, int height, std::string* error) {
    if (!Current()) {
        if (error) *error = "cannot make the OpenGL context current";
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        if (error) *error = "OpenGL 3.3 or newer (compatibility profile) is needed";
        return false;
    }
    // Depth runs 0..1 in clip space as the game's projections produce it.
    // Without clip control the projection is corrected instead.
    if (major > 4 || (major == 4 && minor >= 5)) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        zeroToOneDepth_ = true;
    }

    GLint maxSize = 0, units = 0;
    GLfloat pointRange[2] = {1, 1};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
    textureUnits_ = std::clamp(units, 1, kMaxTextureStages);
    caps_.maxTextureWidth = caps_.maxTextureHeight = maxSize;
    // Lighting and vertex blending run in the device's own vertex stage.
    caps_.maxActiveLights = kMaxLights;
    caps_.maxVertexBlendMatrices = 4;
    // GLSL programs stand in for vertex shaders of model 2.0.
    caps_.vertexShaderVersion = 0xFFFE0200u;
    caps_.maxSimultaneousTextures = caps_.maxTextureBlendStages = textureUnits_;
    caps_.maxPointSize = pointRange[1];

    framebuffer_ = std::make_unique<GlName>(context_, NewFramebuffer(), DeleteFramebuffer);
    readFramebuffer_ = std::make_unique<GlName>(context_, NewFramebuffer(), DeleteFramebuffer);
    copyFramebuffer_ = std::make_unique<GlName>(context_, NewFramebuffer(), DeleteFramebuffer);
    for (auto& s : samplers_) {
        GLuint n = 0;
        glGenSamplers(1, &n);
        s = std::make_unique<GlName>(context_, n, DeleteSampler);
    }
    // Stages without a texture sample opaque white.
    whiteTexture_ = std::make_unique<GlName>(context_, NewTexture(), DeleteTexture);
    const std::uint32_t white = 0xFFFFFFFFu;
    glBindTexture(GL_TEXTURE_2D, whiteTexture_->Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    backBuffer_ = std::make_shared<GlRenderbuffer>(
        this, context_, SurfaceDesc{Format::X8R8G8B8, Usage::RenderTarget, Pool::Default, width, height});
    autoDepth_ = std::make_shared<GlRenderbuffer>(
        this, context_, SurfaceDesc{Format::D24S8, Usage::DepthStencil, Pool::Default, width, height});
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    renderTarget_ = backBuffer_;
    depthStencil_ = autoDepth_;
    AttachColor(GL_FRAMEBUFFER, *backBuffer_);
    AttachDepth();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the back buffer framebuffer is incomplete";
        return false;
    }
    viewport_ = {0, 0, width, height, 0, 1};

    // Fixed settings the state mapping relies on.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glHint(GL_FOG_HINT, GL_NICEST);
    glDisable(GL_MULTISAMPLE);
    return true;
}

void GlDevice::AttachColor(GLenum target, const Surface& surface) {
    if (auto* rb = dynamic_cast<const GlRenderbuffer*>(&surface)) {
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb->Name());
        return;
    }
    auto& level = static_cast<const TextureLevelSurface&>(surface);
    auto& texture = static_cast<const GlTexture&>(level.GetTexture());
    glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Name(), level.Level());
}

void GlDevice::AttachDepth() {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    auto* depth = static_cast<const GlRenderbuffer*>(depthStencil_.get());
    if (!depth) return;
    const GLenum point = depth->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, depth->Name());
}

Result GlDevice::SetRenderTarget(int index, SurfacePtr surface) {
    if (index != 0 || !surface || !OwnsSurface(*surface)) return kInvalidCall;
    const SurfaceDesc d = surface->Desc();
    if (!(d.usage & Usage::RenderTarget)) return kInvalidCall;
    if (!Current()) return kFail;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    AttachColor(GL_FRAMEBUFFER, *surface);
    renderTarget_ = std::move(surface);
    viewport_ = {0, 0, d.width, d.height, 0, 1};
    return kOk;
}

Result GlDevice::SetDepthStencilSurface(SurfacePtr surface) {
    if (surface && (!OwnsSurface(*surface) || !(surface->Desc().usage & Usage::DepthStencil)))
        return kInvalidCall;
    if (!Current()) return kFail;
    depthStencil_ = std::move(surface);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    AttachDepth();
    return kOk;
}

// Row 0 of every render target is the image's top row (drawing is flipped to
// make it so), so pixels read back in the order an Image stores them.
Result GlDevice::GetRenderTargetData(const SurfacePtr& renderTarget, Image* out) {
    if (!out || !renderTarget || !OwnsSurface(*renderTarget)) return kInvalidCall;
    const SurfaceDesc d = renderTarget->Desc();
    if (!(d.usage & Usage::RenderTarget)) return kInvalidCall;
    if (!Current()) return kFail;
    ClearGlErrors();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_->Get());
    AttachColor(GL_READ_FRAMEBUFFER, *renderTarget);
    const bool is565 = d.format == Format::R5G6B5;
    *out = Image(d.width, d.height, is565 ? Format::R5G6B5 : d.format);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (is565)
        glReadPixels(0, 0, d.width, d.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, out->pixels.data());
    else
        glReadPixels(0, 0, d.width, d.height, GL_BGRA, GL_UNSIGNED_BYTE, out->pixels.data());
    DetachColor(GL_READ_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    if (d.format == Format::X8R8G8B8)
        for (std::size_t i = 3; i < out->pixels.size(); i += 4)
            out->pixels[i] = 255;
    return glGetError() == GL_NO_ERROR ? kOk : kFail;
}

// Lockable texture levels take the pixels through their CPU copy; render
// targets get them through a scratch texture copied over with a blit.
Result GlDevice::UpdateSurface(const Image& source, const SurfacePtr& destination) {
    if (!destination || !OwnsSurface(*destination)) return kInvalidCall;
    const SurfaceDesc d = destination->Desc();
    if (!SameLayout(source, d)) return kInvalidCall;
    auto* level = dynamic_cast<TextureLevelSurface*>(destination.get());
    if (level && !level->GetTexture().IsRenderTarget())
        return CopyImageToLevel(source, level->GetTexture(), level->Level());
    if (!(d.usage & Usage::RenderTarget)) return kInvalidCall;
    if (!Current()) return kFail;
    ClearGlErrors();

    const GlFormat f = ToGl(source.format);
    GlName scratch(context_, NewTexture(), DeleteTexture);
    glBindTexture(GL_TEXTURE_2D, scratch.Get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source.pitch / BytesPerPixel(source.format));
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, source.width, source.height, 0, f.format, f.type,
                 source.pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_->Get());
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch.Get(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer_->Get());
    AttachColor(GL_DRAW_FRAMEBUFFER, *destination);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, d.width, d.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    DetachColor(GL_READ_FRAMEBUFFER);
    DetachColor(GL_DRAW_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    return glGetError() == GL_NO_ERROR ? kOk : kFail;
}

// Clears the viewport's rectangle whatever the write masks say.
Result GlDevice::Clear(std::uint32_t flags, Color color, float z, std::uint32_t stencil) {
    if ((flags & (ClearFlags::ZBuffer | ClearFlags::Stencil)) && !depthStencil_) return kInvalidCall;
    if (!Current()) return kFail;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    GLbitfield bits = 0;
    if (flags & ClearFlags::Target) {
        const auto c = ColorFloats(color);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearFlags::ZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlags::Stencil) {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    return kOk;
}

Result GlDevice::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight)
        return kInvalidCall;
    if (!Current()) return kFail;
    backBuffer_->Allocate(width, height);
    autoDepth_->Allocate(width, height);
    if (renderTarget_ == backBuffer_) viewport_ = {0, 0, width, height, 0, 1};
    return kOk;
}

// ---- Drawing -------------------------------------------------------------------

Result GlDevice::Draw(const DrawSource& source) {
    if (!Current()) return kFail;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->Get());
    const bool pretransformed = source.layout.pretransformed;
    // A program does its own vertex processing: the fixed-function stage
    // stays idle and the program gets the vertices as stored.
    const VertexStage stage = program_ ? VertexStage{} : ChooseVertexStage(source.layout);
    ApplyRasterState(pretransformed);
    ApplyTransforms(pretransformed, stage.blendWeights > 0);
    if (stage.cpu) RunVertexStage(source, stage);
    ApplyFog(stage);
    const int units = ApplyStages(source.layout);
    ApplyArrays(source, units, stage);
    if (program_) {
        ApplyProgramInputs(source);
        ApplyProgramUniforms(*program_);
        UseGlShaderProgram(this, program_.get());
    }
    const GLenum mode = ToGl(source.type);
    if (source.indices) {
        const GLenum type = source.indexFormat == Format::Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        glDrawElements(mode, source.indexCount, type, source.indices);
    } else {
        glDrawArrays(mode, 0, source.vertexCount);
    }
    if (program_) {
        UseGlShaderProgram(this, nullptr);
        for (const VertexAttributeName& a : kVertexAttributes)
            glDisableVertexAttribArray(static_cast<GLuint>(a.location));
    }
    return kOk;
}

void GlDevice::ApplyRasterState(bool pretransformed) {
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    if (pretransformed)
        glDepthRange(0, 1);
    else
        glDepthRange(viewport_.minZ, viewport_.maxZ);

    // Drawing is flipped vertically (row 0 is the top), so a triangle that is
    // clockwise on screen is counter-clockwise (front-facing) to GL.
    switch (static_cast<Cull>(RS(RenderState::CullMode))) {
        case Cull::CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case Cull::CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
    }
    const auto fill = static_cast<Fill>(RS(RenderState::FillMode));
    glPolygonMode(GL_FRONT_AND_BACK, fill == Fill::Point       ? GL_POINT
                                     : fill == Fill::Wireframe ? GL_LINE
                                                               : GL_FILL);
    glShadeModel(static_cast<Shade>(RS(RenderState::ShadeMode)) == Shade::Flat ? GL_FLAT : GL_SMOOTH);

    if (RS(RenderState::ZEnable)) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(ToGl(static_cast<Cmp>(RS(RenderState::ZFunc))));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(RS(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // Depth bias is in depth-buffer units of [0, 1]; GL's units are the
    // smallest step of a 24-bit buffer.
    const float bias = RSFloat(RenderState::DepthBias), slope = RSFloat(RenderState::SlopeScaleDepthBias);
    if (bias != 0 || slope != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonOffset(slope, bias * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }

    if (RS(RenderState::AlphaTestEnable)) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(ToGl(static_cast<Cmp>(RS(RenderState::AlphaFunc))),
                    (RS(RenderState::AlphaRef) & 255) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }

    if (RS(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        const auto [src, dst] = BlendPair(RS(RenderState::SrcBlend), RS(RenderState::DestBlend));
        const GLenum op = ToGl(static_cast<BlendOp>(RS(RenderState::BlendOp)));
        if (RS(RenderState::SeparateAlphaBlendEnable)) {
            const auto [srcA, dstA] =
                BlendPair(RS(RenderState::SrcBlendAlpha), RS(RenderState::DestBlendAlpha));
            glBlendFuncSeparate(src, dst, srcA, dstA);
            glBlendEquationSeparate(op, ToGl(static_cast<BlendOp>(RS(RenderState::BlendOpAlpha))));
        } else {
            glBlendFunc(src, dst);
            glBlendEquation(op);
        }
    } else {
        glDisable(GL_BLEND);
    }

    if (RS(RenderState::StencilEnable)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(ToGl(static_cast<Cmp>(RS(RenderState::StencilFunc))),
                      static_cast<GLint>(RS(RenderState::StencilRef)), RS(RenderState::StencilMask));
        glStencilOp(ToGl(static_cast<StencilOp>(RS(RenderState::StencilFail))),
                    ToGl(static_cast<StencilOp>(RS(RenderState::StencilZFail))),
                    ToGl(static_cast<StencilOp>(RS(RenderState::StencilPass))));
        glStencilMask(RS(RenderState::StencilWriteMask));
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    const std::uint32_t mask = RS(RenderState::ColorWriteEnable);
    glColorMask((mask & kColorWriteRed) != 0, (mask & kColorWriteGreen) != 0, (mask & kColorWriteBlue) != 0,
                (mask & kColorWriteAlpha) != 0);
    if (RS(RenderState::DitherEnable))
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);
    glPointSize(std::clamp(RSFloat(RenderState::PointSize), 1.0f, std::max(1.0f, caps_.maxPointSize)));
}

// GL's window rows run the same way as the game's screen rows, so the game's
// clip-space y is negated. Pixel centres: the game addresses pixel (c, r) at
// integer coordinates, GL samples at (c + 0.5, r + 0.5), so everything moves
// by half a pixel.
// Without clip control, z' = 2 z - w maps depth 0..1 onto GL's -1..1.
math::Matrix GlDevice::DepthFix() const {
    math::Matrix fix;
    if (zeroToOneDepth_) return fix;
    fix[2][2] = 2;
    fix[3][2] = -1;
    return fix;
}

math::Matrix GlDevice::GameClipToGl() const {
    math::Matrix fix;
    fix[1][1] = -1;
    fix[3][0] = 1 / static_cast<float>(viewport_.width);
    fix[3][1] = 1 / static_cast<float>(viewport_.height);
    return fix * DepthFix();
}

void GlDevice::ApplyTransforms(bool pretransformed, bool blended) {
    const float vw = static_cast<float>(viewport_.width), vh = static_cast<float>(viewport_.height);
    math::Matrix projection;
    if (pretransformed) {
        // Pixel coordinates (with 1/rhw as w) straight to clip space.
        projection[0][0] = 2 / vw;
        projection[1][1] = 2 / vh;
        projection[3][0] = (0.5f - viewport_.x) * 2 / vw - 1;
        projection[3][1] = (0.5f - viewport_.y) * 2 / vh - 1;
        projection = projection * DepthFix();
    } else {
        projection = projection_ * GameClipToGl();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    if (pretransformed) {
        glLoadIdentity();
        return;
    }
    // Blended positions arrive in world space.
    const math::Matrix modelView = blended ? view_ : world_[0] * view_;
    glLoadMatrixf(&modelView.m[0][0]);
}

// The table and vertex fog modes in force (vertex fog only without table
// fog; both None while fog is off).
std::pair<FogMode, FogMode> GlDevice::FogModes() const {
    auto fogMode = [this](RenderState s) {
        const auto mode = static_cast<FogMode>(RS(s));
        return mode == FogMode::Exp || mode == FogMode::Exp2 || mode == FogMode::Linear ? mode
                                                                                        : FogMode::None;
    };
    const bool fog = RS(RenderState::FogEnable) != 0;
    const FogMode table = fog ? fogMode(RenderState::FogTableMode) : FogMode::None;
    const FogMode vertex =
        fog && table == FogMode::None ? fogMode(RenderState::FogVertexMode) : FogMode::None;
    return {table, vertex};
}

VertexStage GlDevice::ChooseVertexStage(const FvfLayout& layout) const {
    const auto [table, vertex] = FogModes();
    VertexStage s;
    if (layout.pretransformed) {
        // Screen-space vertices are neither lit nor blended; with vertex fog
        // their specular alpha is the fog factor (without one they stay clear).
        s.fogFromSpecular = vertex != FogMode::None && layout.specular >= 0;
        s.cpu = s.fogFromSpecular;
        return s;
    }
    s.lit = RS(RenderState::Lighting) != 0;
    const std::uint32_t blend = RS(RenderState::VertexBlend);
    if (blend >= 1 && blend <= 3) s.blendWeights = std::min(static_cast<int>(blend), layout.blendWeights);
    s.tableFog = table != FogMode::None;
    s.vertexFog = vertex;
    s.cpu = s.lit || s.blendWeights > 0 || s.vertexFog != FogMode::None;
    return s;
}

// A vertex's material colours: with colour vertex on, a source of Color1 or
// Color2 takes the vertex's diffuse or specular colour when it has one.
VertexMaterial GlDevice::MaterialFor(const std::uint8_t* vertex, const FvfLayout& layout) const {
    VertexMaterial m{material_.diffuse, material_.ambient, material_.specular, material_.emissive,
                     material_.power};
    if (!RS(RenderState::ColorVertex)) return m;
    const bool has1 = layout.diffuse >= 0, has2 = layout.specular >= 0;
    const ColorValue color1 = has1 ? Unpack(ReadAt<Color>(vertex + layout.diffuse)) : ColorValue{};
    const ColorValue color2 = has2 ? Unpack(ReadAt<Color>(vertex + layout.specular)) : ColorValue{};
    auto pick = [&](RenderState state, ColorValue& target) {
        const auto source = static_cast<MaterialSource>(RS(state));
        if (source == MaterialSource::Color1 && has1) target = color1;
        if (source == MaterialSource::Color2 && has2) target = color2;
    };
    pick(RenderState::DiffuseMaterialSource, m.diffuse);
    pick(RenderState::AmbientMaterialSource, m.ambient);
    pick(RenderState::SpecularMaterialSource, m.specular);
    pick(RenderState::EmissiveMaterialSource, m.emissive);
    return m;
}

void GlDevice::RunVertexStage(const DrawSource& source, const VertexStage& stage) {
    const FvfLayout& l = source.layout;
    const auto count = static_cast<std::size_t>(source.vertexCount);
    auto vertex = [&](std::size_t i) { return source.vertices + i * source.stride; };
    work_.positions.clear();
    work_.diffuse.clear();
    work_.specular.clear();
    work_.fog.clear();
    if (stage.fogFromSpecular) {
        for (std::size_t i = 0; i < count; ++i)
            work_.fog.push_back(1.0f - (ReadAt<Color>(vertex(i) + l.specular) >> 24) / 255.0f);
        return;
    }

    // Position and normal transforms: one per blend matrix.
    const int matrices = stage.blendWeights + 1;
    std::array<math::Matrix, 4> normalToEye;
    for (int k = 0; k < matrices; ++k)
        normalToEye[k] = NormalMatrix(world_[k] * view_);
    const math::Matrix worldView = world_[0] * view_;

    work_.lights.clear();
    if (stage.lit)
        for (int i = 0; i < caps_.maxActiveLights; ++i)
            if (lightEnabled_[i]) work_.lights.push_back(ToEye(lights_[i], view_));
    const ColorValue globalAmbient = Unpack(RS(RenderState::Ambient));
    const bool normalize = RS(RenderState::NormalizeNormals) != 0;
    const bool localViewer = RS(RenderState::LocalViewer) != 0;
    const bool specularOn = RS(RenderState::SpecularEnable) != 0;
    const bool rangeFog = RS(RenderState::RangeFogEnable) != 0;
    const float fogStart = RSFloat(RenderState::FogStart), fogEnd = RSFloat(RenderState::FogEnd);
    const float fogDensity = RSFloat(RenderState::FogDensity);

    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* v = vertex(i);
        const auto p = ReadAt<math::Vec3>(v + l.position);
        const bool hasNormal = l.normal >= 0;
        const math::Vec3 n = hasNormal ? ReadAt<math::Vec3>(v + l.normal) : math::Vec3{};
        math::Vec3 eye, normal;
        if (stage.blendWeights > 0) {
            // The last weight makes the sum 1.
            math::Vec3 world;
            float rest = 1;
            for (int k = 0; k < matrices; ++k) {
                const float w = k < stage.blendWeights ? ReadAt<float>(v + l.blendWeight + 4 * k) : rest;
                rest -= w;
                world += math::Vec3TransformCoord(p, world_[k]) * w;
                normal += math::Vec3TransformNormal(n, normalToEye[k]) * w;
            }
            work_.positions.push_back(world);
            eye = math::Vec3TransformCoord(world, view_);
        } else {
            eye = math::Vec3TransformCoord(p, worldView);
            normal = math::Vec3TransformNormal(n, normalToEye[0]);
        }
        if (normalize && math::Vec3LengthSq(normal) > 0) normal = math::Vec3Normalize(normal);
        if (stage.lit) {
            const LitVertex lit = LightVertex(eye, hasNormal ? &normal : nullptr, MaterialFor(v, l),
                                              globalAmbient, work_.lights, localViewer, specularOn);
            work_.diffuse.push_back(lit.diffuse);
            work_.specular.push_back(lit.specular);
        }
        if (stage.vertexFog != FogMode::None) {
            const float distance = rangeFog ? math::Vec3Length(eye) : std::fabs(eye.z);
            work_.fog.push_back(1.0f - FogFactor(stage.vertexFog, distance, fogStart, fogEnd, fogDensity));
        }
    }
}

// Table fog is evaluated per pixel from the view depth; vertex fog arrives as
// per-vertex fog coordinates (1 - factor) that a linear 0..1 ramp turns back
// into the interpolated factor.
void GlDevice::ApplyFog(const VertexStage& stage) {
    const bool perVertex = stage.vertexFog != FogMode::None || stage.fogFromSpecular;
    if (!stage.tableFog && !perVertex) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogfv(GL_FOG_COLOR, ColorFloats(RS(RenderState::FogColor)).data());
    if (perVertex) {
        glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0);
        glFogf(GL_FOG_END, 1);
        return;
    }
    const auto mode = static_cast<FogMode>(RS(RenderState::FogTableMode));
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glFogi(GL_FOG_MODE, mode == FogMode::Linear ? GL_LINEAR : mode == FogMode::Exp ? GL_EXP : GL_EXP2);
    glFogf(GL_FOG_START, RSFloat(RenderState::FogStart));
    glFogf(GL_FOG_END, RSFloat(RenderState::FogEnd));
    glFogf(GL_FOG_DENSITY, RSFloat(RenderState::FogDensity));
}

// Texture stages map onto GL texture units with the combine environment. The
// first stage whose colour operation is Disable ends the cascade. Returns the
// number of units in use.
int GlDevice::ApplyStages(const FvfLayout& layout) {
    int used = 0;
    while (used < textureUnits_ &&
           static_cast<TextureOp>(TSS(used, TextureStageState::ColorOp)) != TextureOp::Disable) {
        ApplyStage(used, layout);
        ++used;
    }
    for (int unit = used; unit < textureUnits_; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    return used;
}

struct CombineArg {
    GLenum source, operand;
};

CombineArg ToCombineArg(std::uint32_t arg, bool alpha) {
    GLenum source = GL_PREVIOUS;
    switch (arg & TA::SelectMask) {
        case TA::Diffuse:
        case TA::Specular:
            source = GL_PRIMARY_COLOR;
            break;
        case TA::Texture:
            source = GL_TEXTURE;
            break;
        case TA::TFactor:
        case TA::Constant:
            source = GL_CONSTANT;
            break;
        default:
            source = GL_PREVIOUS;
    }
    const bool useAlpha = alpha || (arg & TA::AlphaReplicate);
    const bool complement = arg & TA::Complement;
    const GLenum operand = useAlpha ? (complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                                    : (complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
    return {source, operand};
}

// Sets one channel group (colour or alpha) of a unit's combiner.
void SetCombiner(bool alpha, TextureOp op, std::uint32_t arg1, std::uint32_t arg2) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum sources[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum sourcesA[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum operands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum operandsA[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    auto setArg = [&](int i, CombineArg a) {
        glTexEnvi(GL_TEXTURE_ENV, alpha ? sourcesA[i] : sources[i], a.source);
        glTexEnvi(GL_TEXTURE_ENV, alpha ? operandsA[i] : operands[i], a.operand);
    };
    GLenum function = GL_MODULATE;
    float factor = 1;
    CombineArg blend{0, 0};
    switch (op) {
        case TextureOp::SelectArg1:
            function = GL_REPLACE;
            break;
        case TextureOp::SelectArg2:
            function = GL_REPLACE;
            arg1 = arg2;
            break;
        case TextureOp::Modulate2X:
            factor = 2;
            break;
        case TextureOp::Modulate4X:
            factor = 4;
            break;
        case TextureOp::Add:
            function = GL_ADD;
            break;
        case TextureOp::AddSigned:
            function = GL_ADD_SIGNED;
            break;
        case TextureOp::AddSigned2X:
            function = GL_ADD_SIGNED;
            factor = 2;
            break;
        case TextureOp::Subtract:
            function = GL_SUBTRACT;
            break;
        case TextureOp::BlendDiffuseAlpha:
            function = GL_INTERPOLATE, blend = {GL_PRIMARY_COLOR, GL_SRC_ALPHA};
            break;
        case TextureOp::BlendTextureAlpha:
            function = GL_INTERPOLATE, blend = {GL_TEXTURE, GL_SRC_ALPHA};
            break;
        case TextureOp::BlendFactorAlpha:
            function = GL_INTERPOLATE, blend = {GL_CONSTANT, GL_SRC_ALPHA};
            break;
        case TextureOp::BlendCurrentAlpha:
            function = GL_INTERPOLATE, blend = {GL_PREVIOUS, GL_SRC_ALPHA};
            break;
        case TextureOp::DotProduct3:
            function = alpha ? GL_MODULATE : GL_DOT3_RGBA;
            break;
        case TextureOp::Disable:
            // Alpha disabled under an enabled colour operation passes the
            // current alpha through.
            function = GL_REPLACE;
            arg1 = TA::Current;
            break;
        default:
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, function);
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
    setArg(0, ToCombineArg(arg1, alpha));
    if (function != GL_REPLACE) setArg(1, ToCombineArg(arg2, alpha));
    if (function == GL_INTERPOLATE) setArg(2, blend);
}

void GlDevice::ApplyStage(int unit, const FvfLayout& layout) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glEnable(GL_TEXTURE_2D);
    auto* texture = static_cast<const GlTexture*>(textures_[unit].get());
    glBindTexture(GL_TEXTURE_2D, texture ? texture->Name() : whiteTexture_->Get());

    const GLuint sampler = samplers_[unit]->Get();
    glBindSampler(unit, sampler);
    const bool mipmapped = texture && texture->LevelCount() > 1;
    const std::uint32_t mip = mipmapped ? Sampler(unit, SamplerState::MipFilter) : 0;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        MinFilter(Sampler(unit, SamplerState::MinFilter), mip));
    glSamplerParameteri(
        sampler, GL_TEXTURE_MAG_FILTER,
        Sampler(unit, SamplerState::MagFilter) >= static_cast<std::uint32_t>(TextureFilter::Linear)
            ? GL_LINEAR
            : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                        ToGl(static_cast<TextureAddress>(Sampler(unit, SamplerState::AddressU))));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                        ToGl(static_cast<TextureAddress>(Sampler(unit, SamplerState::AddressV))));
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR,
                         ColorFloats(Sampler(unit, SamplerState::BorderColor)).data());
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(Sampler(unit, SamplerState::MipMapLodBias)));

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, ColorFloats(RS(RenderState::TextureFactor)).data());
    SetCombiner(false, static_cast<TextureOp>(TSS(unit, TextureStageState::ColorOp)),
                TSS(unit, TextureStageState::ColorArg1), TSS(unit, TextureStageState::ColorArg2));
    SetCombiner(true, static_cast<TextureOp>(TSS(unit, TextureStageState::AlphaOp)),
                TSS(unit, TextureStageState::AlphaArg1), TSS(unit, TextureStageState::AlphaArg2));

    // Texture coordinates with fewer than four components are extended with
    // a 1 right after the last one (GL puts it in w), so for 1 and 2
    // components the row that translates is row 1 or 2, not row 3.
    glMatrixMode(GL_TEXTURE);
    const std::uint32_t flags = TSS(unit, TextureStageState::TextureTransformFlags) & 0xFF;
    const int set = static_cast<int>(TSS(unit, TextureStageState::TexCoordIndex) & 0xFFFF);
    const int inputs = set < layout.texCoordCount ? layout.texCoordFloats[set] : 2;
    if (flags == TTFF::Disable) {
        glLoadIdentity();
    } else {
        math::Matrix m = textureMatrices_[unit];
        if (inputs < 3) std::swap(m.m[inputs], m.m[3]);
        glLoadMatrixf(&m.m[0][0]);
    }
    glMatrixMode(GL_MODELVIEW);
}

void GlDevice::ApplyArrays(const DrawSource& source, int units, const VertexStage& stage) {
    const FvfLayout& l = source.layout;
    const std::uint8_t* base = source.vertices;
    const int stride = source.stride;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);

    glEnableClientState(GL_VERTEX_ARRAY);
    if (l.pretransformed) {
        // (x, y, z, rhw) becomes the homogeneous (x, y, z, 1) / rhw so
        // interpolation stays perspective-correct.
        scratch_.resize(static_cast<std::size_t>(source.vertexCount) * 4);
        for (int i = 0; i < source.vertexCount; ++i) {
            float v[4];
            std::memcpy(v, base + static_cast<std::size_t>(i) * stride, sizeof v);
            const float w = v[3] > 0 && std::isfinite(v[3]) ? 1 / v[3] : 1;
            float* out = &scratch_[static_cast<std::size_t>(i) * 4];
            out[0] = v[0] * w, out[1] = v[1] * w, out[2] = v[2] * w, out[3] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, scratch_.data());
    } else if (stage.blendWeights > 0) {
        glVertexPointer(3, GL_FLOAT, 0, work_.positions.data());
    } else {
        glVertexPointer(l.positionFloats, GL_FLOAT, stride, base + l.position);
    }

    // Lit vertices take the computed colours; unlit ones their own diffuse
    // (white without one).
    if (stage.lit) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, work_.diffuse.data());
    } else if (l.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.diffuse);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1, 1, 1, 1);
    }
    // With specular on, the specular colour (computed when lit, the vertex's
    // own when unlit) is added after texturing.
    const bool specularOn = RS(RenderState::SpecularEnable) != 0;
    const void* specular = stage.lit         ? static_cast<const void*>(work_.specular.data())
                           : l.specular >= 0 ? base + l.specular
                                             : nullptr;
    if (specularOn && specular) {
        glEnable(GL_COLOR_SUM);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stage.lit ? 0 : stride, specular);
    } else {
        glDisable(GL_COLOR_SUM);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColor3f(0, 0, 0);
    }
    if (!work_.fog.empty() && (stage.vertexFog != FogMode::None || stage.fogFromSpecular)) {
        glEnableClientState(GL_FOG_COORD_ARRAY);
        glFogCoordPointer(GL_FLOAT, 0, work_.fog.data());
    } else {
        glDisableClientState(GL_FOG_COORD_ARRAY);
    }

    for (int unit = 0; unit < textureUnits_; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        const int set = static_cast<int>(TSS(unit, TextureStageState::TexCoordIndex) & 0xFFFF);
        if (unit < units && set < l.texCoordCount) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(l.texCoordFloats[set], GL_FLOAT, stride, base + l.texCoord[set]);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0, 0, 0, 1);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// One generic attribute of a program draw: where it lies in the vertex and
// how GL reads it, or (size 0) the constant it takes when the vertex lacks it.
struct AttributeFeed {
    int location = 0;
    const void* pointer = nullptr;
    GLint size = 0;  // components, or GL_BGRA for colours
    GLenum type = GL_FLOAT;
    bool normalized = false;
    std::array<float, 4> fallback{0, 0, 0, 1};
};

void Feed(const AttributeFeed& a, int stride) {
    const auto location = static_cast<GLuint>(a.location);
    if (a.size == 0) {
        glDisableVertexAttribArray(location);
        glVertexAttrib4fv(location, a.fallback.data());
        return;
    }
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, a.size, a.type, a.normalized ? GL_TRUE : GL_FALSE, stride, a.pointer);
}

void GlDevice::ApplyProgramInputs(const DrawSource& source) {
    const FvfLayout& l = source.layout;
    const std::uint8_t* base = source.vertices;
    const int stride = source.stride;
    auto floats = [&](int location, int offset, int count) {
        AttributeFeed a;
        a.location = location;
        if (offset < 0 || count <= 0) return a;
        a.pointer = base + offset;
        a.size = std::min(count, 4);
        return a;
    };
    auto bytes = [&](int location, int offset, bool asColor) {
        AttributeFeed a;
        a.location = location;
        if (offset < 0) return a;
        a.pointer = base + offset;
        a.size = asColor ? GL_BGRA : 4;
        a.type = GL_UNSIGNED_BYTE;
        a.normalized = asColor;
        return a;
    };

    // The position as gl_Vertex gets it: pre-transformed vertices come from
    // the homogeneous scratch copy.
    if (l.pretransformed) {
        AttributeFeed position{VertexAttribute::Position, scratch_.data(), 4};
        Feed(position, 0);
    } else {
        Feed(floats(VertexAttribute::Position, l.position, l.positionFloats), stride);
    }
    Feed(floats(VertexAttribute::BlendWeight, l.blendWeight, l.blendWeights), stride);
    Feed(bytes(VertexAttribute::BlendIndices, l.blendIndices, l.blendIndicesAsColor), stride);
    Feed(floats(VertexAttribute::Normal, l.normal, 3), stride);
    AttributeFeed color = bytes(VertexAttribute::Color, l.diffuse, true);
    color.fallback = {1, 1, 1, 1};
    Feed(color, stride);
    Feed(bytes(VertexAttribute::Specular, l.specular, true), stride);
    for (int set = 0; set < 2; ++set)
        Feed(floats(VertexAttribute::TexCoord0 + set, l.texCoord[set], l.texCoordFloats[set]), stride);

    if (l.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + l.normal);
    }
}

void GlDevice::ApplyProgramUniforms(ShaderProgram& program) {
    const math::Matrix clipFix = GameClipToGl();
    program.SetFloats("zd_ClipFix", 0, &clipFix.m[0][0], 16);
    const auto [table, vertex] = FogModes();
    const FogMode mode = table != FogMode::None ? table : vertex;
    const float fog[4] = {static_cast<float>(mode), RSFloat(RenderState::FogStart),
                          RSFloat(RenderState::FogEnd), RSFloat(RenderState::FogDensity)};
    program.SetFloats("zd_Fog", 0, fog, 4);
    program.SetFloats("zd_FogColor", 0, ColorFloats(RS(RenderState::FogColor)).data(), 4);
    if (auto* cpu = dynamic_cast<CpuShaderProgram*>(&program))
        registers_.ApplyTo(program, cpu->Elements("c"));
}

std::unique_ptr<Device> MakeDevice(std::unique_ptr<GlContext> context, int width, int height,
                                   std::string* error) {
    if (!context) return nullptr;
    if (width <= 0 || height <= 0) {
        if (error) *error = "the back buffer needs a positive size";
        return nullptr;
    }
    auto device = std::make_unique<GlDevice>(std::shared_ptr<GlContext>(std::move(context)));
    if (!device->Init(width, height, error)) return nullptr;
    return device;
}

}  // namespace

std::unique_ptr<Device> CreateHeadlessDevice(int width, int height, std::string* error) {
    return MakeDevice(CreateHeadlessGlContext(error), width, height, error);
}

std::unique_ptr<Device> CreateWindowDevice(SDL_Window* window, std::string* error) {
    auto context = CreateWindowGlContext(window, error);
    if (!context) return nullptr;
    int width = 0, height = 0;
    context->DrawableSize(&width, &height);
    return MakeDevice(std::move(context), width, height, error);
}

}  // namespace gfx
