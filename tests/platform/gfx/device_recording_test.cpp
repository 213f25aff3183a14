// The recording device, and the parts every device shares with it: vertex
// format layouts, the documented state defaults, CPU locking of textures and
// buffers, and resource ownership.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/recording.h"

namespace {

using namespace gfx;

TEST(FvfLayoutTest, SizesAndOffsetsOfTheFormatsTheGameUses) {
    struct Case {
        std::uint32_t fvf;
        int size, diffuse, tex0, tex1;
    } cases[] = {
        {FVF::XYZ | FVF::Diffuse, 16, 12, -1, -1},
        {FVF::XYZRHW | FVF::Diffuse | FVF::Tex1, 28, 16, 20, -1},
        {FVF::XYZ | FVF::Tex2, 28, -1, 12, 20},
        {FVF::XYZ | FVF::Diffuse | FVF::Tex1, 24, 12, 16, -1},
        {FVF::XYZ | FVF::Normal | FVF::Tex1, 32, -1, 24, -1},
        {FVF::XYZB2 | FVF::Normal | FVF::Diffuse | FVF::Specular, 40, 32, -1, -1},
        {FVF::XYZ | FVF::Tex2 | FVF::TexCoordSize1(0) | FVF::TexCoordSize4(1), 32, -1, 12, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fvf 0x" << std::hex << c.fvf);
        const FvfLayout l = ComputeFvfLayout(c.fvf);
        ASSERT_TRUE(l.valid);
        EXPECT_EQ(l.size, c.size);
        EXPECT_EQ(l.diffuse, c.diffuse);
        EXPECT_EQ(l.texCoord[0], c.tex0);
        EXPECT_EQ(l.texCoord[1], c.tex1);
    }
    EXPECT_FALSE(ComputeFvfLayout(FVF::Diffuse).valid);  // no position
    EXPECT_TRUE(ComputeFvfLayout(FVF::XYZRHW).pretransformed);
}

TEST(RecordingDeviceTest, RecordsAShortFrameWithArgumentsAndVertexBytes) {
    RecordingDevice device(320, 240);
    struct Vertex {
        float x, y, z;
        Color color;
    } tri[3] = {{0, 0, 0, 0xFFFF0000}, {1, 0, 0, 0xFF00FF00}, {0, 1, 0, 0xFF0000FF}};

    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF102030, 1.0f, 0);
    device.BeginScene();
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device.SetTransform(TransformType::World, math::Matrix{});
    device.SetFVF(FVF::XYZ | FVF::Diffuse);
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vertex));
    device.EndScene();
    device.Present();

    const auto& calls = device.Calls();
    ASSERT_EQ(calls.size(), 8u);
    const char* names[] = {"Clear",  "BeginScene",      "SetRenderState", "SetTransform",
                           "SetFVF", "DrawPrimitiveUP", "EndScene",       "Present"};
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].name, names[i]);
    EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{3, 0xFF102030, 0}));
    EXPECT_EQ(calls[0].floats, (std::vector<float>{1.0f}));
    EXPECT_EQ(calls[2].args, (std::vector<std::int64_t>{19, 5}));
    EXPECT_EQ(calls[3].args, (std::vector<std::int64_t>{256}));
    EXPECT_EQ(calls[3].floats.size(), 16u);
    const DeviceCall& draw = calls[5];
    EXPECT_EQ(draw.result, kOk);
    EXPECT_EQ(draw.args, (std::vector<std::int64_t>{4, 1, 16}));
    ASSERT_EQ(draw.data.size(), sizeof tri);
    EXPECT_EQ(std::memcmp(draw.data.data(), tri, sizeof tri), 0);
    EXPECT_EQ(device.CountOf("SetRenderState"), 1);
    std::uint32_t value = 0;
    device.GetRenderState(RenderState::SrcBlend, &value);
    EXPECT_EQ(value, 5u);
}

TEST(RecordingDeviceTest, DrawsAreValidatedAndFailuresRecorded) {
    RecordingDevice device;
    const float vertices[3 * 3] = {};
    device.SetFVF(FVF::XYZ);
    EXPECT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, vertices, 12),
              kInvalidCall);  // no scene
    device.BeginScene();
    EXPECT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, vertices, 8),
              kInvalidCall);                                                           // stride too small
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kInvalidCall);  // no stream

    IndexBufferPtr ib;
    VertexBufferPtr vb;
    ASSERT_EQ(device.CreateIndexBuffer(6 * 2, Usage::Dynamic | Usage::WriteOnly, Format::Index16,
                                       Pool::Default, &ib),
              kOk);
    ASSERT_EQ(device.CreateVertexBuffer(4 * 12, Usage::WriteOnly, FVF::XYZ, Pool::Default, &vb), kOk);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, Lock::Discard), kOk);
    EXPECT_EQ(ib->Lock(0, 0, &data, 0), kInvalidCall);  // locks do not nest
    const std::uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device.SetIndices(ib);
    device.SetStreamSource(0, vb, 0, 12);
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), kOk);
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 4, 0, 2),
              kInvalidCall);  // index 3+1
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 3, 2),
              kInvalidCall);  // past the end
    EXPECT_EQ(device.CallsNamed("DrawIndexedPrimitive").back().result, kInvalidCall);

    // A resource of another device is refused.
    RecordingDevice other;
    TexturePtr foreign;
    ASSERT_EQ(other.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &foreign), kOk);
    EXPECT_EQ(device.SetTexture(0, foreign), kInvalidCall);
    EXPECT_EQ(device.SetRenderTarget(0, foreign->GetSurfaceLevel(0)), kInvalidCall);
}

TEST(RecordingDeviceTest, StartsWithTheDocumentedDefaults) {
    RecordingDevice device;
    struct Case {
        RenderState state;
        std::uint32_t value;
    } cases[] = {
        {RenderState::CullMode, 3},
        {RenderState::ZEnable, 1},
        {RenderState::ZFunc, 4},
        {RenderState::SrcBlend, 2},
        {RenderState::DestBlend, 1},
        {RenderState::Lighting, 1},
        {RenderState::AlphaFunc, 8},
        {RenderState::ColorVertex, 1},
        {RenderState::FogEnd, FloatBits(1)},
        {RenderState::TextureFactor, ~0u},
        {RenderState::ColorWriteEnable, 0xF},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0;
        ASSERT_EQ(device.GetRenderState(c.state, &value), kOk);
        EXPECT_EQ(value, c.value) << "state " << static_cast<int>(c.state);
    }
    std::uint32_t op0 = 0, op1 = 0, index1 = 0, minFilter = 0;
    device.GetTextureStageState(0, TextureStageState::ColorOp, &op0);
    device.GetTextureStageState(1, TextureStageState::ColorOp, &op1);
    device.GetTextureStageState(1, TextureStageState::TexCoordIndex, &index1);
    device.GetSamplerState(0, SamplerState::MinFilter, &minFilter);
    EXPECT_EQ(op0, 4u);
    EXPECT_EQ(op1, 1u);
    EXPECT_EQ(index1, 1u);
    EXPECT_EQ(minFilter, 1u);
    Viewport v;
    device.GetViewport(&v);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
    EXPECT_EQ(device.SetRenderState(static_cast<RenderState>(400), 1u), kInvalidCall);
    EXPECT_EQ(device.SetTextureStageState(8, TextureStageState::ColorOp, 1u), kInvalidCall);
    EXPECT_EQ(device.SetTransform(static_cast<TransformType>(5), math::Matrix{}), kInvalidCall);
    // Enabling a light that was never set gives the default white light.
    ASSERT_EQ(device.LightEnable(3, true), kOk);
    Light light;
    ASSERT_EQ(device.GetLight(3, &light), kOk);
    EXPECT_EQ(light.type, LightType::Directional);
    EXPECT_EQ(light.diffuse.r, 1.0f);
    EXPECT_EQ(light.direction.z, 1.0f);
}

TEST(RecordingDeviceTest, TexturesLockOnCpuMemoryAndBuildTheirMipChain) {
    RecordingDevice device;
    TexturePtr texture;
    ASSERT_EQ(device.CreateTexture(4, 2, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    ASSERT_EQ(texture->LevelCount(), 3);  // 4x2, 2x1, 1x1
    SurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), kOk);
    EXPECT_EQ(desc.width, 2);
    EXPECT_EQ(desc.height, 1);

    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kInvalidCall);
    ASSERT_EQ(locked.pitch, 16);
    const std::uint32_t row0[4] = {0xFF000000, 0xFF0000FF, 0x00FF0000, 0x00FF0000};
    const std::uint32_t row1[4] = {0xFF000000, 0xFF0000FF, 0x00000000, 0x00000000};
    std::memcpy(locked.bits, row0, 16);
    std::memcpy(static_cast<std::uint8_t*>(locked.bits) + 16, row1, 16);
    ASSERT_EQ(texture->UnlockRect(0), kOk);
    EXPECT_EQ(texture->UnlockRect(0), kInvalidCall);
    texture->GenerateMipSubLevels();

    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, Lock::ReadOnly), kOk);
    std::uint32_t level1[2];
    std::memcpy(level1, locked.bits, sizeof level1);
    texture->UnlockRect(1);
    EXPECT_EQ(level1[0], 0xFF000080u);  // blue 255 and 0 twice each: 127.5 rounds up
    EXPECT_EQ(level1[1], 0x00800000u);

    // A sub-rectangle points into the level; one past the edge is refused.
    const Rect inside{1, 1, 3, 2}, outside{3, 0, 5, 1};
    ASSERT_EQ(texture->LockRect(0, &locked, &inside, 0), kOk);
    std::uint32_t first;
    std::memcpy(&first, locked.bits, 4);
    EXPECT_EQ(first, 0xFF0000FFu);
    texture->UnlockRect(0);
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), kInvalidCall);
}

TEST(RecordingDeviceTest, RenderTargetsFollowTheSurfaceAndResetTheViewport) {
    RecordingDevice device(640, 480);
    TexturePtr target;
    ASSERT_EQ(device.CreateTexture(128, 64, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target),
              kOk);
    SurfacePtr back;
    device.GetRenderTarget(0, &back);
    SurfacePtr level = target->GetSurfaceLevel(0);
    ASSERT_EQ(device.SetRenderTarget(0, level), kOk);
    Viewport v;
    device.GetViewport(&v);
    EXPECT_EQ(v.width, 128);
    EXPECT_EQ(v.height, 64);
    SurfacePtr current;
    device.GetRenderTarget(0, &current);
    EXPECT_EQ(current, level);
    Image image;
    ASSERT_EQ(device.GetRenderTargetData(level, &image), kOk);
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 64);

    SurfacePtr depth;
    ASSERT_EQ(device.CreateDepthStencilSurface(128, 64, Format::D24S8, &depth), kOk);
    EXPECT_EQ(device.SetRenderTarget(0, depth), kInvalidCall);  // a depth surface is no colour target
    ASSERT_EQ(device.SetRenderTarget(0, back), kOk);
    ASSERT_EQ(device.Resize(320, 200), kOk);
    device.GetViewport(&v);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(back->Desc().height, 200);
}

}  // namespace
