// The genetic algorithm that tunes the weights of the computer bikes' AI:
// a population of weight vectors judged by the fitness their rides earned,
// bred into the next generation by roulette selection, crossover and
// mutation, keeping a few elite genomes unchanged. The mutation scale falls
// from its maximum to 1 % of it over the decay span of generations.
//
// CMultiCutGenAlg crosses two parents at seven random places instead of one.
// Random numbers come from the platform's generator: RandomClamped for new
// weights and mutations, rand()/32768 for every other draw.
#pragma once

#include <vector>

struct SWeightGenome {
    std::vector<float> m_Weights;
    float m_fFitness = 0;
};

template <class T>
class CGenAlg {
public:
    using Weights = std::vector<T>;

    CGenAlg() = default;
    virtual ~CGenAlg() = default;

    // Both babies are copies of the parents unless the parents cross (chance
    // `m_fCrossoverRate`); a crossing averages them (chance
    // `m_fAverageCrossoverRate`) or cuts them at one place. Parents that are
    // equal, empty or of different lengths are never crossed.
    virtual void Crossover(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2);
    // Each weight changes with chance `m_fMutationRate` by a random fraction
    // (up to the perturbation) of itself, so a weight of 0 never changes.
    virtual void Mutate(Weights& weights);
    // Stores the settings and fills the population with genomes of random
    // weights; the offspring is a copy of it.
    virtual void Init(int decaySpan, int populationSize, int eliteCount, float mutationRate,
                      float crossoverRate, float maxPerturbation, int genomeLength, int eliteCopies,
                      float averageCrossoverRate);

    // Judges `old` and breeds the next generation from it: sorted by
    // fitness, optionally shifted so that the worst has 0, the elite kept
    // (only when elite count x copies is even), the rest bred in pairs. The
    // generation number is not advanced.
    std::vector<SWeightGenome> Epoch(const std::vector<SWeightGenome>& old, bool shift);
    // Replaces one genome by an unmutated child of two parents of the judged
    // population, or by random weights when the population earned nothing.
    void CreateOffspring(SWeightGenome& genome);
    // Total, best, worst and average fitness over the judged genomes.
    void CalculateStatistics();
    // A genome chosen with a chance proportional to its fitness (a copy).
    SWeightGenome RouletteSelect();
    // Appends `copies` copies of each of the `count` best genomes of the
    // sorted population, with the shift of the last epoch taken back.
    void GrabNBest(int count, int copies, std::vector<SWeightGenome>& out);
    std::vector<SWeightGenome> GetPopulation() const { return m_Offspring; }
    // The mutation scale of a generation; a negative one gives the present.
    float GetPerturbation(int generation) const;

    std::vector<SWeightGenome> m_Population;
    std::vector<SWeightGenome> m_Offspring;
    int m_nPopulationSize = 0;
    int m_nGenomeLength = 0;
    float m_fTotalFitness = 0;
    float m_fBestFitness = 0;
    float m_fAverageFitness = 0;
    float m_fWorstFitness = kNoWorst;
    int m_nFittestGenome = 0;
    float m_fMutationRate = 0;
    float m_fCrossoverRate = 0;
    float m_fAverageCrossoverRate = 0;
    float m_fMaxPerturbation = 0;
    float m_fPerturbation = 0;
    int m_nEliteCopies = 0;
    int m_nEliteCount = 0;
    int m_nGeneration = 0;
    int m_nDecaySpan = 0;
    bool m_bShift = false;
    float m_fFitnessShift = 0;

protected:
    static constexpr float kNoWorst = 1e20f;

    // The genomes that take part in statistics, selection and the elite: the
    // first population-size ones, never more than there are.
    int JudgedCount() const;
    void ResetStatistics();
    void SortAndCalculateStatistics();
    // Draws whether the parents cross; when not (or when they are equal,
    // empty or of different lengths) both babies are copies and true is
    // returned.
    bool CopiesInsteadOfCrossing(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2);
    // Draws whether this crossing averages; when so, both babies are the
    // average and true is returned.
    bool Averaged(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2);
};

class CMultiCutGenAlg : public CGenAlg<float> {
public:
    static constexpr int kCuts = 7;

    // As the base crossing, but a crossing that does not average cuts the
    // parents at seven random places; segments alternate, baby 1 starting
    // with dad's weights.
    void Crossover(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2) override;
};

extern template class CGenAlg<float>;
