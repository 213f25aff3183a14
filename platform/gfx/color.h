// 32-bit ARGB colours (0xAARRGGBB) and the conversion between float colour
// components and bytes that every colour built from floats goes through.
#pragma once

#include <cstdint>

namespace gfx {

// A float component in 0..1 as a byte: 255 at 1 or above, 0 at 0 or below
// and for NaN, otherwise trunc(x * 255 + 0.5). NaN is tested explicitly: a
// NaN reaching the integer conversion would be undefined behaviour.
constexpr std::uint8_t ByteFromFloat(float x) {
    if (x != x) return 0;  // NaN
    if (x >= 1.0f) return 255;
    if (x <= 0.0f) return 0;
    return static_cast<std::uint8_t>(x * 255.0f + 0.5f);
}

// A byte as a float component: b x 0.003921569 (the rounded 1 / 255).
constexpr float FloatFromByte(std::uint8_t b) {
    return static_cast<float>(b) * 0.003921569f;
}

constexpr std::uint32_t PackARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Opaque colour from three bytes.
constexpr std::uint32_t PackRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return PackARGB(255, r, g, b);
}

// Colour from float components in 0..1, each through ByteFromFloat.
constexpr std::uint32_t PackFloatARGB(float a, float r, float g, float b) {
    return PackARGB(ByteFromFloat(a), ByteFromFloat(r), ByteFromFloat(g), ByteFromFloat(b));
}

constexpr std::uint8_t AlphaOf(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb >> 24);
}
constexpr std::uint8_t RedOf(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb >> 16);
}
constexpr std::uint8_t GreenOf(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb >> 8);
}
constexpr std::uint8_t BlueOf(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb);
}

// The same colour with its alpha byte replaced.
constexpr std::uint32_t WithAlpha(std::uint32_t argb, std::uint8_t a) {
    return (argb & 0x00FFFFFFu) | static_cast<std::uint32_t>(a) << 24;
}

}  // namespace gfx
