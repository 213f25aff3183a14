#include "Zandrift/track/heightcode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(PackColor, CodesFractionsAsRedGreenAndACorrectingBlue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float f;
        std::uint32_t code;
    } cases[] = {
        {0.0f, 0x00000000u}, {0.25f, 0x0040403Fu}, {0.5f, 0x0080807Eu}, {0.75f, 0x00BFBFC0u},
        {1.0f, 0x00FFFFFFu}, {-0.5f, 0x00000000u}, {2.0f, 0x00FFFFFFu}, {nan, 0x00000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackColor(c.f), c.code) << c.f;
}

TEST(PackColor, GreyLevelMatchesTheFractionToAThirdOfAByteStep) {
    for (int i = 0; i <= 1000; ++i) {
        const float f = static_cast<float>(i) / 1000.0f;
        const std::uint32_t c = PackColor(f);
        const float grey = static_cast<float>(gfx::RedOf(c) + gfx::GreenOf(c) + gfx::BlueOf(c)) / 765.0f;
        EXPECT_NEAR(grey, f, 1.0f / 765.0f + 1e-6f) << f;
        EXPECT_EQ(gfx::AlphaOf(c), 0);
    }
}

}  // namespace
