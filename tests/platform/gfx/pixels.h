// Pixels read back from the device: an RGBA quadruple from an A8R8G8B8 image
// or a colour value, and comparison within a tolerance per channel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/gfx/image.h"

namespace gfxtest {

struct Rgba {
    int r, g, b, a;
};

inline Rgba PixelAt(const gfx::Image& image, int x, int y) {
    const std::uint8_t* p = image.Row(y) + x * 4;
    return {p[2], p[1], p[0], p[3]};
}

inline Rgba FromColor(std::uint32_t c) {
    return {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255),
            static_cast<int>(c >> 24)};
}

inline ::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want (" << want.r
           << ", " << want.g << ", " << want.b << ", " << want.a << ")";
}

}  // namespace gfxtest
