#include "platform/framework/timer.h"

#include <gtest/gtest.h>

namespace {

double g_clock = 100;
double FakeClock() {
    return g_clock;
}

TEST(Timer, PausedTimeIsLeftOutOfTheTimeSinceStart) {
    g_clock = 100;
    framework::Timer timer(FakeClock);
    g_clock = 102;
    EXPECT_DOUBLE_EQ(timer.GetTime(), 2);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 2);
    timer.Stop();
    g_clock = 110;
    EXPECT_DOUBLE_EQ(timer.GetTime(), 2);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0);
    EXPECT_DOUBLE_EQ(timer.GetAbsoluteTime(), 110);
    timer.Start();
    g_clock = 111;
    EXPECT_DOUBLE_EQ(timer.GetTime(), 3);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 1);  // the pause is not a long frame
}

TEST(Timer, ConstantFrameTimeAdvancesExactlyPerFrame) {
    g_clock = 0;
    framework::Timer timer(FakeClock);
    timer.SetConstantFrameTime(0.01);
    for (int i = 0; i < 100; ++i) {
        g_clock += 5;  // the wall clock does not matter
        EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0.01);
    }
    EXPECT_NEAR(timer.GetTime(), 1.0, 1e-9);
}

TEST(Timer, ClockGoingBackwardsGivesNoNegativeFrame) {
    g_clock = 50;
    framework::Timer timer(FakeClock);
    g_clock = 49;
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0);
}

}  // namespace
