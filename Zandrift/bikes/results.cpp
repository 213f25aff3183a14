#include "Zandrift/bikes/results.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "Zandrift/track/splittime.h"
#include "platform/core/paths.h"
#include "platform/core/unsaved.h"

namespace {

[[gnu::format(printf, 2, 3)]] void Append(std::string& text, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length > 0)
        text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// "mm:ss.hh" followed by `end`.
void AppendTime(std::string& text, float seconds, const char* end) {
    int minutes = 0, wholeSeconds = 0, hundredths = 0;
    if (std::isfinite(seconds)) SplitTime(seconds, &minutes, &wholeSeconds, &hundredths);
    Append(text, "%02d:%02d.%02d%s", minutes, wholeSeconds, hundredths, end);
}

struct SSlot {
    float sum = 0;
    int count = 0;
    float Mean() const { return count > 0 ? sum / static_cast<float>(count) : 0.0f; }
};

// Laps every bike finished: its list's length without the running lap.
std::size_t FinishedLaps(const std::vector<float>& lapTimes) {
    return lapTimes.empty() ? 0 : lapTimes.size() - 1;
}

// Each bike's laps are counted into generation slots one after another:
// a slot is left once the bike's laps in it add up to more than one
// generation's time.
std::vector<SSlot> GenerationSlots(const SResults& results, std::size_t laps) {
    std::vector<SSlot> slots;
    for (const std::vector<float>& lapTimes : results.lapTimes) {
        float sum = 0;
        std::size_t k = 0;
        for (std::size_t l = 0; l < laps; ++l) {
            if (k == slots.size()) slots.emplace_back();
            if (l < FinishedLaps(lapTimes)) {
                slots[k].sum += lapTimes[l];
                ++slots[k].count;
                sum += lapTimes[l];
            }
            if (sum > results.generationTime) {
                sum -= results.generationTime;
                ++k;
            }
        }
    }
    return slots;
}

void AppendGenerations(std::string& text, const SResults& results, std::size_t laps) {
    Append(text, "GenerationTime=%.2fs.\nGenerations:\n", static_cast<double>(results.generationTime));
    const std::vector<SSlot> slots = GenerationSlots(results, laps);
    for (std::size_t k = 0; k < slots.size(); ++k) {
        Append(text, "%d ", static_cast<int>(k));
        const float perturbation = results.perturbation ? results.perturbation(static_cast<int>(k)) : 0.0f;
        AppendTime(text, slots[k].Mean(), "");
        Append(text, " %f\n", static_cast<double>(perturbation));
    }
}

void AppendBikes(std::string& text, const SResults& results, std::size_t laps) {
    text += "\nBikes:\n";
    std::string header;
    for (std::size_t i = 0; i < results.lapTimes.size(); ++i)
        Append(header, "%d: ", static_cast<int>(i + 1));
    text += header + "Average:\n";
    for (std::size_t l = 0; l < laps; ++l) {
        SSlot mean;
        for (const std::vector<float>& lapTimes : results.lapTimes) {
            const bool finished = l < FinishedLaps(lapTimes);
            AppendTime(text, finished ? lapTimes[l] : 0.0f, " ");
            if (finished) {
                mean.sum += lapTimes[l];
                ++mean.count;
            }
        }
        AppendTime(text, mean.Mean(), " \n");
    }
}

// The text's next number as scanf's "%d" (at most `width` characters when
// given) reads it: leading white space, a sign, digits. Digits beyond the
// integers' range keep the value at its end.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t width, int& value) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const std::size_t start = at;
    const auto used = [&] { return at - start; };
    bool negative = false;
    if (at < text.size() && used() < width && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long long magnitude = 0;
    std::size_t digits = 0;
    while (at < text.size() && used() < width && std::isdigit(static_cast<unsigned char>(text[at]))) {
        magnitude = std::min<long long>(magnitude * 10 + (text[at++] - '0'), std::numeric_limits<int>::max());
        ++digits;
    }
    if (digits == 0) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadLiteral(std::string_view text, std::size_t& at, char literal) {
    if (at >= text.size() || text[at] != literal) return false;
    ++at;
    return true;
}

// One lap time "%02d:%02d.%d": minutes, seconds and tenths.
bool ReadLapTime(std::string_view text, std::size_t& at, float& seconds) {
    constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
    int minutes = 0, wholeSeconds = 0, tenths = 0;
    if (!ReadNumber(text, at, 2, minutes) || !ReadLiteral(text, at, ':') ||
        !ReadNumber(text, at, 2, wholeSeconds) || !ReadLiteral(text, at, '.') ||
        !ReadNumber(text, at, kAny, tenths))
        return false;
    seconds = static_cast<float>(minutes * 60 + wholeSeconds) + static_cast<float>(tenths) / 10.0f;
    return true;
}

}  // namespace

int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

std::string FormatResults(const SResults& results) {
    std::size_t laps = 0;
    for (const std::vector<float>& lapTimes : results.lapTimes)
        laps = std::max(laps, FinishedLaps(lapTimes));
    std::string text;
    if (results.withGenerations) AppendGenerations(text, results, laps);
    AppendBikes(text, results, laps);
    if (results.withGenerations) {
        text += "\n\nFitness:\n";
        for (float fitness : results.averageFitness)
            Append(text, "%03d\n", TruncateToInt(fitness));
    }
    return text;
}

bool WriteResultsFile(const SResults& results) {
    return platform::SaveResultFile(kResultsFile, FormatResults(results));
}

std::vector<std::vector<float>> ParseOldResults(std::string_view text, int bikeCount) {
    std::vector<std::vector<float>> lapTimes(static_cast<std::size_t>(std::max(0, bikeCount)));
    if (lapTimes.empty()) return lapTimes;
    std::size_t at = 0;
    for (;;) {
        for (std::vector<float>& bike : lapTimes) {
            float seconds = 0;
            if (!ReadLapTime(text, at, seconds)) return lapTimes;
            bike.push_back(seconds);
        }
    }
}

bool ReadOldResultsFile(std::string_view path, int bikeCount, std::vector<std::vector<float>>& lapTimes) {
    // An old results file is a few lines per lap: a megabyte is far beyond one.
    constexpr std::size_t kLimit = 1 << 20;
    std::string text;
    if (!platform::ReadFileBytes(path, text, kLimit)) return false;
    lapTimes = ParseOldResults(text, bikeCount);
    return true;
}
