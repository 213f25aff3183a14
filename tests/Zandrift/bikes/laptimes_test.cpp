#include "Zandrift/bikes/laptimes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/paths.h"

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

TEST(LapTimes, FileIsReplacedWholeAndSkippedWithoutItsFolder) {
    const std::vector<float> laps = {75.5f, 80.0f, 1.0f};
    EXPECT_FALSE(WriteLapTimesFile(3, laps)) << "no LapTimes folder";
    EXPECT_FALSE(platform::FileExists("LapTimes/Bike_3.txt"));

    ASSERT_TRUE(platform::MakeDirectories("laptimes"));  // any case of the name will do
    ASSERT_TRUE(WriteLapTimesFile(3, laps));
    ASSERT_TRUE(WriteLapTimesFile(3, std::vector<float>{0.0f}));
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes("laptimes/Bike_3.txt", text));
    EXPECT_EQ(text, "Bike 3, Laps 1.\n");
    EXPECT_EQ(platform::ListDirectory("laptimes/*"), std::vector<std::string>{"Bike_3.txt"});
}

TEST(LapTimes, TheInstallFolderHasTheFoldersBikesWriteInto) {
    EXPECT_TRUE(platform::IsDirectory(ZD_STAGE_DIR "/LapTimes"));
    EXPECT_TRUE(platform::IsDirectory(ZD_STAGE_DIR "/TrainingSet"));
}

}  // namespace
