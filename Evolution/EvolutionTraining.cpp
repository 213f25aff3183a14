// Making a population from a training set: one network per genome trained by
// back-propagation in progress jobs, the first half of the genomes each on its
// own slice of the set, the second half on random draws over the whole set.
#include <algorithm>
#include <cmath>

#include "Evolution/Evolution.h"
#include "Neural/diagnostics.h"

namespace {

void FillOrderList() {
    const int total = g_TrainingSet.Total();
    g_Evolution.m_OrderList.resize(static_cast<std::size_t>(total));
    for (int& index : g_Evolution.m_OrderList)
        index = RandomSampleIndex(total);
}

struct SSampleRange {
    int m_nBegin, m_nEnd;
};

// The samples genome k learns from. A slice too small to hold a sample (a
// set smaller than half the population) gives way to the whole set.
SSampleRange SampleRange(int k, int population, bool single, int total) {
    const int half = population / 2;
    if (single || k >= half || half == 0) return {0, total};
    const long long begin = static_cast<long long>(k) * total / half;
    const long long end = static_cast<long long>(k + 1) * total / half;
    if (end <= begin) return {0, total};
    return {static_cast<int>(begin), static_cast<int>(end)};
}

void SetGenome(SGenome& genome, const std::vector<float>& weights, int identifier) {
    genome = SGenome{};
    genome.m_Weights = weights;
    genome.m_nIdentifier = identifier;
}

}  // namespace

void SEvolution::GenerateAIFromTrainingSet(const char* fileName) {
    if (!ReadTrainingSetAndQueue(fileName)) return;
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    m_nGenomeToTrain = 0;
    ResizePopulation(p.m_nPopulationSize, m_pNet->GetNumberOfWeights(false));
    const int steps = std::max(1, g_TrainingParameters.m_nIterations / 1000);
    if (p.m_bTrainSingleNetwork) {
        g_Host.AddProgressBar(TrainSubAIStep, this, steps, 1);
        ++m_nQueuedJobs;
        return;
    }
    FillOrderList();
    for (int k = 0; k < p.m_nPopulationSize; ++k) {
        g_Host.AddProgressBar(TrainSubAIStep, this, steps, 1);
        ++m_nQueuedJobs;
    }
}

int SEvolution::TrainSubAIStep(void* data, char* text, float* progress, int steps) {
    auto* ai = dynamic_cast<SEvolution*>(FindJobOwner(data));
    const int total = g_TrainingSet.Total();
    if (ai == nullptr || total == 0) {
        if (text != nullptr) text[0] = '\0';
        return 1;
    }
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    const STrainingParameters& t = g_TrainingParameters;
    const int population = p.m_nPopulationSize;
    const bool single = p.m_bTrainSingleNetwork != 0;
    const int k = ai->m_nGenomeToTrain;
    const int N = t.m_nIterations;

    ai->m_bTraining = 1;
    const int first = ai->m_nIterationsDone;
    const int last = std::min(first + std::max(steps, 1), N);
    const SSampleRange range = SampleRange(k, population, single, total);
    if (text != nullptr)
        FormatString(text, kProgressTextSize, "R BP SubIA %d (%d,%d)\n%s", k, range.m_nBegin, range.m_nEnd,
                     ai->m_FileName.c_str());
    if (progress != nullptr) *progress = N > 0 ? static_cast<float>(first) / static_cast<float>(N) : 1.0f;

    const bool throughOrder = !single && k >= population / 2 && population > 1 &&
                              static_cast<int>(g_Evolution.m_OrderList.size()) == total;
    const float logRatio = std::log(t.m_fRateEnd / t.m_fRateStart);
    std::vector<float> inputs;
    for (int i = first; i < last; ++i) {
        const float rate =
            t.m_fRateStart * std::exp(static_cast<float>(i) * logRatio / static_cast<float>(N));
        const int idx = range.m_nBegin + RandomSampleIndex(range.m_nEnd - range.m_nBegin);
        const int sample = throughOrder ? g_Evolution.m_OrderList[static_cast<std::size_t>(idx)] : idx;
        inputs = g_TrainingSet.m_Inputs[static_cast<std::size_t>(sample)];
        ai->m_pNet->Normalize(inputs, g_NeuralParameters.m_fR, false);
        ai->ComputeTargets(ai->m_Targets, g_TrainingSet.m_Samples[static_cast<std::size_t>(sample)]);
        ai->m_pNet->Update(ai->m_Outputs, inputs);
        ai->m_pNet->Train(ai->m_Targets, inputs, rate, 0.0f, 0.0f, 0.0f);
    }
    ai->m_nIterationsDone = std::max(last, first);
    if (last < N) return 0;

    if (text != nullptr) text[0] = '\0';
    ai->m_nIterationsDone = 0;
    ai->m_bTraining = 0;
    --ai->m_nQueuedJobs;
    std::vector<float> weights;
    ai->m_pNet->GetWeights(weights, false);
    ai->m_pNet->RandomizeWeights();
    auto& genomes = g_Evolution.m_Population;
    if (single) {
        for (SGenome& genome : genomes)
            SetGenome(genome, weights, 0);
    } else {
        if (k >= 0 && k < static_cast<int>(genomes.size()))
            SetGenome(genomes[static_cast<std::size_t>(k)], weights, k);
        ai->m_nGenomeToTrain = k + 1;
        if (ai->m_nGenomeToTrain < population) {
            FillOrderList();
            return 1;
        }
        g_Evolution.m_OrderList.clear();
        g_Evolution.m_OrderList.shrink_to_fit();
    }
    ai->Serialize(ai->m_FileName, true, false);
    ai->SelectNextSubAI();
    return 1;
}
