#include "Evolution/Evolution.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Neural/diagnostics.h"
#include "platform/core/rand.h"

SEvolutionState g_Evolution;

const char* PluginAIName() {
    return kEvolutionAIName;
}

namespace {

float Uniform32768() {
    return static_cast<float>(platform::rand()) / 32768.0f;
}

void ZeroStatistics(SGenome& genome) {
    genome.m_fMeanFitness = 0;
    genome.m_nEvaluations = 0;
    genome.m_nSelections = 0;
    genome.m_fMeanLapTime = 0;
    genome.m_nLaps = 0;
}

bool UniformPopulation() {
    const auto& population = g_Evolution.m_Population;
    return std::all_of(population.begin(), population.end(),
                       [&](const SGenome& g) { return g.m_nIdentifier == population.front().m_nIdentifier; });
}

// Input ranges a network starts with when no population file or training
// has provided any: what each sensor can plausibly measure, so that inputs
// spread over [-R, R] instead of all mapping to +R.
std::vector<Normalizer> DefaultNormalizer() {
    const SNeuralParameters& p = g_NeuralParameters;
    std::vector<Normalizer> table;
    auto add = [&](float lo, float hi, int count) {
        for (int i = 0; i < count; ++i)
            table.emplace_back(lo, hi);
    };
    float reach = 1000.0f;
    for (int i = 0; i < p.m_nNumLookAhead; ++i)
        reach = std::max(reach, std::fabs(p.m_LookAhead[static_cast<std::size_t>(i)]));
    add(-1, 1, 6);  // the bike's axes
    if (!p.m_bForwardFrame) add(-reach, reach, 3);
    add(-reach, reach, 3 * p.m_nNumLookAhead);
    add(-p.m_fH, p.m_fH, p.m_nNumGroundSamplesA + p.m_nNumGroundSamplesB);
    const float speed = 2 * std::fabs(p.m_fU);
    if (p.m_bForwardFrame)
        add(0, speed, 1);
    else
        add(-speed, speed, 2);
    add(-speed, speed, 1);
    add(p.m_fR, p.m_fR, 1);  // the constant input
    return table;
}

// ---- Lua library "Evolution" ----

int LuaEvolutionSetParameters(lua_State* L) {
    const int count = std::clamp(CheckLuaArgs(L, 15, 17), 15, 17);
    double n[17];
    if (!ReadScriptNumbers(L, "Evolution.SetParameters", count, n)) return 0;
    auto number = [&](int i) { return static_cast<float>(n[i - 1]); };
    auto integer = [&](int i) { return static_cast<int>(n[i - 1]); };
    SEvolutionParameters p;
    p.m_nMode = integer(1);
    p.m_fExploit = number(2);
    p.m_fExplore = number(3);
    p.m_fPeriod = number(4);
    p.m_nPopulationSize = integer(5);
    p.m_fCrossover = number(6);
    p.m_fBlend = number(7);
    p.m_fMutationRate = number(8);
    p.m_fMutationStrength = number(9);
    p.m_bTrainSingleNetwork = integer(10);
    p.m_nElites = integer(11);
    p.m_bKeepEliteStatistics = integer(12);
    p.m_bFitnessWeightedStatistics = integer(13);
    p.m_fSpreadScale = number(14);
    p.m_bFillZeroSpreads = integer(15);
    if (count >= 16) p.m_fUniformExploit = number(16);
    if (count >= 17) p.m_fUniformExplore = number(17);
    if (p.m_nPopulationSize < 1 || p.m_nPopulationSize > 100000 || !(p.m_fPeriod > 0)) {
        LuaError(
            "Evolution.SetParameters: the population size must be 1 to 100000 and the period positive; the "
            "parameters are left as they were.");
        return 0;
    }
    p.m_nElites = std::clamp(p.m_nElites, 0, p.m_nPopulationSize);
    g_Evolution.m_Parameters = p;
    return 0;
}

const luaL_Reg kEvolutionLibrary[] = {{"SetParameters", LuaEvolutionSetParameters}, {nullptr, nullptr}};

}  // namespace

void SetDefaultEvolutionParameters() {
    SEvolutionParameters p;
    p.m_nMode = 0;
    p.m_fExploit = 0.5f;
    p.m_fExplore = 0.3f;
    p.m_fPeriod = 240.0f;
    p.m_nPopulationSize = 20;
    p.m_fCrossover = 0.7f;
    p.m_fBlend = 0.3f;
    p.m_fMutationRate = 0.2f;
    p.m_fMutationStrength = 0.3f;
    p.m_bTrainSingleNetwork = 1;
    p.m_nElites = 2;
    p.m_fSpreadScale = 1.0f;
    p.m_bFillZeroSpreads = 1;
    g_Evolution.m_Parameters = p;
}

void RegisterEvolutionLibrary(lua_State* L) {
    luaL_register(L, "Evolution", kEvolutionLibrary);
    lua_pop(L, 1);
}

// ---- Numbers ----

float RandomGaussian(double mean, double sigma) {
    double sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += static_cast<double>(platform::rand()) / 32767.0;
    const double x = (sum - 6.0) / 4.0;
    const double x2 = x * x;
    const double corrected =
        x * (3.949846138 + x2 * (0.252408784 + x2 * (0.076542912 + x2 * (0.008355968 + x2 * 0.029899776))));
    return static_cast<float>(mean + sigma * corrected);
}

SLapTime SplitLapTime(float seconds) {
    SLapTime t{0, 0, 0};
    // Times that do not convert to int (the mean of the host's lap times can
    // be anything) print as zero.
    if (!(std::fabs(seconds) < 2147483648.0f)) return t;
    t.m_nMinutes = static_cast<int>(seconds * 0.016666668f);
    float rest = seconds - static_cast<float>(t.m_nMinutes) * 60.0f;
    t.m_nSeconds = static_cast<int>(rest);
    rest -= static_cast<float>(t.m_nSeconds);
    t.m_nHundredths = static_cast<int>(rest * 100.0f);
    return t;
}

const char* GetSubAIRoleName(int role) {
    static const char* const kNames[] = {"Exploiter", "Explorer", "Evaluator", "None"};
    return role >= 0 && role < 4 ? kNames[role] : "None";
}

// ---- Population ----

std::vector<SEvolution*> LiveSubAIs() {
    std::vector<SEvolution*> result;
    for (SNeural* ai : g_LiveAIs)
        if (auto* sub = dynamic_cast<SEvolution*>(ai)) result.push_back(sub);
    return result;
}

void SortPopulation() {
    auto& population = g_Evolution.m_Population;
    std::vector<int> order(population.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return population[static_cast<std::size_t>(a)].m_fMeanFitness <
               population[static_cast<std::size_t>(b)].m_fMeanFitness;
    });
    std::vector<int> newIndex(population.size());
    std::vector<SGenome> sorted;
    sorted.reserve(population.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newIndex[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(population[static_cast<std::size_t>(order[i])]));
    }
    population = std::move(sorted);
    for (SEvolution* ai : LiveSubAIs())
        if (ai->m_nCurrent >= 0 && ai->m_nCurrent < static_cast<int>(newIndex.size()))
            ai->m_nCurrent = newIndex[static_cast<std::size_t>(ai->m_nCurrent)];
}

void ResizePopulation(int size, int numWeights) {
    auto& population = g_Evolution.m_Population;
    const std::size_t target = static_cast<std::size_t>(std::max(size, 0));
    if (population.size() > target) population.resize(target);
    for (std::size_t i = population.size(); i < target; ++i) {
        SGenome genome;
        genome.m_Weights.resize(static_cast<std::size_t>(std::max(numWeights, 0)));
        for (float& w : genome.m_Weights)
            w = RandomClamped();
        genome.m_nIdentifier = static_cast<int>(i);
        population.push_back(std::move(genome));
    }
    g_Evolution.m_NewPopulation.resize(target);
}

// ---- Breeding ----

SGenome SelectRoulette(float total, float offset) {
    const auto& population = g_Evolution.m_Population;
    const float size = total - offset * static_cast<float>(population.size());
    const float target = static_cast<float>(platform::rand()) * size / 32768.0f;
    float sum = 0;
    for (const SGenome& genome : population) {
        sum += genome.m_fMeanFitness - offset;
        if (sum >= target) return genome;
    }
    // No genome reached the draw (rounding, NaN fitness): the best one.
    return population.empty() ? SGenome{} : population.back();
}

void CrossoverGenomes(const SGenome& parent1, const SGenome& parent2, SGenome& child0, SGenome& child1,
                      float crossover, float blend) {
    const std::size_t n = std::min(parent1.m_Weights.size(), parent2.m_Weights.size());
    if (Uniform32768() > crossover || parent1.m_nIdentifier != parent2.m_nIdentifier || n == 0) {
        child0 = parent1;
        child1 = parent2;
    } else {
        child0 = SGenome{};
        child1 = SGenome{};
        child0.m_nIdentifier = child1.m_nIdentifier = parent1.m_nIdentifier;
        child0.m_Weights.resize(n);
        child1.m_Weights.resize(n);
        if (Uniform32768() > blend) {
            std::vector<std::size_t> cuts{0};
            for (int i = 0; i < 7; ++i)
                cuts.push_back(static_cast<std::size_t>(platform::rand()) % n);
            cuts.push_back(n);
            std::sort(cuts.begin(), cuts.end());
            for (std::size_t segment = 0; segment + 1 < cuts.size(); ++segment) {
                const bool swap = segment % 2 == 0;
                const SGenome& to0 = swap ? parent2 : parent1;
                const SGenome& to1 = swap ? parent1 : parent2;
                for (std::size_t j = cuts[segment]; j < cuts[segment + 1]; ++j) {
                    child0.m_Weights[j] = to0.m_Weights[j];
                    child1.m_Weights[j] = to1.m_Weights[j];
                }
            }
        } else {
            for (std::size_t j = 0; j < n; ++j)
                child0.m_Weights[j] = child1.m_Weights[j] =
                    (parent1.m_Weights[j] + parent2.m_Weights[j]) * 0.5f;
        }
    }
    ZeroStatistics(child0);
    ZeroStatistics(child1);
}

void MutateGenome(SGenome& genome, float rate, float strength) {
    for (float& w : genome.m_Weights) {
        if (!(rate > Uniform32768())) continue;
        const float first = Uniform32768();
        const float second = Uniform32768();
        w += strength * (first - second) * w;
    }
}

void BreedGenomes() {
    const auto& population = g_Evolution.m_Population;
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    float total = 0;
    for (const SGenome& genome : population)
        total += genome.m_fMeanFitness;
    const float offset = population.empty() ? 0.0f : population.front().m_fMeanFitness;
    const SGenome parent1 = SelectRoulette(total, offset);
    const SGenome parent2 = SelectRoulette(total, offset);
    CrossoverGenomes(parent1, parent2, g_Evolution.m_Children[0], g_Evolution.m_Children[1], p.m_fCrossover,
                     p.m_fBlend);
    MutateGenome(g_Evolution.m_Children[0], p.m_fMutationRate, p.m_fMutationStrength);
    MutateGenome(g_Evolution.m_Children[1], p.m_fMutationRate, p.m_fMutationStrength);
}

const SGenome& NextChild() {
    if (g_Evolution.m_nChildrenLeft <= 0) {
        BreedGenomes();
        g_Evolution.m_nChildrenLeft = 2;
    }
    --g_Evolution.m_nChildrenLeft;
    return g_Evolution.m_Children[g_Evolution.m_nChildrenLeft];
}

void NewGeneration() {
    auto& population = g_Evolution.m_Population;
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    const std::size_t size = population.size();
    const std::size_t elites = std::min(static_cast<std::size_t>(std::max(p.m_nElites, 0)), size);
    std::vector<SGenome> next(size);
    for (std::size_t i = 0; i < elites; ++i) {
        next[i] = population[size - 1 - i];
        if (!p.m_bKeepEliteStatistics) {
            next[i].m_fMeanFitness = 0;
            next[i].m_fMeanLapTime = 0;
            next[i].m_nEvaluations = 0;
            next[i].m_nLaps = 0;
        }
    }
    for (std::size_t i = elites; i < size; ++i)
        next[i] = NextChild();
    population = std::move(next);
    for (SEvolution* ai : LiveSubAIs())
        if (ai->m_nCurrent >= 0) ai->m_nCurrent = SEvolution::kNoGenome;
}

void UpdateStatistics() {
    const auto& population = g_Evolution.m_Population;
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    const std::size_t n = population.empty() ? 0 : population.front().m_Weights.size();
    auto& means = g_Evolution.m_Means;
    auto& deviations = g_Evolution.m_Deviations;
    means.assign(n, 0.0f);
    deviations.assign(n, 0.0f);
    if (n == 0) return;

    std::vector<float> g(population.size(), 1.0f);
    if (p.m_bFitnessWeightedStatistics) {
        const float fMin = population.front().m_fMeanFitness;
        for (std::size_t i = 0; i < population.size(); ++i)
            g[i] = population[i].m_fMeanFitness - fMin;
    }
    float W = std::accumulate(g.begin(), g.end(), 0.0f);
    // All means equal: the weighted statistics are undefined; weigh evenly.
    if (!(W > 0)) {
        std::fill(g.begin(), g.end(), 1.0f);
        W = static_cast<float>(population.size());
    }
    float sdSum = 0;
    for (std::size_t j = 0; j < n; ++j) {
        float mean = 0;
        for (std::size_t i = 0; i < population.size(); ++i)
            mean += g[i] * population[i].m_Weights[j];
        mean /= W;
        float variance = 0;
        for (std::size_t i = 0; i < population.size(); ++i) {
            const float d = population[i].m_Weights[j] - mean;
            variance += g[i] * d * d;
        }
        means[j] = mean;
        deviations[j] = std::sqrt(variance / W) * p.m_fSpreadScale;
        sdSum += deviations[j];
    }
    if (!p.m_bFillZeroSpreads) return;
    const float average = sdSum / static_cast<float>(n);
    for (float& sd : deviations)
        if (sd == 0.0f) sd = average;
}

void PerturbParameters() {
    SGenome& child = g_Evolution.m_Children[0];
    const std::size_t n = child.m_Weights.size();
    if (g_Evolution.m_Means.size() != n) UpdateStatistics();
    if (g_Evolution.m_Means.size() != n) return;
    for (std::size_t j = 0; j < n; ++j)
        child.m_Weights[j] = RandomGaussian(g_Evolution.m_Means[j], g_Evolution.m_Deviations[j]);
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    MutateGenome(child, p.m_fMutationRate, p.m_fMutationStrength);
}

// ---- SEvolution ----

SGenome* SEvolution::Current() {
    if (m_nCurrent == kOwnGenome) return &m_Genome;
    auto& population = g_Evolution.m_Population;
    if (m_nCurrent >= 0 && m_nCurrent < static_cast<int>(population.size()))
        return &population[static_cast<std::size_t>(m_nCurrent)];
    return nullptr;
}

bool SEvolution::LoadParameters() {
    SetDefaultNeuralParameters();
    SetDefaultEvolutionParameters();
    g_pLoadingAI = this;
    const bool ok = RunParameterScript("ai/Evolution.lua", {RegisterNeuralLibrary, RegisterEvolutionLibrary});
    g_pLoadingAI = nullptr;
    if (!ok) {
        SetDefaultNeuralParameters();
        SetDefaultEvolutionParameters();
    }
    RecomputeInputOutputCounts();
    return ok;
}

void SEvolution::ConcentrateRoleProbabilities() {
    const std::vector<SEvolution*> ais = LiveSubAIs();
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    for (SEvolution* ai : ais) {
        ai->m_fExploit = p.m_fExploit;
        ai->m_fExplore = p.m_fExplore;
        ai->m_fUniformExploit = p.m_fUniformExploit;
        ai->m_fUniformExplore = p.m_fUniformExplore;
    }
    // Moves probability from AI i to the collector, up to 1 in total.
    auto move = [](float& collector, float& from) {
        float a = from;
        if (1 - collector <= a) {
            a = 1 - collector;
            collector = 1;
        } else {
            collector += a;
        }
        from -= a;
    };
    for (std::size_t i = 0; i < ais.size(); ++i) {
        if (i > 0 && ais[0]->m_fExploit != 1) move(ais[0]->m_fExploit, ais[i]->m_fExploit);
        if (i != 1 && ais.size() >= 2 && ais[1]->m_fExplore != 1)
            move(ais[1]->m_fExplore, ais[i]->m_fExplore);
    }
}

bool SEvolution::CreateAI(const char* fileName, int load) {
    m_FileName = std::string(fileName != nullptr ? fileName : "").substr(0, 259);
    m_nRole = kNone;
    const bool first = g_LiveAIs.empty();
    if (first) {
        if (!BindHostFunctions()) return false;
        LoadParameters();
    }
    CreateNetwork();
    const int numWeights = m_pNet->GetNumberOfWeights(false);
    bool loaded = false;
    if (load != 0) {
        if (!first)
            m_pNet->SetNormalizer(g_LiveAIs.front()->m_pNet->GetNormalizer());
        else
            loaded = Serialize(m_FileName, false, true) != 0;
        if (first && !loaded) m_pNet->SetNormalizer(DefaultNormalizer());
    }
    // A population that does not fit this network (none yet, or made with
    // other parameters) is started afresh with random genomes.
    auto& population = g_Evolution.m_Population;
    const bool fits =
        !population.empty() && static_cast<int>(population.front().m_Weights.size()) == numWeights;
    if (!fits) {
        population.clear();
        ResizePopulation(g_Evolution.m_Parameters.m_nPopulationSize, numWeights);
    }
    g_LiveAIs.push_back(this);
    ConcentrateRoleProbabilities();

    g_Evolution.m_fTimer = g_Evolution.m_Parameters.m_fPeriod;
    for (SGenome& child : g_Evolution.m_Children)
        child.m_Weights.assign(static_cast<std::size_t>(numWeights), 0.0f);
    g_Evolution.m_nChildrenLeft = 0;
    g_Evolution.m_Means.assign(static_cast<std::size_t>(numWeights), 0.0f);
    g_Evolution.m_Deviations.assign(static_cast<std::size_t>(numWeights), 0.0f);
    if (load != 0) {
        SortPopulation();
        UpdateStatistics();
        SelectNextSubAI();
    }
    return true;
}

void SEvolution::SelectNextSubAI() {
    auto& population = g_Evolution.m_Population;
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    if (population.empty()) {
        m_nRole = kNone;
        m_nCurrent = kNoGenome;
        return;
    }
    int s = static_cast<int>(population.size()) - 1;
    for (int i = s; i >= 0; --i) {
        const SGenome& g = population[static_cast<std::size_t>(i)];
        const SGenome& best = population[static_cast<std::size_t>(s)];
        if (g.m_nEvaluations + g.m_nSelections < best.m_nEvaluations + best.m_nSelections) s = i;
    }
    const SGenome& least = population[static_cast<std::size_t>(s)];
    if ((least.m_nEvaluations == 0 && least.m_nSelections == 0) || p.m_nMode == 1) {
        m_nRole = kEvaluator;
        m_nCurrent = s;
    } else {
        const float r = static_cast<float>(platform::rand()) / 32767.0f;
        const bool uniform = p.m_nMode != 0 && UniformPopulation();
        const float pe = uniform ? m_fUniformExploit : m_fExploit;
        const float px = uniform ? m_fUniformExplore : m_fExplore;
        if (r <= pe) {
            m_nRole = kExploiter;
            m_nCurrent = static_cast<int>(population.size()) - 1;
        } else if (r <= pe + px) {
            m_nRole = kExplorer;
            if (uniform) {
                PerturbParameters();
                m_Genome = g_Evolution.m_Children[0];
            } else {
                m_Genome = NextChild();
            }
            m_nCurrent = kOwnGenome;
        } else {
            m_nRole = kEvaluator;
            m_nCurrent = s;
        }
    }
    SGenome* current = Current();
    current->m_nSelections += 1;
    // A genome of another shape is never put into the network.
    if (static_cast<int>(current->m_Weights.size()) != m_pNet->GetNumberOfWeights(false)) return;
    unsigned index = 0;
    m_pNet->PutWeights(current->m_Weights, index, false);
}

void SEvolution::DecisionMaking(SBikeState* state, const math::Matrix& transform) {
    SNeural::DecisionMaking(state, transform);
}

void SEvolution::NewFitness() {
    m_bLapStart = true;
    m_fFitness = 0;
}

void SEvolution::NewEvent(int kind, float value) {
    m_fFitness += GetReward(kind, value);
    if (kind != kEventLapCompleted) return;
    g_LapTimes.push_back(value);
    SGenome* current = Current();
    const int identifier = current != nullptr ? current->m_nIdentifier : -1;
    if (m_bLapStart || current == nullptr) {
        DebugTrace("NewLap %d; lap started by another sub AI.\n", identifier);
        m_bLapStart = false;
        return;
    }
    DebugTrace("NewLap %d %f %f %d.\n", identifier, value, current->m_fMeanLapTime, current->m_nLaps);
    current->m_fMeanLapTime += (value - current->m_fMeanLapTime) / static_cast<float>(current->m_nLaps + 1);
    current->m_nLaps += 1;
}

void SEvolution::AverageFitness() {
    if (SGenome* current = Current()) {
        current->m_fMeanFitness +=
            (m_fFitness - current->m_fMeanFitness) / static_cast<float>(current->m_nEvaluations + 1);
        current->m_nEvaluations += 1;
        current->m_nSelections = 0;
    }
    NewFitness();
}

void SEvolution::ReplaceWorst() {
    auto& population = g_Evolution.m_Population;
    if (m_nRole != kExplorer || population.empty()) return;
    if (population.front().m_Weights.size() != m_Genome.m_Weights.size()) return;
    if (!(population.front().m_fMeanFitness < m_Genome.m_fMeanFitness)) return;
    population.front() = m_Genome;
    SortPopulation();
}

void SEvolution::PeriodEnd() {
    const std::vector<SEvolution*> ais = LiveSubAIs();
    for (SEvolution* ai : ais)
        ai->AverageFitness();
    auto& population = g_Evolution.m_Population;
    if (g_Evolution.m_Parameters.m_nMode == 1) {
        WriteStatistics();
        if (!population.empty() && population.front().m_nEvaluations >= 1) {
            SortPopulation();
            NewGeneration();
        }
    } else {
        SortPopulation();
        for (SEvolution* ai : ais)
            ai->ReplaceWorst();
        UpdateStatistics();
        WriteStatistics();
    }
    for (SEvolution* ai : ais)
        ai->SelectNextSubAI();
    g_Evolution.m_fTimer = g_Evolution.m_Parameters.m_fPeriod;
    Serialize(m_FileName, true, true);
    g_Evolution.m_nGeneration += 1;
    g_LapTimes.clear();
}

void SEvolution::UpdateAI() {
    if (!IsFirstLive()) return;
    if (g_Evolution.m_fTimer <= 0) PeriodEnd();
    g_Evolution.m_fTimer -= 0.01f;
}

void SEvolution::RenderAI(int draw) {
    SNeural::RenderAI(draw);
    if (draw == 0) return;
    const SEvolutionParameters& p = g_Evolution.m_Parameters;
    std::string text;
    char line[512];
    FormatString(line, sizeof line, "Evolution! (%d)\n", p.m_nMode);
    text += line;
    const SGenome* current = Current();
    const int timer = static_cast<int>(g_Evolution.m_fTimer);
    FormatString(line, sizeof line, "%s, Id %d It %d F (%d) %d ((%d) %d:%02d)\n", GetSubAIRoleName(m_nRole),
                 current ? current->m_nIdentifier : 0, current ? current->m_nEvaluations : 0,
                 current ? static_cast<int>(current->m_fMeanFitness) : 0, static_cast<int>(m_fFitness),
                 g_Evolution.m_nGeneration, timer / 60, timer % 60);
    text += line;
    for (SEvolution* ai : LiveSubAIs()) {
        FormatString(line, sizeof line, "%d  ", static_cast<int>(ai->m_fFitness));
        text += line;
    }
    text += "\n";
    const auto& population = g_Evolution.m_Population;
    for (std::size_t i = 0; i < population.size(); ++i) {
        const SGenome& g = population[i];
        FormatString(line, sizeof line, "SubAI %d Id %d It %d U %d F %d \n", static_cast<int>(i),
                     g.m_nIdentifier, g.m_nEvaluations, g.m_nSelections, static_cast<int>(g.m_fMeanFitness));
        text += line;
    }
    g_Host.ImmediateDrawText(text.c_str());
}
