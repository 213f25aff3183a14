#include "platform/gfx/recording.h"

#include <cstdio>

#include "platform/gfx/shader.h"

namespace gfx {

namespace {

void AppendMatrix(std::vector<float>& floats, const math::Matrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            floats.push_back(m[r][c]);
}

void AppendColor(std::vector<float>& floats, const ColorValue& c) {
    floats.insert(floats.end(), {c.r, c.g, c.b, c.a});
}

std::int64_t N(auto e) {
    return static_cast<std::int64_t>(e);
}

}  // namespace

std::string DeviceCall::ToString() const {
    std::string s = name + "(";
    char buffer[64];
    const char* separator = "";
    for (std::int64_t a : args) {
        std::snprintf(buffer, sizeof buffer, "%s%lld", separator, static_cast<long long>(a));
        s += buffer;
        separator = ", ";
    }
    for (float f : floats) {
        std::snprintf(buffer, sizeof buffer, "%s%g", separator, f);
        s += buffer;
        separator = ", ";
    }
    if (object) {
        std::snprintf(buffer, sizeof buffer, "%s%p", separator, object);
        s += buffer;
    }
    std::snprintf(buffer, sizeof buffer, ") -> %d", result);
    return s + buffer;
}

RecordingDevice::RecordingDevice(int width, int height) {
    caps_.maxTextureWidth = caps_.maxTextureHeight = 8192;
    backBuffer_ = std::make_shared<PlainSurface>(
        this, SurfaceDesc{Format::X8R8G8B8, Usage::RenderTarget, Pool::Default, width, height});
    autoDepth_ = std::make_shared<PlainSurface>(
        this, SurfaceDesc{Format::D24S8, Usage::DepthStencil, Pool::Default, width, height});
    renderTarget_ = backBuffer_;
    depthStencil_ = autoDepth_;
    viewport_ = {0, 0, width, height, 0, 1};
}

std::vector<DeviceCall> RecordingDevice::CallsNamed(const std::string& name) const {
    std::vector<DeviceCall> out;
    for (const DeviceCall& c : calls_)
        if (c.name == name) out.push_back(c);
    return out;
}

int RecordingDevice::CountOf(const std::string& name) const {
    int n = 0;
    for (const DeviceCall& c : calls_)
        n += c.name == name;
    return n;
}

Result RecordingDevice::Record(DeviceCall call, Result result) {
    call.result = result;
    calls_.push_back(std::move(call));
    return result;
}

Result RecordingDevice::RecordDraw(DeviceCall call, Result prepared, const DrawSource& source) {
    if (Succeeded(prepared)) {
        const std::size_t bytes = static_cast<std::size_t>(source.vertexCount) * source.stride;
        call.data.assign(source.vertices, source.vertices + bytes);
    }
    return Record(std::move(call), prepared);
}

bool RecordingDevice::OwnsSurface(const Surface& s) const {
    if (auto* plain = dynamic_cast<const PlainSurface*>(&s)) return plain->Owner() == this;
    if (auto* level = dynamic_cast<const TextureLevelSurface*>(&s))
        return level->GetTexture().Owner() == this;
    return false;
}

Result RecordingDevice::SetRenderState(RenderState state, std::uint32_t value) {
    return Record({"SetRenderState", {N(state), value}}, StateDevice::SetRenderState(state, value));
}

Result RecordingDevice::SetTextureStageState(int stage, TextureStageState type, std::uint32_t value) {
    return Record({"SetTextureStageState", {stage, N(type), value}},
                  StateDevice::SetTextureStageState(stage, type, value));
}

Result RecordingDevice::SetSamplerState(int sampler, SamplerState type, std::uint32_t value) {
    return Record({"SetSamplerState", {sampler, N(type), value}},
                  StateDevice::SetSamplerState(sampler, type, value));
}

Result RecordingDevice::SetTransform(TransformType type, const math::Matrix& matrix) {
    DeviceCall call{"SetTransform", {N(type)}};
    AppendMatrix(call.floats, matrix);
    return Record(std::move(call), StateDevice::SetTransform(type, matrix));
}

Result RecordingDevice::SetLight(int index, const Light& light) {
    DeviceCall call{"SetLight", {index, N(light.type)}};
    AppendColor(call.floats, light.diffuse);
    AppendColor(call.floats, light.specular);
    AppendColor(call.floats, light.ambient);
    call.floats.insert(call.floats.end(),
                       {light.position.x, light.position.y, light.position.z, light.direction.x,
                        light.direction.y, light.direction.z, light.range, light.falloff, light.attenuation0,
                        light.attenuation1, light.attenuation2, light.theta, light.phi});
    return Record(std::move(call), StateDevice::SetLight(index, light));
}

Result RecordingDevice::LightEnable(int index, bool enable) {
    return Record({"LightEnable", {index, enable}}, StateDevice::LightEnable(index, enable));
}

Result RecordingDevice::SetMaterial(const Material& material) {
    DeviceCall call{"SetMaterial"};
    AppendColor(call.floats, material.diffuse);
    AppendColor(call.floats, material.ambient);
    AppendColor(call.floats, material.specular);
    AppendColor(call.floats, material.emissive);
    call.floats.push_back(material.power);
    return Record(std::move(call), StateDevice::SetMaterial(material));
}

Result RecordingDevice::SetTexture(int stage, TexturePtr texture) {
    const void* object = texture.get();
    return Record({"SetTexture", {stage}, {}, object}, StateDevice::SetTexture(stage, std::move(texture)));
}

Result RecordingDevice::SetFVF(std::uint32_t fvf) {
    return Record({"SetFVF", {fvf}}, StateDevice::SetFVF(fvf));
}

Result RecordingDevice::SetStreamSource(int stream, VertexBufferPtr buffer, int offsetBytes, int stride) {
    const void* object = buffer.get();
    return Record({"SetStreamSource", {stream, offsetBytes, stride}, {}, object},
                  StateDevice::SetStreamSource(stream, std::move(buffer), offsetBytes, stride));
}

Result RecordingDevice::SetIndices(IndexBufferPtr buffer) {
    const void* object = buffer.get();
    return Record({"SetIndices", {}, {}, object}, StateDevice::SetIndices(std::move(buffer)));
}

Result RecordingDevice::DrawPrimitive(PrimitiveType type, int startVertex, int primCount) {
    DrawSource source;
    const Result r = PrepareStreamDraw(type, startVertex, primCount, &source);
    return RecordDraw({"DrawPrimitive", {N(type), startVertex, primCount}}, r, source);
}

Result RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertexIndex, int minIndex,
                                             int numVertices, int startIndex, int primCount) {
    DrawSource source;
    const Result r = PrepareStreamIndexed(type, baseVertexIndex, startIndex, primCount, &source);
    return RecordDraw(
        {"DrawIndexedPrimitive", {N(type), baseVertexIndex, minIndex, numVertices, startIndex, primCount}}, r,
        source);
}

Result RecordingDevice::DrawPrimitiveUP(PrimitiveType type, int primCount, const void* vertices, int stride) {
    DrawSource source;
    const int count = VertexCountFor(type, primCount);
    const Result r = PrepareDraw(type, primCount, static_cast<const std::uint8_t*>(vertices),
                                 static_cast<std::size_t>(count) * std::max(stride, 0), stride, 0, &source);
    stream_.reset();
    return RecordDraw({"DrawPrimitiveUP", {N(type), primCount, stride}}, r, source);
}

Result RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, int minIndex, int numVertices,
                                               int primCount, const void* indices, Format indexFormat,
                                               const void* vertices, int stride) {
    DrawSource source;
    const std::size_t indexBytes =
        static_cast<std::size_t>(VertexCountFor(type, primCount)) * (indexFormat == Format::Index32 ? 4 : 2);
    const std::size_t vertexBytes =
        static_cast<std::size_t>(std::max(0, minIndex + numVertices)) * std::max(stride, 0);
    const Result r = PrepareIndexed(type, primCount, static_cast<const std::uint8_t*>(vertices), vertexBytes,
                                    stride, 0, indices, indexBytes, indexFormat, 0, &source);
    stream_.reset();
    indices_.reset();
    return RecordDraw(
        {"DrawIndexedPrimitiveUP", {N(type), minIndex, numVertices, primCount, N(indexFormat), stride}}, r,
        source);
}

Result RecordingDevice::CreateVertexBuffer(int size, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                           VertexBufferPtr* out) {
    DeviceCall call{"CreateVertexBuffer", {size, usage, fvf, N(pool)}};
    if (!out || size <= 0) {
        return Record(std::move(call), kInvalidCall);
    }
    *out = std::make_shared<CpuVertexBuffer>(this, size, usage, fvf);
    call.object = out->get();
    return Record(std::move(call));
}

Result RecordingDevice::CreateIndexBuffer(int size, std::uint32_t usage, Format format, Pool pool,
                                          IndexBufferPtr* out) {
    DeviceCall call{"CreateIndexBuffer", {size, usage, N(format), N(pool)}};
    if (!out || size <= 0 || (format != Format::Index16 && format != Format::Index32)) {
        return Record(std::move(call), kInvalidCall);
    }
    *out = std::make_shared<CpuIndexBuffer>(this, size, usage, format);
    call.object = out->get();
    return Record(std::move(call));
}

Result RecordingDevice::CreateTexture(int width, int height, int levels, std::uint32_t usage, Format format,
                                      Pool pool, TexturePtr* out) {
    DeviceCall call{"CreateTexture", {width, height, levels, usage, N(format), N(pool)}};
    if (!out || width <= 0 || height <= 0 || levels < 0 || !IsTextureFormat(format) ||
        width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) {
        return Record(std::move(call), kInvalidCall);
    }
    *out = std::make_shared<CpuTexture>(this, width, height, levels, usage, format, pool);
    call.object = out->get();
    return Record(std::move(call));
}

Result RecordingDevice::CreateDepthStencilSurface(int width, int height, Format format, SurfacePtr* out) {
    DeviceCall call{"CreateDepthStencilSurface", {width, height, N(format)}};
    if (!out || width <= 0 || height <= 0) {
        return Record(std::move(call), kInvalidCall);
    }
    *out = std::make_shared<PlainSurface>(
        this, SurfaceDesc{format, Usage::DepthStencil, Pool::Default, width, height});
    call.object = out->get();
    return Record(std::move(call));
}

Result RecordingDevice::SetRenderTarget(int index, SurfacePtr surface) {
    DeviceCall call{"SetRenderTarget", {index}, {}, surface.get()};
    if (index != 0 || !surface || !OwnsSurface(*surface) || !(surface->Desc().usage & Usage::RenderTarget)) {
        return Record(std::move(call), kInvalidCall);
    }
    const SurfaceDesc d = surface->Desc();
    renderTarget_ = std::move(surface);
    viewport_ = {0, 0, d.width, d.height, 0, 1};
    return Record(std::move(call));
}

Result RecordingDevice::GetRenderTarget(int index, SurfacePtr* out) const {
    if (index != 0 || !out) return kInvalidCall;
    *out = renderTarget_;
    return kOk;
}

Result RecordingDevice::SetDepthStencilSurface(SurfacePtr surface) {
    DeviceCall call{"SetDepthStencilSurface", {}, {}, surface.get()};
    if (surface && (!OwnsSurface(*surface) || !(surface->Desc().usage & Usage::DepthStencil))) {
        return Record(std::move(call), kInvalidCall);
    }
    depthStencil_ = std::move(surface);
    return Record(std::move(call));
}

Result RecordingDevice::GetDepthStencilSurface(SurfacePtr* out) const {
    if (!out) return kInvalidCall;
    *out = depthStencil_;
    return depthStencil_ ? kOk : kFail;
}

Result RecordingDevice::GetBackBuffer(SurfacePtr* out) const {
    if (!out) return kInvalidCall;
    *out = backBuffer_;
    return kOk;
}

// Nothing is drawn, so a render target reads back as transparent black.
Result RecordingDevice::GetRenderTargetData(const SurfacePtr& renderTarget, Image* out) {
    DeviceCall call{"GetRenderTargetData", {}, {}, renderTarget.get()};
    if (!out || !renderTarget || !OwnsSurface(*renderTarget) ||
        !(renderTarget->Desc().usage & Usage::RenderTarget)) {
        return Record(std::move(call), kInvalidCall);
    }
    const SurfaceDesc d = renderTarget->Desc();
    *out = Image(d.width, d.height, d.format);
    return Record(std::move(call));
}

// Texture levels receive the pixels; render targets keep nothing.
Result RecordingDevice::UpdateSurface(const Image& source, const SurfacePtr& destination) {
    DeviceCall call{"UpdateSurface", {source.width, source.height}, {}, destination.get()};
    if (!destination || !OwnsSurface(*destination) || !SameLayout(source, destination->Desc()))
        return Record(std::move(call), kInvalidCall);
    auto* level = dynamic_cast<TextureLevelSurface*>(destination.get());
    if (level && !level->GetTexture().IsRenderTarget())
        return Record(std::move(call), CopyImageToLevel(source, level->GetTexture(), level->Level()));
    return Record(std::move(call), kOk);
}

Result RecordingDevice::Clear(std::uint32_t flags, Color color, float z, std::uint32_t stencil) {
    return Record({"Clear", {flags, color, stencil}, {z}});
}

Result RecordingDevice::BeginScene() {
    return Record({"BeginScene", {}}, StateDevice::BeginScene());
}

Result RecordingDevice::EndScene() {
    return Record({"EndScene", {}}, StateDevice::EndScene());
}

Result RecordingDevice::Present() {
    return Record({"Present"});
}

Result RecordingDevice::SetViewport(const Viewport& viewport) {
    return Record({"SetViewport",
                   {viewport.x, viewport.y, viewport.width, viewport.height},
                   {viewport.minZ, viewport.maxZ}},
                  StateDevice::SetViewport(viewport));
}

// Programs are not compiled: sources that are empty or have no main function
// are refused, everything else is accepted with any uniform name.
Result RecordingDevice::CreateShaderProgram(std::string_view vertexSource, std::string_view fragmentSource,
                                            ShaderProgramPtr* out, std::string* log) {
    const bool valid = out && vertexSource.find("main") != std::string_view::npos &&
                       fragmentSource.find("main") != std::string_view::npos;
    if (valid)
        *out =
            std::make_shared<CpuShaderProgram>(this, std::string(vertexSource), std::string(fragmentSource));
    if (!valid && log) *log = "no main function";
    return Record({"CreateShaderProgram"}, valid ? kOk : kFail);
}

Result RecordingDevice::SetShaderProgram(ShaderProgramPtr program) {
    const void* object = program.get();
    return Record({"SetShaderProgram", {}, {}, object}, StateDevice::SetShaderProgram(std::move(program)));
}

// Records the first register and the count, with the values when the call
// is valid.
Result RecordingDevice::SetVertexShaderConstantF(int startRegister, const float* data, int vector4Count) {
    DeviceCall call{"SetVertexShaderConstantF", {startRegister, vector4Count}};
    const Result result = registers_.Set(startRegister, data, vector4Count);
    if (Succeeded(result)) call.floats.assign(data, data + 4 * static_cast<std::size_t>(vector4Count));
    return Record(std::move(call), result);
}

Result RecordingDevice::GetVertexShaderConstantF(int startRegister, float* data, int vector4Count) const {
    return registers_.Get(startRegister, data, vector4Count);
}

// Only a mixed device can switch.
Result RecordingDevice::SetSoftwareVertexProcessing(bool software) {
    const bool mixed = (behaviorFlags_ & CreateFlags::MixedVertexProcessing) != 0;
    if (mixed) softwareVertexProcessing_ = software;
    return Record({"SetSoftwareVertexProcessing", {software ? 1 : 0}}, mixed ? kOk : kInvalidCall);
}

int RecordingDevice::BackBufferWidth() const {
    return backBuffer_->Desc().width;
}

int RecordingDevice::BackBufferHeight() const {
    return backBuffer_->Desc().height;
}

Result RecordingDevice::Resize(int width, int height) {
    DeviceCall call{"Resize", {width, height}};
    if (width <= 0 || height <= 0) {
        return Record(std::move(call), kInvalidCall);
    }
    backBuffer_->SetSize(width, height);
    autoDepth_->SetSize(width, height);
    if (renderTarget_ == backBuffer_) viewport_ = {0, 0, width, height, 0, 1};
    return Record(std::move(call));
}

}  // namespace gfx
