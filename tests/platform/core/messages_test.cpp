#include "platform/core/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace {

std::vector<std::string> g_logged;
void RecordLog(std::string_view line) {
    g_logged.emplace_back(line);
}

TEST(Messages, RecorderCapturesBoxesAndAnswersDefaultsOrScriptedAnswers) {
    platform::MessageRecorder recorder;
    EXPECT_EQ(platform::ShowMessage("Error", "File x not found"), platform::kIdOk);
    EXPECT_EQ(
        platform::ShowMessage("Zandrift", "Full Screen ?", platform::MessageButtons::YesNo, platform::kIdNo),
        platform::kIdNo);
    recorder.QueueAnswer(platform::kIdYes);
    EXPECT_EQ(
        platform::ShowMessage("Zandrift", "Use Paddle ?", platform::MessageButtons::YesNo, platform::kIdNo),
        platform::kIdYes);
    ASSERT_EQ(recorder.Messages().size(), 3u);
    EXPECT_EQ(recorder.Messages()[0].caption, "Error");
    EXPECT_EQ(recorder.Messages()[0].text, "File x not found");
    EXPECT_EQ(recorder.Messages()[2].buttons, platform::MessageButtons::YesNo);
}

TEST(Messages, NestedRecordersRestoreThePreviousSink) {
    platform::MessageRecorder outer;
    {
        platform::MessageRecorder inner;
        platform::ShowMessage("A", "inner");
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    platform::ShowMessage("B", "outer");
    ASSERT_EQ(outer.Messages().size(), 1u);
    EXPECT_EQ(outer.Messages()[0].caption, "B");
}

TEST(Messages, HeadlessBoxGoesToStandardErrorAndLogAndAnswersTheDefault) {
    platform::SetMessageMode(platform::MessageMode::Headless);
    EXPECT_TRUE(platform::MessagesAreHeadless());
    g_logged.clear();
    platform::SetLogWriter(RecordLog);
    testing::internal::CaptureStderr();
    const int answer =
        platform::ShowMessage("Question", "Full Screen ?", platform::MessageButtons::YesNo, platform::kIdYes);
    const std::string err = testing::internal::GetCapturedStderr();
    platform::SetLogWriter(nullptr);
    platform::SetMessageMode(platform::MessageMode::Auto);

    EXPECT_EQ(answer, platform::kIdYes);
    EXPECT_NE(err.find("[Question] Full Screen ?"), std::string::npos);
    EXPECT_NE(err.find("answered Yes"), std::string::npos);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], err);
}

TEST(Messages, EnvironmentSwitchMakesBoxesHeadless) {
    // The tests run with ZANDRIFT_MESSAGE_BOXES=0, as plug-ins do once the
    // game has chosen headless boxes.
    platform::SetMessageMode(platform::MessageMode::Auto);
    EXPECT_TRUE(platform::MessagesAreHeadless());
    platform::SetMessageMode(platform::MessageMode::Window);
    EXPECT_FALSE(platform::MessagesAreHeadless());
    platform::SetMessageMode(platform::MessageMode::Auto);
}

}  // namespace
