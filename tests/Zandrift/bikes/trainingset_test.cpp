#include "Zandrift/bikes/trainingset.h"

#include <gtest/gtest.h>
#include <cstring>
#include <limits>

#include "trainingsetfixture.h"

namespace {

const TrackIDs kIDs = {11, -2, 3, 0x7FFFFFFF, 5, 6, 7, 8, 9, 10};

std::int32_t Int32At(const std::string& bytes, std::size_t at) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string FileOf(std::string_view trackName, int samples) {
    std::string bytes = MakeTrainingSetHeader(trackName, kIDs);
    for (int i = 0; i < samples; ++i)
        bytes += MakeTrainingSample(RideSample(i));
    return bytes;
}

void WriteBytes(const char* name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteFileAtomic(name, bytes));
}

TEST(TrainingSet, HeaderChunkHoldsTheNameWithItsZeroAndTheTrackIdentifiers) {
    const std::string header = MakeTrainingSetHeader("long9.tra", kIDs);
    ASSERT_EQ(header.size(), 58u);  // 4 + 10 + 4 + 40
    EXPECT_EQ(Int32At(header, 0), 10);
    EXPECT_EQ(header.substr(4, 10), std::string("long9.tra\0", 10));
    EXPECT_EQ(Int32At(header, 14), 1);
    for (int i = 0; i < kNumTrackIDs; ++i)
        EXPECT_EQ(Int32At(header, 18 + 4 * i), kIDs[i]) << i;

    const std::string sample = MakeTrainingSample(RideSample(3));
    ASSERT_EQ(sample.size(), 104u);
    EXPECT_EQ(Int32At(sample, 0), 0);
    const SBikeState expected = RideSample(3);
    EXPECT_EQ(std::memcmp(sample.data() + 4, &expected, 100), 0);
}

TEST(TrainingSet, MultibyteTrackNamesCountTheirBytesSoTheChunksStayAligned) {
    const std::string name = "pist\xC3\xA9-\xE2\x82\xAC.tra";  // 11 characters, 14 bytes
    const std::string bytes = FileOf(name, 2);
    EXPECT_EQ(Int32At(bytes, 0), 15);
    std::vector<STrainingSetSection> sections;
    std::string error;
    ASSERT_TRUE(ParseTrainingSet(bytes, sections, &error)) << error;
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].m_TrackName, name);
    EXPECT_EQ(sections[0].m_Samples.size(), 2u);
}

TEST(TrainingSet, CountIsTheLengthInHundredsOfBytes) {
    struct Case {
        int samples;
        unsigned count;
    };
    // 58 + 104 k bytes: the headers and tags count too, so from 11 samples on
    // the count passes the samples (1202 bytes count as 12).
    const Case cases[] = {{0, 0}, {1, 1}, {10, 10}, {11, 12}, {100, 104}};
    for (const Case& c : cases) {
        WriteBytes("set.sav", FileOf("long9.tra", c.samples));
        EXPECT_EQ(CountTrainingSamples("set.sav"), c.count) << c.samples << " samples";
    }
    EXPECT_EQ(CountTrainingSamples("missing.sav"), 0u);
    ASSERT_TRUE(platform::MakeDirectories("folder.sav"));
    EXPECT_EQ(CountTrainingSamples("folder.sav"), 0u);
}

TEST(TrainingSet, RecordingAppendsHeadersAndSamplesThatReadBackSampleForSample) {
    ASSERT_TRUE(platform::MakeDirectories("TrainingSet"));
    platform::FilePtr file = OpenTrainingSet("TrainingSet/ride.sav", "long.tra", kIDs);
    ASSERT_TRUE(file);
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(AppendTrainingSample(file.get(), RideSample(i)));
    file.reset();
    // A second recording (here through the other spelling of the folder)
    // appends after the first.
    TrackIDs other = kIDs;
    other[0] = 99;
    file = OpenTrainingSet("trainingset\\Ride.sav", "hills.tra", other);
    ASSERT_TRUE(file);
    for (int i = 250; i < 300; ++i)
        ASSERT_TRUE(AppendTrainingSample(file.get(), RideSample(i)));
    file.reset();

    std::vector<STrainingSetSection> sections;
    std::string error;
    ASSERT_TRUE(ReadTrainingSet("TrainingSet/ride.sav", sections, &error)) << error;
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].m_TrackName, "long.tra");
    EXPECT_EQ(sections[0].m_UniqueIDs, kIDs);
    EXPECT_EQ(sections[1].m_TrackName, "hills.tra");
    EXPECT_EQ(sections[1].m_UniqueIDs, other);
    ASSERT_EQ(sections[0].m_Samples.size(), 250u);
    ASSERT_EQ(sections[1].m_Samples.size(), 50u);
    for (int i = 0; i < 300; ++i) {
        const SBikeState expected = RideSample(i);
        const SBikeState& read = i < 250 ? sections[0].m_Samples[i] : sections[1].m_Samples[i - 250];
        ASSERT_EQ(std::memcmp(&read, &expected, sizeof expected), 0) << "sample " << i;
    }
}

TEST(TrainingSet, StartFailsCleanlyWhereTheFileCannotBeOpened) {
    EXPECT_FALSE(OpenTrainingSet("no/such/folder/set.sav", "long.tra", kIDs));
    EXPECT_FALSE(AppendTrainingSample(nullptr, RideSample(0)));
    // A header that does not fit gives no file either.
    EXPECT_FALSE(OpenTrainingSet("/dev/full", "long.tra", kIDs));
}

TEST(TrainingSet, AFullDiskFailsTheSampleThatDidNotFit) {
    // Files may grow to a header and two samples; a write beyond fails with
    // EFBIG instead of a signal.
    bool started = false, first = false, second = false, third = false;
    {
        const FileSizeLimit limit(58 + 2 * 104);
        ASSERT_TRUE(limit.IsSet());
        platform::FilePtr file = OpenTrainingSet("set.sav", "long9.tra", kIDs);
        started = file != nullptr;
        first = AppendTrainingSample(file.get(), RideSample(0));
        second = AppendTrainingSample(file.get(), RideSample(1));
        third = AppendTrainingSample(file.get(), RideSample(2));
    }

    EXPECT_TRUE(started);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(third) << "a buffered stream would report this sample written";
    std::vector<STrainingSetSection> sections;
    ASSERT_TRUE(ReadTrainingSet("set.sav", sections));
    EXPECT_EQ(sections.at(0).m_Samples.size(), 2u);
}

TEST(TrainingSet, DamagedFilesAreRefusedWithTheirFault) {
    const std::string good = FileOf("long9.tra", 3);
    std::string nanSample = good;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nanSample.data() + 58 + 104 + 4 + offsetof(SBikeState, m_fThrottle), &nan, sizeof nan);
    std::string noZero = good;
    noZero[13] = 'x';
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"negative tag", std::string("\xFF\xFF\xFF\xFF", 4) + good, "negative chunk tag at byte 0"},
        {"tag cut off", good + std::string("\0\0", 2),
         "chunk tag cut off by the end of the file at byte 370"},
        {"sample cut off", good.substr(0, good.size() - 1),
         "sample cut off by the end of the file at byte 266"},
        {"header cut off", good.substr(0, 57), "header chunk cut off by the end of the file at byte 0"},
        {"huge name length", std::string("\xFF\xFF\xFF\x7F", 4) + good, "header chunk cut off"},
        {"name without zero", noZero, "track name without its terminating zero at byte 0"},
        {"sample first", MakeTrainingSample(RideSample(0)) + good, "sample before any header at byte 0"},
        {"not a number", nanSample, "sample holding a value that is not a number at byte 162"},
    };
    for (const Case& c : cases) {
        std::vector<STrainingSetSection> sections;
        std::string error;
        EXPECT_FALSE(ParseTrainingSet(c.bytes, sections, &error)) << c.what;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }

    std::vector<STrainingSetSection> sections(1);
    std::string error;
    EXPECT_TRUE(ParseTrainingSet("", sections, &error)) << "an empty file is an empty set";
    EXPECT_TRUE(sections.empty());
    EXPECT_FALSE(ReadTrainingSet("missing.sav", sections, &error));
    EXPECT_EQ(error, "cannot be read");
}

}  // namespace
