// The terrain images of a gate track on a small grid (64 x 64 nodes, 100
// units apart): where the ground lies, how the ribbon's shoulders and the
// smear of terrain mode 1 shape the heights, loaded height images, the
// image size modes, the seams, and the rasterising rules the ribbon relies
// on (culling, drawing order).
#include <cmath>
#include <cstring>
#include <set>

#include "Zandrift/track/heightcode.h"
#include "platform/gfx/color.h"
#include "platform/gfx/texturefile.h"
#include "trackfixture.h"

namespace {

constexpr int kN = 64;
constexpr float kSide = 6400;    // 100 units per node
constexpr int kRoadColumn = 32;  // the road runs along x = 3200

class TerrainImageTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        Track().Create(&app, CDirtBike::kKindGates);
        Track().SetDevice(app.m_pd3dDevice);
        Track().m_fTerrainSide = kSide;
        Track().m_nGridSize = kN;
        Track().m_nGridShift = 6;
        Track().m_nGridMask = kN - 1;
        Track().m_nImageSizeMode = 1;
        Track().m_StartTransform = At(3200, 1000);
    }

    // One straight gate northwards (+y) from y = 1000: a ramp by `rise`
    // (profile 0 with that amplitude) over `length`, road `width`, shoulder
    // `shoulder`, starting at height `startZ`.
    void OneGate(float startZ, int rise, int length = 4000, int width = 400, int shoulder = 0) {
        Track().m_fStartHeight = startZ;
        SGate gate;
        gate.m_nProfileKind = SGate::kLinearRamp;
        gate.m_nHeight = rise;
        gate.m_nLength = length;
        gate.m_nWidth = width;
        gate.m_nShoulder = shoulder;
        Track().m_Gates = {gate};
    }

    // The route and its bounding box as a build traces them; the box's
    // lowest point may be lowered to stand for a course that dips there.
    void Trace(float lowest = 1e10f) {
        CDirtBike& t = Track();
        t.m_BoxMin = {1e10f, 1e10f, 1e10f};
        t.m_BoxMax = {-1e10f, -1e10f, -1e10f};
        t.m_nBuildMode = 0;
        t.m_bGrowBox = 1;
        t.m_bCloseLoop = 0;
        t.BuildTerrain();
        t.m_BoxMin.z = std::min(t.m_BoxMin.z, lowest);
    }

    void MakeHeights(float lowest = 1e10f) {
        Trace(lowest);
        Track().CreateTerrainTextures();
        Track().DecodeHeightImages();
    }

    float Height(int column, int row) {
        return Track().m_TrackCells[Track().CellIndex(column, row)].m_fHeight;
    }
    float PerimeterHeight(int column, int row) {
        return Track().m_PerimeterCells[Track().CellIndex(column, row)].m_fHeight;
    }

    // A texture of one grey level everywhere, or of a grey that grows with
    // x and y when `grey` is negative.
    gfx::TexturePtr GreyTexture(int grey) {
        gfx::Image image(kN, kN);
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x) {
                const auto g = static_cast<std::uint8_t>(grey >= 0 ? grey : (x * 2 + y) % 256);
                gfx::WriteARGB(image, x, y, gfx::PackRGB(g, g, g));
            }
        gfx::TexturePtr texture;
        EXPECT_TRUE(gfx::Succeeded(gfx::CreateTextureFromImage(*app.m_pd3dDevice, image, {}, &texture)));
        return texture;
    }
};

// One height-code step of a span: what the 8-bit codes can resolve.
float CodeStep(float span) {
    return span / 255.0f + 0.5f;
}

TEST_F(TerrainImageTest, TheGroundLiesAtHeightZeroClampedToTheCoursesSpan) {
    const struct {
        float startZ;
        int rise;
        float ground;
    } cases[] = {
        {-100, 400, 0},   // -100 .. 300: the ground at 0
        {-100, 50, -50},  // entirely below 0: at the course's top
        {120, -100, 20},  // entirely above 0: at the course's bottom
        {150, 0, 150},    // one height: range 0, every node at that height
    };
    for (const auto& c : cases) {
        OneGate(c.startZ, c.rise);
        MakeHeights();
        const float step = CodeStep(static_cast<float>(std::abs(c.rise)));
        EXPECT_NEAR(Height(5, 5), c.ground, step) << c.startZ;
        EXPECT_NEAR(Height(60, 40), c.ground, step) << c.startZ;
        EXPECT_NEAR(PerimeterHeight(20, 20), c.ground, step) << c.startZ;
        // On the road halfway up the ramp (y = 3000).
        EXPECT_NEAR(Height(kRoadColumn, 30), c.startZ + c.rise / 2.0f, step) << c.startZ;
        // Shadow heights start at floor(height / 10); every node lit.
        const STerrainCell& cell = Track().m_TrackCells[Track().CellIndex(kRoadColumn, 30)];
        EXPECT_EQ(cell.m_nShadowHeight, static_cast<int>(std::floor(cell.m_fHeight / 10)));
        EXPECT_EQ(cell.m_bLit, 1);
    }
}

TEST_F(TerrainImageTest, AShoulderFallsLinearlyFromTheRoadEdgeToTheGround) {
    // A road 400 wide at 200, shoulders of 1000, on ground at 0.
    OneGate(200, 0, 4000, 400, 1000);
    MakeHeights(0);
    for (int d = 0; d <= 12; ++d) {
        const float expected = d <= 2 ? 200 : std::max(0.0f, 200 * (1 - (d - 2) / 10.0f));
        EXPECT_NEAR(Height(kRoadColumn + d, 30), expected, 2) << "right, " << d * 100;
        EXPECT_NEAR(Height(kRoadColumn - d, 30), expected, 2) << "left, " << d * 100;
    }
    // Before the road's start and past its end there is no shoulder.
    EXPECT_NEAR(Height(kRoadColumn, 8), 0, 1);
    EXPECT_NEAR(Height(kRoadColumn, 52), 0, 1);
    EXPECT_NEAR(Height(kRoadColumn, 11), 200, 1);
}

TEST_F(TerrainImageTest, TerrainModeOneSmearsTheRibbonInNinePasses) {
    OneGate(200, 0, 4000, 2000, 0);
    Track().m_nTerrainMode = 1;
    MakeHeights(0);
    // The road's middle is under all nine quarter-opaque passes.
    const float covered = 1 - std::pow(1 - 64 / 255.0f, 9.0f);
    EXPECT_NEAR(Height(kRoadColumn, 30), 200 * covered, 2);
    // 1000 from the centre only the passes moved outwards reach, 1100 none.
    EXPECT_NEAR(Height(kRoadColumn + 10, 30), 200 * (1 - std::pow(1 - 64 / 255.0f, 3.0f)), 2);
    EXPECT_NEAR(Height(kRoadColumn + 11, 30), 0, 1);
    // The opacity is for drawing only: the track's colours keep their alphas.
    EXPECT_FLOAT_EQ(Track().m_RoadColor.w, 1.0f);
}

TEST_F(TerrainImageTest, EveryImageSizeModeGivesTheSameTerrainAtGridSize) {
    for (int mode : {0, 1, 2, 7}) {
        OneGate(200, 0, 4000, 1000, 1000);
        Track().m_nImageSizeMode = mode;
        Trace(0);
        Track().CreateTerrainTextures();
        ASSERT_EQ(Track().m_TrackHeightPixels.width, kN) << mode;
        ASSERT_EQ(Track().m_TrackHeightPixels.height, kN) << mode;
        Track().DecodeHeightImages();
        // The sizes resample: within a few units of the exact image.
        EXPECT_NEAR(Height(kRoadColumn, 30), 200, 4) << mode;
        EXPECT_NEAR(Height(kRoadColumn + 10, 30), 100, 12) << mode;  // halfway down the shoulder
        EXPECT_NEAR(Height(5, 30), 0, 1) << mode;
        // The colour texture is kept at the grid size too.
        ASSERT_NE(Track().m_pColorTexture, nullptr);
        gfx::SurfaceDesc desc;
        Track().m_pColorTexture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.width, kN) << mode;
        Track().m_pColorTexture.reset();
    }
}

TEST_F(TerrainImageTest, ALoadedHeightImageWidensTheSpanAndTheRibbonIsDrawnOverIt) {
    // Grey 128 with height scale 1000 is a plateau at 502.
    OneGate(200, 0, 4000, 400, 0);
    Track().m_pTrackHeightImage = GreyTexture(128);
    MakeHeights();
    const float plateau = 3 * 128 / 765.0f * 1000;
    EXPECT_FLOAT_EQ(Track().m_BoxMax.z, plateau);
    EXPECT_NEAR(Height(5, 5), plateau, CodeStep(plateau - 200));
    EXPECT_NEAR(Height(kRoadColumn, 30), 200, CodeStep(plateau - 200));
    // The height images are released after the decoding.
    EXPECT_EQ(Track().m_pTrackHeightImage, nullptr);
    EXPECT_TRUE(Track().m_TrackHeightPixels.Empty());
}

TEST_F(TerrainImageTest, BothLoadedImagesDecodeAgainstOneSpan) {
    // The perimeter image reaches higher than the track image: both are
    // coded after the span includes both, so the track keeps its heights.
    OneGate(0, 0, 1000, 400, 0);
    Track().m_pTrackHeightImage = GreyTexture(51);       // 200
    Track().m_pPerimeterHeightImage = GreyTexture(204);  // 800
    MakeHeights();
    EXPECT_NEAR(Height(5, 5), 200, CodeStep(800));
    EXPECT_NEAR(PerimeterHeight(5, 5), 800, CodeStep(800));
}

TEST_F(TerrainImageTest, SeamsMakeThePerimeterTileAndTheTrackEdgesMeetIt) {
    // A road through the whole square, and a perimeter image that changes
    // everywhere.
    Track().m_StartTransform = At(3200, -1000);
    OneGate(300, 0, 9000, 400, 0);
    Track().m_pPerimeterHeightImage = GreyTexture(-1);
    MakeHeights(0);
    for (int k = 0; k < kN; ++k) {
        EXPECT_EQ(PerimeterHeight(k, kN - 1), PerimeterHeight(k, 0)) << k;
        EXPECT_EQ(PerimeterHeight(kN - 1, k), PerimeterHeight(0, k)) << k;
        EXPECT_EQ(Height(k, 0), PerimeterHeight(k, 0)) << k;
        EXPECT_EQ(Height(k, kN - 1), PerimeterHeight(k, 0)) << k;
        EXPECT_EQ(Height(0, k), PerimeterHeight(0, k)) << k;
        EXPECT_EQ(Height(kN - 1, k), PerimeterHeight(0, k)) << k;
    }
    EXPECT_NEAR(Height(kRoadColumn, 1), 300, CodeStep(300));  // inside, the road
    EXPECT_NE(Height(kRoadColumn, 0), Height(kRoadColumn, 1));
}

TEST_F(TerrainImageTest, WithoutAPerimeterImageThePerimeterLiesAtTheTrackImagesTopRow) {
    OneGate(0, 0, 1000, 400, 0);
    Track().m_pTrackHeightImage = GreyTexture(-1);
    Trace();
    Track().CreateTerrainTextures();
    Track().m_PerimeterHeightPixels = {};
    Track().DecodeHeightImages();
    // The image's top row (grey (2x) % 256, heights grey x 1000) lies at
    // y = side; its mean height fills the perimeter.
    float sum = 0;
    for (int x = 0; x < kN; ++x)
        sum += 3.0f * static_cast<float>((x * 2) % 256) / 765.0f * 1000;
    const float expected = sum / kN;
    EXPECT_NEAR(PerimeterHeight(10, 10), expected, 2);
    EXPECT_NEAR(PerimeterHeight(50, 30), expected, 2);
}

TEST_F(TerrainImageTest, ADeviceFreeTrackGetsTheSameHeightsWithoutTextures) {
    OneGate(-100, 400, 4000, 400, 500);
    MakeHeights();
    const std::vector<STerrainCell> withDevice = Track().m_TrackCells;
    ASSERT_NE(Track().m_pColorTexture, nullptr);
    ASSERT_NE(Track().m_pGroundTexture, nullptr);

    Track().m_pColorTexture.reset();
    Track().m_pGroundTexture.reset();
    Track().m_pd3dDevice = nullptr;
    MakeHeights();
    ASSERT_EQ(Track().m_TrackCells.size(), withDevice.size());
    EXPECT_EQ(
        std::memcmp(Track().m_TrackCells.data(), withDevice.data(), withDevice.size() * sizeof(STerrainCell)),
        0);
    EXPECT_EQ(Track().m_pColorTexture, nullptr);
    EXPECT_EQ(Track().m_pGroundTexture, nullptr);
}

// The flush draws each batch in order over what is there (no depth test)
// and drops triangles that wind clockwise on the image.
TEST_F(TerrainImageTest, TheRibbonIsDrawnInOrderAndClockwiseTrianglesAreCulled) {
    OneGate(0, 0, 1000, 400, 0);
    Trace();
    Track().m_fHeightRange = 1;
    // Replace the ribbon's batch by three triangles over the square's west
    // half (world y up): counter-clockwise red, counter-clockwise green
    // over it, and a clockwise blue one.
    Track().m_OnFlushTrackBatch = [](CDirtBike& t, SGate*) {
        if (t.m_nTriangles == 0) return;
        const std::uint32_t colors[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        const math::Vec3 corners[][3] = {{{0, 0, 0}, {3000, 0, 0}, {0, 6400, 0}},
                                         {{0, 0, 0}, {3000, 0, 0}, {0, 6400, 0}},
                                         {{0, 0, 0}, {0, 6400, 0}, {3000, 0, 0}}};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) {
                t.m_TrackVertices[3 * k + i].m_Position = corners[k][i];
                t.m_TrackVertices[3 * k + i].m_Color = colors[k];
                t.m_TrackIndices[3 * k + i] = static_cast<std::uint16_t>(3 * k + i);
            }
        t.m_nVertexPos = 9;
        t.m_nIndexPos = 9;
        t.m_nTriangles = 3;
    };
    gfx::TexturePtr slot;
    gfx::Image image;
    Track().m_nBuildMode = 3;
    Track().m_GroundColor = {0, 0, 0, 1};
    Track().RenderTerrainImage(&slot, &image, 1);
    // World (1000, 1000) is texel column 10, row 64 - 1 - 10.
    EXPECT_EQ(gfx::ReadARGB(image, 10, kN - 1 - 10), 0xFF00FF00u);
    EXPECT_EQ(gfx::ReadARGB(image, 50, 30) & 0x00FFFFFFu, 0u);  // east: the background
}

// The editor view draws the ribbon on the device: the selected gate's
// stretch in red, the rest in yellow, each batch drawn from the track's
// buffers; every batch is emptied after it.
TEST_F(TerrainImageTest, TheEditorViewDrawsTheRibbonOnTheDeviceWithTheSelectedGateInRed) {
    OneGate(0, 0, 2000, 400, 200);
    SGate second = Track().m_Gates[0];
    second.m_nFlags = SGate::kSelected;
    Track().m_Gates.push_back(second);
    Trace();
    Track().RestoreDeviceObjects(0);
    ASSERT_NE(Track().m_pTrackVB, nullptr);

    device.ClearCalls();
    device.BeginScene();
    Track().Render(2);
    device.EndScene();
    EXPECT_EQ(Track().m_nVertexPos, 0);
    EXPECT_EQ(Track().m_nTriangles, 0);
    std::set<std::uint32_t> colours;
    for (const gfx::DeviceCall& call : device.CallsNamed("DrawIndexedPrimitive")) {
        EXPECT_TRUE(gfx::Succeeded(call.result));
        ASSERT_EQ(call.data.size() % sizeof(STrackVertex), 0u);
        for (std::size_t at = 0; at < call.data.size(); at += sizeof(STrackVertex)) {
            STrackVertex vertex;
            std::memcpy(&vertex, call.data.data() + at, sizeof vertex);
            colours.insert(vertex.m_Color & 0x00FFFFFFu);
        }
    }
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0x7F7F00u, 0x7F0000u}));
    std::set<std::vector<float>> materials;
    for (const gfx::DeviceCall& call : device.CallsNamed("SetMaterial"))
        materials.insert({call.floats.begin(), call.floats.begin() + 4});
    EXPECT_TRUE(materials.count({1, 0, 0, 1}));
    EXPECT_TRUE(materials.count({1, 1, 0, 1}));
}

}  // namespace

// Heights of a damaged track can lie far beyond any terrain or be no number
// at all: their shadow heights hold at the field's range instead of being
// converted undefined.
TEST(ShadowHeightOf, IsATenthOfTheHeightHeldAtTheFieldsRange) {
    const struct {
        float height;
        std::int16_t expected;
    } cases[] = {
        {125, 12}, {-5, -1}, {327679, 32767}, {1e30f, 32767}, {-INFINITY, -32768}, {NAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowHeightOf(c.height), c.expected) << c.height;
}
