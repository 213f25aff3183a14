// CTerrain drawing: visible range, levels of detail with geomorphing,
// patches, the stitches between patches of different steps, and the batches
// that go to the device through two dynamic buffers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/track/terrain.h"

namespace {

// Floor of log2 and its fraction: the step and the morph factors of a level.
struct SLevel {
    int step;
    float morphA, morphB;
};
SLevel LevelOf(float lod) {
    const int whole = static_cast<int>(std::floor(lod));
    const float frac = lod - whole;
    return {1 << whole, frac / 2, 1 - frac};
}

}  // namespace

// ---- Levels of detail --------------------------------------------------------------------

void CTerrain::GetVisibleRange(int* x0, int* y0, int* x1, int* y1) const {
    *x0 = *y0 = 0;
    *x1 = *y1 = m_nPatchesPerSide;
    if (m_bWholeGrid || !m_pFrustum) return;
    const math::Vec3 lo = m_pFrustum->m_vMin, hi = m_pFrustum->m_vMax;
    const double a = std::floor(lo.x / m_fPatchLength), b = std::floor(hi.x / m_fPatchLength) + 1;
    const double c = std::floor(lo.y / m_fPatchLength), d = std::floor(hi.y / m_fPatchLength) + 1;
    if (!std::isfinite(a + b + c + d)) return;
    // A frustum reaching much farther than the LOD distance (a far plane a
    // script pushed out) is cut to a window of patches around its middle, so
    // a frame never walks millions of patches.
    const double limit = 4.0 * m_nPatchTableSide + 4;
    // A patch's nodes are numbered patch * patch size: the window stays
    // among the patches whose node numbers (and the next patch's) an int
    // holds, however far from the origin the frustum lies.
    const double reach = std::numeric_limits<int>::max() / (4.0 * std::max(m_nPatchSize, 1));
    auto window = [limit, reach](double from, double to, int* first, int* last) {
        if (to - from > limit) {
            const double middle = std::floor((from + to) / 2);
            from = middle - limit / 2;
            to = middle + limit / 2;
        }
        *first = static_cast<int>(std::clamp(from, -reach, reach));
        *last = static_cast<int>(std::clamp(to, -reach, reach));
    };
    window(a, b, x0, x1);
    window(c, d, y0, y1);
}

float CTerrain::GetPatchLOD(STerrainPatch* patch, int px, int py, bool defer, bool* owned) {
    if (owned) {
        *owned = OwnsPatch(px, py);
        if (!*owned) return -1;
    }
    if (defer && !OwnsPatch(px, py)) {
        CTerrain* partner = m_nKind == 0 ? m_pPerimeter : m_pTrack;
        if (partner && partner != this && partner->IsCreated())
            return partner->GetPatchLOD(partner->GetPatch(px, py), px, py, false, nullptr);
    }
    if (patch->m_nFrame == m_nFrame) return patch->m_fLOD;

    float lod = 0;
    if (m_pFrustum) {
        const math::Vec3 centre{(px + 0.5f) * m_fPatchLength, (py + 0.5f) * m_fPatchLength,
                                patch->m_fCenterHeight};
        const float r = patch->m_fRadius;
        if (m_pFrustum->TestSphere(centre, r) == CFrustum::kOutside) {
            lod = -1;
        } else {
            const float d = m_pFrustum->GetDistance(centre);
            const float dd = m_fLODDistance;
            const float e = r < d ? (dd > r ? (d - r) * dd / (dd - r) : 3.4e38f) : 0.0f;
            lod = std::log(e * m_fLODScale) / std::log(2.0f);
            if (!(lod > 0)) lod = 0;  // negative, or no distance (log 0, NaN)
            lod = std::min(lod, static_cast<float>(m_nMaxLOD));
        }
    }
    patch->m_fLOD = lod;
    patch->m_nFrame = m_nFrame;
    return lod;
}

// ---- Vertices and batches ----------------------------------------------------------------

STerrainVertex CTerrain::MakeVertex(int x, int y, int step, float morphA, float morphB) const {
    const bool oddX = (x & step) != 0, oddY = (y & step) != 0;
    float z = NodeHeight(x, y);
    if (oddX && oddY)
        z = morphA * (NodeHeight(x + step, y - step) + NodeHeight(x - step, y + step)) + morphB * z;
    else if (oddX)
        z = morphA * (NodeHeight(x - step, y) + NodeHeight(x + step, y)) + morphB * z;
    else if (oddY)
        z = morphA * (NodeHeight(x, y - step) + NodeHeight(x, y + step)) + morphB * z;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return {fx * m_fNodeLength, fy * m_fNodeLength, z, fx * m_fColorStep, -fy * m_fColorStep,
            fx * m_fDetailStep, -fy * m_fDetailStep};
}

void CTerrain::AddVertex(int x, int y, int step, float morphA, float morphB) {
    EmitVertex(x, y, step, morphA, morphB);
}

void CTerrain::EmitVertex(int x, int y, int step, float morphA, float morphB) {
    if (!m_pVertices || m_nNumVertices >= m_nMaxVertices) return;
    m_pVertices[m_nNumVertices++] = MakeVertex(x, y, step, morphA, morphB);
}

void CTerrain::AddTriangle(int a, int b, int c) {
    if (!m_pIndices || m_nNumIndices + 3 > 3 * m_nMaxTriangles) return;
    for (int v : {a, b, c})
        m_pIndices[m_nNumIndices++] = static_cast<std::uint16_t>(v);
}

bool CTerrain::HasRoom(int vertices, int triangles) const {
    return m_nNumVertices + vertices <= m_nMaxVertices && m_nNumIndices / 3 + triangles <= m_nMaxTriangles;
}

gfx::Result CTerrain::LockVertexBuffer() {
    void* data = nullptr;
    const gfx::Result r =
        m_pVertexBuffer ? m_pVertexBuffer->Lock(0, 0, &data, gfx::Lock::Discard) : gfx::kFail;
    m_pVertices = gfx::Succeeded(r) ? static_cast<STerrainVertex*>(data) : nullptr;
    return gfx::Succeeded(r) ? gfx::kOk : gfx::kFail;
}

gfx::Result CTerrain::LockBuffers() {
    m_nNumVertices = 0;
    m_nNumIndices = 0;
    void* data = nullptr;
    const gfx::Result r = m_pIndexBuffer ? m_pIndexBuffer->Lock(0, 0, &data, gfx::Lock::Discard) : gfx::kFail;
    m_pIndices = gfx::Succeeded(r) ? static_cast<std::uint16_t*>(data) : nullptr;
    if (!m_pIndices) return gfx::kFail;
    if (gfx::Failed(LockVertexBuffer())) {
        m_pIndexBuffer->Unlock();
        m_pIndices = nullptr;
        return gfx::kFail;
    }
    return gfx::kOk;
}

void CTerrain::SetTexture(int stage, const gfx::TexturePtr& texture) {
    if (m_pApp)
        m_pApp->SetTexture(stage, texture);
    else
        m_pDevice->SetTexture(stage, texture);
}

void CTerrain::SetPatchRenderStates() {
    using gfx::RenderState;
    using gfx::SamplerState;
    using gfx::TextureStageState;
    gfx::Device* d = m_pDevice;
    d->SetRenderState(RenderState::Lighting, m_pApp && m_pApp->IsDepthShading() ? 1u : 0u);
    d->SetRenderState(RenderState::CullMode, gfx::Cull::CCW);
    const gfx::TexturePtr* textures[2] = {&m_pColorTexture, &m_pDetailTexture};
    for (int stage = 0; stage < 2; ++stage) {
        SetTexture(stage, *textures[stage]);
        d->SetTextureStageState(stage, TextureStageState::TexCoordIndex, static_cast<std::uint32_t>(stage));
        for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter})
            d->SetSamplerState(stage, s, gfx::TextureFilter::Linear);
        d->SetTextureStageState(stage, TextureStageState::ColorOp,
                                stage == 0 ? gfx::TextureOp::SelectArg1 : gfx::TextureOp::Modulate);
        d->SetTextureStageState(stage, TextureStageState::ColorArg1, gfx::TA::Texture);
        d->SetTextureStageState(stage, TextureStageState::ColorArg2, gfx::TA::Current);
        d->SetTextureStageState(stage, TextureStageState::AlphaOp, gfx::TextureOp::Disable);
    }
    d->SetStreamSource(0, m_pVertexBuffer, 0, sizeof(STerrainVertex));
    d->SetShaderProgram(nullptr);
    d->SetFVF(kVertexFvf);
    d->SetIndices(m_pIndexBuffer);
}

gfx::Result CTerrain::Flush(int relock) {
    if (m_pVertices) m_pVertexBuffer->Unlock();
    if (m_pIndices) m_pIndexBuffer->Unlock();
    const bool locked = m_pVertices && m_pIndices;
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    gfx::Result r = gfx::kOk;
    const int triangles = m_nNumIndices / 3;
    if (locked && triangles > 0) {
        ++m_nNumDrawCalls;
        m_nNumTriangles += triangles;
        SetPatchRenderStates();
        r = m_pDevice->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, m_nNumVertices, 0,
                                            triangles);
        SetTexture(1, nullptr);
    }
    // The batch is empty whatever happened, so later room checks hold.
    m_nNumVertices = 0;
    m_nNumIndices = 0;
    if (relock && gfx::Failed(LockBuffers())) return gfx::kFail;
    return r;
}

// ---- Patches -------------------------------------------------------------------------------

gfx::Result CTerrain::Render() {
    if (!m_bCreated || !m_bDeviceObjectsReady || !m_pDevice) return gfx::kOk;
    if (m_pApp)
        m_pApp->SetTransform(gfx::TransformType::World, m_World);
    else
        m_pDevice->SetTransform(gfx::TransformType::World, m_World);
    return BuildAndDraw();
}

gfx::Result CTerrain::BuildAndDraw() {
    int x0, y0, x1, y1;
    GetVisibleRange(&x0, &y0, &x1, &y1);
    m_nNumDrawCalls = m_nNumTriangles = m_nNumPatchesTested = m_nNumPatchesDrawn = 0;
    if (gfx::Failed(LockBuffers())) return gfx::kFail;
    ++m_nFrame;
    for (int px = x0; px < x1; ++px)
        for (int py = y0; py < y1; ++py)
            EmitPatch(GetPatch(px, py), px, py);
    return Flush(0);
}

void CTerrain::EmitPatch(STerrainPatch* patch, int px, int py) {
    bool owned = false;
    const float lod = GetPatchLOD(patch, px, py, false, &owned);
    ++m_nNumPatchesTested;
    if (lod < 0 || !owned) return;
    ++m_nNumPatchesDrawn;

    const SLevel level = LevelOf(lod);
    const int n = m_nPatchSize / level.step;
    if (!HasRoom((n + 1) * (n + 1), 2 * n * n)) Flush(1);
    if (!HasRoom((n + 1) * (n + 1), 2 * n * n)) return;  // the device's batches cannot hold a patch

    const int base = m_nNumVertices;
    const int x0 = px * m_nPatchSize, y0 = py * m_nPatchSize;
    for (int y = y0; y <= y0 + m_nPatchSize; y += level.step)
        for (int x = x0; x <= x0 + m_nPatchSize; x += level.step)
            EmitVertex(x, y, level.step, level.morphA, level.morphB);
    auto v = [base, n](int i, int j) { return base + (n + 1) * i + j; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            AddTriangle(v(i, j), v(i + 1, j), v(i, j + 1));
            AddTriangle(v(i, j + 1), v(i + 1, j), v(i + 1, j + 1));
        }
    if (m_bStitching) StitchPatch(lod, px, py);
}

void CTerrain::StitchPatch(float lod, int px, int py) {
    const int p = m_nPatchSize;
    // Two edges, each at most P + 1 fine and P / 2 coarse vertices and P
    // triangles.
    const int vertices = std::max(p * p, 4 * p + 2), triangles = std::max(2 * p * p, 2 * p);
    if (!HasRoom(vertices, triangles)) Flush(1);
    if (!HasRoom(vertices, triangles)) return;
    StitchEdge(lod, px, py, false);
    StitchEdge(lod, px, py, true);
}

// Closes the seam towards (px + 1, py) (first edge) or (px, py + 1) (second
// edge). The finer side's edge vertices form a polyline; every vertex the
// coarser side has at an odd multiple of its step along the edge is joined
// by a fan to the fine segments within one coarse step on either side of
// it. Every stitch triangle stands on the seam, filling the gap that
// geomorphing leaves between the two patches' edges.
void CTerrain::StitchEdge(float lod, int px, int py, bool secondEdge) {
    const int nx = secondEdge ? px : px + 1, ny = secondEdge ? py + 1 : py;
    const float neighbourLOD = GetPatchLOD(GetPatch(nx, ny), nx, ny, true, nullptr);
    if (neighbourLOD < 0) return;
    const SLevel own = LevelOf(lod), other = LevelOf(neighbourLOD);
    const bool ownFiner = own.step < other.step;
    const SLevel& fine = ownFiner ? own : other;
    const SLevel& coarse = ownFiner ? other : own;

    const int p = m_nPatchSize;
    const int start = secondEdge ? px * p : py * p;  // first node along the edge
    const int across = secondEdge ? (py + 1) * p : (px + 1) * p;
    auto emit = [&](int along, const SLevel& level) {
        if (secondEdge)
            EmitVertex(along, across, level.step, level.morphA, level.morphB);
        else
            EmitVertex(across, along, level.step, level.morphA, level.morphB);
    };
    const int first = m_nNumVertices;
    for (int k = 0; k <= p; k += fine.step)
        emit(start + k, fine);
    // Triangle order so that every stitch triangle faces up.
    const bool forward = ownFiner != secondEdge;
    for (int c = coarse.step; c <= p; c += 2 * coarse.step) {
        const int centre = m_nNumVertices;
        emit(start + c, coarse);
        const int from = (c - coarse.step) / fine.step, to = std::min(c + coarse.step, p) / fine.step;
        for (int f = from; f < to; ++f) {
            if (forward)
                AddTriangle(centre, first + f, first + f + 1);
            else
                AddTriangle(centre, first + f + 1, first + f);
        }
    }
}
