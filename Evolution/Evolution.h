// The evolving AI: every AI object of the plug-in is a sub-AI that drives its
// bike for one evaluation period at a time with one genome of a shared
// population, as Exploiter (the best genome), Explorer (a bred or sampled
// genome) or Evaluator (the genome tried least). Rewards become the genome's
// fitness; every period end folds them into running means, keeps improved
// explorers or breeds a new generation, writes statistics and saves the
// population file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Neural/Neural.h"

inline constexpr char kEvolutionAIName[] = "EVOLUTION!";

struct SEvolutionParameters {
    int m_nMode = 0;  // 1 generational; otherwise steady state with roles
    float m_fExploit = 0;
    float m_fExplore = 0;
    float m_fPeriod = 0;  // seconds of simulated time
    int m_nPopulationSize = 0;
    float m_fCrossover = 0;
    float m_fBlend = 0;
    float m_fMutationRate = 0;
    float m_fMutationStrength = 0;
    int m_bTrainSingleNetwork = 0;
    int m_nElites = 0;
    int m_bKeepEliteStatistics = 0;
    int m_bFitnessWeightedStatistics = 0;
    float m_fSpreadScale = 0;
    int m_bFillZeroSpreads = 0;
    float m_fUniformExploit = 0;
    float m_fUniformExplore = 1;
};

struct SGenome {
    std::vector<float> m_Weights;
    float m_fMeanFitness = 0;
    int m_nIdentifier = 0;
    int m_nEvaluations = 0;
    int m_nSelections = 0;
    float m_fMeanLapTime = 0;
    int m_nLaps = 0;
};

// The plug-in's shared evolution state.
struct SEvolutionState {
    SEvolutionParameters m_Parameters;
    std::vector<SGenome> m_Population;  // sorted by mean fitness ascending: the best is last
    std::vector<SGenome> m_NewPopulation;
    SGenome m_Children[2];
    int m_nChildrenLeft = 0;
    std::vector<float> m_Means;
    std::vector<float> m_Deviations;
    float m_fTimer = 0;
    int m_nGeneration = 0;
    std::vector<int> m_OrderList;  // random sample indices of population training
};

extern SEvolutionState g_Evolution;

void SetDefaultEvolutionParameters();
void RegisterEvolutionLibrary(lua_State* L);

float RandomGaussian(double mean, double sigma);
struct SLapTime {
    int m_nMinutes, m_nSeconds, m_nHundredths;
};
// Whole minutes, seconds and hundredths, each truncated; all zero for NaN,
// the infinities and times beyond the int range.
SLapTime SplitLapTime(float seconds);

// Breeding; they read and draw from the shared state.
SGenome SelectRoulette(float total, float offset);
void CrossoverGenomes(const SGenome& parent1, const SGenome& parent2, SGenome& child0, SGenome& child1,
                      float crossover, float blend);
void MutateGenome(SGenome& genome, float rate, float strength);
void BreedGenomes();
// The next bred child not yet handed out (child 1, then child 0), breeding a
// new pair when none is left.
const SGenome& NextChild();
void NewGeneration();
void UpdateStatistics();
void PerturbParameters();
// Stable sort by mean fitness; every live sub-AI keeps driving its genome.
void SortPopulation();
// Grows the population to size with genomes of random weights (identifier =
// index, zero statistics), or shrinks it; the new-generation vector follows.
void ResizePopulation(int size, int numWeights);
// Folder, base name, "_" + track short name, extension.
std::string PerTrackFileName(const std::string& fileName, const std::string& shortName);
// Whether the bytes are a whole population file (of a network of any size):
// empty when they are; else why the plug-in would not use the file
// `fileName`, as its box says.
std::string CheckPopulationFile(std::string_view bytes, const std::string& fileName);
const char* GetSubAIRoleName(int role);

struct SEvolution : SNeural {
    enum ERole { kExploiter = 0, kExplorer = 1, kEvaluator = 2, kNone = 3 };
    static constexpr int kNoGenome = -1;
    static constexpr int kOwnGenome = -2;

    bool LoadParameters() override;
    void GenerateAIFromTrainingSet(const char* fileName) override;
    void UpdateAI() override;
    bool CreateAI(const char* fileName, int load) override;
    void DecisionMaking(SBikeState* state, const math::Matrix& transform) override;
    void RenderAI(int draw) override;
    void PutWeights(const std::vector<float>&, unsigned&) override {}
    void GetWeights(std::vector<float>&) override {}
    void SetGeneration(int) override {}
    int GetGeneration() override { return 0; }
    void SaveWeights(int) override {}
    int GetNumberOfWeights() override { return 0; }
    void NewFitness() override;
    void NewEvent(int kind, float value) override;

    // Population file: 1 done, 0 failed (a box or trace says why).
    int Serialize(const std::string& fileName, bool save, bool perTrack);
    void WriteStatistics() const;
    void SelectNextSubAI();
    void AverageFitness();
    void ReplaceWorst();
    static int TrainSubAIStep(void* data, char* text, float* progress, int steps);

    // The genome this sub-AI drives, or null before its first role.
    SGenome* Current();

    float m_fExploit = 0;
    float m_fExplore = 0;
    float m_fUniformExploit = 0;
    float m_fUniformExplore = 0;
    int m_nRole = kNone;
    SGenome m_Genome;
    int m_nCurrent = kNoGenome;  // population index, kOwnGenome or kNoGenome
    int m_nGenomeToTrain = 0;
    bool m_bLapStart = false;

private:
    void ConcentrateRoleProbabilities();
    void PeriodEnd();
    int LoadPopulation(const std::string& fileName, bool perTrack);
    int SavePopulation(const std::string& fileName, bool perTrack) const;
};

// The live sub-AIs (every live AI of this plug-in is one).
std::vector<SEvolution*> LiveSubAIs();
