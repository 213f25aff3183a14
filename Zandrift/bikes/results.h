// The results file "LapTimes/Results.txt" of a race, 8-bit text: with the
// genetic algorithm running, the generation time and the mean lap time of
// each generation; then every bike's time for each lap with the mean of the
// bikes that finished it; with the algorithm, the average fitness of every
// finished generation. And the old results file "LapTimes/OldResults.txt",
// lines of lap times mm:ss.t (the digits after the point count tenths) read
// back into the bikes' lap-time lists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kResultsFile[] = "LapTimes/Results.txt";
inline constexpr char kOldResultsFile[] = "LapTimes/OldResults.txt";

struct SResults {
    // The genetic algorithm's part: written only when set.
    bool withGenerations = false;
    float generationTime = 0;                // seconds of one generation
    std::function<float(int)> perturbation;  // the mutation scale of a generation
    std::vector<float> averageFitness;       // oldest first
    // Every bike's lap-time list in table order; the last entry is the lap
    // being ridden.
    std::vector<std::vector<float>> lapTimes;
};

std::string FormatResults(const SResults& results);
// Rewrites the results file; false when it cannot be written, which is
// reported the first time and noted as unsaved (platform/core/unsaved.h)
// until a later write succeeds.
bool WriteResultsFile(const SResults& results);

// A fitness or time truncated toward zero for display; values beyond the
// integers' range are held at its ends, and one that is not a number is 0.
int TruncateToInt(float value);

// The lap times of an old results file, for `bikeCount` bikes: line after
// line, one time per bike, until a time cannot be read. Entry i holds bike
// i's times in file order.
std::vector<std::vector<float>> ParseOldResults(std::string_view text, int bikeCount);
// The same from a file; false (nothing read) when it cannot be read.
bool ReadOldResultsFile(std::string_view path, int bikeCount, std::vector<std::vector<float>>& lapTimes);
