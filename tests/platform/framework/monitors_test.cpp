#include "platform/framework/monitors.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Size = std::pair<int, int>;

// A size the display holds stays, whether usual or not; a larger one
// becomes the largest usual size that fits.
TEST(DisplaySizes, ASizeTooLargeForTheDisplayBecomesTheLargestUsualOneThatFits) {
    const struct {
        Size size;
        int maxWidth, maxHeight;
        Size fitted;
    } cases[] = {
        {{1024, 768}, 800, 600, {800, 600}},
        {{1920, 1200}, 1024, 768, {1024, 768}},
        {{800, 601}, 800, 600, {800, 600}},
        {{1920, 1200}, 1920, 1080, {1680, 1050}},
        {{800, 600}, 800, 600, {800, 600}},
        {{700, 500}, 800, 600, {700, 500}},
        {{320, 240}, 800, 600, {320, 240}},
        {{1024, 768}, 0, 0, {1024, 768}},
        // No usual size fits: no larger than the smallest, and no larger
        // than asked.
        {{1024, 768}, 600, 400, {640, 480}},
        {{1024, 300}, 600, 400, {640, 300}},
        {{500, 700}, 320, 240, {500, 480}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framework::FitSizeToDisplay(c.size.first, c.size.second, c.maxWidth, c.maxHeight), c.fitted)
            << c.size.first << " x " << c.size.second << " on " << c.maxWidth << " x " << c.maxHeight;
}

}  // namespace
