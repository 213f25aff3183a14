// Small helpers of the game (the minimum, clamp and sign helpers shared with
// the plug-ins live in the diagnostics module).
#pragma once

#include <cstdint>

// The larger of two ints (b when equal).
inline int MaxInt(int a, int b) {
    return a > b ? a : b;
}

// The larger of two 16-bit values (b when equal); used by the terrain's
// shadow heights.
inline std::int16_t MaxShort(std::int16_t a, std::int16_t b) {
    return a > b ? a : b;
}
