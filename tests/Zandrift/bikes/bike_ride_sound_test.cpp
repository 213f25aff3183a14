// Engine, engine sound and training-set recording during a ride of the whole
// frame loop on the tiny bike scene.
#include <cstring>

#include "Zandrift/app/startup.h"
#include "bikefixture.h"
#include "tools/enginesounds/enginesounds.h"

namespace {

constexpr int kUp = 200;

class BikeRideTest : public BikeSceneTest {
protected:
    void SetUp() override {
        BikeSceneTest::SetUp();
        for (const tools::SEngineSoundFile& file : tools::MakeEngineSounds())
            WriteFile(std::string(file.name), file.bytes);
        CreateSoundManager();
        for (int i = 0; i < kNumTrackIDs; ++i)
            app.m_DirtBike.m_UniqueIDs[i] = 70 + i;
    }
    // The sounds keep their device open until the scene lets them go.
    void TearDown() override {
        ReleaseSoundManager();
        BikeSceneTest::TearDown();
    }

    long Volume(int layer) const { return bike->m_pSound[layer]->GetVolume(); }
    bool AnyLayerAudible() const {
        for (int layer = 0; layer < CBike::kSoundLayers; ++layer)
            if (Volume(layer) > -10000) return true;
        return false;
    }
};

TEST_F(BikeRideTest, ARecordedRideReadsBackStepForStep) {
    ASSERT_TRUE(platform::MakeDirectories("TrainingSet"));
    BuildBike();
    Lua("zd.BikeSaveTrainingSet('TrainingSet/ride.sav', 'long.tra')");
    ASSERT_EQ(bike->m_bRecording, 1);
    std::vector<SBikeState> records;
    for (int step = 0; step < 150; ++step) {
        Ride(1, step < 100 ? std::vector<int>{kUp} : std::vector<int>{});
        records.push_back(bike->m_State);
    }
    ASSERT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_EQ(bike->m_nSamples, 150);

    std::vector<STrainingSetSection> sections;
    std::string error;
    ASSERT_TRUE(ReadTrainingSet("trainingset/ride.sav", sections, &error)) << error;
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].m_TrackName, "long.tra");
    for (int i = 0; i < kNumTrackIDs; ++i)
        EXPECT_EQ(sections[0].m_UniqueIDs[i], 70 + i);
    ASSERT_EQ(sections[0].m_Samples.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(std::memcmp(&sections[0].m_Samples[i], &records[i], sizeof(SBikeState)), 0) << "step " << i;
    EXPECT_EQ(sections[0].m_Samples[50].m_fThrottle, -1.0f) << "the record holds the step's controls";
    EXPECT_EQ(sections[0].m_Samples[120].m_fThrottle, 0.0f);
    EXPECT_GT(sections[0].m_Samples[120].m_vPosition.y, sections[0].m_Samples[50].m_vPosition.y);
}

TEST_F(BikeRideTest, TheEngineRevsUpAndItsSoundFollowsMutedWhilePaused) {
    BuildBike();
    ASSERT_EQ(bike->m_bSoundEnabled, 1);
    Ride(150, {kUp});
    ASSERT_EQ(bike->GetStateValue(), CBike::kRiding);
    EXPECT_GT(bike->m_fEngineSpeed, 1000);
    EXPECT_GE(bike->m_nGear, 1);
    const unsigned first = bike->m_pSound[0]->GetFrequency();
    EXPECT_EQ(first, static_cast<unsigned>(bike->m_fEngineSpeed + bike->m_fEngineNoise));
    for (int k = 1; k < CBike::kHarmonics; ++k)
        EXPECT_EQ(bike->m_pSound[k]->GetFrequency(), first * (k + 1)) << "harmonic " << k + 1;
    EXPECT_TRUE(AnyLayerAudible());

    app.m_bPaused = 1;
    Ride(1);
    EXPECT_FALSE(AnyLayerAudible()) << "paused";
    app.m_bPaused = 0;
    Ride(1);
    EXPECT_TRUE(AnyLayerAudible());
}

}  // namespace
