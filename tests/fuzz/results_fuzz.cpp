// The old results file read back into the bikes' lap-time lists, then the
// results file written from those lists, as the game does when a race
// starts with one. The game passes its bike count: the first input byte
// chooses it, the rest is the file.
#include <vector>

#include "Zandrift/bikes/results.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int bikes = 1 + data[0] % 20;
    fuzz::WriteInput(kOldResultsFile, fuzz::Bytes(data + 1, size - 1));
    std::vector<std::vector<float>> lapTimes;
    if (!ReadOldResultsFile(kOldResultsFile, bikes, lapTimes)) return 0;
    SResults results;
    results.withGenerations = (data[0] & 0x80) != 0;
    results.generationTime = 30;
    results.perturbation = [](int generation) { return 1.0f / static_cast<float>(generation + 1); };
    results.averageFitness = {12.5f, -3};
    for (std::vector<float>& bike : lapTimes) {
        bike.push_back(0);  // the lap being ridden
        results.lapTimes.push_back(bike);
    }
    FormatResults(results);
    return 0;
}
