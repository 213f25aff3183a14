// Building a track from its data: the route, the terrain data, the meshes
// dropped onto the ground and registered as obstacles, the waypoints, the
// identifiers and the device objects; the flat terrain of the front-end
// scenes; the life of the terrain data and the rebuild operations.
#include <cmath>

#include "Neural/diagnostics.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/track/dirtbike.h"
#include "ode-ext/terrain.h"
#include "platform/core/paths.h"
#include "platform/math/math.h"

namespace {

// Side and grid of the flat terrain.
constexpr float kFlatSide = 3200;
constexpr int kFlatGridSize = 32;
// How far ahead of a lone gate mesh the second one is placed.
constexpr float kSecondGateDistance = 10000;
// Patches of the terrain: nodes per side, patches per draw batch.
constexpr int kTerrainPatchSize = 32;
constexpr int kTerrainBatchSize = 10;
// Waypoints a direction looks back and ahead.
constexpr int kDirectionSpan = 3;

math::Vec3 Translation(const math::Matrix& m) {
    return {m[3][0], m[3][1], m[3][2]};
}

// Every light record starts dark, unshadowed, on layer 0.
void AllocateLights(std::vector<STerrainLight>& lights, std::size_t cells) {
    if (lights.size() != cells) lights.assign(cells, STerrainLight{});
}

// The first frame of the mesh whose physic object has a body, or null.
SMeshFrame* FindBodyFrame(const CMesh& mesh) {
    SMeshFrame* found = nullptr;
    mesh.ForAllFrames(
        [](SMeshFrame* frame, void* data) {
            if (!frame->physicObject || !frame->physicObject->m_Body) return 1;
            *static_cast<SMeshFrame**>(data) = frame;
            return 0;
        },
        &found);
    return found;
}

}  // namespace

void CDirtBike::UpdateGridShift() {
    int shift = 0;
    while ((1 << shift) < m_nGridSize && shift < 30)
        ++shift;
    m_nGridShift = shift;
    m_nGridMask = m_nGridSize - 1;
}

// ---- Build --------------------------------------------------------------------------------

void CDirtBike::Build() {
    if (m_pApp) m_pApp->m_ObstacleList.Clear();
    RunTrackScript();

    if (m_nTrackKind == kKindGates) {
        m_BoxMin = {1e10f, 1e10f, 1e10f};
        m_BoxMax = {-1e10f, -1e10f, -1e10f};
    } else if (m_nTrackKind == kKindImages) {
        m_BoxMin = {0, 0, 0};
        m_BoxMax = {m_fTerrainSide, m_fTerrainSide, 1};
    }

    if (m_nTrackKind == kKindGates) {
        m_nBuildMode = 0;
        m_bGrowBox = 1;
        m_bCloseLoop = 0;
        BuildTerrain();
        CenterTrack();
        m_nCurrentGate = GetNumGates() - 1;
        DeleteGateObjects(1);
        AddGateObject(nullptr, nullptr, 1);
        ResampleWayPoints();
    } else {
        CenterTrack();
        if (GetNumGateObjects() < 2) AddGateObject(nullptr, nullptr, 1);
        // A course needs two gate meshes; the second goes ahead of the first
        // along its side axis. Without any (no graphics) there is nothing to
        // place it from.
        if (GetNumGateObjects() == 1) {
            math::Matrix ahead = GetGateObject(0)->GetTransform();
            ahead[3][0] += kSecondGateDistance * ahead[0][0];
            ahead[3][1] += kSecondGateDistance * ahead[0][1];
            AddGateObject(nullptr, &ahead, 1);
        }
    }

    UpdateGridShift();
    if (!m_bTerrainDataPresent) MakeTerrainData();
    // Terrain data from a side file has no light records: the terrain
    // needs them all the same.
    const std::size_t cells = static_cast<std::size_t>(m_nGridSize) * m_nGridSize;
    AllocateLights(m_TrackLights, cells);
    AllocateLights(m_PerimeterLights, cells);
    CreateTerrainPair();

    if (m_nTrackKind == kKindImages) {
        BuildWayPoints(0);
        ResampleWayPoints();
    }
    if (!m_SkyMeshName.empty()) CreateSky();
    PlaceGateObjects();
    PlaceSceneObjects();
    PlaceWayPoints();
    CreateTerrainCollision();
    ComputeUniqueIDs();
    if (m_bLoadGraphics) {
        RestoreDeviceObjects(1);
        UpdateShadowData(m_nShadowMode);
    }
}

math::Matrix CDirtBike::DropOntoTerrain(CMesh& mesh) {
    math::Matrix world = mesh.GetTransform();
    world[3][2] = GetHeight(world[3][0], world[3][1]);
    mesh.SetTransform(world);
    mesh.UpdateFrameMatrices(0);
    if (m_pApp) m_pApp->m_Physic.ResetMeshObjects(&mesh);
    return world;
}

void CDirtBike::PlaceGateObjects() {
    for (CMesh* mesh : m_GateObjects) {
        const math::Matrix world = DropOntoTerrain(*mesh);
        if (!m_pApp) continue;
        // The two posts of the gate, at both ends of its width.
        const math::Vec3 extent = mesh->extent;
        for (float side : {-0.5f, 0.5f}) {
            const math::Vec3 post = math::Vec3TransformCoord({side * extent.x, 0, 0}, world);
            m_pApp->m_ObstacleList.AddToFirst(post, extent.y, nullptr);
        }
    }
}

void CDirtBike::PlaceSceneObjects() {
    for (CMesh* mesh : m_SceneObjects) {
        const math::Matrix world = DropOntoTerrain(*mesh);
        if (!m_pApp) continue;
        // The obstacle's owner is the frame with a body; a static object
        // (no body) is still an obstacle, without owner.
        m_pApp->m_ObstacleList.AddToFirst(Translation(world), mesh->GetRadius() / 2, FindBodyFrame(*mesh));
    }
}

void CDirtBike::PlaceWayPoints() {
    std::vector<SWayPoint>& points = m_WayPointList.Items();
    const int n = static_cast<int>(points.size());
    for (SWayPoint& point : points)
        point.m_Position.z = GetHeight(point.m_Position.x, point.m_Position.y);
    for (int i = 0; i < n; ++i) {
        math::Vec3 d = points[WrapIndex(i + kDirectionSpan, n)].m_Position -
                       points[WrapIndex(i - kDirectionSpan, n)].m_Position;
        d.z = 0;
        const float length = math::Vec3Length(d);
        // Coincident neighbours give no direction: keep the one it had.
        if (length > 0) points[i].m_Direction = d / length;
    }
}

// ---- Flat terrain -------------------------------------------------------------------------

int CDirtBike::CreateFlat() {
    Reset();
    m_bFlat = 1;
    m_fTerrainSide = kFlatSide;
    m_nGridSize = kFlatGridSize;
    LoadTexture("textures/detail.jpg", &m_pDetailTexture, 0, 0);
    UpdateGridShift();
    if (m_pApp) m_pApp->m_ObstacleList.Clear();

    const std::size_t cells = static_cast<std::size_t>(m_nGridSize) * m_nGridSize;
    m_TrackCells.assign(cells, STerrainCell{});
    m_PerimeterCells.assign(cells, STerrainCell{});
    AllocateLights(m_TrackLights, cells);
    AllocateLights(m_PerimeterLights, cells);
    if (m_pApp) m_pApp->SetDefaultRenderStates();
    RestoreDeviceObjects(0);

    for (gfx::TexturePtr* texture : {&m_pColorTexture, &m_pGroundTexture}) {
        CreateEmptyTexture(texture, m_nGridSize, m_nGridSize);
        FillTexture(texture->get(), m_GroundColor.x, m_GroundColor.y, m_GroundColor.z, m_GroundColor.w);
    }
    FillTerrainLayer(0, 0);
    FillTerrainLayer(1, 0);
    CreateTerrainPair();
    CreateTerrainCollision();
    return 1;
}

// ---- Terrain data ---------------------------------------------------------------------

void CDirtBike::ReleaseTerrainData() {
    for (gfx::TexturePtr* texture : {&m_pDetailTexture, &m_pColorTexture, &m_pTrackHeightImage,
                                     &m_pGroundTexture, &m_pPerimeterHeightImage, &m_pSmallColorTexture})
        texture->reset();
    m_TrackCells = {};
    m_PerimeterCells = {};
    m_TrackLights = {};
    m_PerimeterLights = {};
    m_TrackHeights = {};
    m_PerimeterHeights = {};
}

void CDirtBike::MakeTerrainData() {
    // A course that traced nothing (no gates, or a kind without a route)
    // leaves the box empty, min above max: its heights would come from
    // +-1e10. Such a terrain lies flat at the start height.
    if (!(m_BoxMin.z <= m_BoxMax.z)) m_BoxMin.z = m_BoxMax.z = m_fStartHeight;
    const std::size_t cells = static_cast<std::size_t>(m_nGridSize) * m_nGridSize;
    m_TrackCells.assign(cells, STerrainCell{});
    m_PerimeterCells.assign(cells, STerrainCell{});
    m_TrackLights.assign(cells, STerrainLight{});
    m_PerimeterLights.assign(cells, STerrainLight{});
    if (m_bLoadGraphics) {
        if (m_pApp) m_pApp->SetDefaultRenderStates();
        RestoreDeviceObjects(0);
    }
    CreateTerrainTextures();
    DecodeHeightImages();
}

void CDirtBike::CreateTerrainPair() {
    STerrainParams params;
    params.m_fSide = m_fTerrainSide;
    params.m_fHeightRange = m_fHeightRange;
    params.m_nReserved = 0;
    params.m_nNumNodesPerSide = m_nGridSize;
    params.m_nPatchSize = kTerrainPatchSize;
    params.m_nBatchSize = kTerrainBatchSize;
    if (m_pApp) {
        params.m_LightDirection = m_pApp->m_Light.direction;
        params.m_Diffuse = m_pApp->m_Light.diffuse;
        params.m_Ambient = m_pApp->m_AmbientColor;
        params.m_pFrustum = &m_pApp->m_Frustum;
        params.m_fLODDistance = 2 * m_pApp->m_fFar;
        params.m_fLODDetail = m_pApp->m_fTerrainDetail;
    }
    params.m_nKind = 2;
    params.m_pDetailTexture = m_pDetailTexture;
    params.m_pTrackColorTexture = m_pColorTexture;
    params.m_pPerimeterColorTexture = m_pGroundTexture;
    params.m_pTrackCells = m_TrackCells.data();
    params.m_pPerimeterCells = m_PerimeterCells.data();
    params.m_pTrackLights = m_TrackLights.data();
    params.m_pPerimeterLights = m_PerimeterLights.data();
    params.m_pReserved = m_pSmallColorTexture.get();

    if (m_Terrain.IsCreated()) {
        m_Terrain.InvalidateDeviceObjects();
        m_Terrain.DeleteDeviceObjects();
        DestroyCollisionGeom();
        m_Terrain.Destroy();
        m_TrackHeights = {};
        m_PerimeterHeights = {};
    }
    // The terrains read N x N cells and light records from these arrays.
    const std::size_t cells = static_cast<std::size_t>(m_nGridSize) * m_nGridSize;
    for (std::size_t size :
         {m_TrackCells.size(), m_PerimeterCells.size(), m_TrackLights.size(), m_PerimeterLights.size()}) {
        if (size == cells) continue;
        DebugTrace("Terrain of %s not created: its grids do not hold %d x %d nodes.\n", m_ShortName.c_str(),
                   m_nGridSize, m_nGridSize);
        return;
    }
    if (!m_Terrain.Create(m_pApp, params)) {
        DebugTrace("Terrain of %s not created.\n", m_ShortName.c_str());
        return;
    }
    if (m_pd3dDevice) m_Terrain.InitDeviceObjects(m_pd3dDevice, m_pApp ? &m_pApp->m_Caps : nullptr);
}

void CDirtBike::CreateTerrainCollision() {
    if (!m_Terrain.IsCreated()) return;
    const std::size_t cells = static_cast<std::size_t>(m_nGridSize) * m_nGridSize;
    m_TrackHeights.assign(cells, 0);
    m_PerimeterHeights.assign(cells, 0);
    m_Terrain.GetHeights(m_TrackHeights.data(), m_PerimeterHeights.data());
    CreateCollisionGeom(m_TrackHeights.data(), m_PerimeterHeights.data(), m_fTerrainSide, m_nGridSize);
}

void CDirtBike::CreateCollisionGeom(float* trackHeights, float* perimeterHeights, float side, int gridSize) {
    DestroyCollisionGeom();
    dSpaceID space = m_pApp ? m_pApp->m_Physic.GetSpace() : nullptr;
    m_TerrainGeom = dCreateTerrainTrackAndPerimeter(space, trackHeights, perimeterHeights, side, gridSize);
    if (!m_TerrainGeom) {
        DebugTrace("No terrain collision for side %g and grid %d.\n", side, gridSize);
        return;
    }
    dGeomSetData(m_TerrainGeom, nullptr);
}

void CDirtBike::DestroyCollisionGeom() {
    if (m_TerrainGeom) dGeomDestroy(m_TerrainGeom);
    m_TerrainGeom = nullptr;
}

void CDirtBike::UpdateShadowData(int shadowMode) {
    if (m_bTerrainDataPresent || m_bFlat || shadowMode == 0) return;
    if (m_Terrain.IsCreated()) m_Terrain.GenerateShadowData(shadowMode);
    if (!m_SideFilePath.empty() && shadowMode == 2) AddProgressBar(SaveDatTask, this, 1, 0, this);
}

int CDirtBike::SaveDatTask(void* track, char*, float*, int) {
    auto* self = static_cast<CDirtBike*>(track);
    std::string body;
    self->WriteTerrainData(nullptr, body);
    // Only a side file that was written whole counts: otherwise the next
    // build makes the terrain data again.
    if (platform::WriteFileAtomic(self->m_SideFilePath, body))
        self->m_bTerrainDataPresent = 1;
    else
        DebugTrace("Side file %s not written.\n", self->m_SideFilePath.c_str());
    return 1;
}

// ---- Rebuild operations ---------------------------------------------------------------

void CDirtBike::RebuildRoute() {
    if (m_nTrackKind != kKindGates) {
        BuildWayPoints(1);
        ResampleWayPoints();
        return;
    }
    m_nBuildMode = 4;
    m_bGrowBox = 1;
    m_bCloseLoop = 0;
    BuildTerrain();
}

void CDirtBike::RebuildTerrain(int shadowMode) {
    ReleaseTerrainData();
    m_bTerrainDataPresent = 0;
    m_bLoadGraphics = 1;
    m_nShadowMode = shadowMode;
    Build();
}

int CDirtBike::Reload(const std::string& fileName) {
    ReleaseTerrainData();
    Serialize(fileName, 0, 1);
    return 1;
}

void CDirtBike::RebuildCollisionFromLayers() {
    DestroyCollisionGeom();
    const std::size_t cells = static_cast<std::size_t>(m_nGridSize) * m_nGridSize;
    m_TrackHeights.assign(cells, 0);
    m_PerimeterHeights.assign(cells, 0);
    const auto layerHeights = [&](const std::vector<STerrainLight>& lights, std::vector<float>& heights) {
        for (int y = 0; y < m_nGridSize; ++y)
            for (int x = 0; x < m_nGridSize; ++x) {
                const std::size_t index = static_cast<std::size_t>(x & m_nGridMask) +
                                          (static_cast<std::size_t>(y & m_nGridMask) << m_nGridShift);
                if (index < lights.size())
                    heights[static_cast<std::size_t>(y) * m_nGridSize + x] =
                        lights[index].m_fLayer * m_fHeightScale;
            }
    };
    layerHeights(m_TrackLights, m_TrackHeights);
    layerHeights(m_PerimeterLights, m_PerimeterHeights);
    CreateCollisionGeom(m_TrackHeights.data(), m_PerimeterHeights.data(), m_fTerrainSide, m_nGridSize);
}
