// The soak: a long race of the ten evolving riders of scripts/airace.lua,
// headless and in fast motion with a fixed frame time of 0.01 s, switching
// tracks every few simulated minutes (the scene recreated on the next of the
// shipped tracks, in turn). It checks that
//   - every bike's state record holds finite numbers after every step,
//   - resident memory at the end lies less than 5 % above its highest mark
//     in the warm-up, in which the scene is built once on every track before
//     the race begins,
//   - every population file the plug-in saved loads back through the
//     plug-in's own reader, whole, and the statistics files hold only whole,
//     well-formed lines, with no track's generation going down,
//   - every turn sees as many of the evolution's periods end as its length
//     holds (by the shipped period; not checked when the turns are shorter
//     than a period), and no message box appears.
// It prints a line per track turn and the figures, and exits with 1 when a
// check fails.
//
//     soak [--dir folder] [simulated minutes [minutes per track]]
//                                                  (default 60 and 5)
//
// It runs in a scratch copy of the install folder (--dir, else the current
// folder), with its scene script (bench/soak.lua, which the program carries)
// written into the copy; the copy is removed after a clean run and kept (its
// name printed) after a failed one.
#include <unistd.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Evolution/Evolution.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "bench/embedded.h"
#include "bench/headlessrace.h"
#include "bench/installfolder.h"
#include "bench/lapblocks.h"
#include "bench/outcome.h"
#include "bench/soakchecks.h"
#include "embedded/kSoakScript.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "tools/aidata/airun.h"
#include "tools/commandline.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBikes = 10;
constexpr float kFrameTime = 0.01f;
constexpr double kMaxGrowthPercent = 5;
constexpr double kWarmUpSeconds = 1;                   // simulated, on each track before the race
constexpr char kPopulationFile[] = "ai/Evolution.nn";  // the race scene's AI file
constexpr char kGenomeStatistics[] = "ai/Evolution1.txt";
constexpr char kFieldStatistics[] = "ai/Evolution2.txt";
constexpr char kScriptFolder[] = "bench";  // in the scratch copy, for the scene script
constexpr char kScript[] = "bench/soak.lua";

long ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

double Megabytes(long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Called by the scene after every step: counts the steps and checks every
// bike's state record.
struct SStepMonitor {
    long m_nSteps = 0;
    long m_nRecords = 0;
    long m_nNonFinite = 0;
    std::string m_FirstFault;

    static int AfterStep(lua_State* L) {
        auto* self = static_cast<SStepMonitor*>(lua_touserdata(L, lua_upvalueindex(1)));
        self->Check(*CZandrift::FromLua(L));
        return 0;
    }

    void Check(const CZandrift& app) {
        ++m_nSteps;
        for (int i = 0; i < app.m_pBike.GetSize(); ++i) {
            const CBike* bike = app.m_pBike[i];
            if (!bike) continue;
            ++m_nRecords;
            if (IsFiniteRecord(bike->m_State)) continue;
            if (m_nNonFinite++ == 0)
                m_FirstFault = "bike " + std::to_string(bike->GetNumber()) + " on " +
                               app.m_DirtBike.m_ShortName + " after step " + std::to_string(m_nSteps);
        }
    }
};

class CSoakRace {
public:
    bool Start(const std::string& track, std::string* error) {
        // The soak switches tracks and ends the race itself.
        const std::string globals = "g_bFastMotion=1 g_vRaceSeconds=0 g_pszTrackFilename=[[" + track + "]]";
        CZandrift* app = m_Headless.Create(kScript, globals, error);
        if (!app) return false;
        m_pApp = app;
        lua_State* L = app->GetLua();
        lua_pushlightuserdata(L, &m_Monitor);
        lua_pushcclosure(L, &SStepMonitor::AfterStep, 1);
        lua_setglobal(L, "SoakAfterStep");
        m_Headless.StartScene();
        return m_Headless.HasRiders(kBikes, error);
    }

    // The scene recreated on another track, as the game reloads a scene: the
    // script runs again with the new track name and sets up a fresh scene.
    bool SwitchTrack(const std::string& track, std::string* error) {
        lua_State* L = m_pApp->GetLua();
        lua_pushstring(L, track.c_str());
        lua_setglobal(L, "g_pszTrackFilename");
        m_pApp->Recreate();
        m_pApp->m_bFastMotion = 1;  // a recreated scene starts in normal motion
        return m_Headless.HasRiders(kBikes, error);
    }

    // One frame of fixed length, moved and drawn; fast motion runs one step
    // more each frame.
    void Frame() {
        m_pApp->LoadingFrameMove(m_fTime, kFrameTime);
        m_pApp->LoadingFrameRender(m_fTime, kFrameTime);
        m_Headless.Device().Present();
        m_fTime += kFrameTime;
    }

    // Frames until `seconds` more have been simulated (or the race quit).
    void Run(double seconds) {
        const double end = SimulatedSeconds() + seconds;
        while (SimulatedSeconds() < end && !Quit())
            Frame();
    }
    // The race's simulated time starts again from 0 (the steps of the
    // warm-up are checked but not timed).
    void RestartClock() { m_nClockStart = m_Monitor.m_nSteps; }
    double SimulatedSeconds() const {
        return static_cast<double>(m_Monitor.m_nSteps - m_nClockStart) * CZandrift::kStepTime;
    }
    // The application quit, or an interrupt is held.
    bool Quit() const { return m_pApp->m_bQuit != 0 || airun::InterruptHeld(); }
    const SStepMonitor& Monitor() const { return m_Monitor; }
    std::string ShortName() const { return m_pApp->m_DirtBike.m_ShortName; }

    void CollectLaps(CLapTally& tally, SLapBlock& block) const {
        for (int i = 0; i < m_pApp->m_pBike.GetSize(); ++i)
            if (const CBike* bike = m_pApp->m_pBike[i])
                tally.Collect(i, bike->m_Checkpoint.m_LapTimes, block);
    }

    // Ends the race: the scene and its riders are released.
    void Stop() {
        m_Headless.Stop();
        m_pApp = nullptr;
    }

private:
    CHeadlessApp m_Headless;
    CZandrift* m_pApp = nullptr;
    SStepMonitor m_Monitor;
    long m_nClockStart = 0;
    double m_fTime = 0;
};

// One turn on a track: where it ended and what it saw.
struct STurn {
    std::string m_Track;
    double m_fStartMinutes = 0;
    double m_fEndMinutes = 0;
    long m_nResident = 0;
    int m_nPeriodEnds = 0;
    SLapBlock m_Laps;
};

int CountLines(const char* fileName) {
    std::string text;
    if (!platform::ReadFileBytes(fileName, text)) return 0;
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The track's population file, read by the plug-in's own code as the plug-in
// reads it when a race starts on the track: it must be there and whole.
class CPopulationReader {
public:
    CPopulationReader() {
        m_Host.TrackGetShortName = &CPopulationReader::ShortName;
        SetHostFunctionsForTesting(&m_Host);
    }
    ~CPopulationReader() { SetHostFunctionsForTesting(nullptr); }

    // Empty when the file loads with a whole population; else what went wrong.
    std::string Load(const std::string& track) {
        s_ShortName = track;
        platform::MessageRecorder boxes;
        g_Evolution = SEvolutionState{};
        auto ai = std::make_unique<SEvolution>();
        std::string fault;
        if (!ai->CreateAI(kPopulationFile, 1)) fault = "the AI could not be created";
        const int size = g_Evolution.m_Parameters.m_nPopulationSize;
        if (fault.empty() && !boxes.Messages().empty()) fault = boxes.Messages().front().text;
        if (fault.empty() && static_cast<int>(g_Evolution.m_Population.size()) != size)
            fault = std::to_string(g_Evolution.m_Population.size()) + " genomes of " + std::to_string(size);
        m_nGeneration = g_Evolution.m_nGeneration;
        m_fPeriod = g_Evolution.m_Parameters.m_fPeriod;
        m_nPopulation = size;
        ai->Release();
        return fault;
    }
    int m_nGeneration = 0;
    int m_nPopulation = 0;
    float m_fPeriod = 0;

private:
    static const char* ShortName() { return s_ShortName.c_str(); }
    static inline std::string s_ShortName;
    SHostFunctions m_Host{};
};

void CheckStatistics(bench::CChecks& checks, const char* fileName, const SStatisticsFile& file) {
    checks.Check(file.m_Fault.empty(), std::string(fileName) + ": " + std::to_string(file.m_nLines) +
                                           " whole lines" +
                                           (file.m_Fault.empty() ? "" : ", " + file.m_Fault));
}

std::vector<std::string> ShippedTracks() {
    std::vector<std::string> tracks;
    for (const std::string& name : platform::ListDirectory("tracks/*.tra"))
        tracks.push_back("tracks/" + name);
    return tracks;
}

void PrintTurn(const STurn& turn, double wallSeconds) {
    std::printf(
        "  to %6.1f min  %-8s  %4d laps  mean lap %9s  %3d period ends  %7.1f MB resident  (%.0f s wall)\n",
        turn.m_fEndMinutes, turn.m_Track.c_str(), turn.m_Laps.m_nLaps,
        turn.m_Laps.m_nLaps > 0 ? FormatLapTime(static_cast<float>(turn.m_Laps.Mean())).c_str() : "-",
        turn.m_nPeriodEnds, Megabytes(turn.m_nResident), wallSeconds);
    std::fflush(stdout);
}

// The resident memory at the end against its highest mark in the warm-up.
void CheckMemory(bench::CChecks& checks, const CMemoryWatch& memory, const STurn& last) {
    const std::optional<double> growth = memory.Growth();
    char text[200];
    std::snprintf(text, sizeof text,
                  "resident memory %.1f MB at most in the warm-up on every track, %.1f MB at %.1f min: "
                  "%+.2f %% (limit %.0f %%)",
                  Megabytes(memory.Peak()), Megabytes(memory.Last().value_or(0)), last.m_fEndMinutes,
                  growth.value_or(0), kMaxGrowthPercent);
    checks.Check(growth && *growth < kMaxGrowthPercent, text);
}

// Every turn sees the periods end that its length holds: the timer starts
// afresh with each scene. Turns shorter than a period hold none: then there
// is nothing to check.
void CheckPeriodEnds(bench::CChecks& checks, const std::vector<STurn>& turns, int periodEnds, float period) {
    std::vector<STurnPeriods> periods;
    for (const STurn& turn : turns)
        periods.push_back({(turn.m_fEndMinutes - turn.m_fStartMinutes) * 60, turn.m_nPeriodEnds});
    const SPeriodEnds ends = CountPeriodEnds(periods, period);
    char text[200];
    if (!ends.Checked()) {
        double longest = 0;
        for (const STurnPeriods& turn : periods)
            longest = std::max(longest, turn.m_fSeconds);
        std::snprintf(text, sizeof text, "period ends: none of %.0f s is due in %zu turns of at most %.0f s",
                      period, turns.size(), longest);
        checks.Skip(text);
        return;
    }
    std::snprintf(text, sizeof text,
                  "%d period ends of %.0f s in %zu turns, %d due; %d turns saw fewer than due", periodEnds,
                  period, turns.size(), ends.m_nDue, ends.m_nFewer);
    checks.Check(ends.Passed(), text);
}

void CheckFiles(bench::CChecks& checks, const std::vector<STurn>& turns) {
    std::vector<std::string> tracks;
    for (const STurn& turn : turns)
        if (std::find(tracks.begin(), tracks.end(), turn.m_Track) == tracks.end())
            tracks.push_back(turn.m_Track);
    CPopulationReader reader;
    for (const std::string& track : tracks) {
        const std::string fault = reader.Load(track);
        checks.Check(fault.empty(), PerTrackFileName(kPopulationFile, track) + " loads back: " +
                                        (fault.empty() ? std::to_string(reader.m_nPopulation) +
                                                             " genomes, next generation " +
                                                             std::to_string(reader.m_nGeneration)
                                                       : fault));
    }
    const int population = reader.m_nPopulation;
    std::string text;
    platform::ReadFileBytes(kGenomeStatistics, text);
    const SStatisticsFile genomes = CheckStatisticsFile(
        text, [&](std::string_view line) { return ParseGenomeStatistics(line, population); });
    CheckStatistics(checks, kGenomeStatistics, genomes);
    text.clear();
    platform::ReadFileBytes(kFieldStatistics, text);
    CheckStatistics(checks, kFieldStatistics, CheckStatisticsFile(text, ParseFieldStatistics));

    CheckPeriodEnds(checks, turns, genomes.m_nLines, reader.m_fPeriod);
}

}  // namespace

constexpr char kUsage[] = "usage: soak [--dir folder] [simulated minutes [minutes per track]]";

int main(int argc, char** argv) {
    int minutes = 60;
    int turnMinutes = 5;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv,
                                      {{"simulated minutes", tools::WholeNumber(minutes, 1, 100000)},
                                       {"minutes per track", tools::WholeNumber(turnMinutes, 1, 100000)}},
                                      0))
        return *status;
    const std::filesystem::path& folder = line.Folder();
    std::string error;
    // The rasteriser's threads: the soak keeps to three cores in all.
    ::setenv("LP_NUM_THREADS", "2", 0);

    airun::CScratchInstall scratch;
    if (!scratch.Create(folder, "soak", &error) ||
        !bench::WriteEmbeddedFiles(bench::kSoakScript, kScriptFolder, &error)) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return bench::kFailed;
    }
    std::error_code ec;
    fs::remove(kGenomeStatistics, ec);
    fs::remove(kFieldStatistics, ec);
    const std::vector<std::string> tracks = ShippedTracks();
    if (tracks.empty()) {
        std::fprintf(stderr, "soak: no tracks in %s/tracks\n", folder.c_str());
        return bench::kFailed;
    }

    platform::MessageRecorder boxes;
    CSoakRace race;
    if (!race.Start(tracks[0], &error)) {
        std::fprintf(stderr, "soak: the race does not start: %s\n", error.c_str());
        return bench::kFailed;
    }
    // The warm-up: the scene built on every track once, the last switch
    // returning to the first track, where the race begins.
    CMemoryWatch memory(tracks.size());
    for (std::size_t i = 1; i <= tracks.size() && !race.Quit(); ++i) {
        race.Run(kWarmUpSeconds);
        memory.Sample(race.ShortName(), ResidentBytes());
        if (!race.SwitchTrack(tracks[i % tracks.size()], &error)) {
            std::fprintf(stderr, "soak: the race does not start on %s: %s\n",
                         tracks[i % tracks.size()].c_str(), error.c_str());
            return bench::kFailed;
        }
    }
    race.RestartClock();
    std::printf("warm-up: the scene built on each of %zu tracks, %.1f MB resident at most\n", tracks.size(),
                Megabytes(memory.Peak()));
    const int turnCount = (minutes + turnMinutes - 1) / turnMinutes;
    std::printf(
        "%d evolving riders, %d simulated minutes in fast motion, %d turns of %d minutes at most on %zu "
        "tracks\n",
        kBikes, minutes, turnCount, std::min(turnMinutes, minutes), tracks.size());
    std::printf("in %s\n", scratch.Path().c_str());

    std::vector<STurn> turns;
    const auto start = std::chrono::steady_clock::now();
    int periodEnds = 0;
    bool ended = false;
    while (!ended) {
        STurn turn;
        turn.m_Track = race.ShortName();
        turn.m_fStartMinutes = race.SimulatedSeconds() / 60;
        CLapTally tally(kBikes);
        const double turnEnd = std::min<double>(minutes, (turns.size() + 1.0) * turnMinutes) * 60;
        while (race.SimulatedSeconds() < turnEnd && !race.Quit()) {
            race.Frame();
            race.CollectLaps(tally, turn.m_Laps);
        }
        turn.m_fEndMinutes = race.SimulatedSeconds() / 60;
        turn.m_nResident = ResidentBytes();
        memory.Sample(turn.m_Track, turn.m_nResident);
        const int lines = CountLines(kGenomeStatistics);
        turn.m_nPeriodEnds = lines - periodEnds;
        periodEnds = lines;
        turns.push_back(turn);
        PrintTurn(turn, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ended = race.Quit() || turnEnd >= minutes * 60.0;
        if (!ended && !race.SwitchTrack(tracks[turns.size() % tracks.size()], &error)) {
            std::fprintf(stderr, "soak: the race does not start again: %s\n", error.c_str());
            ended = true;
        }
    }
    const bool quit = race.Quit();
    race.Stop();
    // Interrupted: no verdict and nothing kept; the scratch copy goes, then
    // the held signal ends the soak.
    if (airun::InterruptHeld()) {
        std::fprintf(stderr, "soak: interrupted\n");
        return bench::kFailed;
    }

    bench::CChecks checks;
    std::printf("Checks:\n");
    checks.Check(!quit && turns.back().m_fEndMinutes >= minutes,
                 "the race ran " + std::to_string(turns.back().m_fEndMinutes) + " of " +
                     std::to_string(minutes) + " simulated minutes");
    const SStepMonitor& monitor = race.Monitor();
    checks.Check(monitor.m_nNonFinite == 0,
                 std::to_string(monitor.m_nRecords) + " state records after " +
                     std::to_string(monitor.m_nSteps) + " steps, " + std::to_string(monitor.m_nNonFinite) +
                     " not finite" +
                     (monitor.m_FirstFault.empty() ? "" : " (first: " + monitor.m_FirstFault + ")"));
    CheckMemory(checks, memory, turns.back());
    checks.Check(boxes.Messages().empty(),
                 std::to_string(boxes.Messages().size()) + " message boxes" +
                     (boxes.Messages().empty() ? "" : " (first: " + boxes.Messages().front().text + ")"));
    boxes.Clear();
    CheckFiles(checks, turns);
    if (checks.Outcome() == bench::kSucceeded) {
        std::printf("Soak passed.\n");
        return bench::kSucceeded;
    }
    scratch.Keep();
    std::printf("Soak FAILED: %d checks; the run's folder is kept: %s\n", checks.Failed(),
                scratch.Path().c_str());
    return bench::kFailed;
}
