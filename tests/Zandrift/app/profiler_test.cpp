#include "Zandrift/app/profiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

double g_now = 0;
double FakeClock() {
    return g_now;
}

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Profiler : public testing::Test {
protected:
    void SetUp() override {
        g_now = 0;
        ProfilerSetClock(FakeClock);
    }
    void TearDown() override { ProfilerSetClock(nullptr); }

    static void Time(int slot, double from, double to) {
        g_now = from;
        ProfilerStartSlot(slot);
        g_now = to;
        ProfilerStopSlot(slot);
    }
};

TEST_F(Profiler, ReportAveragesEachUsedSlotOverTheWholeRun) {
    ProfilerInit(0);
    Time(0, 1.0, 1.002);  // 2 ms
    Time(0, 2.0, 2.004);  // 4 ms
    Time(3, 3.0, 3.010);  // 10 ms
    Time(-1, 3.0, 4.0);   // ignored
    Time(20, 3.0, 4.0);   // ignored
    g_now = 12.5;
    std::string drawn;
    ProfilerDraw(drawn);
    EXPECT_EQ(drawn, "");  // mode 0 never draws
    ASSERT_TRUE(ProfilerWriteReport("profile.txt"));
    EXPECT_EQ(ReadFile("profile.txt"), "Total Time 12.500 s.\nTime 0: 3.000000 ms\nTime 3: 10.000000 ms\n");
    EXPECT_EQ(ProfilerGetMode(), 1);
    EXPECT_FALSE(ProfilerWriteReport("again.txt"));  // written once
}

TEST_F(Profiler, ReportOfAnUnusedProfilerHoldsOnlyTheTotal) {
    ProfilerInit(0);
    g_now = 0.25;
    ASSERT_TRUE(ProfilerWriteReport("empty_profile.txt"));
    EXPECT_EQ(ReadFile("empty_profile.txt"), "Total Time 0.250 s.\n");
}

TEST_F(Profiler, ModeOneDrawsTheAveragesOfTheLastPeriod) {
    ProfilerInit(1);
    Time(1, 0, 0.005);
    std::string drawn;
    ProfilerDraw(drawn);
    EXPECT_EQ(drawn, "");  // no average yet
    ProfilerUpdate();
    ProfilerDraw(drawn);
    EXPECT_EQ(drawn, "Time 1: 5.000000 ms\n");
    ProfilerUpdate();  // no calls in the new period
    drawn.clear();
    ProfilerDraw(drawn);
    EXPECT_EQ(drawn, "");
}

TEST_F(Profiler, LongRunsKeepSubMillisecondResolution) {
    ProfilerInit(0);
    const double nineHours = 9 * 3600.0;
    for (int i = 0; i < 1000; ++i)
        Time(2, nineHours + i, nineHours + i + 0.0001);
    g_now = nineHours + 1000;
    ASSERT_TRUE(ProfilerWriteReport("long_profile.txt"));
    EXPECT_NE(ReadFile("long_profile.txt").find("Time 2: 0.100000 ms\n"), std::string::npos)
        << ReadFile("long_profile.txt");
}

TEST_F(Profiler, UnwritableReportWritesNothing) {
    ProfilerInit(0);
    EXPECT_FALSE(ProfilerWriteReport("no/such/folder/profile.txt"));
}

}  // namespace
