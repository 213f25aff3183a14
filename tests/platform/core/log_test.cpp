#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_written;

void Record(std::string_view text) {
    g_written.emplace_back(text);
}

// Installs the recording writer for one test and removes it again, so a
// failing expectation cannot leave it behind for the next test.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        g_written.clear();
        unsetenv("ZANDRIFT_DEBUG_OUTPUT");
        platform::SetLogWriter(Record);
    }
    void TearDown() override {
        platform::SetLogWriter(nullptr);
        unsetenv("ZANDRIFT_DEBUG_OUTPUT");
    }
};

TEST_F(LogTest, TraceFormatsAndWritesVerbatimOnlyWhileAWriterIsInstalled) {
    platform::Trace("value %d%%\n", 5);
    platform::Trace("%s", "100% verbatim\n");
    platform::SetLogWriter(nullptr);
    platform::Trace("dropped\n");
    EXPECT_EQ(g_written, (std::vector<std::string>{"value 5%\n", "100% verbatim\n"}));
}

TEST_F(LogTest, LongTraceIsCutAtACharacterBoundary) {
    // 2046 ASCII bytes, then a two-byte character that no longer fits the
    // 2047 bytes a trace keeps.
    const std::string text = std::string(2046, 'a') + "\xC3\xA9tail";
    platform::Trace("%s", text.c_str());
    ASSERT_EQ(g_written.size(), 1u);
    EXPECT_EQ(g_written[0], std::string(2046, 'a'));
}

TEST_F(LogTest, DebugOutputGetsTheTraceOnlyWhenTheVariableIsSet) {
    struct Case {
        const char* value;  // null: unset
        bool printed;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"1", true}}) {
        if (c.value) setenv("ZANDRIFT_DEBUG_OUTPUT", c.value, 1);
        testing::internal::CaptureStderr();
        platform::Trace("line %s\n", "x");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed ? "line x\n" : "")
            << (c.value ? c.value : "(unset)");
    }
    EXPECT_EQ(g_written.size(), 3u);
}

}  // namespace
