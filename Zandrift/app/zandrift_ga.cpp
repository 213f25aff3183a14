// The application's side of the genetic algorithm: breeding the first
// generation from the computer bikes' weights, handing genomes to the bikes
// that can be optimised, judging each evaluation, ending a generation (the
// blended weights saved by the first computer bike, the next generation
// bred, the next track of the list loaded), the status text and the results
// files.
#include <algorithm>
#include <cmath>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "platform/core/paths.h"

namespace {

// The AI host's parameters the algorithm reads: the evaluation length and
// the fitness an evaluation must exceed to count.
constexpr int kEvaluationSeconds = 1;
constexpr int kLowestFitness = 6;
constexpr int kStatusRows = 10;

// Puts a genome's weights into a bike's AI, unless the AI holds a different
// number of weights (its plug-in would read past the genome or keep a part
// of the old weights).
void PutGenome(CComputerBike* bike, const std::vector<float>& weights) {
    if (static_cast<int>(weights.size()) != bike->GetNumberOfWeights()) return;
    unsigned index = 0;
    bike->PutWeights(weights, index);
}

// The weights of a sorted generation blended by how far each genome's
// fitness lies above the worst one. When every genome earned the same there
// is nothing to weigh by: the fittest genome's weights are taken whole.
std::vector<float> BlendWeights(const std::vector<SWeightGenome>& sorted) {
    const float lowest = sorted.front().m_fFitness;
    float spread = 0;
    for (const SWeightGenome& genome : sorted)
        spread += genome.m_fFitness - lowest;
    if (!(spread > 0)) return sorted.back().m_Weights;
    std::vector<float> blended(sorted.front().m_Weights.size(), 0.0f);
    for (const SWeightGenome& genome : sorted) {
        const float share = genome.m_fFitness - lowest;
        const std::size_t count = std::min(blended.size(), genome.m_Weights.size());
        for (std::size_t j = 0; j < count; ++j)
            blended[j] += share * genome.m_Weights[j];
    }
    for (float& weight : blended)
        weight /= spread;
    return blended;
}

std::string Format(const char* format, auto... values) {
    char text[256];
    FormatString(text, sizeof text, format, values...);
    return text;
}

}  // namespace

void CZandrift::CreateGA() {
    const int bikes = m_pComputerBike.GetSize();
    if (bikes == 0 || m_pGA) return;
    CComputerBike* first = m_pComputerBike[0];
    const int weights = first->GetNumberOfWeights();
    if (weights <= 0) return;
    const auto [decaySpan, populationSize, eliteCount] = m_GAParametersInt;
    if (populationSize <= 0) {
        DebugTrace("GACreate: a population of %d genomes cannot evolve.\n", populationSize);
        return;
    }
    const auto [mutationRate, crossoverRate, maxPerturbation, averageCrossoverRate] = m_GAParametersFloat;
    m_pGA = std::make_unique<CMultiCutGenAlg>();
    m_pGA->Init(decaySpan, populationSize, eliteCount, mutationRate, crossoverRate, maxPerturbation, weights,
                1, averageCrossoverRate);

    // The first generation is made of the bikes' present weights (a bike
    // whose AI holds another number of weights lends the first bike's).
    m_GAPopulation = m_pGA->GetPopulation();
    for (std::size_t i = 0; i < m_GAPopulation.size(); ++i) {
        CComputerBike* bike = m_pComputerBike[static_cast<int>(i % static_cast<std::size_t>(bikes))];
        if (bike->GetNumberOfWeights() != weights) bike = first;
        m_GAPopulation[i].m_Weights.clear();
        bike->GetWeights(m_GAPopulation[i].m_Weights);
        m_GAPopulation[i].m_fFitness = 1.0f;
    }
    m_pGA->m_Population = m_GAPopulation;
    m_pGA->CalculateStatistics();
    m_pGA->m_nGeneration = first->GetGeneration();
    m_GAPopulation = m_pGA->Epoch(m_GAPopulation, false);

    for (int i = 0; i < bikes; ++i)
        if (m_pComputerBike[i]->CanBeOptimised()) UpdateGA(m_pComputerBike[i]);
}

void CZandrift::HandOutGenome(CComputerBike* bike) {
    bike->EndEpisode(m_nGANextTest);
    PutGenome(bike, m_GAPopulation[static_cast<std::size_t>(m_nGANextTest)].m_Weights);
    ++m_nGANextTest;
    ++m_nGARunningTests;
}

void CZandrift::UpdateGA(CComputerBike* bike) {
    if (!bike || !m_pGA) return;
    bike->m_bGA = 1;
    const int size = static_cast<int>(m_GAPopulation.size());
    const int episode = bike->GetEpisodeIndex();
    if (episode >= 0 && episode < size) {
        SWeightGenome& genome = m_GAPopulation[static_cast<std::size_t>(episode)];
        const float fitness = bike->GetFitness();
        genome.m_fFitness = std::isfinite(fitness) ? std::max(fitness, 0.0f) : 0.0f;
        if (genome.m_fFitness <= m_BikeAIHelper.GetParameter(kLowestFitness)) {
            // Too little to judge by: the bike rides a fresh child under the same index.
            m_pGA->CreateOffspring(genome);
            bike->EndEpisode(episode);
            PutGenome(bike, genome.m_Weights);
            ++m_nGARetests;
            return;
        }
        // The AI may have changed its weights while riding: keep what it holds now.
        genome.m_Weights.clear();
        bike->GetWeights(genome.m_Weights);
        --m_nGARunningTests;
    }
    if (m_nGANextTest == size && m_nGARunningTests == 0 && size > 0) {
        EndGeneration();
    } else if (m_nGANextTest < size) {
        HandOutGenome(bike);
    } else {
        bike->EndEpisode(-1);
    }
}

void CZandrift::EndGeneration() {
    std::stable_sort(
        m_GAPopulation.begin(), m_GAPopulation.end(),
        [](const SWeightGenome& a, const SWeightGenome& b) { return a.m_fFitness < b.m_fFitness; });
    float total = 0;
    for (const SWeightGenome& genome : m_GAPopulation)
        total += genome.m_fFitness;
    const float average = total / static_cast<float>(m_GAPopulation.size());

    CComputerBike* first = m_pComputerBike[0];
    PutGenome(first, BlendWeights(m_GAPopulation));
    first->SetGeneration(m_pGA->m_nGeneration);
    first->SaveWeights(0);

    m_GAPopulation = m_pGA->Epoch(m_GAPopulation, true);
    if (!m_GATracks.empty()) SwitchGATrack();

    m_nGANextTest = 0;
    ++m_pGA->m_nGeneration;
    m_nGARunningTests = 0;
    m_GAAverageFitness.push_back(average);
    WriteResults();

    const int size = static_cast<int>(m_GAPopulation.size());
    for (int i = 0; i < m_pComputerBike.GetSize(); ++i) {
        CComputerBike* bike = m_pComputerBike[i];
        if (!bike->CanBeOptimised()) continue;
        if (m_nGANextTest < size) {
            HandOutGenome(bike);
        } else {
            bike->EndEpisode(-1);
        }
    }
    m_nGARetests = 0;
}

void CZandrift::SwitchGATrack() {
    // The generation just finished picks the track, so a run starting at
    // generation 0 rides the list's first track next.
    const int count = static_cast<int>(m_GATracks.size());
    const int index = ((m_pGA->m_nGeneration % count) + count) % count;
    m_DirtBike.Serialize(m_GATracks[static_cast<std::size_t>(index)], 0, 1);
    for (int i = 0; i < m_pBike.GetSize(); ++i) {
        CBike* bike = m_pBike[i];
        if (!bike) continue;
        bike->PlaceOnTrack(0, 0, 1, 1, 0.0f);
        RestartLap(bike->GetCheckpointState());
    }
}

void CZandrift::RestartLap(SCheckpointState& state) {
    // The bike stands just behind the start. Passing it would end the lap
    // it was riding on the old track as if it had been finished: instead
    // that lap starts again from here and ends at the next pass of the start.
    state.m_bPreviousStored = false;
    if (state.m_LapTimes.empty()) {
        state.m_nNextCheckpoint = 0;  // its first pass starts its first lap
        return;
    }
    state.m_LapTimes.back() = 0;
    state.m_fLapStartClock = state.m_fClock;
    state.m_nNextCheckpoint = 1;
}

float CZandrift::GetGenerationTime() {
    int optimisable = 0;
    for (int i = 0; i < m_pComputerBike.GetSize(); ++i)
        if (m_pComputerBike[i]->CanBeOptimised()) ++optimisable;
    if (optimisable == 0) return 0;
    const int size = static_cast<int>(m_GAPopulation.size());
    const int rounds = (size + optimisable - 1) / optimisable;
    return m_BikeAIHelper.GetParameter(kEvaluationSeconds) * static_cast<float>(rounds);
}

void CZandrift::RenderGAStatus() {
    if (!m_pGA) return;
    m_Draw.AddText(
        Format("Optimizing AI Using Genetic Algorithms\nGeneration %d Test %d (%d)(%d) Pert %.3f\n",
               m_pGA->m_nGeneration, m_nGANextTest, m_nGARunningTests, m_nGARetests,
               static_cast<double>(m_pGA->GetPerturbation(-1))));
    if (!m_bDebugDisplay) return;
    if (m_pComputerBike.GetSize() > 0) {
        // Row 0: each bike's running fitness; row r: its r-th newest finished
        // evaluation, when it has one.
        for (int r = 0; r < kStatusRows; ++r) {
            std::string row;
            for (int i = 0; i < m_pComputerBike.GetSize(); ++i) {
                CComputerBike* bike = m_pComputerBike[i];
                const int index = static_cast<int>(bike->m_Fitness.size()) - r;
                if (r > 0 && index < 0) continue;
                const float value =
                    r == 0 ? bike->GetFitness() : bike->m_Fitness[static_cast<std::size_t>(index)];
                row += Format("%03d ", TruncateToInt(value));
            }
            m_Draw.AddText(row + "\n");
        }
    }
    m_Draw.AddText("\n");
    std::string averages;
    for (auto it = m_GAAverageFitness.rbegin(); it != m_GAAverageFitness.rend(); ++it)
        averages += Format("%03d\n", TruncateToInt(*it));
    m_Draw.AddText(averages);
}

SResults CZandrift::CollectResults() {
    SResults results;
    if (m_pGA) {
        results.withGenerations = true;
        results.generationTime = GetGenerationTime();
        results.perturbation = [this](int generation) { return m_pGA->GetPerturbation(generation); };
        results.averageFitness = m_GAAverageFitness;
    }
    for (int i = 0; i < m_pBike.GetSize(); ++i)
        results.lapTimes.push_back(m_pBike[i] ? m_pBike[i]->GetCheckpointState().m_LapTimes
                                              : std::vector<float>());
    return results;
}

void CZandrift::WriteResults() {
    WriteResultsFile(CollectResults());
}

void CZandrift::ReadOldResults() {
    const int bikes = m_pBike.GetSize();
    if (bikes == 0) return;
    std::vector<std::vector<float>> lapTimes;
    if (!ReadOldResultsFile(kOldResultsFile, bikes, lapTimes)) return;
    for (int i = 0; i < bikes; ++i) {
        if (!m_pBike[i]) continue;
        std::vector<float>& list = m_pBike[i]->GetCheckpointState().m_LapTimes;
        const std::vector<float>& read = lapTimes[static_cast<std::size_t>(i)];
        list.insert(list.end(), read.begin(), read.end());
    }
    WriteResults();
}
