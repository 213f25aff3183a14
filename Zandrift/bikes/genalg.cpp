#include "Zandrift/bikes/genalg.h"

#include <algorithm>
#include <cmath>

#include "Neural/NeuralNet.h"
#include "Neural/diagnostics.h"
#include "platform/core/rand.h"

namespace {

// rand()/32768: in [0, 1).
float Draw() {
    return static_cast<float>(platform::rand()) / 32768.0f;
}

void SortByFitness(std::vector<SWeightGenome>& genomes) {
    std::stable_sort(genomes.begin(), genomes.end(), [](const SWeightGenome& a, const SWeightGenome& b) {
        return a.m_fFitness < b.m_fFitness;
    });
}

// A fitness that is not a number would break the ordering of the sort and
// every sum after it: it counts as nothing earned.
void ClearNonFiniteFitness(std::vector<SWeightGenome>& genomes) {
    for (SWeightGenome& genome : genomes)
        if (!std::isfinite(genome.m_fFitness)) genome.m_fFitness = 0;
}

}  // namespace

template <class T>
int CGenAlg<T>::JudgedCount() const {
    return std::max(0, std::min(m_nPopulationSize, static_cast<int>(m_Population.size())));
}

template <class T>
void CGenAlg<T>::ResetStatistics() {
    m_fTotalFitness = 0;
    m_fBestFitness = 0;
    m_fAverageFitness = 0;
    m_fWorstFitness = kNoWorst;
}

template <class T>
void CGenAlg<T>::SortAndCalculateStatistics() {
    ClearNonFiniteFitness(m_Population);
    SortByFitness(m_Population);
    CalculateStatistics();
}

template <class T>
void CGenAlg<T>::Init(int decaySpan, int populationSize, int eliteCount, float mutationRate,
                      float crossoverRate, float maxPerturbation, int genomeLength, int eliteCopies,
                      float averageCrossoverRate) {
    m_nDecaySpan = decaySpan;
    m_nPopulationSize = populationSize;
    m_nEliteCount = eliteCount;
    m_fMutationRate = mutationRate;
    m_fCrossoverRate = crossoverRate;
    m_fMaxPerturbation = maxPerturbation;
    m_fPerturbation = maxPerturbation;
    m_nGenomeLength = genomeLength;
    m_nEliteCopies = eliteCopies;
    m_fAverageCrossoverRate = averageCrossoverRate;
    ResetStatistics();
    m_nFittestGenome = 0;
    m_bShift = false;
    m_fFitnessShift = 0;
    m_nGeneration = 0;
    m_Population.assign(static_cast<std::size_t>(std::max(0, populationSize)), SWeightGenome());
    for (SWeightGenome& genome : m_Population) {
        genome.m_Weights.resize(static_cast<std::size_t>(std::max(0, genomeLength)));
        for (float& weight : genome.m_Weights)
            weight = RandomClamped();
    }
    m_Offspring = m_Population;
}

template <class T>
void CGenAlg<T>::CalculateStatistics() {
    const int count = JudgedCount();
    for (int i = 0; i < count; ++i) {
        const float fitness = m_Population[static_cast<std::size_t>(i)].m_fFitness;
        m_fTotalFitness += fitness;
        if (fitness > m_fBestFitness) {
            m_fBestFitness = fitness;
            m_nFittestGenome = i;
        }
        if (fitness < m_fWorstFitness) m_fWorstFitness = fitness;
    }
    m_fAverageFitness =
        m_nPopulationSize > 0 ? m_fTotalFitness / static_cast<float>(m_nPopulationSize) : 0.0f;
}

template <class T>
SWeightGenome CGenAlg<T>::RouletteSelect() {
    const float slice = Draw() * m_fTotalFitness;
    const int count = JudgedCount();
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += m_Population[static_cast<std::size_t>(i)].m_fFitness;
        if (sum >= slice) return m_Population[static_cast<std::size_t>(i)];
    }
    // Only a negative total misses every genome: the fittest judged one then
    // is a parent, never a genome without weights.
    if (count > 0) return m_Population[static_cast<std::size_t>(count - 1)];
    return SWeightGenome();
}

template <class T>
void CGenAlg<T>::GrabNBest(int count, int copies, std::vector<SWeightGenome>& out) {
    const int judged = JudgedCount();
    for (int i = 0; i < std::min(count, judged); ++i) {
        for (int copy = 0; copy < copies; ++copy) {
            SWeightGenome genome = m_Population[static_cast<std::size_t>(judged - 1 - i)];
            if (m_bShift) genome.m_fFitness += m_fFitnessShift;
            out.push_back(std::move(genome));
        }
    }
}

template <class T>
bool CGenAlg<T>::CopiesInsteadOfCrossing(const Weights& mum, const Weights& dad, Weights& baby1,
                                         Weights& baby2) {
    const float r = Draw();
    if (m_fCrossoverRate >= r && !mum.empty() && mum.size() == dad.size() && mum != dad) return false;
    baby1 = mum;
    baby2 = dad;
    return true;
}

template <class T>
bool CGenAlg<T>::Averaged(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2) {
    baby1.reserve(mum.size());
    baby2.reserve(mum.size());
    if (Draw() > m_fAverageCrossoverRate) return false;
    for (std::size_t i = 0; i < mum.size(); ++i) {
        const T average = (mum[i] + dad[i]) / 2;
        baby1.push_back(average);
        baby2.push_back(average);
    }
    return true;
}

template <class T>
void CGenAlg<T>::Crossover(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2) {
    DebugTrace("Crossover base class.\n");
    if (CopiesInsteadOfCrossing(mum, dad, baby1, baby2) || Averaged(mum, dad, baby1, baby2)) return;
    const long long a = platform::rand();
    const long long b = platform::rand();
    const long long length = m_nGenomeLength > 0 ? m_nGenomeLength : static_cast<long long>(mum.size());
    const std::size_t cut = std::min(static_cast<std::size_t>((b * 32768 + a) % length), mum.size());
    baby1.assign(mum.begin(), mum.begin() + static_cast<std::ptrdiff_t>(cut));
    baby2.assign(dad.begin(), dad.begin() + static_cast<std::ptrdiff_t>(cut));
    baby1.insert(baby1.end(), dad.begin() + static_cast<std::ptrdiff_t>(cut), dad.end());
    baby2.insert(baby2.end(), mum.begin() + static_cast<std::ptrdiff_t>(cut), mum.end());
}

template <class T>
void CGenAlg<T>::Mutate(Weights& weights) {
    for (T& weight : weights)
        if (Draw() < m_fMutationRate) weight += RandomClamped() * weight * m_fPerturbation;
}

template <class T>
float CGenAlg<T>::GetPerturbation(int generation) const {
    if (generation < 0) return m_fPerturbation;
    // Without a decay span the scale stays at its maximum.
    if (m_nDecaySpan <= 0) return m_fMaxPerturbation;
    return m_fMaxPerturbation *
           std::exp(std::log(0.01f) * static_cast<float>(generation) / static_cast<float>(m_nDecaySpan));
}

template <class T>
std::vector<SWeightGenome> CGenAlg<T>::Epoch(const std::vector<SWeightGenome>& old, bool shift) {
    m_fPerturbation = GetPerturbation(m_nGeneration);
    m_Population = old;
    m_bShift = shift;
    ResetStatistics();
    SortAndCalculateStatistics();

    m_fFitnessShift = 0;
    const int judged = JudgedCount();
    if (m_bShift && judged > 0) {
        m_fFitnessShift = m_fWorstFitness;
        for (int i = 0; i < judged; ++i)
            m_Population[static_cast<std::size_t>(i)].m_fFitness -= m_fFitnessShift;
        ResetStatistics();
        CalculateStatistics();
    }

    m_Offspring.clear();
    const int size = std::max(0, m_nPopulationSize);
    m_Offspring.reserve(static_cast<std::size_t>(size + size % 2));
    if ((m_nEliteCount * m_nEliteCopies) % 2 == 0) GrabNBest(m_nEliteCount, m_nEliteCopies, m_Offspring);

    while (static_cast<int>(m_Offspring.size()) < size) {
        const SWeightGenome mum = RouletteSelect();
        const SWeightGenome dad = RouletteSelect();
        SWeightGenome baby1, baby2;
        Crossover(mum.m_Weights, dad.m_Weights, baby1.m_Weights, baby2.m_Weights);
        Mutate(baby1.m_Weights);
        Mutate(baby2.m_Weights);
        m_Offspring.push_back(std::move(baby1));
        m_Offspring.push_back(std::move(baby2));
    }
    return m_Offspring;
}

template <class T>
void CGenAlg<T>::CreateOffspring(SWeightGenome& genome) {
    ResetStatistics();
    SortAndCalculateStatistics();
    genome.m_fFitness = 0;
    if (m_fTotalFitness > 0) {
        const SWeightGenome mum = RouletteSelect();
        const SWeightGenome dad = RouletteSelect();
        Weights baby1, baby2;
        Crossover(mum.m_Weights, dad.m_Weights, baby1, baby2);
        genome.m_Weights = std::move(baby1);
        return;
    }
    if (static_cast<int>(genome.m_Weights.size()) < m_nGenomeLength)
        genome.m_Weights.resize(static_cast<std::size_t>(m_nGenomeLength));
    for (int i = 0; i < m_nGenomeLength; ++i)
        genome.m_Weights[static_cast<std::size_t>(i)] = RandomClamped();
}

template class CGenAlg<float>;

void CMultiCutGenAlg::Crossover(const Weights& mum, const Weights& dad, Weights& baby1, Weights& baby2) {
    if (CopiesInsteadOfCrossing(mum, dad, baby1, baby2) || Averaged(mum, dad, baby1, baby2)) return;
    const std::size_t length = mum.size();
    std::vector<std::size_t> cuts{0};
    for (int i = 0; i < kCuts; ++i)
        cuts.push_back(static_cast<std::size_t>(platform::rand()) % length);
    cuts.push_back(length);
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        // Even segments: baby 1 from dad, baby 2 from mum; odd ones the other way.
        const Weights& first = k % 2 == 0 ? dad : mum;
        const Weights& second = k % 2 == 0 ? mum : dad;
        for (std::size_t i = cuts[k]; i < cuts[k + 1]; ++i) {
            baby1.push_back(first[i]);
            baby2.push_back(second[i]);
        }
    }
}
