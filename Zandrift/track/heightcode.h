// The height code of the terrain images: a colour whose grey level
// (red + green + blue) / (3 x 255) stands for a height fraction in 0..1.
// Because the code is linear in the three channels, blending two codes
// blends the heights they stand for.
#pragma once

#include <cstdint>

#include "platform/gfx/color.h"

// Red and green carry the fraction's byte; blue makes up the remainder that
// the two bytes miss, so the grey level matches f to a third of a byte step.
// Fractions below 0 (and NaN) code like 0, above 1 like 1; alpha is 0.
inline std::uint32_t PackColor(float f) {
    const std::uint8_t rg = gfx::ByteFromFloat(f);
    const float m = (gfx::FloatFromByte(rg) + gfx::FloatFromByte(rg) + 0.0f) / 3.0f;
    return gfx::PackARGB(0, rg, rg, gfx::ByteFromFloat(3.0f * (f - m)));
}
