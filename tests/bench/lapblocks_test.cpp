#include "bench/lapblocks.h"

#include <gtest/gtest.h>

#include <vector>

// Laps are counted once each, in the block in which they were finished; the
// lap being ridden never counts.
TEST(LapTally, CountsEachFinishedLapOnceInItsBlock) {
    CLapTally tally(2);
    std::vector<SLapBlock> blocks(2);
    std::vector<float> a{60, 5}, b{70};
    tally.Collect(0, a, blocks[0]);
    tally.Collect(1, b, blocks[0]);
    tally.Collect(0, a, blocks[0]);  // nothing new
    EXPECT_EQ(blocks[0].m_nLaps, 1);
    EXPECT_DOUBLE_EQ(blocks[0].Mean(), 60);

    a = {60, 50, 40, 1};
    b = {70, 30};
    tally.Collect(0, a, blocks[1]);
    tally.Collect(1, b, blocks[1]);
    EXPECT_EQ(blocks[1].m_nLaps, 3);  // 50 and 40 of the first bike, 70 of the second
    EXPECT_DOUBLE_EQ(blocks[1].m_fSum, 160);
}

// Bad input neither crashes nor counts: an empty list, a bike number out of
// range, and a list emptied and refilled (its new laps count again).
TEST(LapTally, EdgeCases) {
    CLapTally tally(1);
    SLapBlock block;
    const std::vector<float> empty, laps{10, 20, 0}, restarted{30, 0};
    tally.Collect(0, empty, block);
    tally.Collect(-1, laps, block);
    tally.Collect(1, laps, block);
    EXPECT_EQ(block.m_nLaps, 0);
    EXPECT_DOUBLE_EQ(block.Mean(), 0);

    tally.Collect(0, laps, block);
    tally.Collect(0, empty, block);
    tally.Collect(0, restarted, block);
    EXPECT_EQ(block.m_nLaps, 3);
    EXPECT_DOUBLE_EQ(block.m_fSum, 60);
}

// The time of each bike's first finished lap is the time of the call that
// first saw it; a bike without a lap, or calls without a time, keep -1.
TEST(LapTally, KeepsTheTimeOfEachBikesFirstLap) {
    CLapTally tally(3);
    SLapBlock block;
    const std::vector<float> riding{5}, oneLap{60, 5}, twoLaps{60, 50, 5};
    tally.Collect(0, riding, block, 10);
    tally.Collect(1, oneLap, block);  // no time given
    tally.Collect(0, oneLap, block, 61);
    tally.Collect(1, twoLaps, block, 62);
    tally.Collect(0, twoLaps, block, 120);
    EXPECT_EQ(tally.FirstLapTimes(), (std::vector<double>{61, 62, -1}));
}

TEST(LapTally, FirstAndLastBlocksWithLaps) {
    struct SCase {
        std::vector<int> laps;
        std::pair<int, int> expected;
    };
    const SCase cases[] = {
        {{}, {-1, -1}},
        {{0, 0}, {-1, -1}},
        {{0, 2, 0, 3, 0}, {1, 3}},
        {{4}, {0, 0}},
    };
    for (const SCase& c : cases) {
        std::vector<SLapBlock> blocks;
        for (int n : c.laps)
            blocks.push_back({static_cast<double>(n), n});
        EXPECT_EQ(FirstAndLastWithLaps(blocks), c.expected);
    }
}
