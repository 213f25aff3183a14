// The evolving AI: role probabilities, role choice, period end with rewards,
// breeding and the population order.
#include <cmath>
#include <set>

#include "Neural/AIInterface.h"
#include "plugin_fixture.h"

// The plug-in's exports, linked into this program from Evolution/exports.cpp.
extern "C" AIHandle CreateAI(const char* fileName, int load);
extern "C" void DestroyAI(AIHandle ai);

namespace {

class Evolution : public PluginTest {
protected:
    // Runs the first AI's steps until the period ends.
    void RunPeriod() {
        const int generation = g_Evolution.m_nGeneration;
        for (int i = 0; i < 1000 && g_Evolution.m_nGeneration == generation; ++i)
            for (SNeural* ai : std::vector<SNeural*>(g_LiveAIs))
                ai->UpdateAI();
        ASSERT_EQ(g_Evolution.m_nGeneration, generation + 1);
    }
};

TEST_F(Evolution, RoleProbabilitiesConcentrateOnTheFirstTwoAIs) {
    WriteScript(SmallScript(4, 0, "0, 1", "0.3, 0.3"));
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(Create(0), nullptr);
    const float expected[4][2] = {{1, 0}, {0, 1}, {0, 0}, {0.2f, 0.2f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m_AIs[static_cast<std::size_t>(i)]->m_fExploit, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(m_AIs[static_cast<std::size_t>(i)]->m_fExplore, expected[i][1], 1e-6f) << i;
        EXPECT_EQ(m_AIs[static_cast<std::size_t>(i)]->m_fUniformExplore, 1.0f);
    }
}

TEST_F(Evolution, AFirstRunStartsAFreshPopulationAndEvaluatesUntriedGenomesFirst) {
    SEvolution* first = Create(1);
    ASSERT_NE(first, nullptr);
    // No population file: the box, then P random genomes.
    ASSERT_EQ(m_Messages.Messages().size(), 1u);
    EXPECT_EQ(m_Messages.Messages()[0].caption, "Error");
    EXPECT_EQ(m_Messages.Messages()[0].text, "File ai/evo.nn not found (.\\Evolution: 1052).\n");
    const auto& population = g_Evolution.m_Population;
    ASSERT_EQ(population.size(), 4u);
    std::set<int> identifiers;
    for (const SGenome& g : population) {
        identifiers.insert(g.m_nIdentifier);
        EXPECT_EQ(g.m_Weights.size(), 18u);
    }
    EXPECT_EQ(identifiers, (std::set<int>{0, 1, 2, 3}));
    // The fresh network gets working input ranges, not the all-+R of an
    // empty normalizer.
    EXPECT_EQ(first->m_pNet->GetNormalizer().size(), 9u);
    EXPECT_LT(first->m_pNet->GetNormalizer()[0].m_fMin, first->m_pNet->GetNormalizer()[0].m_fMax);

    SEvolution* second = Create(1);
    EXPECT_EQ(first->m_nRole, SEvolution::kEvaluator);
    EXPECT_EQ(second->m_nRole, SEvolution::kEvaluator);
    EXPECT_EQ(first->m_nCurrent, 3);  // ties go to the later genome
    EXPECT_EQ(second->m_nCurrent, 2);
    EXPECT_EQ(population[3].m_nSelections, 1);
    // The driven genome's weights are in the network.
    std::vector<float> weights;
    second->m_pNet->GetWeights(weights, false);
    EXPECT_EQ(weights, population[2].m_Weights);
}

// The game creates every AI through the exported CreateAI, loading: with no
// population file (or no AI file at all: an empty name) the plug-in reports
// it and starts from P random genomes, which the first period end saves.
TEST_F(Evolution, TheGameStartsWithoutAPopulationFileFromRandomGenomes) {
    const char* names[] = {"ai/Evolution.nn", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        m_Messages.Clear();
        g_Evolution = SEvolutionState{};
        AIHandle handle = ::CreateAI(name, 1);
        ASSERT_NE(handle, nullptr);
        auto* ai = dynamic_cast<SEvolution*>(static_cast<SNeural*>(handle));
        ASSERT_NE(ai, nullptr);
        ASSERT_EQ(m_Messages.Messages().size(), 1u);
        EXPECT_EQ(m_Messages.Messages()[0].caption, "Error");
        EXPECT_EQ(m_Messages.Messages()[0].text,
                  std::string("File ") + name + " not found (.\\Evolution: 1052).\n");

        const auto& population = g_Evolution.m_Population;
        ASSERT_EQ(population.size(), 4u);
        std::set<std::vector<float>> distinct;
        for (std::size_t k = 0; k < population.size(); ++k) {
            EXPECT_EQ(population[k].m_Weights.size(), 18u);
            EXPECT_EQ(population[k].m_nEvaluations, 0);
            distinct.insert(population[k].m_Weights);
        }
        EXPECT_EQ(distinct.size(), 4u);
        EXPECT_EQ(ai->m_nRole, SEvolution::kEvaluator);
        std::vector<float> weights;
        ai->m_pNet->GetWeights(weights, false);
        ASSERT_NE(ai->Current(), nullptr);
        EXPECT_EQ(weights, ai->Current()->m_Weights);
        ::DestroyAI(handle);
    }
}

TEST_F(Evolution, PeriodEndFoldsRewardsWritesStatisticsAndSaves) {
    WriteScript(SmallScript(2));
    SEvolution* a = Create(1);
    SEvolution* b = Create(1);
    ASSERT_TRUE(a && b);
    const int idA = a->Current()->m_nIdentifier;
    const int idB = b->Current()->m_nIdentifier;
    a->NewEvent(kEventGateCentral, 0.1f);  // +10
    a->NewEvent(kEventGateOutside, 0.0f);  // +2
    a->NewEvent(kEventLapCompleted, 75.5f);
    b->NewEvent(kEventCrash, 0.0f);    // -50
    b->NewEvent(kEventTimeOut, 0.0f);  // -20
    EXPECT_FLOAT_EQ(a->GetFitness(), 12);
    EXPECT_FLOAT_EQ(b->GetFitness(), -70);
    EXPECT_EQ(g_LapTimes.size(), 1u);

    RunPeriod();
    const auto& population = g_Evolution.m_Population;
    ASSERT_EQ(population.size(), 2u);
    EXPECT_EQ(population[0].m_nIdentifier, idB);  // sorted: the best is last
    EXPECT_FLOAT_EQ(population[0].m_fMeanFitness, -70);
    EXPECT_EQ(population[1].m_nIdentifier, idA);
    EXPECT_FLOAT_EQ(population[1].m_fMeanFitness, 12);
    EXPECT_EQ(population[1].m_nEvaluations, 1);
    EXPECT_EQ(population[1].m_nLaps, 1);
    EXPECT_FLOAT_EQ(population[1].m_fMeanLapTime, 75.5f);
    EXPECT_EQ(a->GetFitness(), 0.0f);
    EXPECT_TRUE(g_LapTimes.empty());

    EXPECT_EQ(ReadFile("ai/Evolution1.txt"), "long 0 Id " + std::to_string(idB) + " " + std::to_string(idA) +
                                                 " Fitness -70 12 Iterations 1 1 LapTimes 00:00.00 01:15.50 "
                                                 "Laps 0 1 \n");
    EXPECT_EQ(ReadFile("ai/Evolution2.txt"), "long 0 01:15.50 (0.00) -29 (41)\n");
    EXPECT_TRUE(std::filesystem::exists("ai/evo_long.nn"));

    // A lap begun under the previous genome is not credited to the new one.
    SGenome* current = a->Current();
    ASSERT_NE(current, nullptr);
    const int laps = current->m_nLaps;
    a->NewEvent(kEventLapCompleted, 80.0f);
    EXPECT_EQ(a->Current()->m_nLaps, laps);

    // Without a lap in the period Evolution2 gets no line.
    RunPeriod();
    const std::string twoPeriods = ReadFile("ai/Evolution2.txt");
    EXPECT_THAT(twoPeriods, testing::StartsWith("long 0 01:15.50 (0.00) -29 (41)\nlong 1 01:20.00 (0.00) "));
    RunPeriod();
    EXPECT_EQ(ReadFile("ai/Evolution2.txt"), twoPeriods);
}

TEST_F(Evolution, SortingKeepsEverySubAIOnItsGenome) {
    SEvolution* a = Create(1);
    SEvolution* b = Create(1);
    ASSERT_TRUE(a && b);
    const int idA = a->Current()->m_nIdentifier;
    const int idB = b->Current()->m_nIdentifier;
    auto& population = g_Evolution.m_Population;
    for (std::size_t i = 0; i < population.size(); ++i)
        population[i].m_fMeanFitness = -static_cast<float>(i);
    SortPopulation();
    EXPECT_EQ(a->Current()->m_nIdentifier, idA);
    EXPECT_EQ(b->Current()->m_nIdentifier, idB);
    // Creating another AI with load sorts again; nobody changes genome.
    ASSERT_NE(Create(1), nullptr);
    EXPECT_EQ(a->Current()->m_nIdentifier, idA);
    EXPECT_EQ(b->Current()->m_nIdentifier, idB);
}

TEST_F(Evolution, AnImprovedExplorerReplacesTheWorstGenome) {
    SEvolution* ai = Create(1);
    ASSERT_NE(ai, nullptr);
    auto& population = g_Evolution.m_Population;
    for (std::size_t i = 0; i < population.size(); ++i)
        population[i].m_fMeanFitness = static_cast<float>(i);
    ai->m_nRole = SEvolution::kExplorer;
    ai->m_Genome = population[0];
    ai->m_Genome.m_nIdentifier = 42;
    ai->m_Genome.m_fMeanFitness = 1.5f;
    ai->m_nCurrent = SEvolution::kOwnGenome;
    ai->ReplaceWorst();
    EXPECT_EQ(population[0].m_nIdentifier, 1);
    EXPECT_EQ(population[1].m_nIdentifier, 42);
    // Only an explorer that beat the worst replaces it.
    ai->m_Genome.m_fMeanFitness = -5;
    ai->ReplaceWorst();
    EXPECT_EQ(population[0].m_nIdentifier, 1);
}

TEST_F(Evolution, CrossoverCopiesBlendsOrCutsInAlternatingSegments) {
    SGenome p1, p2, c0, c1;
    for (int i = 0; i < 40; ++i) {
        p1.m_Weights.push_back(static_cast<float>(i));
        p2.m_Weights.push_back(static_cast<float>(100 + i));
    }
    p1.m_fMeanFitness = p2.m_fMeanFitness = 5;
    p1.m_nIdentifier = 1;
    p2.m_nIdentifier = 2;
    CrossoverGenomes(p1, p2, c0, c1, 1, 0);  // different lineages: copies
    EXPECT_EQ(c0.m_Weights, p1.m_Weights);
    EXPECT_EQ(c1.m_Weights, p2.m_Weights);
    EXPECT_EQ(c0.m_fMeanFitness, 0.0f);

    p2.m_nIdentifier = 1;
    CrossoverGenomes(p1, p2, c0, c1, 1, 1);  // blend
    for (std::size_t j = 0; j < 40; ++j)
        EXPECT_EQ(c0.m_Weights[j], (p1.m_Weights[j] + p2.m_Weights[j]) * 0.5f);
    EXPECT_EQ(c1.m_Weights, c0.m_Weights);

    CrossoverGenomes(p1, p2, c0, c1, 1, 0);  // multi-point cut
    EXPECT_EQ(c0.m_nIdentifier, 1);
    EXPECT_EQ(c0.m_Weights.front(), p2.m_Weights.front());
    int switches = 0;
    for (std::size_t j = 0; j < 40; ++j) {
        const bool fromP2 = c0.m_Weights[j] == p2.m_Weights[j];
        EXPECT_EQ(c1.m_Weights[j], fromP2 ? p1.m_Weights[j] : p2.m_Weights[j]);
        if (j > 0 && fromP2 != (c0.m_Weights[j - 1] == p2.m_Weights[j - 1])) ++switches;
    }
    EXPECT_LE(switches, 7);

    // Empty parents never divide by zero.
    SGenome empty;
    empty.m_nIdentifier = 1;
    CrossoverGenomes(empty, empty, c0, c1, 1, 0);
    EXPECT_TRUE(c0.m_Weights.empty());
}

TEST_F(Evolution, MutationIsBoundedByStrengthTimesWeight) {
    SGenome genome;
    genome.m_Weights = {0, 1, -2, 4, 0.5f, 0};
    const std::vector<float> before = genome.m_Weights;
    for (int round = 0; round < 50; ++round) {
        SGenome copy = genome;
        MutateGenome(copy, 1.0f, 0.3f);
        for (std::size_t j = 0; j < before.size(); ++j)
            EXPECT_LE(std::fabs(copy.m_Weights[j] - before[j]), 0.3f * std::fabs(before[j]) + 1e-6f);
        EXPECT_EQ(copy.m_Weights[0], 0.0f);
    }
    SGenome unchanged = genome;
    MutateGenome(unchanged, 0.0f, 0.3f);
    EXPECT_EQ(unchanged.m_Weights, before);
}

TEST_F(Evolution, NewGenerationTakesElitesBestFirstThenChildren) {
    struct Case {
        int elites, keep;
    };
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{2, 1}, Case{9, 0}}) {
        SCOPED_TRACE(c.elites * 10 + c.keep);
        g_Evolution.m_Parameters.m_nElites = c.elites;
        g_Evolution.m_Parameters.m_bKeepEliteStatistics = c.keep;
        g_Evolution.m_Parameters.m_fCrossover = 0;
        g_Evolution.m_Parameters.m_fMutationRate = 0;
        g_Evolution.m_Population.clear();
        ResizePopulation(4, 3);
        for (int i = 0; i < 4; ++i) {
            g_Evolution.m_Population[static_cast<std::size_t>(i)].m_fMeanFitness = static_cast<float>(i + 1);
            g_Evolution.m_Population[static_cast<std::size_t>(i)].m_nEvaluations = 1;
        }
        g_Evolution.m_nChildrenLeft = 0;
        NewGeneration();
        const auto& population = g_Evolution.m_Population;
        ASSERT_EQ(population.size(), 4u);
        const int elites = std::min(c.elites, 4);
        for (int i = 0; i < elites; ++i) {
            EXPECT_EQ(population[static_cast<std::size_t>(i)].m_nIdentifier, 3 - i);
            EXPECT_EQ(population[static_cast<std::size_t>(i)].m_nEvaluations, c.keep ? 1 : 0);
        }
        for (int i = elites; i < 4; ++i) {
            EXPECT_EQ(population[static_cast<std::size_t>(i)].m_nEvaluations, 0);  // bred
            EXPECT_EQ(population[static_cast<std::size_t>(i)].m_Weights.size(), 3u);
        }
    }
}

TEST_F(Evolution, RouletteNeverYieldsAnEmptyParent) {
    ResizePopulation(3, 5);
    for (SGenome& g : g_Evolution.m_Population)
        g.m_fMeanFitness = std::nanf("");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(SelectRoulette(std::nanf(""), std::nanf("")).m_Weights.size(), 5u);
}

TEST_F(Evolution, RandomGaussianAndLapTimeSplitting) {
    double sum = 0, squares = 0;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        const double x = RandomGaussian(3.0, 2.0);
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 3.0, 0.1);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 2.0, 0.1);

    struct Case {
        float seconds;
        int minutes, secs, hundredths;
    };
    for (const Case c : {Case{75.5f, 1, 15, 50}, Case{0, 0, 0, 0}, Case{59.25f, 0, 59, 25},
                         Case{600, 10, 0, 0}, Case{NAN, 0, 0, 0}, Case{INFINITY, 0, 0, 0},
                         Case{-INFINITY, 0, 0, 0}, Case{3e9f, 0, 0, 0}, Case{-3e9f, 0, 0, 0}}) {
        const SLapTime t = SplitLapTime(c.seconds);
        EXPECT_EQ(t.m_nMinutes, c.minutes) << c.seconds;
        EXPECT_EQ(t.m_nSeconds, c.secs) << c.seconds;
        EXPECT_EQ(t.m_nHundredths, c.hundredths) << c.seconds;
    }
}

}  // namespace
