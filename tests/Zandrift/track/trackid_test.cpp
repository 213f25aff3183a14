#include "Zandrift/track/trackid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/rand.h"

namespace {

TEST(ComputeCRC32, MatchesTheStandardCheckValues) {
    const struct {
        const char* text;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeCRC32(c.text, std::strlen(c.text)), c.crc) << c.text;
}

TEST(ComputeCRC32, HashesValuesAsTheirLittleEndianBytes) {
    const std::int32_t n = 512;
    const unsigned char bytes[4] = {0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(ComputeCRC32Of(n), ComputeCRC32(bytes, 4));
    EXPECT_NE(ComputeCRC32Of(std::int32_t{256}), ComputeCRC32Of(n));
}

// A recorded terrain: answers a height from the point and remembers the points.
struct PointRecorder {
    std::vector<std::pair<float, float>> points;
    HeightFunction Function() {
        return [this](float x, float y) {
            points.emplace_back(x, y);
            return x - 2 * y;
        };
    }
};

TEST(TerrainCheck, SamplesTheSeededPointsXFirst) {
    platform::srand(7);
    PointRecorder terrain;
    const CheckHeights heights = ComputeCheckHeights(51200, terrain.Function());
    ASSERT_EQ(terrain.points.size(), 100u);

    platform::srand(2);
    for (int i = 0; i < kNumCheckHeights; ++i) {
        const float x = static_cast<float>(platform::rand()) * 51200.0f / 32767.0f;
        const float y = static_cast<float>(platform::rand()) * 51200.0f / 32767.0f;
        EXPECT_FLOAT_EQ(terrain.points[i].first, x) << i;
        EXPECT_FLOAT_EQ(terrain.points[i].second, y) << i;
        EXPECT_FLOAT_EQ(heights[i], x - 2 * y) << i;
    }
}

TEST(TerrainCheck, ReseedsTheGeneratorWithTheFirstValueItDrew) {
    platform::srand(7);
    const int first = platform::rand();
    platform::srand(static_cast<unsigned int>(first));
    const int expectedNext = platform::rand();

    PointRecorder terrain;
    platform::srand(7);
    const CheckHeights stored = ComputeCheckHeights(1000, terrain.Function());
    EXPECT_EQ(platform::rand(), expectedNext);

    // The loader's check of the same terrain: no mismatch, the same reseeding
    // each time, so two loads in a row compute the same value.
    for (int load = 0; load < 2; ++load) {
        platform::srand(7);
        EXPECT_FLOAT_EQ(ComputeTerrainMismatch(1000, stored, terrain.Function()), 0.0f);
        EXPECT_EQ(platform::rand(), expectedNext);
    }
}

TEST(TerrainCheck, MismatchSumsSquaredDifferences) {
    CheckHeights stored{};
    stored.fill(3.0f);
    const float mismatch = ComputeTerrainMismatch(51200, stored, [](float, float) { return 1.0f; });
    EXPECT_FLOAT_EQ(mismatch, 100 * 4.0f);

    stored.fill(1e10f);  // an old file without check heights
    EXPECT_GT(ComputeTerrainMismatch(51200, stored, [](float, float) { return 0.0f; }), 1e20f);
}

}  // namespace
