#include "Zandrift/bikes/laptimes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/unsaved.h"

namespace {

TEST(LapTimes, TextHasTheCountLineThenEveryFinishedLap) {
    struct Case {
        int number;
        std::vector<float> laps;  // the last is the running lap
        const char* text;
    };
    const Case cases[] = {
        {3, {0.0f}, "Bike 3, Laps 1.\n"},
        {1, {}, "Bike 1, Laps 0.\n"},
        {0, {75.5f, 61.25f, 3.0f}, "Bike 0, Laps 3.\n01:15.50\n01:01.25\n"},
        {12, {9.75f, 3725.5f, 0.5f}, "Bike 12, Laps 3.\n00:09.75\n62:05.50\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLapTimes(c.number, c.laps), c.text) << c.text;
    EXPECT_EQ(LapTimesFileName(7), "LapTimes/Bike_7.txt");
}

TEST(LapTimes, FileIsReplacedWhole) {
    const std::vector<float> laps = {75.5f, 80.0f, 1.0f};
    ASSERT_TRUE(platform::MakeDirectories("laptimes"));  // any case of the name will do
    ASSERT_TRUE(WriteLapTimesFile(3, laps));
    ASSERT_TRUE(WriteLapTimesFile(3, std::vector<float>{0.0f}));
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes("laptimes/Bike_3.txt", text));
    EXPECT_EQ(text, "Bike 3, Laps 1.\n");
    EXPECT_EQ(platform::ListDirectory("laptimes/*"), std::vector<std::string>{"Bike_3.txt"});
    EXPECT_TRUE(LapTimesFileSaved(3));
}

std::vector<std::string> g_logged;

// A lap-time file that cannot be written is reported once, with its path
// and why, however many laps fail to reach it, and stays unsaved until a
// lap's write succeeds.
TEST(LapTimes, AFileThatCannotBeWrittenIsReportedOnceAndStaysUnsaved) {
    const struct {
        const char* what;
        void (*make)();
        const char* reason;
    } cases[] = {
        {"no LapTimes folder", [] {}, "No such file or directory"},
        {"LapTimes a file", [] { ASSERT_TRUE(platform::WriteFileAtomic("LapTimes", "")); },
         "Not a directory"},
        {"the bike's file a folder", [] { ASSERT_TRUE(platform::MakeDirectories("LapTimes/Bike_3.txt")); },
         "Is a directory"},
    };
    platform::SetLogWriter([](std::string_view text) { g_logged.emplace_back(text); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("LapTimes");
        platform::ForgetUnsavedFiles();
        g_logged.clear();
        c.make();
        for (const std::vector<float>& laps : {std::vector<float>{0.0f}, std::vector<float>{75.5f, 1.0f}})
            EXPECT_FALSE(WriteLapTimesFile(3, laps));
        EXPECT_FALSE(LapTimesFileSaved(3));
        EXPECT_TRUE(LapTimesFileSaved(4));
        EXPECT_EQ(g_logged, std::vector<std::string>{"zandrift: could not save " +
                                                     platform::AbsolutePath("LapTimes/Bike_3.txt") + ": " +
                                                     c.reason + "\n"});
    }
    platform::SetLogWriter(nullptr);
    std::filesystem::remove_all("LapTimes");
    ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
    EXPECT_TRUE(WriteLapTimesFile(3, std::vector<float>{75.5f, 1.0f}));
    EXPECT_TRUE(LapTimesFileSaved(3));
    platform::ForgetUnsavedFiles();
}

TEST(LapTimes, TheInstallFolderHasTheFoldersBikesWriteInto) {
    EXPECT_TRUE(platform::IsDirectory(ZD_STAGE_DIR "/LapTimes"));
    EXPECT_TRUE(platform::IsDirectory(ZD_STAGE_DIR "/TrainingSet"));
}

}  // namespace
