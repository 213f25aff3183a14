// The plug-in reads the training sets the game records: the game's writer
// and the plug-in's reader agree on the format.
#include <cstring>

#include "../Zandrift/bikes/trainingsetfixture.h"
#include "Zandrift/bikes/trainingset.h"
#include "plugin_fixture.h"

namespace {

TEST_F(PluginTest, APluginTrainsFromATrainingSetTheGameRecorded) {
    std::filesystem::create_directories("trainingset");
    TrackIDs ids{};
    for (int i = 0; i < kNumTrackIDs; ++i)
        ids[static_cast<std::size_t>(i)] = 500 + i;
    // Two recordings appended to one file, the second on a track whose name
    // is longer in bytes than in characters.
    const char* const tracks[] = {"tracks/long.tra", "tracks/d\xC3\xBCne.tra"};
    int written = 0;
    for (const char* track : tracks) {
        platform::FilePtr file = OpenTrainingSet("trainingset/game.sav", track, ids);
        ASSERT_TRUE(file);
        for (int i = 0; i < 20; ++i, ++written)
            ASSERT_TRUE(AppendTrainingSample(file.get(), RideSample(written)));
    }

    SEvolution* ai = Create(0);
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(ai->ReadTrainingSetAndQueue("trainingset/game.sav"));
    const auto& entries = g_TrainingSet.m_Entries;
    ASSERT_EQ(entries.size(), 2u);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        EXPECT_EQ(entries[e].m_TrackName, tracks[e]);
        EXPECT_EQ(entries[e].m_nNumSamples, 20);
        EXPECT_EQ(entries[e].m_UniqueIDs, ids);
    }
    ASSERT_EQ(g_TrainingSet.Total(), written);
    for (int i = 0; i < written; ++i) {
        const SBikeState expected = RideSample(i);
        ASSERT_EQ(
            std::memcmp(&g_TrainingSet.m_Samples[static_cast<std::size_t>(i)], &expected, sizeof expected), 0)
            << "sample " << i;
    }
}

}  // namespace
