// Small terrain grids for the terrain tests: cells made from a height
// function, and a track-and-perimeter pair over two such grids.
#pragma once

#include <functional>
#include <vector>

#include "Zandrift/track/terrainpair.h"

using HeightAt = std::function<float(int i, int j)>;

inline std::vector<STerrainCell> MakeCells(int n, const HeightAt& height) {
    std::vector<STerrainCell> cells(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            cells[i + j * n].m_fHeight = height(i, j);
    return cells;
}

// One terrain over an n x n grid of the given side.
struct TerrainGrid {
    TerrainGrid(int n, float side, const HeightAt& height, int patchSize = 4)
        : n(n), cells(MakeCells(n, height)), lights(cells.size()) {
        params.m_fSide = side;
        params.m_nNumNodesPerSide = n;
        params.m_nPatchSize = patchSize;
        params.m_pTrackCells = params.m_pPerimeterCells = cells.data();
        params.m_pTrackLights = params.m_pPerimeterLights = lights.data();
    }
    CTerrain& Create(int kind, CZandrift* app = nullptr) {
        params.m_nKind = kind;
        terrain.Create(app, params);
        return terrain;
    }
    float H(int i, int j) const { return cells[(i & (n - 1)) + (j & (n - 1)) * n].m_fHeight; }
    STerrainCell& C(int i, int j) { return cells[(i & (n - 1)) + (j & (n - 1)) * n]; }
    STerrainLight& L(int i, int j) { return lights[(i & (n - 1)) + (j & (n - 1)) * n]; }

    int n;
    std::vector<STerrainCell> cells;
    std::vector<STerrainLight> lights;
    STerrainParams params;
    CTerrain terrain;
};

// A pair with separate track and perimeter grids.
struct TerrainPairFixture {
    TerrainPairFixture(int n, float side, const HeightAt& track, const HeightAt& perimeter, int kind = 0,
                       int patchSize = 4, CZandrift* app = nullptr)
        : trackCells(MakeCells(n, track)),
          perimeterCells(MakeCells(n, perimeter)),
          trackLights(trackCells.size()),
          perimeterLights(perimeterCells.size()) {
        params.m_fSide = side;
        params.m_nNumNodesPerSide = n;
        params.m_nPatchSize = patchSize;
        params.m_nKind = kind;
        params.m_pTrackCells = trackCells.data();
        params.m_pPerimeterCells = perimeterCells.data();
        params.m_pTrackLights = trackLights.data();
        params.m_pPerimeterLights = perimeterLights.data();
        if (!deferCreate) pair.Create(app, params);
    }

    bool deferCreate = false;
    std::vector<STerrainCell> trackCells, perimeterCells;
    std::vector<STerrainLight> trackLights, perimeterLights;
    STerrainParams params;
    CTerrainTrackAndPerimeter pair;
};
