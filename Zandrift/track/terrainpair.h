// CTerrainTrackAndPerimeter: the terrain the game uses, a pair of grids
// behind one interface. The track terrain covers the square [0, S) x [0, S);
// the perimeter terrain, a grid of the same size and resolution, fills
// everything outside it by repetition. Queries go to the terrain that owns
// the point; drawing goes to both, each drawing only its own patches.
//
// Before Create every query answers a default: height 0, normal (0, 0, -1),
// lit; drawing and jobs do nothing.
#pragma once

#include "Zandrift/scene/shadow.h"
#include "Zandrift/track/terrain.h"
#include "Zandrift/track/terraindata.h"

class CTerrainTrackAndPerimeter final : public CShadowReceiver {
public:
    CTerrainTrackAndPerimeter();
    ~CTerrainTrackAndPerimeter() override;
    CTerrainTrackAndPerimeter(const CTerrainTrackAndPerimeter&) = delete;
    CTerrainTrackAndPerimeter& operator=(const CTerrainTrackAndPerimeter&) = delete;

    // Creates the track terrain (kind 0) and the perimeter terrain (kind 1)
    // from the same parameters, whatever kind they carry. Answers 0 and
    // stays not created when either terrain cannot be made.
    int Create(CZandrift* app, STerrainParams params);
    void Destroy();
    bool IsCreated() const { return m_bCreated != 0; }

    // 1 when 0 <= x < S and 0 <= y < S (not-a-number is outside); 1 for
    // every point before Create.
    int IsInTrack(float x, float y) const;
    float GetHeight(float x, float y) const;
    // The downward normal of the terrain under (x, y).
    void GetNormal(math::Vec3* out, float x, float y) const;
    int IsLit(float x, float y, float z, const math::Vec3& direction) const;
    void RenderProjectedShadow(const math::Matrix& shadowMatrix, const gfx::TexturePtr& texture,
                               const math::Vec3& centre, float radius, const math::Vec3& lightDirection,
                               int lod, int twoSided) override;

    gfx::Result Render();
    gfx::Result RenderTrackOnly();
    void RenderMap();
    // Queues the lighting jobs of both terrains, track first.
    void GenerateShadowData(int mode);

    // Device callbacks; without capabilities the device's own are used.
    gfx::Result InitDeviceObjects(gfx::Device* device, const gfx::Caps* caps = nullptr);
    gfx::Result RestoreDeviceObjects();
    gfx::Result InvalidateDeviceObjects();
    gfx::Result DeleteDeviceObjects();

    // Sums over both terrains, last frame.
    int GetNumTriangles() const;
    int GetNumDrawCalls() const;
    int GetNumPatchesTested() const;
    int GetNumPatchesDrawn() const;

    // N x N heights of each terrain whose array is given.
    void GetHeights(float* trackHeights, float* perimeterHeights) const;
    float GetSize() const { return m_fSide; }
    // The node length S / N (1 before Create, so callers may divide by it).
    float GetCellSize() const;

    CTerrain& GetTrack() { return m_Track; }
    CTerrain& GetPerimeter() { return m_Perimeter; }
    const CTerrain& GetTrack() const { return m_Track; }
    const CTerrain& GetPerimeter() const { return m_Perimeter; }

private:
    const CTerrain& At(float x, float y) const { return IsInTrack(x, y) ? m_Track : m_Perimeter; }
    CTerrain& At(float x, float y) { return IsInTrack(x, y) ? m_Track : m_Perimeter; }

    float m_fSide = 0;
    int m_nNumNodesPerSide = 0;
    CZandrift* m_pApp = nullptr;
    int m_bCreated = 0;
    CTerrain m_Track;
    CTerrain m_Perimeter;
};
