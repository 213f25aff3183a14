// The terrain images of a track built from gates: the ribbon of the trace,
// drawn from straight above into an image whose colours code heights (or
// the road's colour), and the decoding of the two height images into the
// cell grids. Every image is drawn on the software target, so a track
// builds the same terrain with or without a window. Also the flush of the
// track batch, which hands the ribbon to the image, the editor view or
// nothing, by build mode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/heightcode.h"
#include "Zandrift/track/trackcolor.h"
#include "Zandrift/track/trackfile.h"
#include "platform/gfx/color.h"
#include "platform/gfx/resample.h"
#include "platform/gfx/softtarget.h"
#include "platform/gfx/texturefile.h"
#include "platform/math/math.h"

namespace {

// Opacity of the ribbon and the colours in terrain mode 1, where nine
// shifted passes smear the ribbon.
constexpr float kSmearAlpha = 0.25f;
constexpr int kSmearAlphaByte = 63;  // truncate(0.25 x 255)
// Offsets of the smear passes, in world units.
constexpr float kSmearOffsets[] = {-100, 0, 100};
constexpr std::size_t kTrackVertexBytes = sizeof(STrackVertex);
constexpr int kTrackVertexColorOffset = 24;

// Grey level of a texel, 0..1: the height fraction a height code stands for.
float GreyOf(std::uint32_t argb) {
    const int sum = gfx::RedOf(argb) + gfx::GreenOf(argb) + gfx::BlueOf(argb);
    return static_cast<float>(sum) / 255.0f / 3.0f;
}

template <class Fn>
void ForEachTexel(const gfx::Image& image, Fn fn) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            fn(gfx::ReadARGB(image, x, y));
}

// Replaces every texel by fn(texel).
template <class Fn>
void MapTexels(gfx::Image& image, Fn fn) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            gfx::WriteARGB(image, x, y, fn(gfx::ReadARGB(image, x, y)));
}

}  // namespace

// ---- Rendering ----------------------------------------------------------------------------

namespace {

// The pixels of the texture in a slot at N x N; empty when the slot is
// empty or its pixels cannot be read.
gfx::Image ReadSlot(gfx::Device* device, const gfx::TexturePtr& texture, int gridSize) {
    gfx::Image image;
    if (!device || !texture || gfx::Failed(gfx::ReadSurface(*device, texture->GetSurfaceLevel(0), &image)))
        return {};
    if (image.width == gridSize && image.height == gridSize && image.format == gfx::Format::A8R8G8B8)
        return image;
    return gfx::ResampleImage(gfx::ConvertImage(image, gfx::Format::A8R8G8B8), gridSize, gridSize,
                              gfx::Filter::Triangle);
}

}  // namespace

void CDirtBike::RenderTerrainImage(gfx::TexturePtr* slot, gfx::Image* pixels, int draw) {
    const float s = m_fTerrainSide;
    const int n = m_nGridSize;
    const int edge = trackfile::TerrainImageEdge(m_nImageSizeMode, n);
    gfx::Image target(edge, edge);
    gfx::SoftTarget soft(target);

    // A loaded image is the starting content; its alpha carries nothing. In
    // build mode 1 it holds absolute heights (grey x height scale), which
    // are re-coded against the course's height span.
    gfx::Image start = ReadSlot(m_pd3dDevice, *slot, n);
    MapTexels(start, [](std::uint32_t argb) { return gfx::WithAlpha(argb, 0); });
    if (m_nBuildMode == 1) {
        m_fHeightRange = m_BoxMax.z - m_BoxMin.z;
        MapTexels(start, [this](std::uint32_t argb) {
            return PackColor((GreyOf(argb) * m_fHeightScale - m_BoxMin.z) / m_fHeightRange);
        });
    }
    if (!start.Empty())
        gfx::LoadImageFromImage(target, nullptr, start, nullptr, gfx::Filter::Triangle);
    else if (m_nBuildMode == 1)
        soft.Clear(PackColor((0 - m_BoxMin.z) / m_fHeightRange));  // the code of height 0
    else
        soft.Clear(gfx::WithAlpha(PackARGB(m_GroundColor), 0));
    slot->reset();

    if (draw && m_nTrackKind == kKindGates) {
        // Straight down on the terrain square, orthographic. The image is
        // moved down by one texel so that texel row r, which the decoding
        // puts at grid row N - 1 - r, samples exactly that row's y; texel
        // column c samples x = c s / edge.
        const float texel = s / static_cast<float>(edge);
        soft.state.projection =
            math::MatrixOrthoOffCenterRH(-s / 2, s / 2, -s / 2 - texel, s / 2 - texel, 5 * s / 1000, 5 * s);
        soft.state.pixelCenter = 0;
        soft.state.cull = gfx::Cull::CW;
        soft.state.blendEnable = true;
        soft.state.srcBlend = gfx::Blend::SrcAlpha;
        soft.state.destBlend = gfx::Blend::InvSrcAlpha;
        const bool smear = m_nTerrainMode == 1;
        m_pImageTarget = &soft;
        for (float dx : kSmearOffsets) {
            for (float dy : kSmearOffsets) {
                if (!smear && (dx != 0 || dy != 0)) continue;
                soft.state.view =
                    math::MatrixLookAtRH({s / 2, s / 2, 4 * s}, {s / 2 + dx, s / 2 + dy, 0}, {0, 1, 0});
                BuildTerrain();
            }
        }
        m_pImageTarget = nullptr;
    }

    *pixels = edge == n ? std::move(target) : gfx::ResampleImage(target, n, n, gfx::Filter::Triangle);
    if (!KeepsTextures()) return;
    gfx::TextureLoadParams params;
    params.format = gfx::Format::A8R8G8B8;
    params.pool = gfx::Pool::Managed;
    std::string error;
    if (gfx::Failed(gfx::CreateTextureFromImage(*m_pd3dDevice, *pixels, params, slot, &error))) {
        DebugTrace("Terrain image not kept as a texture: %s\n", error.c_str());
        slot->reset();
    }
}

void CDirtBike::CreateTerrainTextures() {
    // The opacity is for drawing the images only: the track's colours keep
    // the alphas its file gave them, so saving it again writes them back.
    const math::Vec4 colors[] = {m_RoadColor, m_GateLineColor, m_GroundColor};
    const bool smear = m_nTerrainMode == 1;
    m_fRibbonAlpha = smear ? kSmearAlpha : 1.0f;
    m_nRibbonAlpha = smear ? kSmearAlphaByte : 255;
    m_RoadColor.w = m_GateLineColor.w = m_GroundColor.w = m_fRibbonAlpha;
    m_bGrowBox = 0;
    m_bCloseLoop = 1;

    // Loaded height images widen the course's height span before either is
    // coded, so both decode against the same minimum and range.
    for (const gfx::TexturePtr* slot : {&m_pTrackHeightImage, &m_pPerimeterHeightImage}) {
        ForEachTexel(ReadSlot(m_pd3dDevice, *slot, m_nGridSize), [this](std::uint32_t argb) {
            const float z = GreyOf(argb) * m_fHeightScale;
            m_BoxMin.z = std::min(m_BoxMin.z, z);
            m_BoxMax.z = std::max(m_BoxMax.z, z);
        });
    }

    m_nBuildMode = 1;
    RenderTerrainImage(&m_pTrackHeightImage, &m_TrackHeightPixels, 1);
    // The colour texture only serves drawing.
    if (KeepsTextures()) {
        gfx::Image color;
        m_nBuildMode = 3;
        RenderTerrainImage(&m_pColorTexture, &color, 1);
    }
    m_nBuildMode = 1;
    RenderTerrainImage(&m_pPerimeterHeightImage, &m_PerimeterHeightPixels, 0);

    if (!m_pGroundTexture && KeepsTextures() &&
        gfx::Succeeded(CreateEmptyTexture(&m_pGroundTexture, m_nGridSize, m_nGridSize)))
        FillTexture(m_pGroundTexture.get(), m_GroundColor.x, m_GroundColor.y, m_GroundColor.z,
                    m_GroundColor.w);
    m_RoadColor = colors[0];
    m_GateLineColor = colors[1];
    m_GroundColor = colors[2];
}

// ---- Decoding -----------------------------------------------------------------------------

void CDirtBike::FillTerrainLayer(int layer, float height) {
    std::vector<STerrainCell>& cells = layer == 0 ? m_TrackCells : m_PerimeterCells;
    STerrainCell cell;
    cell.m_fHeight = height;
    cell.m_nShadowHeight = ShadowHeightOf(height);
    cell.m_bLit = 1;
    cell.m_nSpare = 0;
    cells.assign(static_cast<std::size_t>(m_nGridSize) * m_nGridSize, cell);
}

void CDirtBike::DecodeHeightImages() {
    const int n = m_nGridSize;
    // A layer without an image lies at the height of the previous layer's
    // top row (the track square's edge at y = side).
    float fill = m_BoxMin.z;
    const struct {
        gfx::Image& image;
        std::vector<STerrainCell>& cells;
    } layers[] = {{m_TrackHeightPixels, m_TrackCells}, {m_PerimeterHeightPixels, m_PerimeterCells}};
    for (int layer = 0; layer < 2; ++layer) {
        const gfx::Image& image = layers[layer].image;
        std::vector<STerrainCell>& cells = layers[layer].cells;
        if (image.Empty()) {
            FillTerrainLayer(layer, fill);
            continue;
        }
        FillTerrainLayer(layer, m_BoxMin.z);
        const int w = std::min(image.width, n), h = std::min(image.height, n);
        float top = 0;
        for (int c = 0; c < image.width; ++c)
            top += GreyOf(gfx::ReadARGB(image, c, 0));
        fill = top / static_cast<float>(image.width) * m_fHeightRange + m_BoxMin.z;

        float maxAlpha = 0;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                const std::uint32_t argb = gfx::ReadARGB(image, c, r);
                const float alpha = gfx::AlphaOf(argb) / 255.0f;
                STerrainCell& cell = cells[CellIndex(c, h - 1 - r)];
                cell.m_fHeight += GreyOf(argb) * m_fHeightRange;
                cell.m_nShadowHeight = ShadowHeightOf(cell.m_fHeight);
                cell.m_nSpare = alpha >= maxAlpha ? 1 : 0;
                maxAlpha = std::max(alpha, maxAlpha);
            }
        }
    }
    m_TrackHeightPixels = {};
    m_PerimeterHeightPixels = {};
    m_pTrackHeightImage.reset();
    m_pPerimeterHeightImage.reset();

    // Seams: the perimeter tile repeats without a step, and the track
    // square's edges carry the perimeter's edge heights.
    const auto height = [this](std::vector<STerrainCell>& cells, int column, int row) -> float& {
        return cells[CellIndex(column, row)].m_fHeight;
    };
    std::vector<STerrainCell>& track = m_TrackCells;
    std::vector<STerrainCell>& perimeter = m_PerimeterCells;
    for (int k = 0; k < n; ++k) {
        height(perimeter, k, n - 1) = height(perimeter, k, 0);
        height(perimeter, n - 1, k) = height(perimeter, 0, k);
    }
    for (int k = 0; k < n; ++k) {
        height(track, k, 0) = height(perimeter, k, 0);
        height(track, k, n - 1) = height(track, k, 0);
        height(track, 0, k) = height(perimeter, 0, k);
        height(track, n - 1, k) = height(track, 0, k);
    }
}

// ---- The track batch ----------------------------------------------------------------------

namespace {

gfx::ColorValue ColorValueOf(float r, float g, float b) {
    return {r, g, b, 1};
}

}  // namespace

void CDirtBike::FlushTrackBatch(SGate* gate) {
    if (m_nBuildMode == 0) return;
    if (m_OnFlushTrackBatch) m_OnFlushTrackBatch(*this, gate);
    const int vertices = m_nVertexPos, indices = m_nIndexPos, triangles = m_nTriangles;
    // The batch is emptied whatever happens to it, so the trace never
    // writes past its arrays.
    m_nVertexPos = 0;
    m_nIndexPos = 0;
    m_nTriangles = 0;
    if (vertices == 0 || indices == 0 || triangles == 0) return;

    if (m_nBuildMode == 1 || m_nBuildMode == 3) {
        if (!m_pImageTarget) return;
        const gfx::VertexArray array{m_TrackVertices.data(), vertices, static_cast<int>(kTrackVertexBytes),
                                     kTrackVertexColorOffset};
        m_pImageTarget->DrawIndexedTriangleList(
            array, std::span<const std::uint16_t>(m_TrackIndices.data(), static_cast<std::size_t>(indices)),
            0, 0, triangles);
        return;
    }
    if (m_nBuildMode != 2 || !m_pd3dDevice || !m_pTrackVB || !m_pTrackIB) return;

    // The editor view: the ribbon in one colour (the selected gate's red),
    // lit, over everything.
    void* vertexData = nullptr;
    void* indexData = nullptr;
    const int vertexBytes = vertices * static_cast<int>(kTrackVertexBytes);
    const int indexBytes = indices * static_cast<int>(sizeof(std::uint16_t));
    if (gfx::Failed(m_pTrackVB->Lock(0, vertexBytes, &vertexData, gfx::Lock::Discard))) return;
    if (gfx::Failed(m_pTrackIB->Lock(0, indexBytes, &indexData, gfx::Lock::Discard))) {
        m_pTrackVB->Unlock();
        return;
    }
    const std::uint32_t rgb = gate ? 0x7F0000u : 0x7F7F00u;
    auto* out = static_cast<STrackVertex*>(vertexData);
    for (int i = 0; i < vertices; ++i) {
        out[i] = m_TrackVertices[i];
        out[i].m_Color = (out[i].m_Color & 0xFF000000u) | rgb;
    }
    std::memcpy(indexData, m_TrackIndices.data(), static_cast<std::size_t>(indexBytes));
    // Both buffers are unlocked, whatever the first answers.
    const bool vertexFailed = gfx::Failed(m_pTrackVB->Unlock());
    const bool indexFailed = gfx::Failed(m_pTrackIB->Unlock());
    if (vertexFailed || indexFailed) return;

    gfx::Device& device = *m_pd3dDevice;
    device.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(gfx::RenderState::SrcBlend, static_cast<std::uint32_t>(gfx::Blend::SrcAlpha));
    device.SetRenderState(gfx::RenderState::DestBlend, static_cast<std::uint32_t>(gfx::Blend::InvSrcAlpha));
    device.SetTextureStageState(0, gfx::TextureStageState::ColorOp,
                                static_cast<std::uint32_t>(gfx::TextureOp::Disable));
    device.SetTextureStageState(0, gfx::TextureStageState::AlphaOp,
                                static_cast<std::uint32_t>(gfx::TextureOp::Disable));
    device.SetRenderState(gfx::RenderState::ColorVertex, 1);
    gfx::Material material;
    material.diffuse = material.ambient = gate ? ColorValueOf(1, 0, 0) : ColorValueOf(1, 1, 0);
    if (m_pApp)
        m_pApp->SetMaterial(material);
    else
        device.SetMaterial(material);
    device.SetTransform(gfx::TransformType::World, math::Matrix{});
    device.SetStreamSource(0, m_pTrackVB, 0, static_cast<int>(kTrackVertexBytes));
    device.SetShaderProgram(nullptr);
    device.SetFVF(gfx::FVF::XYZ | gfx::FVF::Normal | gfx::FVF::Diffuse);
    device.SetIndices(m_pTrackIB);
    device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, vertices, 0, triangles);
}
