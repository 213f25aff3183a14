// The population file (all genomes with their statistics and the network's
// input ranges, per track) and the two statistics files.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Evolution/Evolution.h"
#include "Neural/bytestream.h"
#include "Neural/diagnostics.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/unsaved.h"

namespace {

constexpr std::int32_t kPopulationFileVersion = 3;
constexpr std::int32_t kMaxTrackNameBytes = 255;

std::string TrackShortName() {
    const char* name = g_Host.TrackGetShortName != nullptr ? g_Host.TrackGetShortName() : nullptr;
    return name != nullptr ? name : "";
}

int Refuse(const char* caption, const char* text) {
    platform::ShowMessage(caption, text);
    return 0;
}

// Appends a line to a statistics file. A line that cannot be written is
// lost from it: the file is reported the first time and stays noted for the
// game's end.
void AppendStatistics(const char* name, const std::string& line) {
    const platform::SaveOutcome outcome = platform::AppendNotedFile(name, line);
    if (outcome.newFailure.empty()) return;
    char text[1024];
    FormatString(text, sizeof text, "File %s could not be written (%s); its statistics are incomplete.\n",
                 name, outcome.newFailure.c_str());
    Refuse("Error", text);
}

// A float truncated towards zero; non-finite values print as 0.
int Truncate(float value) {
    return std::isfinite(value) && std::fabs(value) < 2e9f ? static_cast<int>(value) : 0;
}

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& out, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

// What a population file holds, read completely before anything is used.
struct SPopulationFile {
    std::int32_t m_nVersion = 0;
    std::int32_t m_nGeneration = 0;
    std::vector<Normalizer> m_Normalizer;
    std::vector<SGenome> m_Genomes;
};

// Counts a file may hold: far below INT_MAX, so that a run can go on
// counting from them without overflowing.
constexpr std::int32_t kMaxCount = 1 << 30;
// The mean lap time is split into whole minutes and seconds for the
// statistics lines: it must convert to int.
constexpr float kLapTimeLimit = 2147483648.0f;

bool IsCount(std::int32_t value) {
    return value >= 0 && value <= kMaxCount;
}

// One genome as the file stores it; false when it ends first or holds values
// no run can produce: floats that are not numbers, a mean lap time beyond
// the int range, negative counts.
bool ReadGenome(neural::ByteReader& in, std::int32_t version, SGenome& genome) {
    for (float& w : genome.m_Weights)
        if (!in.FiniteFloat(w)) return false;
    if (!in.FiniteFloat(genome.m_fMeanFitness) || !in.Int32(genome.m_nIdentifier) ||
        !in.Int32(genome.m_nEvaluations))
        return false;
    if (version >= 3 && (!in.FiniteFloat(genome.m_fMeanLapTime) || !in.Int32(genome.m_nLaps))) return false;
    return IsCount(genome.m_nEvaluations) && IsCount(genome.m_nLaps) &&
           std::fabs(genome.m_fMeanLapTime) < kLapTimeLimit;
}

// Why a population file is not used: the caption and text of the box that
// says so. An empty text: the file is used.
struct SRefusal {
    const char* m_pCaption = "";
    std::string m_Text;
};

// The refusal of a file that is damaged, cut short or holds impossible values.
SRefusal Damaged(const std::string& fileName) {
    char text[1024];
    FormatString(text, sizeof text, "The Evolution file %s is damaged or was cut short; it is not used.",
                 fileName.c_str());
    return {"Error Dll", text};
}

// Parses the bytes of the population file `fileName` for a network of
// numWeights weights and numInputs inputs (negative: any number the file
// holds); the refusal when they do not fit.
SRefusal ParsePopulation(std::string_view bytes, const std::string& fileName, int numWeights, int numInputs,
                         SPopulationFile& file) {
    neural::ByteReader in(bytes);
    SAIFileHeader header{};
    if (!ReadAIFileHeader(in, header) || AIFileHeaderName(header) != kEvolutionAIName)
        return {"Error Dll", "This is not a valid Evolution file (wrong file header)"};
    if (!in.Int32(file.m_nVersion)) return Damaged(fileName);
    if (file.m_nVersion < 0 || file.m_nVersion > kPopulationFileVersion)
        return {"Error Dll", "This Evolution file has an unknown format version; it is not used."};
    if (file.m_nVersion >= 2) {
        std::int32_t nameLength = 0;
        std::string name;
        if (!in.Int32(file.m_nGeneration) || !in.Int32(nameLength)) return Damaged(fileName);
        if (nameLength < 0 || nameLength > kMaxTrackNameBytes) return Damaged(fileName);
        name.resize(static_cast<std::size_t>(nameLength));
        if (!in.Bytes(name.data(), name.size())) return Damaged(fileName);
    }
    std::int32_t savedCount = 0, weights = 0, entries = 0;
    if (!in.Int32(savedCount) || !in.Int32(weights) || !in.Int32(entries)) return Damaged(fileName);
    if (numWeights >= 0 && weights != numWeights) {
        DebugTrace("%d %d.\n", weights, numWeights);
        return {"Error", "Wrong number of weights"};
    }
    if (numInputs >= 0 && entries != numInputs) {
        DebugTrace("%d %d.\n", entries, numInputs);
        return {"Error", "Wrong number of normalizer entries"};
    }
    if (savedCount < 0 || weights < 0 || entries < 0) return Damaged(fileName);
    const std::size_t genomeBytes =
        4 * static_cast<std::size_t>(weights) + 12 + (file.m_nVersion >= 3 ? 8 : 0);
    const std::size_t normalizerBytes = 8 * static_cast<std::size_t>(entries);
    // Compared by division first: counts the file holds could overflow the product.
    if (normalizerBytes > in.Remaining() ||
        static_cast<std::size_t>(savedCount) > (in.Remaining() - normalizerBytes) / genomeBytes ||
        in.Remaining() != normalizerBytes + static_cast<std::size_t>(savedCount) * genomeBytes)
        return Damaged(fileName);

    file.m_Normalizer.resize(static_cast<std::size_t>(entries));
    for (Normalizer& entry : file.m_Normalizer)
        if (!in.FiniteFloat(entry.m_fMin) || !in.FiniteFloat(entry.m_fMax)) return Damaged(fileName);
    file.m_Genomes.resize(static_cast<std::size_t>(savedCount));
    for (SGenome& genome : file.m_Genomes) {
        genome.m_Weights.resize(static_cast<std::size_t>(weights));
        if (!ReadGenome(in, file.m_nVersion, genome)) return Damaged(fileName);
    }
    return {};
}

}  // namespace

std::string PerTrackFileName(const std::string& fileName, const std::string& shortName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) dot = fileName.size();
    const std::string folder = fileName.substr(0, nameStart);
    const std::string base = fileName.substr(nameStart, dot - nameStart);
    const std::string extension = fileName.substr(dot);
    char name[1024];
    FormatString(name, sizeof name, "%s_%s", base.c_str(), shortName.c_str());
    return folder + name + extension;
}

std::string CheckPopulationFile(std::string_view bytes, const std::string& fileName) {
    SPopulationFile file;
    return ParsePopulation(bytes, fileName, -1, -1, file).m_Text;
}

int SEvolution::Serialize(const std::string& fileName, bool save, bool perTrack) {
    const std::string trackName = perTrack ? PerTrackFileName(fileName, TrackShortName()) : fileName;
    DebugTrace("SEvolution Serialize %s (%s) %d %d.\n", fileName.c_str(), trackName.c_str(), save ? 1 : 0,
               perTrack ? 1 : 0);
    return save ? SavePopulation(fileName, perTrack) : LoadPopulation(fileName, perTrack);
}

int SEvolution::LoadPopulation(const std::string& fileName, bool perTrack) {
    std::string bytes;
    std::string name = perTrack ? PerTrackFileName(fileName, TrackShortName()) : fileName;
    bool found = perTrack && platform::ReadFileBytes(name, bytes);
    if (!found) {
        name = fileName;
        found = platform::ReadFileBytes(name, bytes);
    }
    if (!found) {
        char text[1024];
        FormatString(text, sizeof text, "File %s not found (%s: %d).\n", fileName.c_str(), ".\\Evolution",
                     1052);
        return Refuse("Error", text);
    }
    SPopulationFile file;
    const SRefusal refusal =
        ParsePopulation(bytes, name, m_pNet->GetNumberOfWeights(false), m_pNet->GetNumInputs(), file);
    if (!refusal.m_Text.empty()) return Refuse(refusal.m_pCaption, refusal.m_Text.c_str());

    g_Evolution.m_nGeneration = file.m_nVersion < 2 ? 0 : file.m_nGeneration + 1;
    const std::size_t size =
        static_cast<std::size_t>(std::max(g_Evolution.m_Parameters.m_nPopulationSize, 0));
    if (file.m_Genomes.size() > size) file.m_Genomes.resize(size);
    for (SGenome& genome : file.m_Genomes)
        genome.m_nSelections = 0;
    g_Evolution.m_Population = std::move(file.m_Genomes);
    // A file with fewer genomes than the population size: the rest start
    // with random weights.
    ResizePopulation(static_cast<int>(size), m_pNet->GetNumberOfWeights(false));
    m_pNet->SetNormalizer(file.m_Normalizer);
    return 1;
}

int SEvolution::SavePopulation(const std::string& fileName, bool perTrack) const {
    const auto& population = g_Evolution.m_Population;
    if (population.empty()) {
        DebugTrace("SEvolution: empty population not saved.\n");
        return 0;
    }
    const std::size_t n = population.front().m_Weights.size();
    for (const SGenome& genome : population)
        if (genome.m_Weights.size() != n) {
            DebugTrace("SEvolution: genomes of different sizes not saved.\n");
            return 0;
        }
    const std::string shortName = TrackShortName().substr(0, kMaxTrackNameBytes);
    const std::string name = perTrack ? PerTrackFileName(fileName, shortName) : fileName;
    const std::vector<Normalizer> normalizer = m_pNet->GetNormalizer();

    std::string bytes;
    neural::ByteWriter out(bytes);
    WriteAIFileHeader(out, MakeAIFileHeader(kEvolutionAIName, kAIFileVersion));
    out.Int32(kPopulationFileVersion);
    out.Int32(g_Evolution.m_nGeneration);
    out.Int32(perTrack ? static_cast<std::int32_t>(shortName.size()) : 0);
    if (perTrack) out.Bytes(shortName.data(), shortName.size());
    out.Int32(static_cast<std::int32_t>(population.size()));
    out.Int32(static_cast<std::int32_t>(n));
    out.Int32(static_cast<std::int32_t>(normalizer.size()));
    for (const Normalizer& entry : normalizer) {
        out.Float(entry.m_fMin);
        out.Float(entry.m_fMax);
    }
    for (const SGenome& genome : population) {
        for (float w : genome.m_Weights)
            out.Float(w);
        out.Float(genome.m_fMeanFitness);
        out.Int32(genome.m_nIdentifier);
        out.Int32(genome.m_nEvaluations);
        out.Float(genome.m_fMeanLapTime);
        out.Int32(genome.m_nLaps);
    }
    const platform::SaveOutcome outcome = platform::SaveNotedFile(name, bytes);
    if (outcome.saved) return 1;
    // A file that keeps failing was reported when it first failed; the game
    // lists it at its end.
    if (outcome.newFailure.empty()) return 0;
    char text[1024];
    FormatString(text, sizeof text, "File %s could not be written (%s); the population was not saved.\n",
                 name.c_str(), outcome.newFailure.c_str());
    return Refuse("Error", text);
}

void SEvolution::WriteStatistics() const {
    const std::string track = TrackShortName();
    const auto& population = g_Evolution.m_Population;
    std::string line;
    Appendf(line, "%s %d Id ", track.c_str(), g_Evolution.m_nGeneration);
    for (const SGenome& g : population)
        Appendf(line, "%d ", g.m_nIdentifier);
    line += "Fitness ";
    for (const SGenome& g : population)
        Appendf(line, "%d ", Truncate(g.m_fMeanFitness));
    line += "Iterations ";
    for (const SGenome& g : population)
        Appendf(line, "%d ", g.m_nEvaluations);
    line += "LapTimes ";
    for (const SGenome& g : population) {
        const SLapTime t = SplitLapTime(g.m_fMeanLapTime);
        Appendf(line, "%02d:%02d.%02d ", t.m_nMinutes, t.m_nSeconds, t.m_nHundredths);
    }
    line += "Laps ";
    for (const SGenome& g : population)
        Appendf(line, "%d ", g.m_nLaps);
    line += "\n";

    AppendStatistics("ai/Evolution1.txt", line);
    if (g_LapTimes.empty()) return;

    double sum = 0, squares = 0;
    for (float t : g_LapTimes)
        sum += t;
    const double mean = sum / static_cast<double>(g_LapTimes.size());
    for (float t : g_LapTimes)
        squares += (t - mean) * (t - mean);
    const double sd = std::sqrt(squares / static_cast<double>(g_LapTimes.size()));
    double fitnessSum = 0, fitnessSquares = 0;
    int evaluated = 0;
    for (const SGenome& g : population)
        if (g.m_nEvaluations >= 1) fitnessSum += g.m_fMeanFitness, ++evaluated;
    const double fitnessMean = evaluated > 0 ? fitnessSum / evaluated : 0.0;
    for (const SGenome& g : population)
        if (g.m_nEvaluations >= 1)
            fitnessSquares += (g.m_fMeanFitness - fitnessMean) * (g.m_fMeanFitness - fitnessMean);
    const double fitnessSd = evaluated > 0 ? std::sqrt(fitnessSquares / evaluated) : 0.0;

    std::string second;
    const SLapTime t = SplitLapTime(static_cast<float>(mean));
    Appendf(second, "%s %d ", track.c_str(), g_Evolution.m_nGeneration);
    Appendf(second, "%02d:%02d.%02d (%.02f) ", t.m_nMinutes, t.m_nSeconds, t.m_nHundredths, sd);
    Appendf(second, "%d (%d)\n", Truncate(static_cast<float>(fitnessMean)),
            Truncate(static_cast<float>(fitnessSd)));
    AppendStatistics("ai/Evolution2.txt", second);
}
