// Shared fixture of the drawing-helper tests: a headless device cleared to
// opaque black, back-buffer read-back and pixel comparison with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pixels.h"
#include "platform/gfx/gl_device.h"

namespace draw2d_test {

using namespace gfx;
using gfxtest::FromColor;
using gfxtest::Near;
using gfxtest::PixelAt;
using gfxtest::Rgba;

// Texture of the given texels, rows top first.
inline TexturePtr MakeTexture(Device& device, int width, int height, const std::vector<Color>& texels,
                              int levels = 1) {
    TexturePtr texture;
    EXPECT_EQ(device.CreateTexture(width, height, levels, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    if (!texture) return nullptr;
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    for (std::size_t i = 0; i < texels.size(); ++i)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + (i / width) * locked.pitch + (i % width) * 4,
                    &texels[i], 4);
    EXPECT_EQ(texture->UnlockRect(0), kOk);
    return texture;
}

// Colour channels only (blending also blends the destination's alpha).
inline ::testing::AssertionResult NearRgb(Rgba got, Rgba want, int tolerance = 3) {
    got.a = want.a;
    return Near(got, want, tolerance);
}

class HeadlessTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override {
        std::string error;
        device_ = CreateHeadlessDevice(kWidth, kHeight, &error);
        ASSERT_TRUE(device_) << error;
        ASSERT_EQ(device_->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0), kOk);
    }

    Image BackBuffer() {
        SurfacePtr back;
        EXPECT_EQ(device_->GetBackBuffer(&back), kOk);
        Image image;
        EXPECT_EQ(device_->GetRenderTargetData(back, &image), kOk);
        return image;
    }

    std::unique_ptr<Device> device_;
};

}  // namespace draw2d_test
