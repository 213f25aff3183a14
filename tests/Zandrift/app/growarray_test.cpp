#include "Zandrift/app/growarray.h"

#include <gtest/gtest.h>

#include "Zandrift/app/helpers.h"

namespace {

struct SRecord {
    int a;
    float b;
    int* link;
};

TEST(GrowArray, AutomaticStepIsAnEighthOfTheCountWithinFourTo1024) {
    struct Case {
        int count;
        int expectedGrowth;
    };
    const Case cases[] = {{8, 4}, {31, 4}, {100, 12}, {8191, 1023}, {10000, 1024}};
    for (const Case& c : cases) {
        CGrowArray<int> table;
        table.SetSize(c.count);
        ASSERT_EQ(table.m_nAllocated, c.count);  // the first allocation is exact
        table.SetSize(c.count + 1);
        EXPECT_EQ(table.m_nAllocated, c.count + c.expectedGrowth) << "count " << c.count;
        EXPECT_EQ(table.GetSize(), c.count + 1);
    }
}

TEST(GrowArray, FixedStepAndLargeJumps) {
    CGrowArray<int> table;
    table.SetSize(1, 2048);
    EXPECT_EQ(table.m_nAllocated, 1);
    table.SetSize(2);
    EXPECT_EQ(table.m_nAllocated, 2049);
    table.SetSize(5000);  // beyond one step: exactly what is asked
    EXPECT_EQ(table.m_nAllocated, 5000);
    table.SetSize(3);  // shrinking keeps the storage
    EXPECT_EQ(table.m_nAllocated, 5000);
    EXPECT_EQ(table.GetSize(), 3);
}

TEST(GrowArray, SetSizeZeroFreesEvenWithAFixedStep) {
    CGrowArray<int> table;
    table.SetSize(10, 64);
    table.SetSize(0);
    EXPECT_EQ(table.m_pItems, nullptr);
    EXPECT_EQ(table.m_nAllocated, 0);
    table.SetSize(1);
    EXPECT_EQ(table.m_nAllocated, 1);
    EXPECT_FALSE(table.SetSize(-1));
    EXPECT_EQ(table.GetSize(), 1);
}

TEST(GrowArray, NewItemsAreZeroedAfterShrinkAndRegrow) {
    CGrowArray<SRecord> table;
    table.SetSize(4);
    table[3] = {7, 2.5f, nullptr};
    table.SetSize(2);
    table.SetSize(4);  // within the storage: the old values must not reappear
    EXPECT_EQ(table[3].a, 0);
    EXPECT_EQ(table[3].b, 0.0f);
}

TEST(GrowArray, InsertAtMovesLaterItemsUpAndFillsTheGap) {
    CGrowArray<int> table;
    for (int i = 0; i < 5; ++i)
        table.SetAtGrow(i, i * 10);
    ASSERT_TRUE(table.InsertAt(2, 99, 2));
    const int expected[] = {0, 10, 99, 99, 20, 30, 40};
    ASSERT_EQ(table.GetSize(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(table[i], expected[i]) << i;
}

TEST(GrowArray, InsertAtBeyondTheEndZeroFillsTheItemsBetween) {
    CGrowArray<int> table;
    table.SetAtGrow(0, 5);
    table.InsertAt(4, 8);
    const int expected[] = {5, 0, 0, 0, 8};
    ASSERT_EQ(table.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i], expected[i]) << i;
}

TEST(GrowArray, InsertingAnItemOfTheSameTableSurvivesRelocation) {
    CGrowArray<int> table;
    table.SetSize(4);  // full: the insert must reallocate
    for (int i = 0; i < 4; ++i)
        table[i] = 100 + i;
    table.InsertAt(0, table[3]);
    EXPECT_EQ(table[0], 103);
    EXPECT_EQ(table[4], 103);
    table.SetAtGrow(40, table[1]);
    EXPECT_EQ(table[40], 100);
}

TEST(GrowArray, FreeExtraShrinksToTheCount) {
    CGrowArray<int*> table;
    table.SetSize(100);
    table.SetSize(101);
    ASSERT_GT(table.m_nAllocated, 101);
    table.FreeExtra();
    EXPECT_EQ(table.m_nAllocated, 101);
    EXPECT_EQ(table[100], nullptr);
    table.SetSize(0);
    table.FreeExtra();
    EXPECT_EQ(table.m_pItems, nullptr);
}

TEST(Helpers, MaxShortReturnsTheLargerSixteenBitValue) {
    EXPECT_EQ(MaxShort(-5, 3), 3);
    EXPECT_EQ(MaxShort(32767, -32768), 32767);
    EXPECT_EQ(MaxInt(-1, -2), -1);
}

}  // namespace
