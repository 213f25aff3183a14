// The per-node records of the track's terrain grids. The cells are stored raw
// in the track's side file; the light records live in memory only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// One node of a terrain grid: its height and its shadow data.
struct STerrainCell {
    float m_fHeight = 0;
    // floor(height / 10) of the terrain or object that shades this node;
    // compared with heights divided by 10.
    std::int16_t m_nShadowHeight = 0;
    std::uint8_t m_bLit = 0;  // 1 lit, 0 in shadow or facing away from the light
    std::uint8_t m_nSpare = 0;
};
static_assert(sizeof(STerrainCell) == 8);

// The shadow height of a height: floor(height / 10), held at the field's
// range (a height out of all proportion, or not a number, from a damaged
// track must not wrap around or be converted undefined).
inline std::int16_t ShadowHeightOf(float height) {
    const float tenth = std::floor(height / 10);
    if (std::isnan(tenth)) return 0;
    return static_cast<std::int16_t>(std::clamp(tenth, -32768.0f, 32767.0f));
}

// The light record of one grid node: the colour the bake multiplies into the
// colour texture, the height of the shadow that objects cast on it, and the
// layer value (grey of the layer image, 0..1).
struct STerrainLight {
    float m_Color[4] = {0, 0, 0, 0};
    std::int16_t m_nObjectShadowHeight = 0;
    float m_fLayer = 0;
};
