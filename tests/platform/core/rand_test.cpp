#include "platform/core/rand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Draw(int n) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i)
        values.push_back(platform::rand());
    return values;
}

TEST(Rand, ReproducesTheRuntimeSequences) {
    struct Case {
        unsigned seed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {12345, {7584, 19164, 25795, 22125, 5828, 23405, 27477, 5413, 29072, 23404}},
        {0, {38, 7719, 21238}},
    };
    for (const Case& c : cases) {
        platform::srand(c.seed);
        EXPECT_EQ(Draw(static_cast<int>(c.expected.size())), c.expected) << "seed " << c.seed;
    }
}

TEST(Rand, StaysWithinRangeAndReseedsExactly) {
    platform::srand(987654321u);
    const std::vector<int> first = Draw(1000);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, platform::kRandMax);
    }
    platform::srand(987654321u);
    EXPECT_EQ(Draw(1000), first);
}

}  // namespace
