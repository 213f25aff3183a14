// The genetic algorithm on small populations with a seeded generator.
#include "Zandrift/bikes/genalg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/rand.h"

namespace {

SWeightGenome Genome(std::vector<float> weights, float fitness) {
    return SWeightGenome{std::move(weights), fitness};
}

// Genomes of `length` weights; genome i holds weights i + 1 and fitness[i].
std::vector<SWeightGenome> Population(const std::vector<float>& fitness, int length = 3) {
    std::vector<SWeightGenome> genomes;
    for (std::size_t i = 0; i < fitness.size(); ++i)
        genomes.push_back(Genome(
            std::vector<float>(static_cast<std::size_t>(length), static_cast<float>(i + 1)), fitness[i]));
    return genomes;
}

struct SSettings {
    int decaySpan = 10;
    int populationSize = 5;
    int eliteCount = 2;
    float mutationRate = 0.1f;
    float crossoverRate = 0.7f;
    float maxPerturbation = 0.3f;
    int genomeLength = 3;
    float averageCrossoverRate = 0.2f;
};

void InitGA(CGenAlg<float>& ga, const SSettings& s) {
    ga.Init(s.decaySpan, s.populationSize, s.eliteCount, s.mutationRate, s.crossoverRate, s.maxPerturbation,
            s.genomeLength, 1, s.averageCrossoverRate);
}

bool AllFinite(const std::vector<SWeightGenome>& genomes, std::size_t length) {
    for (const SWeightGenome& genome : genomes) {
        if (genome.m_Weights.size() != length || !std::isfinite(genome.m_fFitness)) return false;
        for (float weight : genome.m_Weights)
            if (!std::isfinite(weight)) return false;
    }
    return true;
}

class GenAlgTest : public ::testing::Test {
protected:
    void SetUp() override { platform::srand(12345); }
    CMultiCutGenAlg ga;
};

TEST_F(GenAlgTest, InitFillsPopulationAndOffspringWithRandomWeights) {
    InitGA(ga, SSettings{});
    ASSERT_EQ(ga.m_Population.size(), 5u);
    EXPECT_EQ(ga.GetPopulation().size(), 5u);
    EXPECT_EQ(ga.m_Population[4].m_Weights, ga.m_Offspring[4].m_Weights);
    EXPECT_NE(ga.m_Population[0].m_Weights, ga.m_Population[1].m_Weights);
    for (const SWeightGenome& genome : ga.m_Population) {
        ASSERT_EQ(genome.m_Weights.size(), 3u);
        for (float weight : genome.m_Weights) {
            EXPECT_GT(weight, -1.0f);
            EXPECT_LT(weight, 1.0f);
        }
    }
    EXPECT_EQ(ga.GetPerturbation(-1), 0.3f);
    EXPECT_EQ(ga.m_fWorstFitness, 1e20f);
}

TEST_F(GenAlgTest, OddPopulationGainsOneGenomeAndTheSurplusFittestTakesNoPartNextEpoch) {
    InitGA(ga, SSettings{});
    const std::vector<SWeightGenome> next = ga.Epoch(Population({5, 1, 4, 2, 3}), false);
    // Two elites (the two best, fitness kept), then two pairs of babies.
    ASSERT_EQ(next.size(), 6u);
    EXPECT_EQ(next[0].m_fFitness, 5.0f);
    EXPECT_EQ(next[0].m_Weights, std::vector<float>(3, 1.0f));
    EXPECT_EQ(next[1].m_fFitness, 4.0f);
    for (std::size_t i = 2; i < next.size(); ++i)
        EXPECT_EQ(next[i].m_fFitness, 0.0f);

    // Six genomes sorted, only the first five judged: the sixth (fitness 100)
    // is in no statistic.
    ga.Epoch(Population({100, 1, 2, 3, 4, 5}), false);
    EXPECT_EQ(ga.m_fTotalFitness, 15.0f);
    EXPECT_EQ(ga.m_fBestFitness, 5.0f);
    EXPECT_EQ(ga.m_fAverageFitness, 3.0f);
}

TEST_F(GenAlgTest, AnOddEliteProductKeepsNoElite) {
    SSettings settings;
    settings.eliteCount = 1;
    InitGA(ga, settings);
    const std::vector<SWeightGenome> next = ga.Epoch(Population({5, 1, 4, 2, 3}), false);
    ASSERT_EQ(next.size(), 6u);
    for (const SWeightGenome& genome : next)
        EXPECT_EQ(genome.m_fFitness, 0.0f);
}

TEST_F(GenAlgTest, ShiftMakesTheWorstZeroAndEliteKeepsItsUnshiftedFitness) {
    InitGA(ga, SSettings{});
    const std::vector<SWeightGenome> next = ga.Epoch(Population({12, 10, 11, 15, 13}), true);
    EXPECT_EQ(ga.m_fFitnessShift, 10.0f);
    EXPECT_EQ(ga.m_fTotalFitness, 11.0f);  // 0 + 1 + 2 + 3 + 5
    EXPECT_EQ(next[0].m_fFitness, 15.0f);
    EXPECT_EQ(next[1].m_fFitness, 13.0f);
}

TEST_F(GenAlgTest, EqualFitnessAfterTheShiftAlwaysPicksTheFirstGenome) {
    InitGA(ga, SSettings{});
    ga.Epoch(Population({7, 7, 7, 7, 7}), true);
    EXPECT_EQ(ga.m_fTotalFitness, 0.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ga.RouletteSelect().m_Weights, ga.m_Population[0].m_Weights);
}

TEST_F(GenAlgTest, MutationScalesWithTheWeightSoZeroNeverChanges) {
    SSettings settings;
    settings.mutationRate = 1.0f;
    InitGA(ga, settings);
    std::vector<float> weights{0.0f, 1.0f, -2.0f};
    ga.Mutate(weights);
    EXPECT_EQ(weights[0], 0.0f);
    EXPECT_NE(weights[1], 1.0f);
    EXPECT_LE(std::fabs(weights[1] - 1.0f), 0.3f);
    EXPECT_LE(std::fabs(weights[2] + 2.0f), 0.6f);
}

TEST_F(GenAlgTest, CrossingAveragesOrAlternatesSegmentsStartingWithDad) {
    SSettings settings;
    settings.crossoverRate = 1.0f;
    settings.averageCrossoverRate = 1.0f;
    InitGA(ga, settings);
    const std::vector<float> mum{0, 2, 4, 6}, dad{2, 4, 6, 8};
    std::vector<float> baby1, baby2;
    ga.Crossover(mum, dad, baby1, baby2);
    EXPECT_EQ(baby1, (std::vector<float>{1, 3, 5, 7}));
    EXPECT_EQ(baby2, baby1);

    ga.m_fAverageCrossoverRate = -1.0f;  // never averages
    std::vector<float> longMum(40), longDad(40);
    for (int i = 0; i < 40; ++i) {
        longMum[static_cast<std::size_t>(i)] = static_cast<float>(i);
        longDad[static_cast<std::size_t>(i)] = static_cast<float>(-i - 1);
    }
    for (int round = 0; round < 5; ++round) {
        std::vector<float> child1, child2;
        ga.Crossover(longMum, longDad, child1, child2);
        ASSERT_EQ(child1.size(), 40u);
        ASSERT_EQ(child2.size(), 40u);
        // Every place holds one parent's weight in each baby, and the first
        // segment that is not empty gives baby 1 dad's weights.
        bool fromDad = true;
        int switches = 0;
        for (std::size_t i = 0; i < 40; ++i) {
            const bool dadHere = child1[i] == longDad[i];
            ASSERT_EQ(child2[i], dadHere ? longMum[i] : longDad[i]);
            if (i == 0) fromDad = dadHere;
            if (dadHere != fromDad) {
                ++switches;
                fromDad = dadHere;
            }
        }
        EXPECT_LE(switches, CMultiCutGenAlg::kCuts);
    }
}

TEST_F(GenAlgTest, ParentsThatCannotCrossAreCopied) {
    SSettings settings;
    settings.crossoverRate = 1.0f;
    settings.averageCrossoverRate = -1.0f;
    InitGA(ga, settings);
    CGenAlg<float> base;
    InitGA(base, settings);
    struct Case {
        const char* name;
        std::vector<float> mum, dad;
    };
    const Case cases[] = {
        {"equal parents", {1, 2, 3}, {1, 2, 3}},
        {"empty parent", {}, {1, 2, 3}},
        {"different lengths", {1, 2}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        for (CGenAlg<float>* which : {static_cast<CGenAlg<float>*>(&ga), &base}) {
            std::vector<float> baby1, baby2;
            which->Crossover(c.mum, c.dad, baby1, baby2);
            EXPECT_EQ(baby1, c.mum) << c.name;
            EXPECT_EQ(baby2, c.dad) << c.name;
        }
    }
}

TEST_F(GenAlgTest, PerturbationFallsToOnePercentOverTheDecaySpan) {
    struct Case {
        int decaySpan, generation;
        float expected;
    };
    const Case cases[] = {{10, 0, 0.5f}, {10, 5, 0.05f}, {10, 10, 0.005f}, {0, 3, 0.5f}, {-4, 3, 0.5f}};
    for (const Case& c : cases) {
        SSettings settings;
        settings.decaySpan = c.decaySpan;
        settings.maxPerturbation = 0.5f;
        InitGA(ga, settings);
        ga.m_nGeneration = c.generation;
        ga.Epoch(Population({1, 2, 3, 4, 5}), true);
        EXPECT_NEAR(ga.GetPerturbation(-1), c.expected, 1e-6f) << c.decaySpan << " " << c.generation;
    }
}

TEST_F(GenAlgTest, OffspringOfAPopulationThatEarnedNothingIsRandom) {
    InitGA(ga, SSettings{});
    ga.m_Population = Population({0, 0, 0, 0, 0});
    SWeightGenome genome = Genome({5}, 3);
    ga.CreateOffspring(genome);
    EXPECT_EQ(genome.m_fFitness, 0.0f);
    ASSERT_EQ(genome.m_Weights.size(), 3u);
    for (float weight : genome.m_Weights)
        EXPECT_LT(std::fabs(weight), 1.0f);

    ga.m_Population = Population({0, 0, 0, 0, 9});
    ga.m_fCrossoverRate = 0.0f;
    ga.CreateOffspring(genome);
    // Only the fifth genome can win the roulette; its child is unmutated.
    EXPECT_EQ(genome.m_Weights, std::vector<float>(3, 5.0f));
}

// Fitness a generation can report without breaking the arithmetic: every
// epoch breeds a full generation of finite genomes of the genome length.
TEST_F(GenAlgTest, DegenerateGenerationsBreedFiniteGenomes) {
    struct Case {
        const char* name;
        int populationSize, eliteCount;
        std::vector<float> fitness;
        bool shift;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"single genome", 1, 0, {3}, true},
        {"zero spread", 4, 2, {2, 2, 2, 2}, true},
        {"all zero", 4, 2, {0, 0, 0, 0}, false},
        {"negative fitness, no shift", 4, 0, {-3, -1, -2, -4}, false},
        {"negative fitness, shift", 4, 2, {-3, -1, -2, -4}, true},
        {"fitness not a number", 4, 2, {nan, 1, nan, 2}, true},
        {"infinite fitness", 4, 2, {INFINITY, 1, 2, 3}, false},
        {"elite larger than the population", 3, 4, {1, 2, 3}, true},
        {"fewer genomes than the population size", 6, 2, {1, 2}, true},
    };
    for (const Case& c : cases) {
        SSettings settings;
        settings.populationSize = c.populationSize;
        settings.eliteCount = c.eliteCount;
        InitGA(ga, settings);
        const std::vector<SWeightGenome> next = ga.Epoch(Population(c.fitness), c.shift);
        EXPECT_GE(next.size(), static_cast<std::size_t>(c.populationSize)) << c.name;
        EXPECT_TRUE(AllFinite(next, 3)) << c.name;
        EXPECT_TRUE(std::isfinite(ga.m_fAverageFitness)) << c.name;
        SWeightGenome child = Genome({1, 1, 1}, 0);
        ga.CreateOffspring(child);
        EXPECT_TRUE(AllFinite({child}, 3)) << c.name;
    }
}

TEST_F(GenAlgTest, AnEmptyPopulationSizeBreedsNothing) {
    SSettings settings;
    settings.populationSize = 0;
    InitGA(ga, settings);
    EXPECT_TRUE(ga.m_Population.empty());
    EXPECT_TRUE(ga.Epoch(Population({1, 2}), true).empty());
    EXPECT_EQ(ga.m_fAverageFitness, 0.0f);
}

}  // namespace
