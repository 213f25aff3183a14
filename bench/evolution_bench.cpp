// The evolution benchmark: do the computer riders learn? From random weights
// (the track's population file is deleted first) the ten evolving riders of
// scripts/airace.lua race headless in fast motion, with a fixed frame time of
// 0.01 s, for the given simulated time. The laps they finish are gathered into
// blocks of simulated time; per block it prints the field's mean lap time and
// the number of laps, then the first and last figures and their ratio.
//
//     evolution_bench [simulated minutes [track]]   (default 120 minutes on tracks/long.tra)
//
// It runs in a scratch copy of the staged install folder, so the shipped
// population and statistics files are not touched; the copy is removed at the
// end.
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "bench/headlessrace.h"
#include "bench/lapblocks.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBikes = 10;
constexpr float kFrameTime = 0.01f;
constexpr int kDefaultMinutes = 120;
constexpr int kBlocksWanted = 12;  // about a dozen lines, whatever the length

class CEvolutionRace {
public:
    bool Start(const std::string& track, std::string* error) {
        // The bench ends the race itself, block by block.
        const std::string globals = "g_bFastMotion=1 g_vRaceSeconds=0 g_pszTrackFilename=[[" + track + "]]";
        if (!m_Headless.Create("scripts/airace.lua", globals, error)) return false;
        m_Headless.StartScene();
        if (!m_Headless.HasRiders(kBikes, error)) return false;
        m_pApp = &m_Headless.App();
        return true;
    }

    // One frame of fixed length; fast motion runs one step more each frame.
    void Frame() {
        m_pApp->LoadingFrameMove(m_fTime, kFrameTime);
        m_fTime += kFrameTime;
    }

    // Simulated seconds: the steps the race has run.
    double SimulatedSeconds() const {
        lua_State* L = m_pApp->GetLua();
        lua_getglobal(L, "g_vTime");
        const double time = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return time;
    }

    bool Quit() const { return m_pApp->m_bQuit != 0; }

    void CollectLaps(CLapTally& tally, SLapBlock& block) const {
        for (int i = 0; i < m_pApp->m_pBike.GetSize(); ++i)
            if (const CBike* bike = m_pApp->m_pBike[i])
                tally.Collect(i, bike->m_Checkpoint.m_LapTimes, block);
    }

    int Bikes() const { return m_pApp->m_pBike.GetSize(); }

private:
    CHeadlessApp m_Headless;
    CZandrift* m_pApp = nullptr;
    double m_fTime = 0;
};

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
    std::printf("Ratio last / first: %.3f (%.1f %% %s; goal at least 20 %% lower)\n", ratio,
                std::fabs(1 - ratio) * 100, ratio <= 1 ? "lower" : "higher");
}

// "long.tra" stands for "tracks/long.tra".
std::string TrackPath(const char* argument) {
    const std::string track = argument ? argument : "tracks/long.tra";
    return track.find('/') == std::string::npos ? "tracks/" + track : track;
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultMinutes;
    const std::string track = TrackPath(argc > 2 ? argv[2] : nullptr);
    const int blockMinutes = std::max(1, (minutes + kBlocksWanted / 2) / kBlocksWanted);
    const int blockCount = (minutes + blockMinutes - 1) / blockMinutes;

    CScratchFolder scratch;
    std::string error;
    if (!scratch.Create("evolution_bench", &error)) {
        std::fprintf(stderr, "evolution_bench: %s\n", error.c_str());
        return 1;
    }
    // Random weights: the plug-in makes a new population when the track has none.
    const fs::path population = "ai/Evolution_" + fs::path(track).stem().string() + ".nn";
    std::error_code ec;
    fs::remove(population, ec);

    CEvolutionRace race;
    if (!race.Start(track, &error)) {
        std::fprintf(stderr, "evolution_bench: the race does not start: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d evolving riders on %s from random weights, %d simulated minutes in fast motion\n", kBikes,
                track.c_str(), minutes);
    std::printf("Field's mean lap time per block of %d simulated minutes:\n", blockMinutes);

    std::vector<SLapBlock> blocks(static_cast<std::size_t>(blockCount));
    CLapTally tally(race.Bikes());
    const auto start = std::chrono::steady_clock::now();
    int block = 0;
    while (block < blockCount && !race.Quit()) {
        race.Frame();
        // A lap finished within a frame counts in the block the frame ends in.
        race.CollectLaps(tally, blocks[static_cast<std::size_t>(block)]);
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
    return 0;
}
