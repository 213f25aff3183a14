// The results file's text and the old results file's reader.
#include "Zandrift/bikes/results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/paths.h"
#include "platform/core/unsaved.h"

namespace {

// Two bikes: the first finished laps of 70 and 80 s, the second one lap of
// 75.5 s; the last entry of each list is the lap being ridden.
SResults TwoBikes() {
    SResults results;
    results.lapTimes = {{70.0f, 80.0f, 5.0f}, {75.5f, 1.0f}};
    return results;
}

TEST(Results, WithoutTheAlgorithmOnlyTheBikesAreWritten) {
    EXPECT_EQ(FormatResults(TwoBikes()),
              "\nBikes:\n"
              "1: 2: Average:\n"
              "01:10.00 01:15.50 01:12.75 \n"
              "01:20.00 00:00.00 01:20.00 \n");
}

TEST(Results, GenerationsShareOutLapsByGenerationTimeAndListTheFitness) {
    SResults results = TwoBikes();
    results.withGenerations = true;
    results.generationTime = 100.0f;
    results.perturbation = [](int generation) { return 0.5f / static_cast<float>(generation + 1); };
    results.averageFitness = {12.7f, 150.2f, -3.5f};
    // Bike 1: lap 0 (70 s) in slot 0, lap 1 (80 s) still in slot 0 (the sum
    // 150 passes 100 only after it); bike 2: lap 0 in slot 0.
    EXPECT_EQ(FormatResults(results),
              "GenerationTime=100.00s.\nGenerations:\n"
              "0 01:15.16 0.500000\n"
              "\nBikes:\n"
              "1: 2: Average:\n"
              "01:10.00 01:15.50 01:12.75 \n"
              "01:20.00 00:00.00 01:20.00 \n"
              "\n\nFitness:\n"
              "012\n150\n-03\n");
}

TEST(Results, ASlotNoLapReachedShowsZeroInsteadOfNotANumber) {
    SResults results;
    results.withGenerations = true;
    results.generationTime = 10.0f;
    // Lap 0 (30 s) fills slot 0 and moves on; the bike skipped lap 1 (an
    // entry of 0 still counts as finished), so slot 1 holds a zero lap only
    // in the second bike's case: the first bike has no lap 2.
    results.lapTimes = {{30.0f, 0.0f}, {5.0f, 5.0f, 30.0f, 0.0f}};
    const std::string text = FormatResults(results);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_NE(text.find("GenerationTime=10.00s."), std::string::npos);

    SResults noLaps;
    noLaps.withGenerations = true;
    noLaps.lapTimes = {{0.0f}, {}};
    EXPECT_EQ(FormatResults(noLaps),
              "GenerationTime=0.00s.\nGenerations:\n\nBikes:\n1: 2: Average:\n\n\nFitness:\n");
}

TEST(Results, OldResultsReadTenthsAfterThePointForEveryBikeInTurn) {
    struct Case {
        const char* text;
        int bikes;
        std::vector<std::vector<float>> expected;
    };
    const Case cases[] = {
        {"01:15.5\n", 1, {{75.5f}}},
        {"01:15.50\n", 1, {{80.0f}}},
        {"01:00.1 02:00.2\n01:30.0 00:59.9\n", 2, {{60.1f, 90.0f}, {120.2f, 59.9f}}},
        // A line cut short ends the reading; what was read stays.
        {"01:00.1 02:00.2\n01:30.0\n", 2, {{60.1f, 90.0f}, {120.2f}}},
        {"1:2.3", 1, {{62.3f}}},
        {"", 2, {{}, {}}},
        {"xx:10.0\n", 1, {{}}},
        {"01-15.5\n", 1, {{}}},
        {"01:15.5", 0, {}},
        // Digits beyond the integers' range are held at its end, never overflow.
        {"00:00.99999999999999999999\n", 1, {{static_cast<float>(std::numeric_limits<int>::max()) / 10.0f}}},
        // At most two characters for the minutes and seconds, as "%02d" reads.
        {"123:00.0\n", 1, {{}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::vector<float>> read = ParseOldResults(c.text, c.bikes);
        ASSERT_EQ(read.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < read.size(); ++i) {
            ASSERT_EQ(read[i].size(), c.expected[i].size()) << c.text;
            for (std::size_t j = 0; j < read[i].size(); ++j)
                EXPECT_FLOAT_EQ(read[i][j], c.expected[i][j]) << c.text;
        }
    }
}

// The results file is rewritten whole; one that cannot be written is noted
// as unsaved (the program's end lists it) until a write succeeds.
TEST(Results, AResultsFileThatCannotBeWrittenIsNotedUntilWritten) {
    platform::ForgetUnsavedFiles();
    ASSERT_TRUE(platform::WriteFileAtomic("LapTimes", ""));  // a file where the folder should be
    EXPECT_FALSE(WriteResultsFile(TwoBikes()));
    const std::vector<platform::UnsavedFile> lost = platform::UnsavedFiles();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].path, platform::AbsolutePath(kResultsFile));
    EXPECT_EQ(lost[0].reason, "Not a directory");

    ASSERT_TRUE(platform::RemoveFile("LapTimes"));
    ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
    EXPECT_TRUE(WriteResultsFile(TwoBikes()));
    EXPECT_TRUE(platform::UnsavedFiles().empty());
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes(kResultsFile, text));
    EXPECT_EQ(text, FormatResults(TwoBikes()));
}

TEST(Results, OldResultsFileThatCannotBeReadReadsNothing) {
    std::vector<std::vector<float>> lapTimes{{1.0f}};
    EXPECT_FALSE(ReadOldResultsFile("LapTimes/OldResults.txt", 1, lapTimes));
    EXPECT_EQ(lapTimes.size(), 1u);
    ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
    ASSERT_TRUE(platform::WriteFileAtomic(kOldResultsFile, "00:10.0 00:20.0\n"));
    ASSERT_TRUE(ReadOldResultsFile(kOldResultsFile, 2, lapTimes));
    EXPECT_EQ(lapTimes, (std::vector<std::vector<float>>{{10.0f}, {20.0f}}));
}

}  // namespace
