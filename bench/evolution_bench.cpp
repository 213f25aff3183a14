// The evolution benchmark: do the computer riders learn? From random weights
// the ten evolving riders of scripts/airace.lua race headless in fast motion,
// with a fixed frame time of 0.01 s, for the given simulated time. The laps
// they finish are gathered into blocks of simulated time; per block it prints
// the field's mean lap time and the number of laps, then the first and last
// figures and their ratio, and when each rider finished its first lap.
//
//     evolution_bench [--dir folder] [--params file] [simulated minutes [track]]
//                                      (default 120 minutes on tracks/long.tra)
//
// The options may stand anywhere; minutes are a whole number of 1 to
// 1000000. A value missing, malformed or out of range gives the usage and
// exit status 2 before any work.
//
// It runs in a scratch copy of the install folder (--dir, else the current
// folder), so its population and statistics files are not touched; the copy
// is removed at the end. Every population the plug-in could load for the
// track is removed from the copy first, the fallback AI file too: otherwise
// the riders would start from a trained population. With --params the given
// script replaces ai/Evolution.lua in the copy, so several parameter settings
// can be tried side by side.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "bench/installfolder.h"
#include "bench/lapblocks.h"
#include "tools/aidata/airun.h"
#include "tools/commandline.h"

namespace {

constexpr int kDefaultMinutes = 120;
constexpr int kMostMinutes = 1000000;  // about two years
constexpr int kBlocksWanted = 12;      // about a dozen lines, whatever the length

std::string MeanText(const SLapBlock& block) {
    return block.m_nLaps > 0 ? FormatLapTime(static_cast<float>(block.Mean())) : "-";
}

void PrintBlock(int index, int blockMinutes, const SLapBlock& block, double wallSeconds) {
    std::printf("  %4d-%4d min   %9s   %5d laps   (%.0f s wall)\n", index * blockMinutes,
                (index + 1) * blockMinutes, MeanText(block).c_str(), block.m_nLaps, wallSeconds);
    std::fflush(stdout);
}

void PrintResult(const std::vector<SLapBlock>& blocks, int blockMinutes) {
    const auto [first, last] = FirstAndLastWithLaps(blocks);
    if (first < 0) {
        std::printf("No rider finished a lap.\n");
        return;
    }
    const SLapBlock& a = blocks[static_cast<std::size_t>(first)];
    const SLapBlock& b = blocks[static_cast<std::size_t>(last)];
    const double ratio = b.Mean() / a.Mean();
    std::printf("First block with laps (from %d min): %s\n", first * blockMinutes, MeanText(a).c_str());
    std::printf("Last block with laps  (from %d min): %s\n", last * blockMinutes, MeanText(b).c_str());
    std::printf("Ratio last / first: %.3f (%.1f %% %s; goal at least 40 %% lower)\n", ratio,
                std::fabs(1 - ratio) * 100, ratio <= 1 ? "lower" : "higher");
}

// When each rider finished its first lap, and whether all did so within the
// first 20 simulated minutes.
void PrintFirstLaps(const std::vector<double>& firstLaps) {
    constexpr double kFirstLapGoal = 20 * 60;
    std::printf("First lap finished by each rider at:");
    double latest = 0;
    for (double at : firstLaps) {
        if (at < 0) {
            std::printf(" -");
            latest = -1;
            continue;
        }
        std::printf(" %s", FormatLapTime(static_cast<float>(at)).c_str());
        if (latest >= 0) latest = std::max(latest, at);
    }
    const bool met = latest >= 0 && latest <= kFirstLapGoal;
    std::printf("\nEvery rider finished a lap within 20 simulated minutes: %s\n", met ? "yes" : "no");
}

struct SArguments {
    int m_nMinutes = kDefaultMinutes;
    std::string m_szTrack = "long";
    std::string m_szParams;  // empty: the staged parameter script
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "evolution_bench: %s\n", message.c_str());
    return 1;
}

}  // namespace

constexpr char kUsage[] =
    "usage: evolution_bench [--dir folder] [--params file] [simulated minutes [track]]\n"
    "Options may stand anywhere; minutes: a whole number of 1 to 1000000 (default 120).";

int main(int argc, char** argv) {
    SArguments args;
    bench::CCommandLine line(kUsage);
    line.Value("--params", tools::Text(args.m_szParams, "a parameter script"));
    if (const auto status = line.Read(argc, argv,
                                      {{"minutes", tools::WholeNumber(args.m_nMinutes, 1, kMostMinutes)},
                                       {"track", tools::Text(args.m_szTrack, "a track")}},
                                      0))
        return *status;
    const std::filesystem::path& folder = line.Folder();
    std::string error;
    const int minutes = args.m_nMinutes;
    const std::string track = airun::TrackPath(args.m_szTrack);
    const int blockMinutes = std::max(1, (minutes + kBlocksWanted / 2) / kBlocksWanted);
    const int blockCount = (minutes + blockMinutes - 1) / blockMinutes;

    airun::CScratchInstall scratch;
    if (!scratch.Create(folder, "evolution_bench", &error)) return Fail(error);
    if (!args.m_szParams.empty() && !scratch.ReplaceFile(args.m_szParams, "ai/Evolution.lua", &error))
        return Fail(error);
    // Random weights: the plug-in makes a new population when it finds none to load.
    std::vector<std::string> removed;
    if (!airun::RemoveLoadablePopulations(track, &removed, &error)) return Fail(error);

    airun::CAIRace race;
    if (!race.Start(track, true, &error)) return Fail("the race does not start: " + error);
    std::printf("%d evolving riders on %s from random weights, %d simulated minutes in fast motion\n",
                airun::kRiders, track.c_str(), minutes);
    std::printf("Install folder: %s (copied; populations removed from the copy:", folder.c_str());
    for (const std::string& name : removed)
        std::printf(" %s", name.c_str());
    std::printf("%s)\n", removed.empty() ? " none" : "");
    if (!args.m_szParams.empty()) std::printf("Parameter script: %s\n", args.m_szParams.c_str());
    std::printf("Field's mean lap time per block of %d simulated minutes:\n", blockMinutes);

    std::vector<SLapBlock> blocks(static_cast<std::size_t>(blockCount));
    CLapTally tally(race.App().m_pBike.GetSize());
    const auto start = std::chrono::steady_clock::now();
    int block = 0;
    while (block < blockCount && !race.Quit()) {
        race.Frame();
        // A lap finished within a frame counts in the block the frame ends in.
        airun::CollectLaps(race.App(), tally, blocks[static_cast<std::size_t>(block)],
                           race.SimulatedSeconds());
        if (race.SimulatedSeconds() < (block + 1) * blockMinutes * 60.0) continue;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        PrintBlock(block, blockMinutes, blocks[static_cast<std::size_t>(block)], wall);
        ++block;
    }
    if (block < blockCount) {
        std::fprintf(stderr, "evolution_bench: the race ended early, after %.0f simulated seconds\n",
                     race.SimulatedSeconds());
        blocks.resize(static_cast<std::size_t>(block));
    }
    PrintResult(blocks, blockMinutes);
    PrintFirstLaps(tally.FirstLapTimes());
    return 0;
}
