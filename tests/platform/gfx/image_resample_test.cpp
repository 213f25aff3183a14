#include "platform/gfx/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/gfx/color.h"

namespace gfx {
namespace {

Image Filled(int w, int h, std::uint32_t argb) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            WriteARGB(image, x, y, argb);
    return image;
}

// Red channel of each pixel of one row.
std::vector<int> RedRow(const Image& image, int y) {
    std::vector<int> reds;
    for (int x = 0; x < image.width; ++x)
        reds.push_back(RedOf(ReadARGB(image, x, y)));
    return reds;
}

TEST(ColorTest, ByteFromFloatFollowsTheRoundingRule) {
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {
        {0.0f, 0},     {-0.5f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0f, 255},   {7.0f, 255}, {std::numeric_limits<float>::infinity(), 255},
        {0.25f, 64},  // 63.75 + 0.5 truncates to 64
        {0.5f, 128},  // 127.5 + 0.5
        {0.001f, 0},  // 0.255 + 0.5 truncates to 0
        {0.999f, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteFromFloat(c.in), c.out) << c.in;
    EXPECT_EQ(PackFloatARGB(0.25f, 1.0f, 0.0f, 0.5f), 0x40FF0080u);
    EXPECT_EQ(WithAlpha(0x12345678u, 0xAB), 0xAB345678u);
}

TEST(ConvertTest, FormatsRoundTripThroughARGB) {
    struct Case {
        Format format;
        std::uint32_t in;
        std::uint32_t out;
    };
    const Case cases[] = {
        {Format::A8R8G8B8, 0x12345678u, 0x12345678u},
        {Format::X8R8G8B8, 0x12345678u, 0xFF345678u},  // alpha is not stored
        {Format::R8G8B8, 0x12345678u, 0xFF345678u},
        {Format::R5G6B5, 0x00FFFFFFu, 0xFFFFFFFFu},  // full fields widen back to 255
        {Format::R5G6B5, 0x00000000u, 0xFF000000u},
        {Format::R5G6B5, 0xFF808080u, 0xFF848284u},  // 128 -> 16/31 and 32/63 -> replicated bits
        {Format::A8, 0x7F123456u, 0x7F000000u},
    };
    for (const Case& c : cases) {
        const Image converted = ConvertImage(Filled(2, 1, c.in), c.format);
        ASSERT_EQ(converted.format, c.format);
        EXPECT_EQ(ReadARGB(ConvertImage(converted, Format::A8R8G8B8), 1, 0), c.out)
            << static_cast<int>(c.format);
    }
    EXPECT_TRUE(ConvertImage(Filled(1, 1, 0), Format::D16).Empty());
}

TEST(ResampleTest, EveryFilterKeepsAConstantImageConstant) {
    const std::uint32_t colour = 0x7F3A91C4u;
    const Image source = Filled(7, 5, colour);
    for (Filter filter : {Filter::Point, Filter::Linear, Filter::Triangle, Filter::Box}) {
        for (auto [w, h] : {std::pair{3, 2}, std::pair{7, 5}, std::pair{16, 11}, std::pair{1, 1}}) {
            const Image out = ResampleImage(source, w, h, filter);
            ASSERT_EQ(out.width, w);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(ReadARGB(out, x, y), colour)
                        << static_cast<int>(filter) << " " << w << "x" << h;
        }
    }
}

TEST(ResampleTest, FiltersWeightTheRightSourcePixels) {
    Image ramp(4, 1);
    const int reds[] = {0, 100, 200, 40};
    for (int x = 0; x < 4; ++x)
        WriteARGB(ramp, x, 0, PackARGB(255, reds[x], 0, 0));

    // Same size: identity for the tent filters.
    EXPECT_EQ(RedRow(ResampleImage(ramp, 4, 1, Filter::Triangle), 0), (std::vector<int>{0, 100, 200, 40}));
    // Halving: the triangle filter's tent reaches two source pixels each way
    // (weights 1/8, 3/8, 3/8, 1/8, the edge pixel repeated past the border:
    // 100 * 3/8 + 200 / 8 = 62.5 and 100 / 8 + 200 * 3/8 + 40 / 2 = 107.5);
    // the box averages pairs.
    EXPECT_EQ(RedRow(ResampleImage(ramp, 2, 1, Filter::Triangle), 0), (std::vector<int>{63, 108}));
    EXPECT_EQ(RedRow(ResampleImage(ramp, 2, 1, Filter::Box), 0), (std::vector<int>{50, 120}));
    // Doubling: linear interpolation between centres, edges held.
    EXPECT_EQ(RedRow(ResampleImage(ramp, 8, 1, Filter::Triangle), 0),
              (std::vector<int>{0, 25, 75, 125, 175, 160, 80, 40}));
    EXPECT_EQ(RedRow(ResampleImage(ramp, 8, 1, Filter::Point), 0),
              (std::vector<int>{0, 0, 100, 100, 200, 200, 40, 40}));
}

TEST(ResampleTest, ShrinkingWithTheTriangleFilterKeepsTheMean) {
    // A smooth ramp shrunk by a non-integer factor (as a 870-pixel render
    // target loaded into a 512 grid) keeps its mean and stays monotonic.
    Image source(87, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 87; ++x)
            WriteARGB(source, x, y, PackARGB(255, static_cast<std::uint8_t>(x * 2), 0, 0));
    const Image out = ResampleImage(source, 51, 3, Filter::Triangle);
    const std::vector<int> reds = RedRow(out, 1);
    double mean = 0;
    for (int r : reds)
        mean += r;
    mean /= reds.size();
    EXPECT_NEAR(mean, 86.0, 1.0);
    for (std::size_t i = 1; i < reds.size(); ++i)
        EXPECT_GE(reds[i], reds[i - 1]);
}

TEST(ResampleTest, LoadIntoASubRectangleWithPointSampling) {
    Image source(2, 2);
    WriteARGB(source, 0, 0, 0xFF000001u);
    WriteARGB(source, 1, 0, 0xFF000002u);
    WriteARGB(source, 0, 1, 0xFF000003u);
    WriteARGB(source, 1, 1, 0xFF000004u);
    Image destination = Filled(6, 5, 0x11111111u);
    const Rect target{1, 1, 5, 3};  // 4 x 2: doubles across, keeps rows
    ASSERT_TRUE(LoadImageFromImage(destination, &target, source, nullptr, Filter::Point));
    const std::uint32_t expected[5][6] = {
        {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u},
        {0x11111111u, 0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u, 0x11111111u},
        {0x11111111u, 0xFF000003u, 0xFF000003u, 0xFF000004u, 0xFF000004u, 0x11111111u},
        {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u},
        {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u},
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(ReadARGB(destination, x, y), expected[y][x]) << x << "," << y;

    // Rectangles reaching outside either image are refused and change nothing.
    const Image before = destination;
    for (const Rect bad : {Rect{4, 0, 7, 2}, Rect{-1, 0, 2, 2}, Rect{2, 2, 2, 4}}) {
        EXPECT_FALSE(LoadImageFromImage(destination, &bad, source, nullptr, Filter::Point));
        EXPECT_FALSE(LoadImageFromImage(destination, nullptr, source, &bad, Filter::Point));
    }
    EXPECT_EQ(destination.pixels, before.pixels);
}

TEST(MipTest, BoxLevelsAverageTwoByTwoAndHandleOddSizes) {
    Image even(2, 2);
    WriteARGB(even, 0, 0, 0x00000000u);
    WriteARGB(even, 1, 0, 0x04FF0A01u);
    WriteARGB(even, 0, 1, 0x08000A02u);
    WriteARGB(even, 1, 1, 0xFFFF0A03u);
    // Per channel (sum + 2) / 4: a (0+4+8+255) = 267 -> 67, r 510 -> 128, g 30 -> 8 (7.5 rounds up), b 6
    // -> 2.
    EXPECT_EQ(ReadARGB(NextMipLevel(even), 0, 0), 0x43800802u);

    // 5 x 1 -> 2 x 1: each footprint is 2.5 pixels wide and shares the
    // middle pixel: (30 + 90 + 255 / 2) / 2.5 and (255 / 2 + 0 + 60) / 2.5.
    Image odd(5, 1);
    const int reds[] = {30, 90, 255, 0, 60};
    for (int x = 0; x < 5; ++x)
        WriteARGB(odd, x, 0, PackARGB(255, reds[x], 0, 0));
    const Image level = NextMipLevel(odd);
    EXPECT_EQ(RedRow(level, 0), (std::vector<int>{99, 75}));

    const std::vector<Image> chain = GenerateMipChain(Filled(5, 3, 0xFF102030u));
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(MipLevelCount(5, 3), 3);
    EXPECT_EQ(chain[1].width, 2);
    EXPECT_EQ(chain[1].height, 1);
    EXPECT_EQ(chain[2].width, 1);
    EXPECT_EQ(ReadARGB(chain[2], 0, 0), 0xFF102030u);
    EXPECT_EQ(GenerateMipChain(Filled(8, 8, 0), 2).size(), 2u);
    EXPECT_EQ(MipLevelCount(512, 512), 10);
}

}  // namespace
}  // namespace gfx
