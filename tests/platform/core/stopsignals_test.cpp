#include "platform/core/stopsignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using platform::StopSignalScope;

int g_previousCalls = 0;
void CountCall(int) {
    ++g_previousCalls;
}

// Installs a counting handler for both stop signals (the "previous" one the
// scopes under test replace) and restores the defaults afterwards.
class StopSignalsTest : public testing::Test {
protected:
    void SetUp() override {
        g_previousCalls = 0;
        platform::ClearStopRequest();
        for (int signal : {SIGINT, SIGTERM})
            std::signal(signal, CountCall);
    }
    void TearDown() override {
        for (int signal : {SIGINT, SIGTERM})
            std::signal(signal, SIG_DFL);
        platform::ClearStopRequest();
    }
};

TEST_F(StopSignalsTest, ASignalIsRecordedWhileAScopeLivesAndThePreviousHandlerComesBack) {
    {
        const StopSignalScope scope;
        EXPECT_FALSE(platform::StopRequested());
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(platform::StopRequested());
        EXPECT_EQ(platform::StopSignalCount(), 2);
    }
    EXPECT_EQ(g_previousCalls, 0);  // caught by the scope, not passed on
    std::raise(SIGTERM);
    EXPECT_EQ(g_previousCalls, 1);
    EXPECT_EQ(platform::StopSignalCount(), 2);
}

// A message box's scope inside the program's own hands the signal on once
// it ends (another copy of this code, as in a plug-in, would not see it
// otherwise); one that caught nothing passes nothing on.
TEST_F(StopSignalsTest, APassingScopeHandsACaughtSignalToThePreviousHandlerOnce) {
    struct Case {
        bool raiseInside;
        int previousCalls;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        g_previousCalls = 0;
        {
            const StopSignalScope scope(StopSignalScope::PassOn::ToPrevious);
            if (c.raiseInside) std::raise(SIGINT);
            EXPECT_EQ(g_previousCalls, 0);
        }
        EXPECT_EQ(g_previousCalls, c.previousCalls) << c.raiseInside;
    }
}

}  // namespace
