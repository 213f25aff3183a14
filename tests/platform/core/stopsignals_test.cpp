#include "platform/core/stopsignals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/core/dynlib.h"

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

// A plug-in carries its own copy of this code, which installs no handler
// until it shows a message box. A stop the program's copy caught reaches it
// through the process-wide marker, a stop its own scope caught reaches the
// program's copy the same way, and a clear in one copy clears both.
TEST_F(StopSignalsTest, ACopyThatInstalledNoHandlerSeesTheProgramsStop) {
    platform::DynamicLibrary module;
    ASSERT_TRUE(module.Open(ZD_STOPSIGNALS_FIXTURE)) << module.Error();
    const auto requested = module.Function<int (*)()>("zd_fixture_stop_requested");
    const auto count = module.Function<int (*)()>("zd_fixture_stop_count");
    const auto catchInModule = module.Function<void (*)(int)>("zd_fixture_catch");
    ASSERT_TRUE(requested && count && catchInModule) << module.Error();

    const StopSignalScope scope;
    EXPECT_EQ(requested(), 0);
    std::raise(SIGTERM);
    EXPECT_EQ(requested(), 1);
    EXPECT_EQ(count(), 1);
    std::raise(SIGINT);
    EXPECT_EQ(count(), 2);
    platform::ClearStopRequest();
    EXPECT_EQ(requested(), 0);
    EXPECT_EQ(count(), 0);

    // The module's scope caught it and handed nothing on.
    catchInModule(SIGTERM);
    EXPECT_EQ(g_previousCalls, 0);
    EXPECT_TRUE(platform::StopRequested());
    EXPECT_EQ(platform::StopSignalCount(), 1);
}

}  // namespace
