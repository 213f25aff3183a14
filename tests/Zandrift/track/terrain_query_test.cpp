// Terrain queries on small grids: heights, normals, light marches, and the
// routing of the track-and-perimeter pair.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Zandrift/track/terrainpair.h"
#include "terrainfixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(TerrainQueries, HeightInterpolatesWrapsAndRejectsNonNumbers) {
    // 8 x 8 nodes, node length 10, height = i + 10 j + (i * j) % 3.
    TerrainGrid grid(8, 80, [](int i, int j) { return static_cast<float>(i + 10 * j + (i * j) % 3); });
    CTerrain& t = grid.Create(0);
    const float h11 = grid.H(1, 1), h21 = grid.H(2, 1), h12 = grid.H(1, 2), h22 = grid.H(2, 2);
    struct Case {
        const char* what;
        float x, y, expected;
    } cases[] = {
        {"node exactly", 10, 10, h11},
        {"node exactly, far corner", 70, 70, grid.H(7, 7)},
        {"wrapped one side +x", 90, 10, h11},
        {"wrapped one side -x -y", -70, -70, h11},
        {"wrapped far away", 10 + 80 * 1000, 10 - 80 * 500, h11},
        {"lower triangle", 12.5f, 15, h11 + 0.25f * (h21 - h11) + 0.5f * (h12 - h11)},
        {"upper triangle", 17.5f, 16, h22 + (h21 - h22) * 0.4f + (h12 - h22) * 0.25f},
        {"wraps between last and first node", 75, 0, (grid.H(7, 0) + grid.H(0, 0)) / 2},
        {"negative coordinate", -5, 0, (grid.H(7, 0) + grid.H(0, 0)) / 2},
        {"not a number", kNaN, 10, 0},
        {"infinite", 10, kInf, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(t.GetHeight(c.x, c.y), c.expected, 1e-4f) << c.what;
    // Coordinates beyond any int still land on the grid.
    for (float huge : {3e38f, -3e38f, 4.1e10f}) {
        const float h = t.GetHeight(huge, -huge);
        EXPECT_TRUE(h >= 0 && h <= grid.H(7, 7)) << huge << " gives " << h;
    }

    // Both triangles agree on the diagonal from (i + 1, j) to (i, j + 1).
    for (float f : {0.1f, 0.37f, 0.5f, 0.9f}) {
        const float x = 10 + 10 * f, y = 10 + 10 * (1 - f);
        const float lower = h11 + f * (h21 - h11) + (1 - f) * (h12 - h11);
        EXPECT_NEAR(t.GetHeight(x, y), lower, 1e-4f) << f;
        EXPECT_NEAR(t.GetHeight(x - 1e-3f, y), t.GetHeight(x, y), 1e-2f) << f;
    }
}

TEST(TerrainQueries, NormalsPointDownIntoTheGround) {
    TerrainGrid flat(8, 80, [](int, int) { return 5.0f; });
    math::Vec3 n;
    flat.Create(0).GetNormal(&n, 3, 3);
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, 0);
    EXPECT_FLOAT_EQ(n.z, -1);

    // Rising towards +x by 1 per unit (10 per node): n ~ (1, 0, -1) / sqrt 2.
    TerrainGrid slope(8, 80, [](int i, int) { return 10.0f * std::min(i, 5); });
    CTerrain& t = slope.Create(0);
    t.GetNormal(&n, 2, 2);
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(n.y, 0, 1e-6f);
    EXPECT_NEAR(n.z, -std::sqrt(0.5f), 1e-5f);
    math::Vec3 at;
    t.GetNormalAt(&at, 29.9f, 20);  // node (2, 2)
    EXPECT_EQ(at.x, n.x);
    t.GetNormalAt(&at, kNaN, 20);
    EXPECT_EQ(at.z, -1);
}

TEST(TerrainQueries, QueriesBeforeCreateAnswerDefaults) {
    CTerrain terrain;
    math::Vec3 n{1, 2, 3};
    EXPECT_EQ(terrain.GetHeight(1, 2), 0);
    terrain.GetNormal(&n, 1, 1);
    EXPECT_EQ(n.z, -1);
    EXPECT_EQ(terrain.IsLit(1, 2, 3, {0, 0, -1}), 1);
    EXPECT_EQ(terrain.ComputeShadowAt(1, 1, {0, 0, -1}), 1);

    CTerrainTrackAndPerimeter pair;
    EXPECT_EQ(pair.GetHeight(10, 10), 0);
    pair.GetNormal(&n, 10, 10);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.z, -1);
    EXPECT_EQ(pair.IsLit(10, 10, 10, {0, 0, -1}), 1);
    EXPECT_EQ(pair.IsInTrack(-10, 10), 1);
    EXPECT_EQ(pair.GetCellSize(), 1);
    pair.GenerateShadowData(2);  // nothing queued, nothing crashes
    EXPECT_EQ(pair.Render(), gfx::kOk);
}

TEST(TerrainQueries, CreateRejectsGridsItCannotIndex) {
    struct Case {
        const char* what;
        int n, p;
        float side;
        bool cells;
    } cases[] = {
        {"N not a power of two", 12, 4, 120, true},
        {"P not a power of two", 16, 3, 160, true},
        {"P above N", 8, 16, 80, true},
        {"no cells", 8, 4, 80, false},
        {"side not a number", 8, 4, kNaN, true},
        {"side zero", 8, 4, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<STerrainCell> cells(static_cast<std::size_t>(std::max(c.n * c.n, 1)));
        STerrainParams params;
        params.m_nNumNodesPerSide = c.n;
        params.m_nPatchSize = c.p;
        params.m_fSide = c.side;
        params.m_pTrackCells = params.m_pPerimeterCells = c.cells ? cells.data() : nullptr;
        CTerrainTrackAndPerimeter pair;
        EXPECT_EQ(pair.Create(nullptr, params), 0) << c.what;
        EXPECT_FALSE(pair.IsCreated()) << c.what;
        EXPECT_EQ(pair.GetHeight(1, 1), 0) << c.what;
    }
}

TEST(TerrainQueries, PatchTableFollowsTheLODDistanceButStaysBounded) {
    struct Case {
        float lodDistance;
        int side;
    } cases[] = {{0, 4}, {-5, 4}, {kNaN, 4}, {800, 32}, {3e38f, CTerrain::kMaxPatchTableSide}};
    for (const Case& c : cases) {
        TerrainGrid grid(
            16, 160, [](int, int) { return 0.0f; }, 4);
        grid.params.m_fLODDistance = c.lodDistance;  // patch length 40
        EXPECT_EQ(grid.Create(0).GetPatchTableSide(), c.side) << c.lodDistance;
    }
}

TEST(TerrainPair, RoutesEveryQueryByTheTrackSquare) {
    // Track heights 100, perimeter heights 200: the answer tells who was asked.
    TerrainPairFixture f(
        8, 80, [](int, int) { return 100.0f; }, [](int, int) { return 200.0f; });
    const float s = 80;
    struct Case {
        float x, y;
        int inTrack;
    } cases[] = {{0, 0, 1},        {s - 0.001f, 40, 1}, {40, s - 0.001f, 1}, {s, 40, 0},    {40, s, 0},
                 {-0.001f, 40, 0}, {40, -0.001f, 0},    {kNaN, 40, 0},       {40, kNaN, 0}, {-kInf, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.pair.IsInTrack(c.x, c.y), c.inTrack) << c.x << "," << c.y;
        const float expected =
            c.inTrack ? 100.0f : (std::isfinite(c.x) && std::isfinite(c.y) ? 200.0f : 0.0f);
        EXPECT_EQ(f.pair.GetHeight(c.x, c.y), expected) << c.x << "," << c.y;
    }
}

TEST(TerrainPair, CreateMakesAMatchingTrackAndPerimeterWhateverKindIsGiven) {
    for (int kind : {0, 1, 7}) {
        TerrainPairFixture f(
            16, 160, [](int, int) { return 1.0f; }, [](int, int) { return 2.0f; }, kind);
        ASSERT_TRUE(f.pair.IsCreated());
        const CTerrain& track = f.pair.GetTrack();
        const CTerrain& perimeter = f.pair.GetPerimeter();
        EXPECT_EQ(track.GetKind(), 0);
        EXPECT_EQ(perimeter.GetKind(), 1);
        EXPECT_EQ(track.GetNumNodesPerSide(), perimeter.GetNumNodesPerSide());
        EXPECT_EQ(track.GetSide(), perimeter.GetSide());
        EXPECT_EQ(track.GetPatchSize(), perimeter.GetPatchSize());
        EXPECT_EQ(f.pair.GetSize(), 160);
        EXPECT_EQ(f.pair.GetCellSize(), 10);

        std::vector<float> th(256, -1), ph(256, -1);
        f.pair.GetHeights(th.data(), nullptr);
        EXPECT_EQ(th[255], 1);
        f.pair.GetHeights(nullptr, ph.data());
        EXPECT_EQ(ph[0], 2);
    }
}

}  // namespace
