// The track trace: the walk through the gates from the start transform that
// yields the waypoints and bounding box of the course (build mode 0) and the
// ribbon batches drawn into the terrain images, the editor view or the gate
// collision meshes (modes 1 to 4). Also the operations around it: centring
// the course, resampling the waypoints, enlarging the terrain square and
// reading the layer images.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/heightcode.h"
#include "Zandrift/track/trackcolor.h"
#include "Zandrift/track/trackfile.h"
#include "platform/core/messages.h"
#include "platform/gfx/color.h"
#include "platform/gfx/texturefile.h"
#include "platform/math/math.h"

namespace {

// Entries of each batch array; Reset sizes them so.
constexpr std::size_t kBatchEntries = 10000;
// Samples of a profile gate after its first cross-section.
constexpr int kProfileSteps = kProfileSamples - 1;
// Batch entries per cross-section joined to the previous one.
constexpr int kSectionVertices = 4;
constexpr int kSectionIndices = 18;
constexpr int kSectionTriangles = 6;
// Widening of the road in the colour image, and the least shoulder of
// terrain mode 2.
constexpr float kColorImageMargin = 300;
constexpr float kTerrainModeTwoShoulder = 300;
// Border the course keeps to the terrain's edge when the square is enlarged.
constexpr float kEnlargeBorder = 300;
// Spacing of resampled waypoints.
constexpr float kWayPointSpacing = 100;
// A million waypoints is a trace of 1000 km: far beyond any course.
constexpr std::size_t kMaxWayPoints = std::size_t{1} << 20;

math::Vec3 Position(const math::Matrix& m) {
    return {m[3][0], m[3][1], m[3][2]};
}
void SetPosition(math::Matrix& m, const math::Vec3& p) {
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
}
math::Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

// Red, green and blue of `rgb` with the alpha byte of `alpha` on the road
// vertices (1 and 2) and alpha 0 on the outer shoulder edges (0 and 3), so
// the shoulders fade out.
void ColorSection(STrackVertex* v, std::uint32_t rgb, std::uint8_t alpha) {
    const std::uint32_t road = (rgb & 0x00FFFFFFu) | std::uint32_t{alpha} << 24;
    const std::uint32_t edge = rgb & 0x00FFFFFFu;
    v[0].m_Color = edge;
    v[1].m_Color = road;
    v[2].m_Color = road;
    v[3].m_Color = edge;
}

void SetNormal(STrackVertex* v, int count, const math::Vec3& normal) {
    for (int i = 0; i < count; ++i)
        v[i].m_Normal = normal;
}

// Normalised (a - o) x (b - o): the flat normal of a ribbon piece.
math::Vec3 FlatNormal(const math::Vec3& o, const math::Vec3& a, const math::Vec3& b) {
    return math::Vec3Normalize(math::Vec3Cross(a - o, b - o));
}

}  // namespace

// ---- Batch helpers ----------------------------------------------------------------------

namespace {

// The part of the trace that works on the track batch: room checks,
// cross-sections with their colours, normals and triangles.
struct TraceBatch {
    CDirtBike& track;

    int VertexRoom() const { return static_cast<int>(track.m_TrackVertices.size()) - track.m_nVertexPos; }
    int IndexRoom() const { return static_cast<int>(track.m_TrackIndices.size()) - track.m_nIndexPos; }
    bool HasRoom(int vertices, int indices) const {
        return VertexRoom() >= vertices && IndexRoom() >= indices;
    }
    bool Drawing() const { return track.m_nBuildMode != 0; }

    // Turn steps one batch holds after a segment's first cross-section.
    int MaxStepsPerBatch() const {
        const int vertices = static_cast<int>(track.m_TrackVertices.size()) - kSectionVertices;
        const int indices = static_cast<int>(track.m_TrackIndices.size());
        return std::max(1, std::min(vertices / kSectionVertices, indices / kSectionIndices));
    }

    // Flushes first when the next piece would not fit. A flush that leaves
    // the batch full (a failed device lock) empties it here, so no piece is
    // ever written past the arrays.
    void MakeRoom(int vertices, int indices) {
        if (HasRoom(vertices, indices)) return;
        track.FlushTrackBatch(nullptr);
        if (!HasRoom(vertices, indices)) Empty();
    }

    void Empty() {
        track.m_nVertexPos = 0;
        track.m_nIndexPos = 0;
        track.m_nTriangles = 0;
    }

    // A turn that does not fit in one batch goes on in the next: the batch
    // is flushed and its last cross-section becomes the first of the new one.
    void Split(SGate* gate) {
        STrackVertex last[kSectionVertices];
        std::memcpy(last, &track.m_TrackVertices[track.m_nVertexPos - kSectionVertices], sizeof last);
        track.FlushTrackBatch(gate);
        Empty();
        std::memcpy(track.m_TrackVertices.data(), last, sizeof last);
        track.m_nVertexPos = kSectionVertices;
    }

    // The four template points at `frame` with the current width and
    // shoulder, written at vertex `at`.
    void WriteSection(const math::Matrix& frame, int at) {
        float h = track.m_fCurrentWidth / 2;
        float s = track.m_fCurrentShoulder;
        if (track.m_nBuildMode == 3) {
            h += kColorImageMargin;
            s = 0;
        } else if (track.m_nTerrainMode == 2) {
            s = std::max(s, kTerrainModeTwoShoulder);
        }
        const math::Vec3 points[kSectionVertices] = {{h + s, 0, 0}, {h, 0, 0}, {-h, 0, 0}, {-h - s, 0, 0}};
        for (int i = 0; i < kSectionVertices; ++i)
            track.m_TrackVertices[at + i].m_Position = math::Vec3TransformCoord(points[i], frame);
    }

    // Colours a cross-section: the height code of its vertex 0 in mode 1,
    // otherwise `color`.
    void ColorSectionAt(int at, const math::Vec4& color) {
        STrackVertex* v = &track.m_TrackVertices[at];
        if (track.m_nBuildMode == 1) {
            const float fraction = (v[0].m_Position.z - track.m_BoxMin.z) / track.m_fHeightRange;
            ColorSection(v, PackColor(fraction), ColorByte(track.m_fRibbonAlpha));
            return;
        }
        ColorSection(v, PackARGB(color), ColorByte(color.w));
    }

    // Two triangles each for the right shoulder, the road and the left
    // shoulder between the cross-sections at first and first + step (both
    // read in vertex order 0..3).
    void AddStrip(int a, int b) {
        std::uint16_t* out = &track.m_TrackIndices[track.m_nIndexPos];
        for (int s = 0; s < 3; ++s) {
            const std::uint16_t tri[6] = {
                static_cast<std::uint16_t>(a + s),     static_cast<std::uint16_t>(b + s),
                static_cast<std::uint16_t>(a + 1 + s), static_cast<std::uint16_t>(a + 1 + s),
                static_cast<std::uint16_t>(b + s),     static_cast<std::uint16_t>(b + 1 + s)};
            std::memcpy(out + 6 * s, tri, sizeof tri);
        }
        track.m_nIndexPos += kSectionIndices;
        track.m_nTriangles += kSectionTriangles;
    }

    // The first cross-section of a gate segment: gate-line colour, the last
    // normal, no triangles. In mode 0 only its positions are written.
    void AddFirstSection() {
        const int at = track.m_nVertexPos;
        WriteSection(track.m_CurrentTransform, at);
        if (!Drawing()) return;
        ColorSectionAt(at, track.m_GateLineColor);
        if (track.m_nBuildMode == 2)
            SetNormal(&track.m_TrackVertices[at], kSectionVertices, track.m_LastNormal);
        track.m_nVertexPos += kSectionVertices;
    }
};

}  // namespace

// ---- The trace ---------------------------------------------------------------------------

void CDirtBike::BuildTerrain() {
    m_StartTransform[3][2] = m_fStartHeight;
    if (m_Gates.empty()) {
        // Without a first gate there is no road width to start from: no
        // route and no ribbon. Reported by the waypoint trace, once a build.
        if (m_nBuildMode == 0) {
            m_WayPointList.Clear();
            DebugTrace("Track has no gates: no route built.\n");
        }
        return;
    }
    if (HasTerrain()) {
        if (m_GroundPlane) dGeomPlaneSetParams(m_GroundPlane, 0, 0, 1, m_fStartHeight);
        if (m_GateObjects.size() == 1 && m_GateObjects[0]) {
            CMesh* mesh = m_GateObjects[0];
            mesh->SetTransform(m_StartTransform);
            mesh->UpdateFrameMatrices(0);
            if (m_pApp) m_pApp->m_Physic.ResetMeshObjects(mesh);
        }
    }
    if (m_TrackVertices.size() < kBatchEntries) m_TrackVertices.resize(kBatchEntries);
    if (m_TrackIndices.size() < kBatchEntries) m_TrackIndices.resize(kBatchEntries);

    m_fCurrentWidth = static_cast<float>(m_Gates[0].m_nWidth);
    m_fCurrentShoulder = static_cast<float>(m_Gates[0].m_nShoulder);
    m_LastNormal = {0, 0, 1};
    m_CurrentTransform = m_StartTransform;
    m_GateTransform = m_StartTransform;

    // The waypoint trace begins and ends at the start.
    const auto addStart = [this] {
        m_WayPointList.Add({m_fCurrentWidth, Position(m_StartTransform), Row(m_StartTransform, 1)});
    };
    if (m_nBuildMode == 0) {
        m_WayPointList.Clear();
        addStart();
    }
    for (SGate& gate : m_Gates)
        AddGateSegment(gate);
    if (m_nBuildMode == 0) {
        addStart();
        return;
    }
    if (m_bCloseLoop) AddClosingSegment();
    FlushTrackBatch(nullptr);
}

void CDirtBike::AddGateSegment(SGate& gate) {
    TraceBatch batch{*this};
    gate.m_BuildFrame = m_CurrentTransform;
    const bool drawing = m_nBuildMode != 0;
    const bool selected = gate.IsSelected() && drawing;
    if (selected) FlushTrackBatch(nullptr);
    SGate* const flushGate = selected || m_nBuildMode == 4 ? &gate : nullptr;

    if (gate.m_nProfileKind == SGate::kTurn) {
        const float total = trackfile::TurnRadians(gate.m_nHeight);
        const int n = trackfile::TurnSteps(gate.m_nHeight, gate.m_nLength, m_fCurrentWidth);
        const float nf = static_cast<float>(n);
        const float angle = total / nf;
        const float widthStep = (static_cast<float>(gate.m_nWidth) - m_fCurrentWidth) / nf;
        const float shoulderStep = (static_cast<float>(gate.m_nShoulder) - m_fCurrentShoulder) / nf;
        const float riseStep = static_cast<float>(gate.m_nRise) / nf;
        const math::Matrix rotation = math::MatrixRotationAxis({0, 0, 1}, angle);

        const int fitting = std::min(n, batch.MaxStepsPerBatch());
        batch.MakeRoom(kSectionVertices + kSectionVertices * fitting, kSectionIndices * fitting);
        batch.AddFirstSection();
        for (int step = 0; step < n; ++step) {
            if (drawing && !batch.HasRoom(kSectionVertices, kSectionIndices)) batch.Split(flushGate);
            const math::Vec3 p = Position(m_CurrentTransform);
            m_fCurrentWidth += widthStep;
            m_fCurrentShoulder += shoulderStep;
            float r = -(static_cast<float>(gate.m_nLength) + m_fCurrentWidth / 2);
            if (total < 0) r = -r;
            const math::Vec3 v = Row(m_CurrentTransform, 0) * r;
            // Turn the frame about the vertical axis through the pivot p + v.
            SetPosition(m_CurrentTransform, -v);
            m_CurrentTransform = math::MatrixMultiply(m_CurrentTransform, rotation);
            SetPosition(m_CurrentTransform, Position(m_CurrentTransform) + v + p);
            m_CurrentTransform[3][2] += riseStep;
            AddCrossSection();
        }
    } else {
        const float widthStep = (static_cast<float>(gate.m_nWidth) - m_fCurrentWidth) / kProfileSamples;
        const float shoulderStep =
            (static_cast<float>(gate.m_nShoulder) - m_fCurrentShoulder) / kProfileSamples;
        const float riseStep = static_cast<float>(gate.m_nRise) / kProfileSamples;
        batch.MakeRoom(kSectionVertices * kProfileSamples, kSectionIndices * kProfileSteps);
        batch.AddFirstSection();

        // Float division: sample i lies i x length / 27 ahead.
        const float step = static_cast<float>(gate.m_nLength) / kProfileSteps;
        const float amplitude = static_cast<float>(gate.m_nHeight);
        const math::Vec3 forward = Row(m_CurrentTransform, 1);
        m_fCurrentWidth += widthStep;
        m_fCurrentShoulder += shoulderStep;
        float base = m_CurrentTransform[3][2] + riseStep;
        for (int i = 1; i <= kProfileSteps; ++i) {
            m_CurrentTransform[3][0] += step * forward.x;
            m_CurrentTransform[3][1] += step * forward.y;
            m_CurrentTransform[3][2] = GetProfileHeight(gate.m_nProfileKind, i) * amplitude + base;
            m_fCurrentWidth += widthStep;
            m_fCurrentShoulder += shoulderStep;
            base += riseStep;
            AddCrossSection();
        }
    }
    if (flushGate) FlushTrackBatch(flushGate);
}

void CDirtBike::AddCrossSection() {
    TraceBatch batch{*this};
    const int p = m_nVertexPos;
    batch.WriteSection(m_CurrentTransform, p);
    STrackVertex* v = &m_TrackVertices[p];
    if (m_bGrowBox) {
        for (int i = 0; i < 2; ++i) {
            m_BoxMin = math::Vec3Minimize(m_BoxMin, v[i].m_Position);
            m_BoxMax = math::Vec3Maximize(m_BoxMax, v[i].m_Position);
        }
    }
    if (m_nBuildMode == 0) {
        m_WayPointList.Add({m_fCurrentWidth, Position(m_CurrentTransform), Row(m_CurrentTransform, 1)});
        return;
    }
    batch.ColorSectionAt(p, m_RoadColor);
    if (m_nBuildMode == 2) {
        m_LastNormal = FlatNormal(v[1].m_Position, v[2].m_Position, v[1 - kSectionVertices].m_Position);
        SetNormal(v, kSectionVertices, m_LastNormal);
    }
    batch.AddStrip(p - kSectionVertices, p);
    m_nVertexPos += kSectionVertices;
}

void CDirtBike::AddClosingSegment() {
    TraceBatch batch{*this};
    batch.MakeRoom(2 * kSectionVertices, kSectionIndices);
    const int b = m_nVertexPos;
    batch.WriteSection(m_CurrentTransform, b);
    batch.WriteSection(m_StartTransform, b + kSectionVertices);
    batch.ColorSectionAt(b, m_GateLineColor);
    batch.ColorSectionAt(b + kSectionVertices, m_GateLineColor);
    STrackVertex* v = &m_TrackVertices[b];
    if (m_nBuildMode == 2)
        SetNormal(v, 2 * kSectionVertices, FlatNormal(v[5].m_Position, v[6].m_Position, v[1].m_Position));
    batch.AddStrip(b, b + kSectionVertices);
    m_nVertexPos += 2 * kSectionVertices;
}

// ---- Around the trace --------------------------------------------------------------------

void CDirtBike::CenterTrack() {
    if (!m_bCenterTrack) return;
    const math::Vec3 d{m_fTerrainSide / 2 - (m_BoxMin.x + m_BoxMax.x) / 2,
                       m_fTerrainSide / 2 - (m_BoxMin.y + m_BoxMax.y) / 2, 0};
    SetPosition(m_StartTransform, Position(m_StartTransform) + d);
    for (SGate& gate : m_Gates)
        SetPosition(gate.m_BuildFrame, Position(gate.m_BuildFrame) + d);
    for (SWayPoint& waypoint : m_WayPointList.Items())
        waypoint.m_Position += d;
    m_BoxMin += d;
    m_BoxMax += d;
}

void CDirtBike::ResampleWayPoints() {
    const std::vector<SWayPoint>& old = m_WayPointList.Items();
    std::vector<SWayPoint> resampled;
    // Far more points than any course has: the rest of a trace that long is
    // dropped (the spacing would also stop adding up to a longer distance in
    // floats, and the loop would never end).
    const auto room = [&resampled] { return resampled.size() < kMaxWayPoints; };
    float d = 0;
    for (std::size_t i = 0; i + 1 < old.size() && room(); ++i) {
        const SWayPoint& a = old[i];
        const SWayPoint& b = old[i + 1];
        const float length = math::Vec3Length(b.m_Position - a.m_Position);
        // A zero-length pair has no direction to interpolate along; the next
        // pair starts at the same point. A pair too long to measure (points
        // far beyond any terrain, from a damaged track) is skipped the same
        // way.
        if (!(length > 0) || !std::isfinite(length)) continue;
        for (; d >= 0 && d <= length && room(); d += kWayPointSpacing) {
            const float t = d / length;
            SWayPoint point;
            point.m_Position = math::Vec3Lerp(a.m_Position, b.m_Position, t);
            point.m_Direction = math::Vec3Normalize(math::Vec3Lerp(a.m_Direction, b.m_Direction, t));
            // Opposite directions cancel: keep the one before.
            if (point.m_Direction == math::Vec3{})
                point.m_Direction = resampled.empty() ? a.m_Direction : resampled.back().m_Direction;
            point.m_fWidth = a.m_fWidth + (b.m_fWidth - a.m_fWidth) * t;
            resampled.push_back(point);
        }
        d -= length;
    }
    if (!room())
        DebugTrace("The track's trace needs more than %zu waypoints; the rest is dropped.\n", kMaxWayPoints);
    m_WayPointList.Items() = std::move(resampled);
}

void CDirtBike::EnlargeTerrain() {
    bool enlarged = false;
    if (m_nTrackKind == kKindGates) {
        const auto tooLarge = [this] {
            return m_BoxMax.x - m_BoxMin.x + 2 * kEnlargeBorder > m_fTerrainSide ||
                   m_BoxMax.y - m_BoxMin.y + 2 * kEnlargeBorder > m_fTerrainSide;
        };
        while (tooLarge() && m_nGridSize <= INT_MAX / 2) {
            m_fTerrainSide *= 2;
            m_nGridSize *= 2;
            enlarged = true;
        }
    }
    if (enlarged) {
        UpdateGridShift();
        char text[256];
        FormatString(text, sizeof text, "Track is large, enlarging terrain to %d units per side (%d m).\n",
                     m_nGridSize, static_cast<int>(m_fTerrainSide) / 100);
        platform::ShowMessage("Warning", text);
    }
    const int n = m_nGridSize;
    LoadTexture(m_DetailTextureName, &m_pDetailTexture, 0, 0);
    LoadTexture(m_ColorTextureName, &m_pColorTexture, n, n);
    LoadTexture(m_TrackHeightImageName, &m_pTrackHeightImage, n, n);
    LoadTexture(m_GroundTextureName, &m_pGroundTexture, n, n);
    LoadTexture(m_PerimeterHeightImageName, &m_pPerimeterHeightImage, n, n);
    LoadTexture(m_ColorTextureName, &m_pSmallColorTexture, 16, 16);
    if (!m_pSmallColorTexture && CreateEmptyTexture(&m_pSmallColorTexture, 16, 16) >= 0 &&
        m_pSmallColorTexture)
        FillTexture(m_pSmallColorTexture.get(), m_GroundColor.x, m_GroundColor.y, m_GroundColor.z,
                    m_GroundColor.w);
    CenterTrack();
}

void CDirtBike::LoadLayerImages() {
    const struct {
        const std::string& name;
        std::vector<STerrainLight>& lights;
    } layers[] = {{m_TrackHeightImageName, m_TrackLights}, {m_PerimeterHeightImageName, m_PerimeterLights}};
    const int n = m_nGridSize;
    for (const auto& layer : layers) {
        gfx::TexturePtr texture;
        LoadTexture(layer.name, &texture, n, n);
        gfx::Image image;
        if (!texture || !m_pd3dDevice ||
            gfx::ReadSurface(*m_pd3dDevice, texture->GetSurfaceLevel(0), &image) < 0) {
            for (STerrainLight& light : layer.lights)
                light.m_fLayer = 0;
            continue;
        }
        // Row q from the top lies at grid row N - q - 1.
        for (int q = 0; q < std::min(n, image.height); ++q) {
            const std::uint8_t* row = image.Row(q);
            for (int r = 0; r < std::min(n, image.width); ++r) {
                const std::uint8_t* texel = row + 4 * r;  // B, G, R, A
                const float grey = (gfx::FloatFromByte(texel[2]) + gfx::FloatFromByte(texel[1]) +
                                    gfx::FloatFromByte(texel[0])) /
                                   3;
                const std::size_t index = static_cast<std::size_t>(
                    (r & m_nGridMask) + (((n - q - 1) & m_nGridMask) << m_nGridShift));
                if (index < layer.lights.size()) layer.lights[index].m_fLayer = grey;
            }
        }
    }
}

void CDirtBike::ReloadTerrainTextures() {
    LoadLayerImages();
    CreateTerrainTextures();
}
