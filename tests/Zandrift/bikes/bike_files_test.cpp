// The bike's recording of training sets and its lap-time file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "trainingsetfixture.h"

namespace {

class BikeFiles : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kNumTrackIDs; ++i)
            app.m_DirtBike.m_UniqueIDs[i] = 1000 + i;
        bike.Init(&app);
        bike.SetIndexAndName(3, "Ann");
    }

    // A ride of `steps` fixed steps from `first` on: each step's record is
    // written as the bike's step does.
    void Ride(int first, int steps) {
        for (int i = first; i < first + steps; ++i) {
            bike.m_State = RideSample(i);
            bike.WriteSample();
        }
    }

    std::vector<STrainingSetSection> ReadBack(const char* name) {
        std::vector<STrainingSetSection> sections;
        std::string error;
        EXPECT_TRUE(ReadTrainingSet(name, sections, &error)) << error;
        return sections;
    }

    static void ExpectSamples(const STrainingSetSection& section, int first) {
        for (std::size_t i = 0; i < section.m_Samples.size(); ++i) {
            const SBikeState expected = RideSample(first + static_cast<int>(i));
            ASSERT_EQ(std::memcmp(&section.m_Samples[i], &expected, sizeof expected), 0) << "sample " << i;
        }
    }

    platform::MessageRecorder messages;
    CZandrift app;
    CBike bike;
};

TEST_F(BikeFiles, ARecordedRideReadsBackSampleForSampleUnderTheLoadedTrack) {
    ASSERT_TRUE(platform::MakeDirectories("TrainingSet"));
    bike.StartTrainingSet("TrainingSet/ride.sav", "long.tra");
    EXPECT_EQ(bike.m_bRecording, 1);
    Ride(0, 120);
    EXPECT_EQ(bike.m_nSamples, 120);
    // Starting again on a recording bike ends the first recording and
    // appends a second one after it.
    bike.StartTrainingSet("trainingset/ride.sav", "hills.tra");
    EXPECT_EQ(bike.m_nSamples, 0);
    Ride(120, 30);
    bike.m_pTrainingSet.reset();

    const std::vector<STrainingSetSection> sections = ReadBack("TrainingSet/ride.sav");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].m_TrackName, "long.tra");
    EXPECT_EQ(sections[1].m_TrackName, "hills.tra");
    for (const STrainingSetSection& section : sections)
        for (int i = 0; i < kNumTrackIDs; ++i)
            EXPECT_EQ(section.m_UniqueIDs[i], 1000 + i);
    ASSERT_EQ(sections[0].m_Samples.size(), 120u);
    ASSERT_EQ(sections[1].m_Samples.size(), 30u);
    ExpectSamples(sections[0], 0);
    ExpectSamples(sections[1], 120);
    EXPECT_TRUE(messages.Messages().empty());
}

// A missing folder, and names that are no regular file: a pipe without a
// reader blocked the open for ever, a folder.
TEST_F(BikeFiles, AFileThatCannotBeOpenedIsReportedAndNothingIsRecorded) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0) << std::strerror(errno);
    ASSERT_TRUE(platform::MakeDirectories("TrainingSet"));
    const char* const names[] = {"no/such/folder/ride.sav", "fifo", "TrainingSet"};
    std::size_t reported = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        bike.StartTrainingSet(name, "long.tra");
        EXPECT_EQ(bike.m_bRecording, 0);
        EXPECT_EQ(bike.m_pTrainingSet, nullptr);
        ASSERT_EQ(messages.Messages().size(), ++reported);
        EXPECT_EQ(messages.Messages().back().caption, "Error");
        EXPECT_EQ(messages.Messages().back().text, "Could not open training set " + std::string(name) + ".");
        Ride(0, 5);
        EXPECT_EQ(bike.m_nSamples, 0);
    }
}

TEST_F(BikeFiles, AFailedSampleStopsTheRecordingWithItsPosition) {
    // The file may hold the header and two samples.
    {
        const FileSizeLimit limit(58 + 2 * 104);
        ASSERT_TRUE(limit.IsSet());
        bike.StartTrainingSet("ride.sav", "long9.tra");
        Ride(0, 5);
    }

    EXPECT_EQ(bike.m_bRecording, 0);
    EXPECT_EQ(bike.m_pTrainingSet, nullptr);
    EXPECT_EQ(bike.m_nSamples, 3) << "the failed sample counts; none after it";
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "Error");
    EXPECT_EQ(messages.Messages()[0].text, "Could not write sample into training set (pos 2)(0)(0).");
    const std::vector<STrainingSetSection> sections = ReadBack("ride.sav");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].m_Samples.size(), 2u);
}

TEST_F(BikeFiles, LapTimeFileFollowsTheBikesLaps) {
    ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
    bike.m_Checkpoint.m_LapTimes = {0.0f};
    bike.WriteLapTimes();
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Bike_3.txt", text));
    EXPECT_EQ(text, "Bike 3, Laps 1.\n");
    bike.m_Checkpoint.m_LapTimes = {75.5f, 0.0f};
    bike.WriteLapTimes();
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Bike_3.txt", text));
    EXPECT_EQ(text, "Bike 3, Laps 2.\n01:15.50\n");
}

}  // namespace
