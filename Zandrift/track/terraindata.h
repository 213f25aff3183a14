// The per-node records of the track's terrain grids and a stand-in for the
// terrain pair (the track terrain and the perimeter terrain around it). The
// stand-in answers "not created" to everything until the terrain pair
// itself is written; the track code already calls it where the terrain
// belongs, so replacing it needs no change in the callers.
#pragma once

#include <cstdint>

#include "platform/gfx/device.h"
#include "platform/math/types.h"

// One node of a terrain grid: its height and its shadow data.
struct STerrainCell {
    float m_fHeight = 0;
    std::int16_t m_nShadowHeight = 0;
    std::uint8_t m_bLit = 0;
    std::uint8_t m_nSpare = 0;
};
static_assert(sizeof(STerrainCell) == 8);

// The light record of one grid node: colour, the height of the shadow that
// objects cast on it, and the layer value (grey of the layer image, 0..1).
struct STerrainLight {
    float m_Color[4] = {0, 0, 0, 0};
    std::int16_t m_nObjectShadowHeight = 0;
    float m_fLayer = 0;
};

class CZandrift;

class CTerrainTrackAndPerimeter {
public:
    bool IsCreated() const { return m_bCreated != 0; }
    void Destroy() { m_bCreated = 0; }
    void InitDeviceObjects(gfx::Device*) {}
    void RestoreDeviceObjects() {}
    void InvalidateDeviceObjects() {}
    void DeleteDeviceObjects() {}
    void Render() {}
    void RenderTrackOnly() {}
    void GenerateShadowData(int /*shadowMode*/) {}
    float GetHeight(float /*x*/, float /*y*/) const { return 0; }
    bool IsInTrack(float /*x*/, float /*y*/) const { return true; }
    float GetCellSize() const { return 1; }

    int m_bCreated = 0;
};
