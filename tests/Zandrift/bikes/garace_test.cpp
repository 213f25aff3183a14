// The genetic-algorithm race scene (scripts/garace.lua) and training an AI
// from a training set, run headless on copies of the staged scripts,
// models, tracks and plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Neural/AIInterface.h"
#include "Zandrift/bikes/trainingset.h"
#include "aihostfixture.h"
#include "platform/core/dynlib.h"
#include "platform/core/paths.h"
#include "trainingsetfixture.h"

namespace {

class GARaceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR,
                    {"scripts", "models", "skinning", "textures", "tracks", "UI", "LapTimes", "ai"});
    }

    // A network AI file of the plain network plug-in with random weights,
    // made and saved by the plug-in itself.
    void MakeNetworkFile(const char* fileName) {
        platform::DynamicLibrary plugin;
        ASSERT_TRUE(plugin.Open("ai/Neural.release.so")) << plugin.Error();
        const auto create = plugin.Function<aiplugin::CreateAI>("CreateAI");
        const auto save = plugin.Function<aiplugin::SaveWeights>("SaveWeights");
        const auto destroy = plugin.Function<aiplugin::DestroyAI>("DestroyAI");
        ASSERT_TRUE(create && save && destroy);
        AIHandle ai = create(fileName, 0);
        ASSERT_NE(ai, nullptr);
        save(ai, 0);
        destroy(ai);
        ASSERT_TRUE(platform::FileExists(fileName));
    }

    void StepUntil(int limit, auto done) {
        for (int step = 0; step < limit && !done(); ++step)
            app.Step(1);
    }
};

TEST_F(GARaceTest, GenerationsEndAndTheRidersMoveOnToTheNextTrack) {
    MakeNetworkFile("ai/garace.nn");
    if (HasFatalFailure()) return;
    Start("scripts/garace.lua", "g_nGARiders=2 g_nGAPopulation=2 g_vGAEvaluation=2");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    ASSERT_NE(app.m_pGA, nullptr);
    ASSERT_EQ(app.m_pComputerBike.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(app.m_pComputerBike[i]->GetEpisodeIndex(), i);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/long.tra");

    // Generation 0 ends back on the list's first track, generation 1 on the second.
    StepUntil(1000, [&] { return app.m_GAAverageFitness.size() >= 1; });
    ASSERT_EQ(app.m_GAAverageFitness.size(), 1u);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/long.tra");
    // Each rider passed the start once: its first lap is running. Moved back
    // behind the start, it rides that lap again instead of ending it.
    for (int i = 0; i < 2; ++i) {
        const SCheckpointState& state = app.m_pComputerBike[i]->GetCheckpointState();
        ASSERT_EQ(state.m_LapTimes.size(), 1u) << i;
        EXPECT_LT(state.m_LapTimes[0], 0.1f) << i;
        EXPECT_EQ(state.m_nNextCheckpoint, 1) << i;
    }
    StepUntil(1000, [&] { return app.m_GAAverageFitness.size() >= 2; });
    ASSERT_EQ(app.m_GAAverageFitness.size(), 2u);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/short.tra");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(app.m_pComputerBike[i]->GetCheckpointState().m_LapTimes.size(), 1u) << i;

    std::string results;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Results.txt", results));
    EXPECT_EQ(results.rfind("GenerationTime=2.00s.\nGenerations:\n", 0), 0u) << results;
    EXPECT_NE(results.find("\n\nFitness:\n"), std::string::npos) << results;
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// The evolving plug-in trains its population from a small training set in
// jobs behind the loading screen; the last job gives every other rider the
// AI file the first one made.
TEST_F(GARaceTest, ThePopulationTrainedFromATrainingSetRidesOnEveryBike) {
    // Few iterations, so the training jobs end within a few frames.
    std::string script;
    ASSERT_TRUE(platform::ReadFileBytes("ai/Evolution.lua", script));
    const std::string shipped = "SetGenerateAIFromTrainingSetParameters(2000000, 1000,";
    const std::size_t at = script.find(shipped);
    ASSERT_NE(at, std::string::npos) << "the training parameters' place in Evolution.lua moved";
    script.replace(at, shipped.size(), "SetGenerateAIFromTrainingSetParameters(400, 200,");
    WriteFile("ai/Evolution.lua", script);

    Start("scripts/airace.lua", "NUM_COMPUTER_RIDERS=3");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    // A training set recorded on the loaded track (its identifiers match).
    TrackIDs ids{};
    std::copy(app.m_DirtBike.m_UniqueIDs.begin(), app.m_DirtBike.m_UniqueIDs.end(), ids.begin());
    ASSERT_TRUE(platform::MakeDirectories("TrainingSet"));
    {
        platform::FilePtr file = OpenTrainingSet("TrainingSet/small.sav", "tracks/long.tra", ids);
        ASSERT_TRUE(file);
        for (int step = 0; step < 300; ++step)
            ASSERT_TRUE(AppendTrainingSample(file.get(), RideSample(step)));
    }
    Lua("zd.ComputerBikeGenerateFromTrainingSet('TrainingSet/small.sav', 'ai/evolution.release.so', "
        "'ai/Trained.nn')");
    ASSERT_FALSE(g_ProgressBars.empty());
    for (int frame = 0; frame < 500 && !g_ProgressBars.empty(); ++frame)
        Frame(0.01f);
    ASSERT_TRUE(g_ProgressBars.empty());
    EXPECT_TRUE(platform::FileExists("ai/Trained.nn"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(app.m_pComputerBike[i]->m_pAI, nullptr) << i;
        EXPECT_EQ(app.m_pComputerBike[i]->m_szAIFileName, "ai/Trained.nn") << i;
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

}  // namespace
