// Colour conversions shared by the track code: the colour image, the track
// files and the filled textures all turn 0..1 floats into bytes one way.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

// 1 or more gives 255, 0 or less (and NaN) gives 0, otherwise value x 255
// + 0.5 truncated.
inline std::uint8_t ColorByte(float value) {
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// An ARGB word from four 0..1 components.
inline std::uint32_t PackARGB(float red, float green, float blue, float alpha) {
    return (std::uint32_t{ColorByte(alpha)} << 24) | (std::uint32_t{ColorByte(red)} << 16) |
           (std::uint32_t{ColorByte(green)} << 8) | ColorByte(blue);
}

// An ARGB word from a colour held as (red, green, blue, alpha).
inline std::uint32_t PackARGB(const math::Vec4& color) {
    return PackARGB(color.x, color.y, color.z, color.w);
}

// Four 0..1 components (red, green, blue, alpha) from an ARGB word.
inline math::Vec4 UnpackARGB(std::uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
            (argb >> 24) / 255.0f};
}
