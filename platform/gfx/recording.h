// A device that draws nothing and records every call with its arguments, for
// unit tests of drawing code. It validates like a real device (scene bracket,
// buffer ranges, state numbers), keeps every state for the getters, and its
// buffers and textures lock on CPU memory like the real ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device_state.h"
#include "platform/gfx/shader.h"

namespace gfx {

struct DeviceCall {
    DeviceCall(std::string name, std::vector<std::int64_t> args = {}, std::vector<float> floats = {},
               const void* object = nullptr)
        : name(std::move(name)), args(std::move(args)), floats(std::move(floats)), object(object) {}

    std::string name;                // the member's name, e.g. "SetRenderState"
    std::vector<std::int64_t> args;  // integer arguments in call order (enums as their numbers)
    std::vector<float> floats;       // float arguments: matrices row by row, colours, depths
    const void* object = nullptr;    // the resource passed, if any
    std::vector<std::uint8_t> data;  // draws: the bytes of the vertices drawn
    Result result = kOk;

    std::string ToString() const;
};

class RecordingDevice : public StateDevice {
public:
    using StateDevice::SetRenderState;
    using StateDevice::SetSamplerState;
    using StateDevice::SetTextureStageState;

    explicit RecordingDevice(int width = 800, int height = 600);

    const std::vector<DeviceCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // The calls with the given name, in order.
    std::vector<DeviceCall> CallsNamed(const std::string& name) const;
    int CountOf(const std::string& name) const;
    // Caps the code under test will see.
    Caps& MutableCaps() { return caps_; }
    // The vertex processing the device reports (mixed unless changed).
    void SetBehaviorFlags(std::uint32_t flags) { behaviorFlags_ = flags; }

    Result SetRenderState(RenderState state, std::uint32_t value) override;
    Result SetTextureStageState(int stage, TextureStageState type, std::uint32_t value) override;
    Result SetSamplerState(int sampler, SamplerState type, std::uint32_t value) override;
    Result SetTransform(TransformType type, const math::Matrix& matrix) override;
    Result SetLight(int index, const Light& light) override;
    Result LightEnable(int index, bool enable) override;
    Result SetMaterial(const Material& material) override;
    Result SetTexture(int stage, TexturePtr texture) override;
    Result SetFVF(std::uint32_t fvf) override;
    Result SetStreamSource(int stream, VertexBufferPtr buffer, int offsetBytes, int stride) override;
    Result SetIndices(IndexBufferPtr buffer) override;

    Result DrawPrimitive(PrimitiveType type, int startVertex, int primCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, int baseVertexIndex, int minIndex, int numVertices,
                                int startIndex, int primCount) override;
    Result DrawPrimitiveUP(PrimitiveType type, int primCount, const void* vertices, int stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, int minIndex, int numVertices, int primCount,
                                  const void* indices, Format indexFormat, const void* vertices,
                                  int stride) override;

    Result CreateVertexBuffer(int size, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                              VertexBufferPtr* out) override;
    Result CreateIndexBuffer(int size, std::uint32_t usage, Format format, Pool pool,
                             IndexBufferPtr* out) override;
    Result CreateTexture(int width, int height, int levels, std::uint32_t usage, Format format, Pool pool,
                         TexturePtr* out) override;
    Result CreateDepthStencilSurface(int width, int height, Format format, SurfacePtr* out) override;

    Result SetRenderTarget(int index, SurfacePtr surface) override;
    Result GetRenderTarget(int index, SurfacePtr* out) const override;
    Result SetDepthStencilSurface(SurfacePtr surface) override;
    Result GetDepthStencilSurface(SurfacePtr* out) const override;
    Result GetBackBuffer(SurfacePtr* out) const override;
    Result GetRenderTargetData(const SurfacePtr& renderTarget, Image* out) override;
    Result UpdateSurface(const Image& source, const SurfacePtr& destination) override;

    Result Clear(std::uint32_t flags, Color color, float z, std::uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result SetViewport(const Viewport& viewport) override;

    Result CreateShaderProgram(std::string_view vertexSource, std::string_view fragmentSource,
                               ShaderProgramPtr* out, std::string* log) override;
    Result SetShaderProgram(ShaderProgramPtr program) override;
    Result SetVertexShaderConstantF(int startRegister, const float* data, int vector4Count) override;
    Result GetVertexShaderConstantF(int startRegister, float* data, int vector4Count) const override;
    std::uint32_t BehaviorFlags() const override { return behaviorFlags_; }
    Result SetSoftwareVertexProcessing(bool software) override;
    bool GetSoftwareVertexProcessing() const override { return softwareVertexProcessing_; }

    int BackBufferWidth() const override;
    int BackBufferHeight() const override;
    Result Resize(int width, int height) override;

private:
    Result Record(DeviceCall call, Result result = kOk);
    Result RecordDraw(DeviceCall call, Result prepared, const DrawSource& source);
    bool OwnsSurface(const Surface& s) const;

    std::vector<DeviceCall> calls_;
    std::shared_ptr<PlainSurface> backBuffer_;
    std::shared_ptr<PlainSurface> autoDepth_;
    SurfacePtr renderTarget_;
    SurfacePtr depthStencil_;
    VertexShaderRegisters registers_;
    std::uint32_t behaviorFlags_ = CreateFlags::MixedVertexProcessing;
    bool softwareVertexProcessing_ = false;
};

}  // namespace gfx
