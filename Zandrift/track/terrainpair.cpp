#include "Zandrift/track/terrainpair.h"

#include <cmath>

CTerrainTrackAndPerimeter::CTerrainTrackAndPerimeter() = default;

CTerrainTrackAndPerimeter::~CTerrainTrackAndPerimeter() {
    Destroy();
}

int CTerrainTrackAndPerimeter::Create(CZandrift* app, STerrainParams params) {
    Destroy();
    params.m_nKind = 0;
    const int track = m_Track.Create(app, params);
    params.m_nKind = 1;
    const int perimeter = track ? m_Perimeter.Create(app, params) : 0;
    if (!perimeter) {
        m_Track.Destroy();
        return 0;
    }
    for (CTerrain* t : {&m_Track, &m_Perimeter})
        t->SetNeighbours(&m_Track, &m_Perimeter);
    m_pApp = app;
    m_fSide = params.m_fSide;
    m_nNumNodesPerSide = params.m_nNumNodesPerSide;
    m_bCreated = 1;
    return 1;
}

void CTerrainTrackAndPerimeter::Destroy() {
    if (!m_bCreated) return;
    m_Track.Destroy();
    m_Perimeter.Destroy();
    m_bCreated = 0;
}

int CTerrainTrackAndPerimeter::IsInTrack(float x, float y) const {
    // Before Create there is no perimeter: every point is the track's, so
    // the track's records stay the ones its callers reach.
    if (!m_bCreated) return 1;
    // Written so that a coordinate that is not a number compares false.
    return x >= 0 && x < m_fSide && y >= 0 && y < m_fSide ? 1 : 0;
}

float CTerrainTrackAndPerimeter::GetHeight(float x, float y) const {
    return m_bCreated ? At(x, y).GetHeight(x, y) : 0.0f;
}

void CTerrainTrackAndPerimeter::GetNormal(math::Vec3* out, float x, float y) const {
    if (!m_bCreated) {
        *out = {0, 0, -1};
        return;
    }
    At(x, y).GetNormalAt(out, x, y);
}

int CTerrainTrackAndPerimeter::IsLit(float x, float y, float z, const math::Vec3& direction) const {
    return m_bCreated ? At(x, y).IsLit(x, y, z, direction) : 1;
}

void CTerrainTrackAndPerimeter::RenderProjectedShadow(const math::Matrix& shadowMatrix,
                                                      const gfx::TexturePtr& texture,
                                                      const math::Vec3& centre, float radius,
                                                      const math::Vec3& lightDirection, int lod,
                                                      int twoSided) {
    if (!m_bCreated) return;
    At(centre.x, centre.y)
        .RenderProjectedShadow(shadowMatrix, texture, centre.x, centre.y, centre.z, radius, lightDirection,
                               lod, twoSided);
}

gfx::Result CTerrainTrackAndPerimeter::Render() {
    if (!m_bCreated) return gfx::kOk;
    return m_Track.Render() | m_Perimeter.Render();
}

gfx::Result CTerrainTrackAndPerimeter::RenderTrackOnly() {
    return m_bCreated ? m_Track.Render() : gfx::kOk;
}

void CTerrainTrackAndPerimeter::RenderMap() {
    if (!m_bCreated) return;
    m_Track.RenderMap();
    m_Perimeter.RenderMap();
}

void CTerrainTrackAndPerimeter::GenerateShadowData(int mode) {
    if (!m_bCreated) return;
    m_Track.GenerateShadowData(mode);
    m_Perimeter.GenerateShadowData(mode);
}

gfx::Result CTerrainTrackAndPerimeter::InitDeviceObjects(gfx::Device* device, const gfx::Caps* caps) {
    if (!device) return gfx::kFail;
    const gfx::Caps& used = caps ? *caps : device->GetCaps();
    return m_Track.InitDeviceObjects(device, used) | m_Perimeter.InitDeviceObjects(device, used);
}

gfx::Result CTerrainTrackAndPerimeter::RestoreDeviceObjects() {
    if (!m_bCreated) return gfx::kOk;
    return m_Track.RestoreDeviceObjects() | m_Perimeter.RestoreDeviceObjects();
}

gfx::Result CTerrainTrackAndPerimeter::InvalidateDeviceObjects() {
    return m_Track.InvalidateDeviceObjects() | m_Perimeter.InvalidateDeviceObjects();
}

gfx::Result CTerrainTrackAndPerimeter::DeleteDeviceObjects() {
    return m_Track.DeleteDeviceObjects() | m_Perimeter.DeleteDeviceObjects();
}

int CTerrainTrackAndPerimeter::GetNumTriangles() const {
    return m_Track.GetNumTriangles() + m_Perimeter.GetNumTriangles();
}

int CTerrainTrackAndPerimeter::GetNumDrawCalls() const {
    return m_Track.GetNumDrawCalls() + m_Perimeter.GetNumDrawCalls();
}

int CTerrainTrackAndPerimeter::GetNumPatchesTested() const {
    return m_Track.GetNumPatchesTested() + m_Perimeter.GetNumPatchesTested();
}

int CTerrainTrackAndPerimeter::GetNumPatchesDrawn() const {
    return m_Track.GetNumPatchesDrawn() + m_Perimeter.GetNumPatchesDrawn();
}

void CTerrainTrackAndPerimeter::GetHeights(float* trackHeights, float* perimeterHeights) const {
    if (trackHeights) m_Track.GetHeights(trackHeights);
    if (perimeterHeights) m_Perimeter.GetHeights(perimeterHeights);
}

float CTerrainTrackAndPerimeter::GetCellSize() const {
    return m_bCreated ? m_Track.GetNodeLength() : 1.0f;
}
