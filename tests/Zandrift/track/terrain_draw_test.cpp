// Terrain drawing through the recording device: levels of detail, batches
// within the device's limits, and the mesh the track and perimeter draw
// together, which must close without cracks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "Zandrift/app/services.h"
#include "platform/gfx/recording.h"
#include "platform/math/matrix.h"
#include "terrainfixture.h"

namespace {

using Position = std::tuple<float, float, float>;
using Triangle = std::array<Position, 3>;

// Keeps, for every indexed draw, the triangles as positions.
class TriangleDevice : public gfx::RecordingDevice {
public:
    gfx::Result SetIndices(gfx::IndexBufferPtr buffer) override {
        indices_ = buffer;
        return RecordingDevice::SetIndices(buffer);
    }
    gfx::Result DrawIndexedPrimitive(gfx::PrimitiveType type, int baseVertex, int minIndex, int numVertices,
                                     int startIndex, int primCount) override {
        const gfx::Result r = RecordingDevice::DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices,
                                                                    startIndex, primCount);
        if (gfx::Failed(r)) return r;
        const gfx::DeviceCall& call = Calls().back();
        void* data = nullptr;
        indices_->Lock(0, 0, &data, gfx::Lock::ReadOnly);
        const auto* index = static_cast<const std::uint16_t*>(data) + startIndex;
        const int stride = static_cast<int>(call.data.size()) / std::max(numVertices, 1);
        for (int t = 0; t < primCount; ++t) {
            Triangle triangle;
            for (int k = 0; k < 3; ++k) {
                const int v = index[3 * t + k];
                EXPECT_LT(v, numVertices);
                float xyz[3];
                std::memcpy(xyz, call.data.data() + static_cast<std::size_t>(v) * stride, sizeof(xyz));
                triangle[k] = {xyz[0], xyz[1], xyz[2]};
            }
            triangles.push_back(triangle);
        }
        indices_->Unlock();
        ++draws;
        maxVertices = std::max(maxVertices, numVertices);
        maxTriangles = std::max(maxTriangles, primCount);
        return r;
    }

    std::vector<Triangle> triangles;
    int draws = 0, maxVertices = 0, maxTriangles = 0;

private:
    gfx::IndexBufferPtr indices_;
};

// Gentle hills that agree between track and perimeter on the grid's first
// row and column, where the two meshes meet.
float Hills(int i, int j) {
    return 20 * std::sin(i * 0.7f) * std::cos(j * 0.45f) + 3.0f * ((i * 7 + j * 3) % 5);
}
float OtherHills(int i, int j) {
    return (i % 32 == 0 || j % 32 == 0) ? Hills(i, j) : Hills(i, j) + 15 * std::cos(i * 0.3f + j * 0.2f);
}

struct DrawnPair {
    DrawnPair(float lodDetail, const math::Vec3& eye, const math::Vec3& at)
        : f(32, 320, Hills, OtherHills, 0, 4) {
        frustum.SetView(math::MatrixLookAtRH(eye, at, {0, 0, 1}));
        frustum.SetProjection(math::MatrixPerspectiveFovRH(1.2f, 1.0f, 1, 900));
        frustum.Update();
        f.params.m_pFrustum = &frustum;
        f.params.m_fLODDetail = lodDetail;
        f.params.m_fLODDistance = 1800;
        EXPECT_EQ(f.pair.Create(nullptr, f.params), 1);
        f.pair.InitDeviceObjects(&device);
        EXPECT_EQ(f.pair.RestoreDeviceObjects(), gfx::kOk);
    }
    void Draw() {
        device.BeginScene();
        EXPECT_EQ(f.pair.Render(), gfx::kOk);
        device.EndScene();
    }

    TriangleDevice device;
    CFrustum frustum;
    TerrainPairFixture f;
};

bool Drawn(CTerrain& t, int px, int py) {
    bool owned = false;
    return t.GetPatchLOD(t.GetPatch(px, py), px, py, false, &owned) >= 0 && owned;
}

TEST(TerrainDrawing, TrackAndPerimeterCloseWithoutCracksAtMixedLevels) {
    DrawnPair d(0.06f, {260, 250, 120}, {120, 140, 0});
    d.Draw();
    CTerrain& track = d.f.pair.GetTrack();
    CTerrain& perimeter = d.f.pair.GetPerimeter();
    ASSERT_GT(track.GetNumPatchesDrawn(), 0);
    ASSERT_GT(perimeter.GetNumPatchesDrawn(), 0);

    // The scene must mix whole and fractional levels of several steps.
    int x0, y0, x1, y1;
    track.GetVisibleRange(&x0, &y0, &x1, &y1);
    std::set<int> steps;
    int fractional = 0;
    for (int px = x0; px < x1; ++px)
        for (int py = y0; py < y1; ++py) {
            CTerrain& owner = track.OwnsPatch(px, py) ? track : perimeter;
            bool owned;
            const float lod = owner.GetPatchLOD(owner.GetPatch(px, py), px, py, false, &owned);
            if (lod < 0) continue;
            steps.insert(static_cast<int>(lod));
            fractional += lod != std::floor(lod);
        }
    EXPECT_GE(steps.size(), 3u);
    EXPECT_GT(fractional, 4);

    std::map<std::pair<Position, Position>, int> edges;
    for (const Triangle& t : d.device.triangles) {
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;  // no area, no edge
        for (int k = 0; k < 3; ++k) {
            Position a = t[k], b = t[(k + 1) % 3];
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
    }
    ASSERT_FALSE(edges.empty());
    const float patch = track.GetPatchLength();
    auto drawn = [&](int px, int py) { return Drawn(track.OwnsPatch(px, py) ? track : perimeter, px, py); };
    int open = 0;
    for (const auto& [edge, count] : edges) {
        EXPECT_LE(count, 2);
        if (count != 1) continue;
        // An edge used once must lie on the border of the drawn area: on a
        // patch boundary with an undrawn patch on one side.
        const auto [ax, ay, az] = edge.first;
        const auto [bx, by, bz] = edge.second;
        bool border = false;
        if (ax == bx && std::fmod(ax, patch) == 0) {
            const int px = static_cast<int>(ax / patch),
                      py = static_cast<int>(std::floor((ay + by) / 2 / patch));
            border = !drawn(px - 1, py) || !drawn(px, py);
        }
        if (ay == by && std::fmod(ay, patch) == 0) {
            const int py = static_cast<int>(ay / patch),
                      px = static_cast<int>(std::floor((ax + bx) / 2 / patch));
            border = border || !drawn(px, py - 1) || !drawn(px, py);
        }
        if (!border && ++open <= 5)
            ADD_FAILURE() << "open edge (" << ax << "," << ay << "," << az << ")-(" << bx << "," << by << ","
                          << bz << ")";
    }
    EXPECT_EQ(open, 0);
}

TEST(TerrainDrawing, BatchesStayWithinTheDeviceLimitsAndDrawTheSameMesh) {
    DrawnPair wide(0.06f, {260, 250, 120}, {120, 140, 0});
    wide.Draw();
    const std::size_t all = wide.device.triangles.size();

    DrawnPair narrow(0.06f, {260, 250, 120}, {120, 140, 0});
    narrow.device.MutableCaps().maxVertexIndex = 60;
    narrow.f.pair.InvalidateDeviceObjects();
    narrow.f.pair.InitDeviceObjects(&narrow.device);
    ASSERT_EQ(narrow.f.pair.RestoreDeviceObjects(), gfx::kOk);
    narrow.Draw();
    EXPECT_GT(narrow.device.draws, wide.device.draws);
    EXPECT_LE(narrow.device.maxVertices, 60);
    EXPECT_LE(narrow.device.maxTriangles, 60);
    EXPECT_EQ(narrow.device.triangles.size(), all);
    EXPECT_EQ(narrow.f.pair.GetNumTriangles(), static_cast<int>(all));
    EXPECT_EQ(narrow.f.pair.GetNumDrawCalls(), narrow.device.draws);
}

TEST(TerrainDrawing, LevelsOfDetailFollowDistanceFrustumAndOwner) {
    DrawnPair d(0.06f, {60, 60, 30}, {200, 200, 0});
    d.Draw();
    CTerrain& track = d.f.pair.GetTrack();
    CTerrain& perimeter = d.f.pair.GetPerimeter();
    bool owned = true;
    // The eye stands inside patch (1, 1): within its radius, full detail.
    EXPECT_EQ(track.GetPatchLOD(track.GetPatch(1, 1), 1, 1, false, &owned), 0);
    // Behind the eye: outside the frustum.
    EXPECT_EQ(track.GetPatchLOD(track.GetPatch(-6, -6), -6, -6, false, nullptr), -1);
    // Farther ahead, coarser, up to the coarsest level (P = 4: 2).
    const float near = track.GetPatchLOD(track.GetPatch(6, 6), 6, 6, false, nullptr);
    const float middle = perimeter.GetPatchLOD(perimeter.GetPatch(9, 9), 9, 9, false, nullptr);
    const float far = perimeter.GetPatchLOD(perimeter.GetPatch(12, 12), 12, 12, false, nullptr);
    EXPECT_LT(0, near);
    EXPECT_LT(near, middle);
    EXPECT_LT(middle, far);
    EXPECT_LE(far, 2);
    // Not owned: -1 and reported so; with deferral the partner answers.
    EXPECT_EQ(perimeter.GetPatchLOD(perimeter.GetPatch(3, 3), 3, 3, false, &owned), -1);
    EXPECT_FALSE(owned);
    const float trackLOD = track.GetPatchLOD(track.GetPatch(3, 3), 3, 3, false, nullptr);
    EXPECT_EQ(perimeter.GetPatchLOD(perimeter.GetPatch(3, 3), 3, 3, true, nullptr), trackLOD);
    const float outside = perimeter.GetPatchLOD(perimeter.GetPatch(9, 2), 9, 2, false, nullptr);
    EXPECT_EQ(track.GetPatchLOD(track.GetPatch(9, 2), 9, 2, true, nullptr), outside);

    // Statistics: every patch of the range is tested by both terrains.
    int x0, y0, x1, y1;
    track.GetVisibleRange(&x0, &y0, &x1, &y1);
    const int range = (x1 - x0) * (y1 - y0);
    EXPECT_EQ(track.GetNumPatchesTested(), range);
    EXPECT_EQ(d.f.pair.GetNumPatchesTested(), 2 * range);
    EXPECT_LT(d.f.pair.GetNumPatchesDrawn(), 2 * range);
    EXPECT_EQ(d.f.pair.GetNumPatchesDrawn(), track.GetNumPatchesDrawn() + perimeter.GetNumPatchesDrawn());
}

// A frustum far from the origin (a camera a script placed or gave a wild
// projection) draws patches whose node numbers (patch * patch size) an int
// holds: beyond that the numbers overflowed, which the sanitizers report.
TEST(TerrainDrawing, AFrustumFarFromTheOriginDrawsPatchesWhoseNodesAnIntHolds) {
    for (float reach : {1e11f, -1e11f, 1e12f}) {
        const math::Vec3 eye{reach, reach, 120};
        DrawnPair d(0.06f, eye, eye + math::Vec3{reach * 1e-6f, reach * 1e-6f, -120});
        d.Draw();
        CTerrain& perimeter = d.f.pair.GetPerimeter();
        int x0, y0, x1, y1;
        perimeter.GetVisibleRange(&x0, &y0, &x1, &y1);
        const long long most = std::numeric_limits<int>::max() / perimeter.GetPatchSize() - 1;
        for (long long patch : {x0, y0, x1, y1})
            EXPECT_LE(std::llabs(patch), most) << reach;
    }
}

TEST(TerrainDrawing, FullDetailPatchIsTheGridWithItsTextureCoordinates) {
    // No LOD detail: every patch at step 1; the whole grid of one terrain.
    TerrainGrid grid(
        8, 80, [](int i, int j) { return static_cast<float>(i * j); }, 4);
    grid.params.m_nBatchSize = 10;
    CTerrain& t = grid.Create(0);
    TriangleDevice device;
    t.InitDeviceObjects(&device, device.GetCaps());
    ASSERT_EQ(t.RestoreDeviceObjects(), gfx::kOk);
    t.SetWholeGrid(1);
    device.BeginScene();
    ASSERT_EQ(t.Render(), gfx::kOk);
    device.EndScene();
    EXPECT_EQ(t.GetNumPatchesDrawn(), 4);
    EXPECT_EQ(t.GetNumTriangles(), static_cast<int>(device.triangles.size()));
    std::set<Triangle> real;  // stitches between equal levels have no area
    for (const Triangle& tri : device.triangles)
        if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) real.insert(tri);
    EXPECT_EQ(real.size(), 4u * 2 * 16);
    // Cell (1, 2): first triangle (x, y), (x, y + 1), (x + 1, y), heights x y.
    EXPECT_TRUE(real.count({Position{10, 20, 2}, Position{10, 30, 3}, Position{20, 20, 4}}));

    const auto draws = device.CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    STerrainVertex v;
    std::memcpy(&v, draws[0].data.data() + 6 * sizeof(STerrainVertex), sizeof(v));  // node (1, 1)
    EXPECT_FLOAT_EQ(v.u0, 1.0f / 8);
    EXPECT_FLOAT_EQ(v.v0, -1.0f / 8);
    EXPECT_FLOAT_EQ(v.u1, 70.0f / 8);
    EXPECT_FLOAT_EQ(v.v1, -70.0f / 8);
}

TEST(TerrainDrawing, GeomorphMovesVanishingNodesTowardsTheirCoarserNeighbours) {
    TerrainGrid grid(
        8, 80, [](int i, int j) { return static_cast<float>((i * 5 + j * 11) % 7); }, 4);
    CTerrain& t = grid.Create(0);
    struct Case {
        int x, y;
        float expected;  // at step 1, morphA 0.25, morphB 0.5
    } cases[] = {
        {2, 2, grid.H(2, 2)},
        {1, 2, 0.25f * (grid.H(0, 2) + grid.H(2, 2)) + 0.5f * grid.H(1, 2)},
        {2, 1, 0.25f * (grid.H(2, 0) + grid.H(2, 2)) + 0.5f * grid.H(2, 1)},
        {1, 1, 0.25f * (grid.H(2, 0) + grid.H(0, 2)) + 0.5f * grid.H(1, 1)},
        {-1, -1, 0.25f * (grid.H(0, -2) + grid.H(-2, 0)) + 0.5f * grid.H(-1, -1)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(t.MakeVertex(c.x, c.y, 1, 0.25f, 0.5f).z, c.expected) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(t.MakeVertex(1, 1, 1, 0, 1).z, grid.H(1, 1));
}

TEST(TerrainDrawing, NothingIsDrawnWithoutDeviceObjects) {
    DrawnPair d(0.06f, {260, 250, 120}, {120, 140, 0});
    d.f.pair.InvalidateDeviceObjects();
    d.device.ClearCalls();
    d.Draw();
    EXPECT_EQ(d.device.CountOf("DrawIndexedPrimitive"), 0);
    EXPECT_EQ(d.f.pair.GetNumTriangles(), 0);
}

}  // namespace

namespace {

TEST(TerrainDrawing, RecreatingWithLargerPatchesRemakesTheBuffers) {
    TerrainGrid grid(
        16, 160, [](int i, int j) { return static_cast<float>((i + j) % 3); }, 2);
    grid.params.m_nBatchSize = 1;
    CTerrain& t = grid.Create(0);
    TriangleDevice device;
    t.InitDeviceObjects(&device, device.GetCaps());
    ASSERT_EQ(t.RestoreDeviceObjects(), gfx::kOk);
    const int smallBatch = t.GetMaxVertices();

    grid.params.m_nPatchSize = 8;
    ASSERT_EQ(t.Create(nullptr, grid.params), 1);
    EXPECT_GT(t.GetMaxVertices(), smallBatch);
    EXPECT_TRUE(t.AreDeviceObjectsReady());
    EXPECT_EQ(device.CountOf("CreateVertexBuffer"), 4);  // terrain and shadow vertices, twice
    t.SetWholeGrid(1);
    device.BeginScene();
    EXPECT_EQ(t.Render(), gfx::kOk);
    device.EndScene();
    EXPECT_EQ(t.GetNumPatchesDrawn(), 4);
    EXPECT_LE(device.maxVertices, t.GetMaxVertices());
    int real = 0;
    for (const Triangle& tri : device.triangles)
        real += tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2];
    EXPECT_EQ(real, 2 * 16 * 16);
}

}  // namespace
