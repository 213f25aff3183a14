#include "platform/gfx/softtarget.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/rand.h"
#include "platform/gfx/color.h"
#include "platform/gfx/resample.h"
#include "platform/math/matrix.h"

namespace gfx {
namespace {

// Vertex at pixel coordinates (x right, y down) of a w x h target, with
// identity transforms: clip space is the viewport.
ColorVertex At(float x, float y, std::uint32_t colour, int w = 8, int h = 8, float z = 0.5f) {
    return {2.0f * x / w - 1.0f, 1.0f - 2.0f * y / h, z, colour};
}

SoftTarget Blending(Image& image) {
    SoftTarget target(image);
    target.state.cull = Cull::None;
    target.state.blendEnable = true;
    target.state.srcBlend = Blend::SrcAlpha;
    target.state.destBlend = Blend::InvSrcAlpha;
    return target;
}

// Pixels whose colour differs from `background`, as a text picture.
std::string Coverage(const Image& image, std::uint32_t background) {
    std::string picture;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            picture += ReadARGB(image, x, y) == background ? '.' : '#';
        picture += '\n';
    }
    return picture;
}

TEST(SoftTargetTest, OverlappingBlendedTrianglesGiveExactBytes) {
    Image image(8, 8);
    SoftTarget target = Blending(image);
    target.Clear(0xFF0000FFu);  // opaque blue
    const std::vector<ColorVertex> v = {
        // Half-transparent red over the whole target.
        At(-8, -8, 0x80FF0000u),
        At(24, -8, 0x80FF0000u),
        At(-8, 24, 0x80FF0000u),
        // Quarter-opaque green over the left half.
        At(0, 0, 0x4000FF00u),
        At(4, 0, 0x4000FF00u),
        At(0, 16, 0x4000FF00u),
    };
    ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(v), 0, 2));
    // Red over blue: r (255*128 + 127) / 255 = 128; b (255*127 + 127) / 255 = 127;
    // a (128*128 + 255*127 + 127) / 255 = 191.
    EXPECT_EQ(ReadARGB(image, 7, 0), 0xBF80007Fu);
    // Then green over that: r (128*191 + 127) / 255 = 96, g (255*64 + 127) / 255 = 64,
    // b (127*191 + 127) / 255 = 95, a (64*64 + 191*191 + 127) / 255 = 159.
    EXPECT_EQ(ReadARGB(image, 0, 0), 0x9F60405Fu);
    EXPECT_EQ(ReadARGB(image, 1, 3), 0x9F60405Fu);
    EXPECT_EQ(ReadARGB(image, 3, 7), 0xBF80007Fu);  // right of the green edge at row 7
}

TEST(SoftTargetTest, TopViewOfAQuadFillsCoveredPixelsOnce) {
    // The terrain camera: orthographic, straight down on a square of side s,
    // one pixel per world unit; image row 0 is world y = s.
    const float s = 8.0f;
    Image image(8, 8);
    SoftTarget target = Blending(image);
    target.state.projection = math::MatrixOrthoOffCenterRH(-s / 2, s / 2, -s / 2, s / 2, 5 * s / 1000, 5 * s);
    target.state.view = math::MatrixLookAtRH({s / 2, s / 2, 4 * s}, {s / 2, s / 2, 0}, {0, 1, 0});
    target.Clear(0xFF000000u);
    const std::uint32_t red = 0x80FF0000u;
    // The diagonal 0-2 runs through pixel centres (x + y = 7 on the image).
    const std::vector<ColorVertex> corners = {{2, 2, 0, red}, {6, 2, 0, red}, {6, 6, 0, red}, {2, 6, 0, red}};
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(target.DrawIndexedTriangleList(VertexArray::Of(corners), indices, 0, 0, 2));

    // Pixel centres inside x 2..6, world y 2..6 (rows 2..5); the shared
    // diagonal blends once like every other pixel: a single blend over opaque
    // black gives r (255*128 + 127) / 255 = 128, a (128*128 + 255*127 + 127) / 255
    // = 191 (twice would give r 192).
    EXPECT_EQ(Coverage(image, 0xFF000000u),
              "........\n"
              "........\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "........\n"
              "........\n");
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x)
            EXPECT_EQ(ReadARGB(image, x, y), 0xBF800000u) << x << "," << y;
}

TEST(SoftTargetTest, EdgesThroughSamplePointsFollowTheTopLeftRule) {
    // A 4 x 4 square of pixels split along both diagonals into four triangles
    // meeting in its middle: every pixel is covered exactly once, so one
    // additive pass leaves every covered pixel at the same value.
    for (float centre : {0.5f, 0.0f}) {
        Image image(8, 8);
        SoftTarget target(image);
        target.state.cull = Cull::None;
        target.state.blendEnable = true;
        target.state.srcBlend = Blend::One;
        target.state.destBlend = Blend::One;
        target.state.pixelCenter = centre;
        target.Clear(0);
        const std::uint32_t c = 0x01010101u;
        const std::vector<ColorVertex> v = {
            At(2, 2, c), At(6, 2, c), At(4, 4, c), At(6, 2, c), At(6, 6, c), At(4, 4, c),
            At(6, 6, c), At(2, 6, c), At(4, 4, c), At(2, 6, c), At(2, 2, c), At(4, 4, c),
        };
        ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(v), 0, 4));
        // Sample points at x + centre inside [2, 6): with centre 0.5 columns 2..5;
        // with centre 0 the samples at x = 2 lie on the left edge (taken) and
        // those at x = 6 on the right edge (left to the neighbour): columns 2..5 too.
        EXPECT_EQ(Coverage(image, 0),
                  "........\n"
                  "........\n"
                  "..####..\n"
                  "..####..\n"
                  "..####..\n"
                  "..####..\n"
                  "........\n"
                  "........\n")
            << centre;
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                EXPECT_EQ(ReadARGB(image, x, y), c) << centre << ": " << x << "," << y;
    }
}

TEST(SoftTargetTest, ColoursInterpolateAcrossTheTriangleAndRoundToNearest) {
    Image image(8, 1);
    SoftTarget target(image);
    target.state.cull = Cull::None;
    const std::uint32_t left = 0xFF000000u;
    const std::uint32_t right = 0xFFFF0000u;
    const std::vector<ColorVertex> v = {At(0, 0, left, 8, 1), At(8, 0, right, 8, 1), At(8, 1, right, 8, 1),
                                        At(0, 0, left, 8, 1), At(8, 1, right, 8, 1), At(0, 1, left, 8, 1)};
    ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(v), 0, 2));
    // Red at the pixel centre x + 0.5 is 255 (x + 0.5) / 8: 15.94 -> 16, 111.56 -> 112, 239.06 -> 239.
    EXPECT_EQ(RedOf(ReadARGB(image, 0, 0)), 16);
    EXPECT_EQ(RedOf(ReadARGB(image, 3, 0)), 112);
    EXPECT_EQ(RedOf(ReadARGB(image, 7, 0)), 239);
}

TEST(SoftTargetTest, CullingFollowsScreenWinding) {
    // (0,0) -> (8,0) -> (0,8) turns clockwise on the image (y down).
    const std::vector<ColorVertex> clockwise = {At(0, 0, 0xFFFFFFFFu), At(8, 0, 0xFFFFFFFFu),
                                                At(0, 8, 0xFFFFFFFFu)};
    const std::vector<ColorVertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        Cull cull;
        bool drawsClockwise;
        bool drawsCounter;
    };
    for (const Case& c :
         {Case{Cull::None, true, true}, Case{Cull::CW, false, true}, Case{Cull::CCW, true, false}}) {
        for (bool isClockwise : {true, false}) {
            Image image(8, 8);
            SoftTarget target(image);
            target.state.cull = c.cull;
            ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(isClockwise ? clockwise : counter), 0, 1));
            const bool drawn = ReadARGB(image, 1, 1) == 0xFFFFFFFFu;
            EXPECT_EQ(drawn, isClockwise ? c.drawsClockwise : c.drawsCounter) << static_cast<int>(c.cull);
        }
    }
}

TEST(SoftTargetTest, DepthOutsideZeroToOneIsClippedAway) {
    Image image(8, 8);
    SoftTarget target(image);
    target.state.cull = Cull::None;
    const std::uint32_t white = 0xFFFFFFFFu;
    // Depth runs from -0.5 at x = 0 to 1.5 at x = 8: only 2 <= x <= 6 stays.
    const std::vector<ColorVertex> v = {
        At(0, 0, white, 8, 8, -0.5f),
        At(8, 0, white, 8, 8, 1.5f),
        At(8, 8, white, 8, 8, 1.5f),
        At(0, 0, white, 8, 8, -0.5f),
        At(8, 8, white, 8, 8, 1.5f),
        At(0, 8, white, 8, 8, -0.5f),
        // Entirely behind the far plane: nothing.
        At(0, 0, 0xFFFF0000u, 8, 8, 2.0f),
        At(8, 0, 0xFFFF0000u, 8, 8, 2.0f),
        At(0, 8, 0xFFFF0000u, 8, 8, 2.0f),
    };
    ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(v), 0, 3));
    const std::string row = "..####..\n";
    EXPECT_EQ(Coverage(image, 0), row + row + row + row + row + row + row + row);
}

TEST(SoftTargetTest, ViewportPlacesClipSpaceAndBoundsClearAndDrawing) {
    Image image(8, 8);
    SoftTarget target(image);
    target.state.cull = Cull::None;
    target.Clear(0xFF000000u);
    target.state.viewport = {4, 2, 4, 4, 0, 1};
    target.Clear(0xFF0000FFu);
    // A triangle far larger than clip space stays inside the viewport.
    const std::vector<ColorVertex> v = {
        {-100, 100, 0.5f, 0xFFFFFFFFu}, {100, 100, 0.5f, 0xFFFFFFFFu}, {0, -100, 0.5f, 0xFFFFFFFFu}};
    ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(v), 0, 1));
    EXPECT_EQ(Coverage(image, 0xFF000000u),
              "........\n"
              "........\n"
              "....####\n"
              "....####\n"
              "....####\n"
              "....####\n"
              "........\n"
              "........\n");
    EXPECT_EQ(ReadARGB(image, 5, 3), 0xFFFFFFFFu);
}

TEST(SoftTargetTest, BadDrawCallsDrawNothing) {
    Image image(8, 8);
    SoftTarget target(image);
    target.state.cull = Cull::None;
    const std::vector<ColorVertex> v = {At(0, 0, 0xFFFFFFFFu), At(8, 0, 0xFFFFFFFFu), At(0, 8, 0xFFFFFFFFu),
                                        At(8, 8, 0xFFFFFFFFu)};
    const std::uint16_t indices16[] = {0, 1, 2, 1, 3, 4};  // second triangle points past the vertices
    const std::uint32_t indices32[] = {0, 1, 2, 0xFFFFFFFFu, 1, 2};
    EXPECT_FALSE(target.DrawIndexedTriangleList(VertexArray::Of(v), indices16, 0, 0, 2));
    EXPECT_FALSE(target.DrawIndexedTriangleList(VertexArray::Of(v), indices32, 0, 0, 2));
    EXPECT_FALSE(
        target.DrawIndexedTriangleList(VertexArray::Of(v), indices16, 0, 3, 2));  // runs past the indices
    EXPECT_FALSE(target.DrawIndexedTriangleList(VertexArray::Of(v), indices16, -1, 0, 1));
    EXPECT_FALSE(target.DrawTriangleList(VertexArray::Of(v), 2, 1));
    const std::vector<ColorVertex> nan = {{std::nanf(""), 0, 0.5f, 0xFFFFFFFFu}, v[1], v[2]};
    EXPECT_TRUE(target.DrawTriangleList(VertexArray::Of(nan), 0, 1));
    for (std::uint8_t byte : image.pixels)
        ASSERT_EQ(byte, 0);
    Image depth(4, 4, Format::D16);
    SoftTarget wrongFormat(depth);
    EXPECT_FALSE(wrongFormat.DrawTriangleList(VertexArray::Of(v), 0, 1));
}

// Coordinates far outside the target, not numbers at all, or so large that
// their products lose every digit (a damaged track's start transform put
// its ribbon near 1e34) convert nothing out of range (the sanitized build
// reports any such conversion), and what lies wholly off the target or is
// no number draws nothing. Where single precision cannot place an edge
// between corners 1e34 apart, what is drawn is left open.
// Each triangle is drawn through an orthographic top view of the 8 x 8
// target, as the terrain images are, and through a perspective camera.
TEST(SoftTargetTest, HugeAndNonFiniteCoordinatesDrawOnlyWhatIsOnTheTarget) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    enum class Drawn { Nothing, Everything, Unknown };
    struct Case {
        const char* what;
        std::array<math::Vec3, 3> corners;  // world units; the top view sees 0..8 x 0..8
        Drawn drawn;
    };
    const Case cases[] = {
        {"off to one side", {{{1e34f, 0, 0}, {2e34f, 0, 0}, {1e34f, 1e34f, 0}}}, Drawn::Nothing},
        {"around the target",
         {{{-1e34f, -1e34f, 0}, {3e34f, -1e34f, 0}, {-1e34f, 3e34f, 0}}},
         Drawn::Unknown},
        {"one corner near", {{{-4, -4, 0}, {1e34f, -4, 0}, {-4, 1e34f, 0}}}, Drawn::Everything},
        {"tiny and huge", {{{1e-40f, 1e-40f, 0}, {1e30f, 1e-40f, 0}, {1e-40f, 1e30f, 0}}}, Drawn::Everything},
        {"near 1e34 in depth",
         {{{-1e34f, -1e34f, 1e34f}, {3e34f, -1e34f, -1e34f}, {-1e34f, 3e34f, 3e33f}}},
         Drawn::Unknown},
        {"far beyond the perspective's near corner",
         {{{9.17e9f, 0, 0}, {2.13e9f, 1.75e19f, 772}, {-7.74e9f, 0, -195}}},
         Drawn::Unknown},
        {"largest floats", {{{-kMax, -kMax, 0}, {kMax, -kMax, 0}, {-kMax, kMax, 0}}}, Drawn::Unknown},
        {"NaN", {{{kNaN, 0, 0}, {8, 0, 0}, {0, 8, 0}}}, Drawn::Nothing},
        {"infinite", {{{-kInf, -kInf, 0}, {kInf, -kInf, 0}, {0, kInf, 0}}}, Drawn::Nothing},
    };
    const auto picture = [](char pixel) {
        std::string rows;
        for (int y = 0; y < 8; ++y)
            rows += std::string(8, pixel) + "\n";
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ColorVertex> triangle;
        for (const math::Vec3& p : c.corners)
            triangle.push_back({p.x, p.y, p.z, kWhite});
        Image image(8, 8);
        SoftTarget target(image);
        target.state.cull = Cull::None;
        target.state.pixelCenter = 0;
        target.state.view = math::MatrixLookAtRH({4, 4, 100}, {4, 4, 0}, {0, 1, 0});
        target.state.projection = math::MatrixOrthoOffCenterRH(-4, 4, -4, 4, 1, 1000);
        ASSERT_TRUE(target.DrawTriangleList(VertexArray::Of(triangle), 0, 1));
        if (c.drawn != Drawn::Unknown) {
            EXPECT_EQ(Coverage(image, 0), picture(c.drawn == Drawn::Everything ? '#' : '.'));
        }
        target.state.view = math::MatrixLookAtRH({4, -10, 10}, {4, 4, 0}, {0, 0, 1});
        target.state.projection = math::MatrixPerspectiveFovRH(0.9f, 1, 1e-3f, 1e30f);
        EXPECT_TRUE(target.DrawTriangleList(VertexArray::Of(triangle), 0, 1));
    }
}

// FNV-1a over the pixel bytes.
std::uint64_t Hash(const Image& image) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : image.pixels)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Many blended triangles of random colours seen through a perspective
// camera, some crossing the near plane.
Image RenderScene() {
    platform::srand(1234);
    auto coordinate = [] { return (platform::rand() % 2001 - 1000) / 10.0f; };
    std::vector<ColorVertex> vertices;
    for (int i = 0; i < 600; ++i) {
        const std::uint32_t colour = static_cast<std::uint32_t>(platform::rand()) << 17 ^ platform::rand();
        vertices.push_back({coordinate(), coordinate(), coordinate(), colour});
    }
    Image image(96, 64);
    SoftTarget target = Blending(image);
    target.state.view = math::MatrixLookAtRH({0, -150, 40}, {0, 0, 0}, {0, 0, 1});
    target.state.projection = math::MatrixPerspectiveFovRH(0.9f, 1.5f, 1.0f, 400.0f);
    target.state.world = math::MatrixRotationZ(0.3f);
    target.Clear(0xFF203040u);
    target.DrawTriangleList(VertexArray::Of(vertices), 0, 200);
    return image;
}

TEST(SoftTargetTest, RendersAreBitIdenticalAcrossRuns) {
    const Image first = RenderScene();
    const Image second = RenderScene();
    EXPECT_EQ(first.pixels, second.pixels);
    // Pinned: a change here means images (and so terrain heights) would differ
    // between builds or machines.
    EXPECT_EQ(Hash(first), 15670071289941669811ull);
}

}  // namespace
}  // namespace gfx
