// CTerrain: creation, device objects and the queries. Drawing is in
// terrain_draw.cpp, lighting and shadows in terrain_shadow.cpp.
#include "Zandrift/track/terrain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "Neural/diagnostics.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/services.h"
#include "platform/math/vector.h"

namespace {

// A world coordinate in grid units: the node at or below it and the
// fraction beyond. False for a coordinate that is not a finite number.
// Coordinates too large for an int are first brought back by whole grid
// sides (heights repeat every side), so indexing never overflows.
bool ToGrid(float v, float nodeLength, int nodes, int* node, float* fraction) {
    double g = static_cast<double>(v) / nodeLength;
    if (!std::isfinite(g)) return false;
    if (std::fabs(g) > 1e9) g = std::fmod(g, static_cast<double>(nodes));
    const double f = std::floor(g);
    *node = static_cast<int>(f);
    *fraction = static_cast<float>(g - f);
    return true;
}

int CeilLog2(int n) {
    return n <= 1 ? 0 : std::bit_width(static_cast<unsigned>(n - 1));
}

bool IsPowerOfTwo(int n) {
    return n > 0 && std::has_single_bit(static_cast<unsigned>(n));
}

}  // namespace

// ---- Patches ------------------------------------------------------------------------

void STerrainPatch::Init(CTerrain* owner, int px, int py) {
    const int p = owner->GetPatchSize();
    float lo = 1e10f, hi = -1e10f;
    for (int j = 0; j <= p; ++j)
        for (int i = 0; i <= p; ++i) {
            const float h = owner->NodeHeight(px * p + i, py * p + j);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    const float length = p * owner->GetNodeLength();
    m_fCenterHeight = (lo + hi) / 2;
    m_fRadius = math::Vec3Length({length, length, hi - lo}) / 2;
    m_nFrame = -1;
    m_fLOD = -1;
    m_pOwner = owner;
}

// ---- Lifecycle ------------------------------------------------------------------------

CTerrain::CTerrain() = default;

CTerrain::~CTerrain() {
    Destroy();
}

int CTerrain::Create(CZandrift* app, const STerrainParams& params) {
    Destroy();
    const int n = params.m_nNumNodesPerSide, p = params.m_nPatchSize;
    const bool kind0 = params.m_nKind == 0;
    STerrainCell* cells = kind0 ? params.m_pTrackCells : params.m_pPerimeterCells;
    if (!IsPowerOfTwo(n) || !IsPowerOfTwo(p) || p > n || !cells) return 0;
    if (!(params.m_fSide > 0) || !std::isfinite(params.m_fSide)) return 0;

    m_pApp = app;
    m_fSide = params.m_fSide;
    m_nNumNodesPerSide = n;
    m_nPatchSize = p;
    m_fLODDistance = params.m_fLODDistance;
    m_nPatchesPerSide = n / p;
    m_fNodeLength = m_fSide / n;
    m_fPatchLength = m_fSide / m_nPatchesPerSide;
    m_fColorStep = 1.0f / n;
    m_fDetailStep = kDetailRepeat / n;

    // The table covers the LOD distance; beyond that, patches share entries.
    const double reach = std::isfinite(m_fLODDistance) ? std::floor(m_fLODDistance / m_fPatchLength) : 0.0;
    const int wanted = static_cast<int>(std::clamp(reach, 0.0, static_cast<double>(kMaxPatchTableSide)));
    m_nPatchTableSide =
        static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(wanted, m_nPatchesPerSide))));

    m_nNumNodesPerSideShift = CeilLog2(n);
    m_nNumNodesPerSideMask = n - 1;
    DebugTrace("NumNodesPerSideShift %d NumNodesPerSideMask %x\n", m_nNumNodesPerSideShift,
               m_nNumNodesPerSideMask);

    m_World = math::Matrix();
    m_bWholeGrid = 0;
    m_bStitching = 1;
    m_nFrame = 0;
    m_fLODScale = params.m_fLODDetail / m_fNodeLength;
    m_nMaxLOD = CeilLog2(p);
    m_LightDirection = params.m_LightDirection;
    m_Diffuse = params.m_Diffuse;
    m_Ambient = params.m_Ambient;
    m_nBatchSize = std::max(1, params.m_nBatchSize);
    m_nKind = kind0 ? 0 : 1;
    m_pFrustum = params.m_pFrustum;

    m_pDetailTexture = params.m_pDetailTexture;
    m_pColorTexture = kind0 ? params.m_pTrackColorTexture : params.m_pPerimeterColorTexture;
    m_pCells = cells;
    m_pLights = kind0 ? params.m_pTrackLights : params.m_pPerimeterLights;
    if (!m_pLights) {
        m_OwnLights.assign(static_cast<std::size_t>(n) * n, STerrainLight{});
        m_pLights = m_OwnLights.data();
    }

    m_fMinHeight = 1e10f;
    m_fMaxHeight = -1e10f;
    for (int i = 0; i < n * n; ++i) {
        m_fMinHeight = std::min(m_fMinHeight, m_pCells[i].m_fHeight);
        m_fMaxHeight = std::max(m_fMaxHeight, m_pCells[i].m_fHeight);
    }

    const int t = m_nPatchTableSide;
    m_Patches.assign(static_cast<std::size_t>(t) * t, STerrainPatch{});
    for (int j = 0; j < t; ++j)
        for (int i = 0; i < t; ++i)
            m_Patches[i + j * t].Init(this, i, j);

    m_Ray = dCreateRay(nullptr, 1);
    m_bCreated = 1;
    // Buffers sized for the previous grid's patches are made again.
    if (m_pDevice) {
        const bool ready = m_bDeviceObjectsReady != 0;
        InitDeviceObjects(m_pDevice, m_Caps);
        if (ready) RestoreDeviceObjects();
    }
    return 1;
}

void CTerrain::Destroy() {
    // Only a created terrain queues a job; a terrain never created leaves
    // the queue alone (it may be gone already when the program ends).
    if (!m_bCreated) return;
    RemoveProgressBars(this);
    m_Patches = {};
    m_OwnLights = {};
    if (m_Ray) dGeomDestroy(m_Ray);
    m_Ray = nullptr;
    m_pCells = nullptr;
    m_pLights = nullptr;
    m_bCreated = 0;
}

void CTerrain::SetNeighbours(CTerrain* track, CTerrain* perimeter) {
    m_pTrack = track;
    m_pPerimeter = perimeter;
}

// ---- Device objects ---------------------------------------------------------------------

gfx::Result CTerrain::InitDeviceObjects(gfx::Device* device, const gfx::Caps& caps) {
    // Buffers made for other limits would be overrun: they go first.
    if (m_bDeviceObjectsReady) InvalidateDeviceObjects();
    m_pDevice = device;
    m_Caps = caps;
    const int p = m_nPatchSize, batch = m_nBatchSize;
    const int bound = std::min({0xFFFF, caps.maxVertexIndex, caps.maxPrimitiveCount});
    m_nMaxVertices = std::min((p + 1) * (p + 1) * batch, bound);
    m_nMaxTriangles = std::min(2 * p * p * batch, bound);
    return gfx::kOk;
}

gfx::Result CTerrain::RestoreDeviceObjects() {
    if (m_bDeviceObjectsReady) return gfx::kOk;
    if (!m_pDevice || m_nMaxVertices <= 0 || m_nMaxTriangles <= 0) return gfx::kFail;
    constexpr std::uint32_t usage = gfx::Usage::Dynamic | gfx::Usage::WriteOnly;
    gfx::Result r = m_pDevice->CreateIndexBuffer(3 * m_nMaxTriangles * 2, usage, gfx::Format::Index16,
                                                 gfx::Pool::Default, &m_pIndexBuffer);
    if (gfx::Succeeded(r)) r = CreateVertexBuffer();
    if (gfx::Succeeded(r))
        r = m_pDevice->CreateVertexBuffer(m_nMaxVertices * static_cast<int>(sizeof(STerrainShadowVertex)),
                                          usage, kShadowVertexFvf, gfx::Pool::Default,
                                          &m_pShadowVertexBuffer);
    if (gfx::Failed(r)) {
        ReleaseBuffers();
        return gfx::kFail;
    }
    m_bDeviceObjectsReady = 1;
    return gfx::kOk;
}

gfx::Result CTerrain::CreateVertexBuffer() {
    return m_pDevice->CreateVertexBuffer(m_nMaxVertices * static_cast<int>(sizeof(STerrainVertex)),
                                         gfx::Usage::Dynamic | gfx::Usage::WriteOnly, kVertexFvf,
                                         gfx::Pool::Default, &m_pVertexBuffer);
}

void CTerrain::ReleaseBuffers() {
    m_pVertexBuffer.reset();
    m_pIndexBuffer.reset();
    m_pShadowVertexBuffer.reset();
    m_pVertices = nullptr;
    m_pIndices = nullptr;
}

gfx::Result CTerrain::InvalidateDeviceObjects() {
    ReleaseBuffers();
    m_bDeviceObjectsReady = 0;
    return gfx::kOk;
}

gfx::Result CTerrain::DeleteDeviceObjects() {
    InvalidateDeviceObjects();
    m_pDevice = nullptr;
    return gfx::kOk;
}

// ---- Queries ----------------------------------------------------------------------------

float CTerrain::GetHeight(float x, float y) const {
    if (!m_bCreated) return 0;
    int i, j;
    float fx, fy;
    if (!ToGrid(x, m_fNodeLength, m_nNumNodesPerSide, &i, &fx) ||
        !ToGrid(y, m_fNodeLength, m_nNumNodesPerSide, &j, &fy))
        return 0;
    const float h00 = NodeHeight(i, j), h10 = NodeHeight(i + 1, j), h01 = NodeHeight(i, j + 1);
    if (fx + fy < 1) return h00 + fx * (h10 - h00) + fy * (h01 - h00);
    const float h11 = NodeHeight(i + 1, j + 1);
    return h11 + (h10 - h11) * (1 - fy) + (h01 - h11) * (1 - fx);
}

void CTerrain::GetNormal(math::Vec3* out, int i, int j) const {
    if (!m_bCreated) {
        *out = {0, 0, -1};
        return;
    }
    const float dx = NodeHeight(i + 1, j) - NodeHeight(i - 1, j);
    const float dy = NodeHeight(i, j + 1) - NodeHeight(i, j - 1);
    const float s = m_fNodeLength;
    *out = math::Vec3Normalize({2 * s * dx, 2 * s * dy, -4 * s * s});
}

void CTerrain::GetNormalAt(math::Vec3* out, float x, float y) const {
    int i, j;
    float fx, fy;
    if (!m_bCreated || !ToGrid(x, m_fNodeLength, m_nNumNodesPerSide, &i, &fx) ||
        !ToGrid(y, m_fNodeLength, m_nNumNodesPerSide, &j, &fy)) {
        *out = {0, 0, -1};
        return;
    }
    GetNormal(out, i, j);
}

void CTerrain::GetHeights(float* out) const {
    if (!m_bCreated || !out) return;
    const int count = m_nNumNodesPerSide * m_nNumNodesPerSide;
    for (int k = 0; k < count; ++k)
        out[k] = m_pCells[k].m_fHeight;
}

int CTerrain::IsLit(float x, float y, float z, const math::Vec3& d) const {
    if (!m_bCreated) return 1;
    const float s = m_fNodeLength;
    double gx = static_cast<double>(x) / s, gy = static_cast<double>(y) / s;
    float rz = z;
    if (!std::isfinite(gx) || !std::isfinite(gy) || !std::isfinite(z) || !std::isfinite(d.x) ||
        !std::isfinite(d.y) || !std::isfinite(d.z))
        return 1;
    // Bring the start near the origin: the grid repeats every N nodes.
    const double n = m_nNumNodesPerSide;
    gx = std::fmod(gx, n);
    gy = std::fmod(gy, n);
    int ni = 0, nj = 0;
    bool reached = false;
    for (int step = 0; step < m_nNumNodesPerSide; ++step) {
        if (rz > m_fMaxHeight) return 1;
        gx += d.x;
        gy += d.y;
        rz += d.z * s;
        ni = static_cast<int>(std::floor(gx + 0.5));
        nj = static_cast<int>(std::floor(gy + 0.5));
        if (NodeHeight(ni, nj) > rz) {
            reached = true;
            break;
        }
    }
    if (!reached) return 1;
    const int r = static_cast<int>(z / 10);
    for (const auto& [di, dj] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const STerrainCell& c = Cell(ni + di, nj + dj);
        if (c.m_bLit || c.m_nShadowHeight < r) return 1;
    }
    return 0;
}

int CTerrain::ComputeShadowAt(int i, int j, const math::Vec3& l) {
    if (!m_bCreated) return 1;
    double gx = i, gy = j;
    float rz = NodeHeight(i, j);
    bool shadowed = false;
    for (int step = 0; step < m_nNumNodesPerSide; ++step) {
        if (rz > m_fMaxHeight || (shadowed && step > 50)) break;
        gx -= l.x;
        gy -= l.y;
        rz -= l.z * m_fNodeLength;
        const float h =
            NodeHeight(static_cast<int>(std::floor(gx + 0.5)), static_cast<int>(std::floor(gy + 0.5)));
        if (rz < h) {
            Cell(i, j).m_nShadowHeight = ShadowHeightOf(h);
            shadowed = true;
        }
    }
    return shadowed ? 0 : 1;
}

// ---- Ownership and patches ------------------------------------------------------------

bool CTerrain::IsInGrid(int px, int py) const {
    return px >= 0 && py >= 0 && px < m_nPatchesPerSide && py < m_nPatchesPerSide;
}

bool CTerrain::OwnsPatch(int px, int py) const {
    return IsInGrid(px, py) == (m_nKind == 0);
}

bool CTerrain::OwnsPosition(float x, float y) const {
    if (!m_bCreated) return false;
    const double px = std::floor(static_cast<double>(x) / m_fPatchLength);
    const double py = std::floor(static_cast<double>(y) / m_fPatchLength);
    if (!std::isfinite(px) || !std::isfinite(py)) return m_nKind != 0;
    const double limit = m_nPatchesPerSide;
    const bool inside = px >= 0 && py >= 0 && px < limit && py < limit;
    return inside == (m_nKind == 0);
}

STerrainPatch* CTerrain::GetPatch(int px, int py) {
    const int mask = m_nPatchTableSide - 1;
    return &m_Patches[(px & mask) + (py & mask) * m_nPatchTableSide];
}
