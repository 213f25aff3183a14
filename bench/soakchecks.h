// What the soak checks in the state records and in the evolving plug-in's
// statistics files, kept apart from the race so that it can be tested on
// small fixtures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Neural/BikeState.h"

// Every float of the record is a number and finite.
inline bool IsFiniteRecord(const SBikeState& state) {
    for (const SAIVector3* v : {&state.m_vPosition, &state.m_vXAxis, &state.m_vYAxis, &state.m_vVelocity,
                                &state.m_vAngles, &state.m_vAngleRates})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
    for (float f : {state.m_fSteering, state.m_fPitch, state.m_fLean, state.m_fThrottle, state.m_fReserved})
        if (!std::isfinite(f)) return false;
    return true;
}

// The track and generation a statistics line starts with.
struct SStatisticsLine {
    std::string m_Track;
    long m_nGeneration = 0;
};

namespace soak_detail {

inline std::vector<std::string> Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

inline bool IsInteger(const std::string& word) {
    if (word.empty()) return false;
    char* end = nullptr;
    std::strtol(word.c_str(), &end, 10);
    return *end == '\0';
}

// "mm:ss.hh", each part two digits or more.
inline bool IsLapTime(const std::string& word) {
    const std::size_t colon = word.find(':'), dot = word.find('.');
    return colon != std::string::npos && dot == colon + 3 && word.size() == dot + 3 &&
           IsInteger(word.substr(0, colon)) && IsInteger(word.substr(colon + 1, 2)) &&
           IsInteger(word.substr(dot + 1));
}

// "(n)": a bracketed number.
inline bool IsBracketedNumber(const std::string& word) {
    if (word.size() < 3 || word.front() != '(' || word.back() != ')') return false;
    const std::string inner = word.substr(1, word.size() - 2);
    char* end = nullptr;
    std::strtod(inner.c_str(), &end);
    return *end == '\0';
}

inline std::optional<SStatisticsLine> Head(const std::vector<std::string>& words) {
    if (words.size() < 2 || !IsInteger(words[1])) return std::nullopt;
    return SStatisticsLine{words[0], std::strtol(words[1].c_str(), nullptr, 10)};
}

}  // namespace soak_detail

// A line of the per-genome statistics file: track, generation, then the
// population's identifiers, fitnesses, iterations, lap times and laps, each
// list after its label and `population` entries long.
inline std::optional<SStatisticsLine> ParseGenomeStatistics(std::string_view line, int population) {
    using namespace soak_detail;
    const std::vector<std::string> words = Words(line);
    const char* const labels[] = {"Id", "Fitness", "Iterations", "LapTimes", "Laps"};
    const std::size_t count = static_cast<std::size_t>(population);
    if (population <= 0 || words.size() != 2 + std::size(labels) * (1 + count)) return std::nullopt;
    std::size_t at = 2;
    for (const char* label : labels) {
        if (words[at++] != label) return std::nullopt;
        const bool times = std::string_view(label) == "LapTimes";
        for (std::size_t i = 0; i < count; ++i, ++at)
            if (!(times ? IsLapTime(words[at]) : IsInteger(words[at]))) return std::nullopt;
    }
    return Head(words);
}

// A line of the field's statistics file: track, generation, mean lap time
// with its deviation, mean fitness with its deviation.
inline std::optional<SStatisticsLine> ParseFieldStatistics(std::string_view line) {
    using namespace soak_detail;
    const std::vector<std::string> words = Words(line);
    if (words.size() != 6 || !IsLapTime(words[2]) || !IsBracketedNumber(words[3]) || !IsInteger(words[4]) ||
        !IsBracketedNumber(words[5]))
        return std::nullopt;
    return Head(words);
}

// The whole of a statistics file: its lines, and the first fault found (empty
// when none): a line that does not parse, a last line without its end, or a
// track whose generation went down (its population was lost and started over).
struct SStatisticsFile {
    int m_nLines = 0;
    std::map<std::string, int> m_LinesPerTrack;
    std::string m_Fault;
};

template <typename Parse>
SStatisticsFile CheckStatisticsFile(std::string_view text, Parse&& parse) {
    SStatisticsFile result;
    std::map<std::string, long> generations;
    std::size_t start = 0;
    while (start < text.size() && result.m_Fault.empty()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++result.m_nLines;
        const std::optional<SStatisticsLine> parsed = parse(line);
        const std::string where = "line " + std::to_string(result.m_nLines);
        if (!parsed) {
            result.m_Fault = where + " is damaged: " + std::string(line.substr(0, 80));
            break;
        }
        ++result.m_LinesPerTrack[parsed->m_Track];
        const auto [it, first] = generations.try_emplace(parsed->m_Track, parsed->m_nGeneration);
        if (!first && parsed->m_nGeneration < it->second)
            result.m_Fault = where + ": the generation of " + parsed->m_Track + " went down from " +
                             std::to_string(it->second) + " to " + std::to_string(parsed->m_nGeneration);
        it->second = parsed->m_nGeneration;
    }
    if (result.m_Fault.empty() && !text.empty() && text.back() != '\n')
        result.m_Fault = "the last line is cut short";
    return result;
}

// The evaluation periods a turn of `turnSeconds` on one track must see end,
// with periods of `periodSeconds`: the plug-in's timer starts afresh with
// each scene and counts down step by step, so a period may end a step late
// and the float timer drifts a little; a period due in the turn's last few
// seconds is not counted on.
inline int PeriodEndsDue(double turnSeconds, double periodSeconds) {
    constexpr double kSlackSeconds = 5;
    if (!(periodSeconds > 0)) return 0;
    return std::max(0, static_cast<int>(std::floor((turnSeconds - kSlackSeconds) / periodSeconds)));
}

// A turn's length and the period ends it saw.
struct STurnPeriods {
    double m_fSeconds = 0;
    int m_nEnds = 0;
};

// The period ends of a soak's turns against those due in each: every turn
// must see at least as many as its length holds. When no turn holds one
// (turns shorter than a period) there is nothing to check, which is no
// failure.
struct SPeriodEnds {
    int m_nDue = 0;    // in all turns
    int m_nFewer = 0;  // turns that saw fewer than were due in them
    bool Checked() const { return m_nDue > 0; }
    bool Passed() const { return m_nFewer == 0; }
};

inline SPeriodEnds CountPeriodEnds(std::span<const STurnPeriods> turns, double periodSeconds) {
    SPeriodEnds ends;
    for (const STurnPeriods& turn : turns) {
        const int due = PeriodEndsDue(turn.m_fSeconds, periodSeconds);
        ends.m_nDue += due;
        ends.m_nFewer += turn.m_nEnds < due ? 1 : 0;
    }
    return ends;
}

// Resident memory over a soak, sampled on one track after another. The
// allocator keeps the pages the largest scene used, so the samples rise until
// every track has been loaded once, whatever order the tracks come in: that
// is the warm-up. Growth is the last sample after it against the highest
// sample of the warm-up.
class CMemoryWatch {
public:
    explicit CMemoryWatch(std::size_t tracks) : m_nTracks(tracks) {}

    void Sample(const std::string& track, long bytes) {
        if (WarmedUp()) {
            m_Last = bytes;
            return;
        }
        m_Seen.insert(track);
        m_nPeak = std::max(m_nPeak, bytes);
    }
    bool WarmedUp() const { return m_Seen.size() >= m_nTracks; }
    long Peak() const { return m_nPeak; }
    // Percent, the last sample against the warm-up's peak; none without a
    // sample after the warm-up.
    std::optional<double> Growth() const {
        if (!m_Last || m_nPeak <= 0) return std::nullopt;
        return (static_cast<double>(*m_Last) / static_cast<double>(m_nPeak) - 1) * 100;
    }
    std::optional<long> Last() const { return m_Last; }

private:
    std::size_t m_nTracks;
    std::set<std::string> m_Seen;
    long m_nPeak = 0;
    std::optional<long> m_Last;
};
