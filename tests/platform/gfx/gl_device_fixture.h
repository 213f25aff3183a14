// The headless OpenGL device fixture shared by the device's pixel tests:
// a small back buffer cleared to black, helpers that draw pre-transformed and
// untransformed geometry, read pixels back and compare them with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pixels.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/matrix.h"

namespace gltest {

using namespace gfx;
using gfxtest::FromColor;
using gfxtest::Near;
using gfxtest::PixelAt;
using gfxtest::Rgba;

constexpr int kSize = 64;

struct ScreenVertex {
    float x, y, z, rhw;
    Color color;
    float u, v;
};
constexpr std::uint32_t kScreenFvf = FVF::XYZRHW | FVF::Diffuse | FVF::Tex1;

struct ColorVertex {
    float x, y, z;
    Color color;
};
constexpr std::uint32_t kColorFvf = FVF::XYZ | FVF::Diffuse;

struct NormalVertex {
    float x, y, z, nx, ny, nz;
};
constexpr std::uint32_t kNormalFvf = FVF::XYZ | FVF::Normal;

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        device_ = CreateHeadlessDevice(kSize, kSize, &error);
        ASSERT_TRUE(device_) << error;
        ASSERT_EQ(device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0), kOk);
        // Plain colour output: no lighting, no alpha test, no culling.
        device_->SetRenderState(RenderState::Lighting, 0u);
        device_->SetRenderState(RenderState::CullMode, Cull::None);
    }

    Image BackBuffer() {
        SurfacePtr back;
        EXPECT_EQ(device_->GetBackBuffer(&back), kOk);
        Image image;
        EXPECT_EQ(device_->GetRenderTargetData(back, &image), kOk);
        return image;
    }

    // Draws pre-transformed triangles inside a scene.
    void DrawScreen(const std::vector<ScreenVertex>& v, PrimitiveType type = PrimitiveType::TriangleList) {
        device_->SetFVF(kScreenFvf);
        ASSERT_EQ(device_->BeginScene(), kOk);
        const int prims = type == PrimitiveType::TriangleList ? static_cast<int>(v.size()) / 3
                                                              : static_cast<int>(v.size()) - 2;
        EXPECT_EQ(device_->DrawPrimitiveUP(type, prims, v.data(), sizeof(ScreenVertex)), kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }

    // A pixel rectangle [l, r) x [t, b) as two triangles.
    static std::vector<ScreenVertex> Rect(float l, float t, float r, float b, Color c, float z = 0.5f) {
        return {{l, t, z, 1, c, 0, 0}, {r, t, z, 1, c, 1, 0}, {r, b, z, 1, c, 1, 1},
                {r, b, z, 1, c, 1, 1}, {l, b, z, 1, c, 0, 1}, {l, t, z, 1, c, 0, 0}};
    }

    template <class V>
    void DrawWorld(const std::vector<V>& v, std::uint32_t fvf) {
        device_->SetFVF(fvf);
        ASSERT_EQ(device_->BeginScene(), kOk);
        EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<int>(v.size()) / 3,
                                           v.data(), sizeof(V)),
                  kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }

    // A managed A8R8G8B8 texture whose levels hold the given texels, rows top
    // first (level 1 and beyond taken from `more`).
    TexturePtr MakeTexture(int width, int height, const std::vector<Color>& texels,
                           const std::vector<std::vector<Color>>& more = {}) {
        TexturePtr texture;
        EXPECT_EQ(device_->CreateTexture(width, height, 1 + static_cast<int>(more.size()), 0,
                                         Format::A8R8G8B8, Pool::Managed, &texture),
                  kOk);
        auto fill = [&](int level, const std::vector<Color>& pixels, int w) {
            LockedRect locked;
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), kOk);
            for (std::size_t i = 0; i < pixels.size(); ++i)
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + (i / w) * locked.pitch + (i % w) * 4,
                            &pixels[i], 4);
            ASSERT_EQ(texture->UnlockRect(level), kOk);
        };
        fill(0, texels, width);
        for (std::size_t level = 0; level < more.size(); ++level)
            fill(static_cast<int>(level) + 1, more[level], std::max(1, width >> (level + 1)));
        return texture;
    }

    void Stage(int stage, TextureOp colorOp, std::uint32_t arg1, std::uint32_t arg2) {
        device_->SetTextureStageState(stage, TextureStageState::ColorOp, colorOp);
        device_->SetTextureStageState(stage, TextureStageState::ColorArg1, arg1);
        device_->SetTextureStageState(stage, TextureStageState::ColorArg2, arg2);
    }

    std::unique_ptr<Device> device_;
};

}  // namespace gltest
