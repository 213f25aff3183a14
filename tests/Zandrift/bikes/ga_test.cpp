// The genetic algorithm over computer bikes ridden by the test plug-in on
// the tiny bike scene: starting it, judging evaluations, ending a
// generation, the status text and the results file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aihostfixture.h"
#include "platform/core/paths.h"

namespace {

class GATest : public BikeSceneTest {
protected:
    // n computer bikes of the test plug-in with P1 (evaluation seconds) and
    // P6 (the fitness an evaluation must exceed), and the algorithm's
    // settings; then GACreate.
    void StartGA(int n, const char* p1p6, const char* settings) {
        InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
        ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
        Lua(ComputerBikeScene() + "zd.BikeAIHelperSetParameters(" + p1p6 +
            ")\n"
            "zd.BikeAIHelperCreate()\n"
            "for i = 1, " +
            std::to_string(n) + " do zd.ComputerBikeCreateAI(MakeComputerBike(i), 'ai/bot.nn', 1) end\n" +
            "zd.GASetParameters(" + settings + ")\n");
    }
    CComputerBike* Computer(int i) { return app.m_pComputerBike[i]; }
    STestAI& AI(int i) { return *Recorded(*Computer(i)); }

    // Bike i ends its evaluation having earned `fitness` and holding `weights`.
    void Judge(int i, float fitness, std::vector<float> weights) {
        AI(i).fitness = fitness;
        AI(i).weights = std::move(weights);
        app.UpdateGA(Computer(i));
    }
};

TEST_F(GATest, CreateDoesNothingWithoutComputerBikesWeightsOrPopulationAndOnlyOnce) {
    // No computer bike at all.
    Lua("zd.GASetParameters(10, 4, 2, 0.1, 0.7, 0.3, 0.2) zd.GACreate()");
    EXPECT_EQ(app.m_pGA, nullptr);

    StartGA(2, "30, 0, 10, 0, 1000, 0", "10, 4, 2, 0.1, 0.7, 0.3, 0.2");
    AI(0).weights.clear();  // the first bike's AI has no weights
    Lua("zd.GACreate()");
    EXPECT_EQ(app.m_pGA, nullptr);
    AI(0).weights = {1, 2};
    Lua("zd.GASetParameters(10, 0, 2, 0.1, 0.7, 0.3, 0.2) zd.GACreate()");
    EXPECT_EQ(app.m_pGA, nullptr);

    Lua("zd.GASetParameters(10, 4, 2, 0.1, 0.7, 0.3, 0.2) zd.GACreate()");
    ASSERT_NE(app.m_pGA, nullptr);
    const CGenAlg<float>* first = app.m_pGA.get();
    const std::vector<SWeightGenome> population = app.m_GAPopulation;
    Lua("zd.GACreate(1, 2, 3)");
    EXPECT_EQ(app.m_pGA.get(), first);
    EXPECT_EQ(app.m_GAPopulation.size(), population.size());
    EXPECT_EQ(app.m_nGANextTest, 2);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(GATest, TheFirstGenerationIsBredFromTheBikesWeightsAndHandedOut) {
    StartGA(3, "30, 0, 10, 0, 1000, 0", "10, 4, 2, 0.1, 0.7, 0.3, 0.2");
    AI(0).weights = {1, 1};
    AI(1).weights = {2, 2};
    AI(2).weights = {3, 3, 3};  // another weight count: it lends the first bike's
    AI(2).optimisable = 0;
    AI(0).generation = 5;
    app.CreateGA();
    ASSERT_NE(app.m_pGA, nullptr);
    EXPECT_EQ(app.m_pGA->m_nGeneration, 5);
    ASSERT_EQ(app.m_GAPopulation.size(), 4u);
    // Elite copies of bike 1's and bike 2's weights lead (equal fitness: the
    // last of the sorted population first).
    for (const SWeightGenome& genome : app.m_GAPopulation)
        EXPECT_EQ(genome.m_Weights.size(), 2u);
    // Genomes 0 and 1 went to the two optimisable bikes; bike 3 gets none.
    EXPECT_EQ(Computer(0)->GetEpisodeIndex(), 0);
    EXPECT_EQ(Computer(1)->GetEpisodeIndex(), 1);
    EXPECT_EQ(Computer(2)->GetEpisodeIndex(), -1);
    EXPECT_EQ(Computer(2)->m_bGA, 0);
    EXPECT_EQ(AI(0).weights, app.m_GAPopulation[0].m_Weights);
    EXPECT_EQ(AI(1).weights, app.m_GAPopulation[1].m_Weights);
    EXPECT_EQ(app.m_nGANextTest, 2);
    EXPECT_EQ(app.m_nGARunningTests, 2);
    EXPECT_FLOAT_EQ(app.GetGenerationTime(), 60.0f);  // two rounds of two bikes
}

TEST_F(GATest, AnEvaluationCountsOnlyAboveTheLowestFitness) {
    StartGA(1, "30, 0, 10, 0, 1000, 5", "10, 2, 0, 0.1, 0.7, 0.3, 0.2");
    app.CreateGA();
    ASSERT_EQ(app.m_GAPopulation.size(), 2u);
    const struct {
        float fitness;
        int retests, running, episode;
    } cases[] = {
        {5.0f, 1, 1, 0},    // equal to P6: ridden again as a fresh child under the same index
        {-20.0f, 2, 1, 0},  // negative counts as 0
        {NAN, 3, 1, 0},     // not a number counts as 0
        {5.001f, 3, 1, 1},  // just above: judged, and the bike takes the next genome
    };
    for (const auto& c : cases) {
        Judge(0, c.fitness, {7, 8});
        EXPECT_EQ(app.m_nGARetests, c.retests) << c.fitness;
        EXPECT_EQ(app.m_nGARunningTests, c.running) << c.fitness;
        EXPECT_EQ(Computer(0)->GetEpisodeIndex(), c.episode) << c.fitness;
    }
    // The judged genome keeps the weights the AI held after its ride.
    EXPECT_EQ(app.m_GAPopulation[0].m_Weights, (std::vector<float>{7, 8}));
    EXPECT_FLOAT_EQ(app.m_GAPopulation[0].m_fFitness, 5.001f);
    EXPECT_EQ(Computer(0)->m_Fitness.size(), 5u);  // one entry per ended episode
}

TEST_F(GATest, AGenerationEndSavesTheBlendedWeightsBreedsAndWritesTheResults) {
    StartGA(1, "30, 0, 10, 0, 1000, -1", "10, 3, 0, 0.1, 0.7, 0.3, 0.2");
    app.CreateGA();
    ASSERT_EQ(app.m_GAPopulation.size(), 4u);  // three genomes bred in pairs
    // Fitness 10, 20, 30, 40: the worst genome adds nothing, the others by
    // how far they lie above it: (10 x 2 + 20 x 3 + 30 x 4) / 60.
    Judge(0, 20, {2, 2});
    Judge(0, 40, {4, 4});
    Judge(0, 10, {1, 1});
    EXPECT_EQ(AI(0).saves, 0);
    Judge(0, 30, {3, 3});
    EXPECT_EQ(AI(0).saves, 1);
    ASSERT_EQ(AI(0).savedWeights.size(), 2u);
    EXPECT_FLOAT_EQ(AI(0).savedWeights[0], 10.0f / 3.0f);
    EXPECT_EQ(AI(0).generation, 7);  // saved as the generation just finished
    EXPECT_EQ(app.m_pGA->m_nGeneration, 8);
    ASSERT_EQ(app.m_GAAverageFitness.size(), 1u);
    EXPECT_FLOAT_EQ(app.m_GAAverageFitness[0], 25.0f);
    // The next generation is handed out at once.
    EXPECT_EQ(app.m_nGANextTest, 1);
    EXPECT_EQ(app.m_nGARunningTests, 1);
    EXPECT_EQ(Computer(0)->GetEpisodeIndex(), 0);

    std::string results;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Results.txt", results));
    EXPECT_EQ(results.rfind("GenerationTime=120.00s.\nGenerations:\n", 0), 0u) << results;
    EXPECT_NE(results.find("\n\nFitness:\n025\n"), std::string::npos) << results;
}

TEST_F(GATest, EqualFitnessEverywhereSavesTheFittestGenomeNotNotANumber) {
    StartGA(1, "30, 0, 10, 0, 1000, -1", "10, 1, 0, 0.1, 0.7, 0.3, 0.2");
    app.CreateGA();
    ASSERT_EQ(app.m_GAPopulation.size(), 2u);
    Judge(0, 0, {3, 4});
    Judge(0, 0, {3, 4});
    ASSERT_EQ(AI(0).saves, 1);
    EXPECT_EQ(AI(0).savedWeights, (std::vector<float>{3, 4}));
}

TEST_F(GATest, BikesRideTheirEvaluationsOutAndTheStatusFollows) {
    // Evaluations of 0.05 s: a generation of four genomes on two bikes ends
    // after about ten steps.
    StartGA(2, "0.05, 0, 10, 0, 1000, -1", "10, 4, 2, 0.1, 0.7, 0.3, 0.2");
    app.m_bDebugDisplay = 1;
    app.CreateGA();
    Ride(30);
    ASSERT_GE(app.m_GAAverageFitness.size(), 1u);
    EXPECT_FLOAT_EQ(app.m_GAAverageFitness[0], 4.5f);
    EXPECT_GE(Computer(1)->m_Fitness.size(), 2u);

    app.m_Draw.ResetText();
    app.RenderGAStatus();
    const std::string text = app.m_Draw.GetOverlayText();
    EXPECT_NE(text.find("Optimizing AI Using Genetic Algorithms\nGeneration "), std::string::npos) << text;
    EXPECT_NE(text.find("004 004 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n004\n"), std::string::npos) << text;
}

TEST_F(GATest, OldResultsJoinTheBikesLapTimesAndTheResultsAreRewritten) {
    StartGA(2, "30, 0, 10, 0, 1000, 0", "10, 4, 2, 0.1, 0.7, 0.3, 0.2");
    app.ReadOldResults();  // no old results file: nothing happens
    EXPECT_FALSE(platform::FileExists("LapTimes/Results.txt"));

    WriteFile("LapTimes/OldResults.txt", "01:15.5 00:30.0\n01:00.0\n");
    app.ReadOldResults();
    EXPECT_EQ(Computer(0)->GetCheckpointState().m_LapTimes, (std::vector<float>{75.5f, 60.0f}));
    EXPECT_EQ(Computer(1)->GetCheckpointState().m_LapTimes, (std::vector<float>{30.0f}));
    std::string results;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Results.txt", results));
    EXPECT_EQ(results, "\nBikes:\n1: 2: Average:\n01:15.50 00:00.00 01:15.50 \n");
}

}  // namespace
