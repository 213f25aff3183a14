// Lines on the headless device: width, antialiasing fringe, projection with
// clipping behind the eye, and state restore on the recording device.
#include "platform/gfx/line.h"

#include <gtest/gtest.h>

#include "platform/gfx/recording.h"
#include "platform/math/matrix.h"
#include "tests/platform/gfx/draw2d_support.h"

namespace {

using namespace draw2d_test;

constexpr Color kRed = 0xFFFF0000;
constexpr Rgba kBlack{0, 0, 0, 255}, kRgbRed{255, 0, 0, 255};

class LineTest : public HeadlessTest {
protected:
    // A line along row y (pixel centres lie on whole coordinates).
    void DrawHorizontal(float width, bool antialias, float y = 20.5f) {
        Line line(*device_);
        ASSERT_EQ(line.SetWidth(width), kOk);
        line.SetAntialias(antialias);
        const math::Vec2 points[] = {{10, y}, {40, y}};
        ASSERT_EQ(device_->BeginScene(), kOk);
        EXPECT_EQ(line.Draw(points, 2, kRed), kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }
    // Rows of column x that are red (more than half intensity).
    std::vector<int> RedRows(const Image& image, int x) {
        std::vector<int> rows;
        for (int y = 0; y < image.height; ++y)
            if (PixelAt(image, x, y).r > 128) rows.push_back(y);
        return rows;
    }
};

TEST_F(LineTest, WidthSetsTheCoveredRows) {
    struct Case {
        float width;
        std::vector<int> rows;
    };
    for (const Case& c : {Case{1, {20}}, Case{5, {18, 19, 20, 21, 22}}, Case{2, {20, 21}}}) {
        device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
        DrawHorizontal(c.width, false);
        const Image image = BackBuffer();
        EXPECT_EQ(RedRows(image, 25), c.rows) << "width " << c.width;
        EXPECT_TRUE(Near(PixelAt(image, 5, 20), kBlack)) << "nothing before the start";
        EXPECT_TRUE(Near(PixelAt(image, 45, 20), kBlack)) << "nothing after the end";
    }
}

TEST_F(LineTest, AntialiasingFadesTheEdges) {
    DrawHorizontal(3, true, 20);
    const Image image = BackBuffer();
    EXPECT_EQ(RedRows(image, 25), (std::vector<int>{19, 20, 21}));
    // The core spans 18.5 .. 21.5; the one-pixel fringes fade to nothing, so
    // the pixel centres in their middle (rows 18 and 22) are half red.
    for (int row : {18, 22})
        EXPECT_TRUE(NearRgb(PixelAt(image, 25, row), {128, 0, 0, 0}, 12)) << row;
    EXPECT_TRUE(Near(PixelAt(image, 25, 16), kBlack));
    EXPECT_TRUE(Near(PixelAt(image, 25, 24), kBlack));
}

// With the identity as the transform, points are clip coordinates: x -1..1
// spans the viewport, y 1 is the top row. A segment reaching behind the eye
// (w below 0) is cut where w reaches 0 and the front part is drawn.
TEST_F(LineTest, DrawTransformProjectsAndCutsBehindTheEye) {
    Line line(*device_);
    const math::Matrix identity = math::MatrixIdentity();
    ASSERT_EQ(device_->BeginScene(), kOk);
    const math::Vec3 across[] = {{-1, 0, 0.5f}, {1, 0, 0.5f}};
    EXPECT_EQ(line.DrawTransform(across, 2, identity, kRed), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    Image image = BackBuffer();
    EXPECT_EQ(RedRows(image, 32), std::vector<int>{kHeight / 2});
    EXPECT_GT(PixelAt(image, 2, kHeight / 2).r, 128);

    device_->Clear(ClearFlags::Target, 0xFF000000, 1, 0);
    // w runs from 1 to -1 along the segment: (x/w) = 0.5 at the start.
    math::Matrix wFromZ = identity;
    wFromZ[2][3] = 1;  // w = z
    wFromZ[3][3] = 0;
    const math::Vec3 behind[] = {{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}};
    ASSERT_EQ(device_->BeginScene(), kOk);
    EXPECT_EQ(line.DrawTransform(behind, 2, wFromZ, kRed), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    image = BackBuffer();
    // Drawn from (x, y) = (0.25, 0.25) in clip space outward to the edge,
    // never at the mirrored side.
    int redLeft = 0, redRight = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (PixelAt(image, x, y).r > 128) (x < kWidth / 2 ? redLeft : redRight)++;
    EXPECT_GT(redRight, 5);
    EXPECT_EQ(redLeft, 0);
}

TEST(LineRecording, PassPutsStatesBackAndRejectsBadArguments) {
    RecordingDevice device;
    device.SetRenderState(RenderState::Lighting, 1u);
    device.SetRenderState(RenderState::ZEnable, 1u);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0u);
    ASSERT_EQ(device.BeginScene(), kOk);
    Line line(device);
    EXPECT_EQ(line.SetWidth(0), kInvalidCall);
    EXPECT_EQ(line.SetWidth(-2), kInvalidCall);
    const math::Vec2 points[] = {{0, 0}, {5, 5}, {9, 0}};
    EXPECT_EQ(line.Draw(nullptr, 2, kRed), kInvalidCall);
    EXPECT_EQ(line.Draw(points, 1, kRed), kOk);
    EXPECT_EQ(device.CountOf("DrawPrimitiveUP"), 0);

    ASSERT_EQ(line.Begin(), kOk);
    EXPECT_EQ(line.Draw(points, 3, kRed), kOk);
    EXPECT_EQ(line.End(), kOk);
    const auto draws = device.CallsNamed("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], static_cast<int>(PrimitiveType::LineList));
    EXPECT_EQ(draws[0].args[1], 2);
    for (auto [state, value] : {std::pair{RenderState::Lighting, 1u},
                                {RenderState::ZEnable, 1u},
                                {RenderState::AlphaBlendEnable, 0u}}) {
        std::uint32_t v = 99;
        device.GetRenderState(state, &v);
        EXPECT_EQ(v, value) << static_cast<int>(state);
    }
}

}  // namespace
