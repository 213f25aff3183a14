// The state every device keeps the same way: render, texture-stage and
// sampler states with their documented defaults, transforms, lights,
// material, bound textures and streams, viewport and scene bracket. Devices
// derive from it and override the setters they need to observe (calling the
// base first), so the getters and the validation are shared.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/device_cpu.h"

namespace gfx {

class StateDevice : public Device {
public:
    using Device::SetRenderState;
    using Device::SetSamplerState;
    using Device::SetTextureStageState;

    StateDevice() { ResetStates(); }

    const Caps& GetCaps() const override { return caps_; }

    Result SetRenderState(RenderState state, std::uint32_t value) override {
        const int i = static_cast<int>(state);
        if (i < 0 || i >= kRenderStateCount) return kInvalidCall;
        renderStates_[i] = value;
        return kOk;
    }
    Result GetRenderState(RenderState state, std::uint32_t* value) const override {
        const int i = static_cast<int>(state);
        if (!value || i < 0 || i >= kRenderStateCount) return kInvalidCall;
        *value = renderStates_[i];
        return kOk;
    }
    Result SetTextureStageState(int stage, TextureStageState type, std::uint32_t value) override {
        const int i = static_cast<int>(type);
        if (stage < 0 || stage >= kMaxTextureStages || i < 0 || i >= kTextureStageStateCount)
            return kInvalidCall;
        stageStates_[stage][i] = value;
        return kOk;
    }
    Result GetTextureStageState(int stage, TextureStageState type, std::uint32_t* value) const override {
        const int i = static_cast<int>(type);
        if (!value || stage < 0 || stage >= kMaxTextureStages || i < 0 || i >= kTextureStageStateCount)
            return kInvalidCall;
        *value = stageStates_[stage][i];
        return kOk;
    }
    Result SetSamplerState(int sampler, SamplerState type, std::uint32_t value) override {
        const int i = static_cast<int>(type);
        if (sampler < 0 || sampler >= kMaxSamplers || i < 0 || i >= kSamplerStateCount) return kInvalidCall;
        samplerStates_[sampler][i] = value;
        return kOk;
    }
    Result GetSamplerState(int sampler, SamplerState type, std::uint32_t* value) const override {
        const int i = static_cast<int>(type);
        if (!value || sampler < 0 || sampler >= kMaxSamplers || i < 0 || i >= kSamplerStateCount)
            return kInvalidCall;
        *value = samplerStates_[sampler][i];
        return kOk;
    }

    Result SetTransform(TransformType type, const math::Matrix& matrix) override {
        math::Matrix* slot = TransformSlot(type);
        if (!slot) return kInvalidCall;
        *slot = matrix;
        return kOk;
    }
    Result GetTransform(TransformType type, math::Matrix* matrix) const override {
        const math::Matrix* slot = const_cast<StateDevice*>(this)->TransformSlot(type);
        if (!slot || !matrix) return kInvalidCall;
        *matrix = *slot;
        return kOk;
    }

    Result SetLight(int index, const Light& light) override {
        if (index < 0 || index >= kMaxLights) return kInvalidCall;
        if (light.type != LightType::Point && light.type != LightType::Spot &&
            light.type != LightType::Directional)
            return kInvalidCall;
        lights_[index] = light;
        lightSet_[index] = true;
        return kOk;
    }
    Result GetLight(int index, Light* light) const override {
        if (!light || index < 0 || index >= kMaxLights || !lightSet_[index]) return kInvalidCall;
        *light = lights_[index];
        return kOk;
    }
    // Enabling a light that was never set gives it the default light: white,
    // directional, pointing down +z.
    Result LightEnable(int index, bool enable) override {
        if (index < 0 || index >= kMaxLights) return kInvalidCall;
        if (!lightSet_[index]) {
            lights_[index] = Light{};
            lights_[index].diffuse = {1, 1, 1, 0};
            lightSet_[index] = true;
        }
        lightEnabled_[index] = enable;
        return kOk;
    }
    Result GetLightEnable(int index, bool* enable) const override {
        if (!enable || index < 0 || index >= kMaxLights) return kInvalidCall;
        *enable = lightEnabled_[index];
        return kOk;
    }
    Result SetMaterial(const Material& material) override {
        material_ = material;
        return kOk;
    }
    Result GetMaterial(Material* material) const override {
        if (!material) return kInvalidCall;
        *material = material_;
        return kOk;
    }

    Result SetTexture(int stage, TexturePtr texture) override {
        if (stage < 0 || stage >= kMaxTextureStages) return kInvalidCall;
        if (texture && !OwnsTexture(*texture)) return kInvalidCall;
        textures_[stage] = std::move(texture);
        return kOk;
    }
    TexturePtr GetTexture(int stage) const override {
        if (stage < 0 || stage >= kMaxTextureStages) return nullptr;
        return textures_[stage];
    }

    Result SetFVF(std::uint32_t fvf) override {
        fvf_ = fvf;
        return kOk;
    }
    std::uint32_t GetFVF() const override { return fvf_; }
    Result SetStreamSource(int stream, VertexBufferPtr buffer, int offsetBytes, int stride) override {
        if (stream != 0 || offsetBytes < 0 || stride < 0) return kInvalidCall;
        if (buffer && !Owns(buffer.get())) return kInvalidCall;
        stream_ = std::move(buffer);
        streamOffset_ = offsetBytes;
        streamStride_ = stride;
        return kOk;
    }
    Result SetIndices(IndexBufferPtr buffer) override {
        if (buffer && !Owns(buffer.get())) return kInvalidCall;
        indices_ = std::move(buffer);
        return kOk;
    }

    Result BeginScene() override {
        if (inScene_) return kInvalidCall;
        inScene_ = true;
        return kOk;
    }
    Result EndScene() override {
        if (!inScene_) return kInvalidCall;
        inScene_ = false;
        return kOk;
    }

    Result SetViewport(const Viewport& viewport) override {
        if (viewport.width <= 0 || viewport.height <= 0 || viewport.x < 0 || viewport.y < 0)
            return kInvalidCall;
        if (viewport.minZ < 0 || viewport.maxZ > 1 || viewport.minZ > viewport.maxZ) return kInvalidCall;
        viewport_ = viewport;
        return kOk;
    }
    Result SetShaderProgram(ShaderProgramPtr program) override {
        program_ = std::move(program);
        return kOk;
    }
    ShaderProgramPtr GetShaderProgram() const override { return program_; }

    Result GetViewport(Viewport* viewport) const override {
        if (!viewport) return kInvalidCall;
        *viewport = viewport_;
        return kOk;
    }

    std::uint32_t RS(RenderState s) const { return renderStates_[static_cast<int>(s)]; }
    float RSFloat(RenderState s) const { return BitsFloat(RS(s)); }
    std::uint32_t TSS(int stage, TextureStageState t) const {
        return stageStates_[stage][static_cast<int>(t)];
    }
    std::uint32_t Sampler(int sampler, SamplerState t) const {
        return samplerStates_[sampler][static_cast<int>(t)];
    }

protected:
    // Whether a resource was made by this device.
    bool Owns(const CpuVertexBuffer* b) const { return b->Owner() == this; }
    bool Owns(const VertexBuffer* b) const {
        auto* cpu = dynamic_cast<const CpuVertexBuffer*>(b);
        return cpu && Owns(cpu);
    }
    bool Owns(const IndexBuffer* b) const {
        auto* cpu = dynamic_cast<const CpuIndexBuffer*>(b);
        return cpu && cpu->Owner() == this;
    }
    bool OwnsTexture(const Texture& t) const {
        auto* cpu = dynamic_cast<const CpuTexture*>(&t);
        return cpu && cpu->Owner() == this;
    }

    void ResetStates() {
        renderStates_.fill(0);
        auto rs = [this](RenderState s, std::uint32_t v) { renderStates_[static_cast<int>(s)] = v; };
        auto rsf = [&](RenderState s, float v) { rs(s, FloatBits(v)); };
        rs(RenderState::ZEnable, 1);
        rs(RenderState::FillMode, static_cast<std::uint32_t>(Fill::Solid));
        rs(RenderState::ShadeMode, static_cast<std::uint32_t>(Shade::Gouraud));
        rs(RenderState::ZWriteEnable, 1);
        rs(RenderState::LastPixel, 1);
        rs(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
        rs(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::Zero));
        rs(RenderState::CullMode, static_cast<std::uint32_t>(Cull::CCW));
        rs(RenderState::ZFunc, static_cast<std::uint32_t>(Cmp::LessEqual));
        rs(RenderState::AlphaFunc, static_cast<std::uint32_t>(Cmp::Always));
        rsf(RenderState::FogEnd, 1.0f);
        rsf(RenderState::FogDensity, 1.0f);
        rs(RenderState::StencilFail, static_cast<std::uint32_t>(StencilOp::Keep));
        rs(RenderState::StencilZFail, static_cast<std::uint32_t>(StencilOp::Keep));
        rs(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Keep));
        rs(RenderState::StencilFunc, static_cast<std::uint32_t>(Cmp::Always));
        rs(RenderState::StencilMask, 0xFFFFFFFFu);
        rs(RenderState::StencilWriteMask, 0xFFFFFFFFu);
        rs(RenderState::TextureFactor, 0xFFFFFFFFu);
        rs(RenderState::Clipping, 1);
        rs(RenderState::Lighting, 1);
        rs(RenderState::ColorVertex, 1);
        rs(RenderState::LocalViewer, 1);
        rs(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Color1));
        rs(RenderState::SpecularMaterialSource, static_cast<std::uint32_t>(MaterialSource::Color2));
        rsf(RenderState::PointSize, 1.0f);
        rsf(RenderState::PointSizeMin, 1.0f);
        rsf(RenderState::PointSizeMax, 64.0f);
        rs(RenderState::MultisampleAntialias, 1);
        rs(RenderState::MultisampleMask, 0xFFFFFFFFu);
        rs(RenderState::ColorWriteEnable, 0xF);
        rs(RenderState::BlendOp, static_cast<std::uint32_t>(BlendOp::Add));
        rs(RenderState::SrcBlendAlpha, static_cast<std::uint32_t>(Blend::One));
        rs(RenderState::DestBlendAlpha, static_cast<std::uint32_t>(Blend::Zero));
        rs(RenderState::BlendOpAlpha, static_cast<std::uint32_t>(BlendOp::Add));

        for (int s = 0; s < kMaxTextureStages; ++s) {
            auto& st = stageStates_[s];
            st.fill(0);
            auto set = [&st](TextureStageState t, std::uint32_t v) { st[static_cast<int>(t)] = v; };
            set(TextureStageState::ColorOp,
                static_cast<std::uint32_t>(s == 0 ? TextureOp::Modulate : TextureOp::Disable));
            set(TextureStageState::ColorArg1, TA::Texture);
            set(TextureStageState::ColorArg2, TA::Current);
            set(TextureStageState::AlphaOp,
                static_cast<std::uint32_t>(s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
            set(TextureStageState::AlphaArg1, TA::Texture);
            set(TextureStageState::AlphaArg2, TA::Current);
            set(TextureStageState::TexCoordIndex, static_cast<std::uint32_t>(s));
            set(TextureStageState::ColorArg0, TA::Current);
            set(TextureStageState::AlphaArg0, TA::Current);
            set(TextureStageState::ResultArg, TA::Current);
        }
        for (auto& sm : samplerStates_) {
            sm.fill(0);
            auto set = [&sm](SamplerState t, std::uint32_t v) { sm[static_cast<int>(t)] = v; };
            set(SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Wrap));
            set(SamplerState::AddressV, static_cast<std::uint32_t>(TextureAddress::Wrap));
            set(SamplerState::AddressW, static_cast<std::uint32_t>(TextureAddress::Wrap));
            set(SamplerState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
            set(SamplerState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
            set(SamplerState::MaxAnisotropy, 1);
        }
    }

    math::Matrix* TransformSlot(TransformType type) {
        const int t = static_cast<int>(type);
        if (type == TransformType::View) return &view_;
        if (type == TransformType::Projection) return &projection_;
        if (t >= 16 && t < 16 + kMaxTextureStages) return &textureMatrices_[t - 16];
        if (t >= 256 && t < 256 + 4) return &world_[t - 256];
        return nullptr;
    }

    // What a draw reads, validated against the buffers so a bad count or index
    // fails with kInvalidCall instead of reading past the data.
    struct DrawSource {
        FvfLayout layout;
        PrimitiveType type = PrimitiveType::TriangleList;
        const std::uint8_t* vertices = nullptr;  // first vertex (base vertex applied)
        int stride = 0;
        int vertexCount = 0;            // vertices drawn (non-indexed) or addressable (indexed)
        const void* indices = nullptr;  // null for non-indexed draws
        Format indexFormat = Format::Index16;
        int indexCount = 0;
    };

    Result PrepareDraw(PrimitiveType type, int primCount, const std::uint8_t* data, std::size_t bytes,
                       int stride, int first, DrawSource* out) const {
        if (!inScene_ || !data) return kInvalidCall;
        out->layout = ComputeFvfLayout(fvf_);
        const int count = VertexCountFor(type, primCount);
        if (!out->layout.valid || count == 0 || stride < out->layout.size || first < 0) return kInvalidCall;
        const std::size_t available = stride > 0 ? bytes / static_cast<std::size_t>(stride) : 0;
        if (static_cast<std::size_t>(first) + count > available) return kInvalidCall;
        out->type = type;
        out->vertices = data + static_cast<std::size_t>(first) * stride;
        out->stride = stride;
        out->vertexCount = count;
        return kOk;
    }

    Result PrepareStreamDraw(PrimitiveType type, int startVertex, int primCount, DrawSource* out) const {
        auto* vb = static_cast<const CpuVertexBuffer*>(stream_.get());
        if (!vb || streamOffset_ > vb->Size()) return kInvalidCall;
        return PrepareDraw(type, primCount, vb->Data() + streamOffset_, vb->Size() - streamOffset_,
                           streamStride_, startVertex, out);
    }

    // Indexed draws: every index (plus the base vertex) must name a vertex
    // inside the data.
    Result PrepareIndexed(PrimitiveType type, int primCount, const std::uint8_t* data, std::size_t bytes,
                          int stride, int baseVertex, const void* indices, std::size_t indexBytes,
                          Format indexFormat, int startIndex, DrawSource* out) const {
        const int count = VertexCountFor(type, primCount);
        if (!inScene_ || !data || !indices || count == 0 || startIndex < 0 || baseVertex < 0)
            return kInvalidCall;
        const int indexSize = indexFormat == Format::Index32 ? 4 : indexFormat == Format::Index16 ? 2 : 0;
        if (indexSize == 0) return kInvalidCall;
        if ((static_cast<std::size_t>(startIndex) + count) * indexSize > indexBytes) return kInvalidCall;
        out->layout = ComputeFvfLayout(fvf_);
        if (!out->layout.valid || stride < out->layout.size) return kInvalidCall;
        const std::size_t available = bytes / static_cast<std::size_t>(stride);
        if (static_cast<std::size_t>(baseVertex) >= available) return kInvalidCall;
        const auto* first =
            static_cast<const std::uint8_t*>(indices) + static_cast<std::size_t>(startIndex) * indexSize;
        std::uint32_t maxIndex = 0;
        for (int i = 0; i < count; ++i) {
            std::uint32_t v;
            if (indexSize == 2) {
                std::uint16_t s;
                std::memcpy(&s, first + 2 * i, 2);
                v = s;
            } else {
                std::memcpy(&v, first + 4 * i, 4);
            }
            maxIndex = std::max(maxIndex, v);
        }
        if (maxIndex >= available - baseVertex) return kInvalidCall;
        out->type = type;
        out->vertices = data + static_cast<std::size_t>(baseVertex) * stride;
        out->stride = stride;
        out->vertexCount = static_cast<int>(maxIndex) + 1;
        out->indices = first;
        out->indexFormat = indexFormat;
        out->indexCount = count;
        return kOk;
    }

    Result PrepareStreamIndexed(PrimitiveType type, int baseVertex, int startIndex, int primCount,
                                DrawSource* out) const {
        auto* vb = static_cast<const CpuVertexBuffer*>(stream_.get());
        auto* ib = static_cast<const CpuIndexBuffer*>(indices_.get());
        if (!vb || !ib || streamOffset_ > vb->Size()) return kInvalidCall;
        return PrepareIndexed(type, primCount, vb->Data() + streamOffset_, vb->Size() - streamOffset_,
                              streamStride_, baseVertex, ib->Data(), ib->Size(), ib->IndexFormat(),
                              startIndex, out);
    }

    Caps caps_;
    std::array<std::uint32_t, kRenderStateCount> renderStates_{};
    std::array<std::array<std::uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates_{};
    std::array<std::array<std::uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates_{};
    math::Matrix view_, projection_;
    std::array<math::Matrix, 4> world_{};
    std::array<math::Matrix, kMaxTextureStages> textureMatrices_{};
    std::array<Light, kMaxLights> lights_{};
    std::array<bool, kMaxLights> lightSet_{};
    std::array<bool, kMaxLights> lightEnabled_{};
    Material material_;
    std::array<TexturePtr, kMaxTextureStages> textures_{};
    std::uint32_t fvf_ = 0;
    VertexBufferPtr stream_;
    int streamOffset_ = 0;
    int streamStride_ = 0;
    IndexBufferPtr indices_;
    bool inScene_ = false;
    Viewport viewport_;
    ShaderProgramPtr program_;
};

}  // namespace gfx
