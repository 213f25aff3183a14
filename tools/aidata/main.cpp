// The AI data tool, run on an install folder (each run in a scratch copy of
// it, symbolic links followed, so its files are not touched): the folder
// named with --dir <folder>, else the current folder.
//
//   aidata train TRACK SECONDS FILE [WALL_SECONDS [FROM]] [--trainingset SET]
//       ten evolving riders race TRACK from random weights (or from the
//       population file FROM, or from a population the plug-in first trains
//       from the training set SET) for SECONDS of simulated time, or until
//       WALL_SECONDS of real time have passed; the plug-in saves the track's
//       population at every evaluation period's end, and the last one saved
//       is written to FILE. A race that saved none (it ended before the
//       first period did) fails and writes nothing.
//   aidata predictor SECONDS FOLDER
//       ten computer riders race long.tra with the install folder's populations while
//       four of them record their state records; the game then trains its
//       motion predictor from that training set, and the predictor's files
//       (predictor.nn, predictor.bin) are written into FOLDER.
//   aidata accept [--laps N] [--pilot] [--seed N] [SECONDS [TRACK...]]
//       the acceptance run: on each track (default every shipped one) ten
//       riders with the install folder's populations race SECONDS of simulated time
//       (default 600); one line per track with the laps per rider, the best
//       and mean lap, crashes, collisions (crashes with another bike within
//       2 m), respawns, the share of checkpoints passed inside their central
//       band ("on line") and the longest time a rider stayed stuck. Exit
//       status 1 when a goal fails: on long.tra every rider finishes 3 laps,
//       on the others 1, no rider stays stuck longer than 10 s without a
//       respawn, and the evolved riders crash at most once per rider per
//       ten minutes of the race, all together. --laps sets the lap goal of
//       every track (for shorter races); --pilot races the hand-written
//       pilot instead of the populations.
//   aidata compare [--within PERCENT] [--seed N] [SECONDS [TRACK...]]
//       per track (default every shipped one) ten evolving riders with the
//       install folder's populations, then ten hand-written pilots
//       (ai/Pilot.release.so), race SECONDS (default 600): one row each with
//       both fields' best and mean lap, crashes, respawns (crashes and
//       time-outs) and share of checkpoints passed on line, and the ratios. With
//       --within, exit status 1 when on a track the evolved field's mean lap
//       is slower than the pilots' by more than PERCENT.
//   --seed N (accept, compare) seeds the game's generator (the riders' start
//       delays and respawn spreads) before every race: each seed gives
//       another race of the same riders, so a setting can be judged on
//       several. Without it the seed is 1, the generator's own first state.
//   aidata record TRACK SECONDS FILE
//       ten pilots race TRACK while four of them record their state records;
//       the joined training set is written to FILE.
//   aidata network SET FILE
//       the plain network plug-in (ai/Neural.release.so) learns a network
//       from the training set SET (recorded on long.tra, as `record` does),
//       behind the loading screen of a race there; the network's AI file is
//       written to FILE. The genetic algorithm's race starts from it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "bench/installfolder.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "tools/aidata/airun.h"

namespace {

constexpr double kHalfStep = 0.005;
constexpr int kRecordedRiders = 4;
constexpr double kMaxStuckSeconds = 10.0;
const char* const kShippedTracks[] = {"long", "short", "jumps", "fast", "hills", "mixed"};
// The install folder every run copies (set in main).
std::filesystem::path g_Install;

int Fail(const std::string& message) {
    std::fprintf(stderr, "aidata: %s\n", message.c_str());
    return 1;
}

constexpr const char* kInterrupted = "interrupted";
constexpr const char* kHalted = "the race's physics halted (a body went beyond the world's bounds)";

// Runs the race one step per frame until `seconds` of simulated time have
// passed, calling `each` after every step. Null when it ran; else why it
// stopped early (the run then writes no result): an interrupt, or a world
// that halted and would only stand still from then on.
template <typename F>
const char* RunFor(airun::CAIRace& race, double seconds, F&& each) {
    while (race.SimulatedSeconds() < seconds - kHalfStep && !race.Quit() && !race.App().m_Physic.IsHalted()) {
        race.Frame();
        each();
    }
    if (airun::InterruptHeld()) return kInterrupted;
    return race.App().m_Physic.IsHalted() ? kHalted : nullptr;
}

// ---- train ----

constexpr double kReportEvery = 600;  // simulated seconds between progress lines

// Removes "NAME VALUE" from the arguments; the value (empty when NAME is
// the last argument, without one), or nothing when the option is not there.
std::optional<std::string> TakeOption(int& argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != name) continue;
        const int taken = i + 1 < argc ? 2 : 1;
        const std::string value = taken == 2 ? argv[i + 1] : "";
        for (int j = i; j + taken < argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        return value;
    }
    return std::nullopt;
}

// Removes "--trainingset FILE" from the arguments into `file` (its absolute
// path; empty when the option is not there); false when FILE is missing.
bool TakeTrainingSet(int& argc, char** argv, std::string& file) {
    const std::optional<std::string> named = TakeOption(argc, argv, "--trainingset");
    if (!named) return true;
    if (named->empty()) return false;
    file = std::filesystem::absolute(*named).string();
    return true;
}

// Removes "--seed N" from the arguments into `seed` (the seed of the game's
// generator for every race); false when N is missing or not a whole number
// of 0 to 4294967295.
bool TakeSeed(int& argc, char** argv, unsigned int& seed) {
    const std::optional<std::string> text = TakeOption(argc, argv, "--seed");
    if (!text) return true;
    if (text->empty() || !std::isdigit(static_cast<unsigned char>(text->front()))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return false;
    seed = static_cast<unsigned int>(value);
    return true;
}

// True when the race saved the population file `name`: it is there and is
// not the file `held` (the population written before the race, or null when
// none was). The plug-in saves a population as a new file renamed over the
// name, and the held file cannot be freed while it is open, so a saved
// population is always another file than the one held.
bool SavedByRace(const std::string& name, std::FILE* held) {
    struct stat now {};
    if (::stat(platform::ResolvePath(name).c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return false;
    if (held == nullptr) return true;
    struct stat before {};
    return ::fstat(::fileno(held), &before) == 0 &&
           (now.st_ino != before.st_ino || now.st_dev != before.st_dev);
}

int Train(int argc, char** argv) {
    std::string trainingSet;
    if (!TakeTrainingSet(argc, argv, trainingSet)) return Fail("--trainingset needs a training set file");
    if (argc < 5)
        return Fail("usage: aidata train TRACK SECONDS FILE [WALL_SECONDS [FROM]] [--trainingset SET]");
    const std::string track = airun::TrackPath(argv[2]);
    const double seconds = std::atof(argv[3]);
    const std::string file = std::filesystem::absolute(argv[4]).string();
    const double wallLimit = argc > 5 ? std::atof(argv[5]) : 0;
    const std::string from = argc > 6 ? std::filesystem::absolute(argv[6]).string() : "";
    const std::string shortName = airun::TrackShortName(track);
    const std::string population = airun::TrackPopulationFile(track);
    std::string bytes;
    if (!from.empty() && !platform::ReadFileBytes(from, bytes)) return Fail("cannot read " + from);
    airun::CScratchInstall scratch;
    std::string error;
    if (!scratch.Create(g_Install, "aidata-train-" + shortName, &error)) return Fail(error);
    // No population but the one to start from (none: random weights), and
    // statistics of this run only.
    if (!airun::RemoveLoadablePopulations(track, nullptr, &error)) return Fail(error);
    for (const std::string& name : platform::ListDirectory("ai/Evolution*.txt"))
        std::remove(platform::ResolvePath("ai/" + name).c_str());
    // The population to start from stays open through the race, so that
    // its file cannot be freed and another take its place (see SavedByRace).
    platform::FilePtr held;
    if (!from.empty() &&
        !(platform::WriteFileAtomic(population, bytes) && (held = platform::OpenFile(population, "rb"))))
        return Fail("cannot write " + population);

    airun::CAIRace race;
    if (!race.Start(track, false, &error, airun::kAIFile, trainingSet)) return Fail(error);
    const auto start = std::chrono::steady_clock::now();
    auto wall = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    SLapBlock block;  // the laps since the last progress line
    CLapTally tally(race.App().m_pBike.GetSize());
    double next = kReportEvery;
    const char* stopped = RunFor(race, seconds, [&] {
        airun::CollectLaps(race.App(), tally, block);
        if (wallLimit > 0 && wall() >= wallLimit) race.App().m_bQuit = 1;
        if (race.SimulatedSeconds() < next - kHalfStep) return;
        std::printf("%s: %6.0f s simulated in %5.0f s: %3d laps, mean %s\n", shortName.c_str(), next, wall(),
                    block.m_nLaps,
                    block.m_nLaps > 0 ? FormatLapTime(static_cast<float>(block.Mean())).c_str() : "-");
        std::fflush(stdout);
        block = SLapBlock{};
        next += kReportEvery;
    });
    if (stopped) return Fail(stopped);
    // Before the first period's end only the population trained from the
    // training set has been saved, into the AI file itself (removed from the
    // copy before the race).
    const bool saved =
        (SavedByRace(population, held.get()) && platform::ReadFileBytes(population, bytes) &&
         !bytes.empty()) ||
        (!trainingSet.empty() && platform::ReadFileBytes(airun::kAIFile, bytes) && !bytes.empty());
    if (!saved) {
        char text[256];
        std::snprintf(text, sizeof text, "%.0f simulated seconds", race.SimulatedSeconds());
        return Fail("the race saved no population of " + shortName + " in " + text +
                    " (the plug-in saves one at the end of each evaluation period, whose length "
                    "ai/Evolution.lua sets); " +
                    file + " not written");
    }
    if (!platform::WriteFileAtomic(file, bytes)) return Fail("cannot write " + file);
    std::printf("%s: population of %.0f simulated seconds written to %s\n", shortName.c_str(),
                race.SimulatedSeconds(), file.c_str());
    return 0;
}

// ---- predictor ----

std::string RecordingName(int rider) {
    return "trainingset/rider" + std::to_string(rider) + ".sav";
}

bool RecordTrainingSet(const std::string& track, const std::string& aiFile, double seconds,
                       std::string* error) {
    airun::CAIRace race;
    if (!race.Start(track, false, error, aiFile)) return false;
    for (int i = 0; i < kRecordedRiders; ++i)
        race.App().m_pComputerBike[i]->StartTrainingSet(RecordingName(i).c_str(), track.c_str());
    if (const char* stopped = RunFor(race, seconds, [] {})) {
        *error = stopped;
        return false;
    }
    return true;  // the bikes close their recordings when the race ends
}

// One training set of every rider's recording, one run after the other,
// written to `file`.
bool JoinRecordings(const std::string& file, std::string* error) {
    std::string all;
    for (int i = 0; i < kRecordedRiders; ++i) {
        std::string bytes;
        if (!platform::ReadFileBytes(RecordingName(i), bytes)) {
            *error = "no recording " + RecordingName(i);
            return false;
        }
        all += bytes;
    }
    if (!platform::WriteFileAtomic(file, all)) {
        *error = "cannot write " + file;
        return false;
    }
    return true;
}

// Without predictor files, the AI host trains the predictor from the
// training set when the race scene creates it; the frames run the job.
bool TrainPredictor(std::string* error) {
    std::remove(platform::ResolvePath(CBikeAIHelper::kPredictorFile).c_str());
    std::remove(platform::ResolvePath(CBikeAIHelper::kOutputRangeFile).c_str());
    airun::CAIRace race;
    if (!race.Start("tracks/long.tra", false, error)) return false;
    while (race.App().m_BikeAIHelper.IsTrainingPredictor()) {
        if (airun::InterruptHeld()) {
            *error = kInterrupted;
            return false;
        }
        race.Frame();
    }
    if (!race.App().m_BikeAIHelper.HasPredictor()) {
        *error = "the motion predictor was not trained (see zandrift.log)";
        return false;
    }
    return true;
}

bool CopyInto(const std::string& file, const std::string& folder, std::string* error) {
    std::string bytes;
    const std::string to = folder + "/" + std::filesystem::path(file).filename().string();
    if (platform::ReadFileBytes(file, bytes) && platform::WriteFileAtomic(to, bytes)) return true;
    *error = "cannot copy " + file + " to " + to;
    return false;
}

int Predictor(int argc, char** argv) {
    if (argc < 4) return Fail("usage: aidata predictor SECONDS FOLDER");
    const double seconds = std::atof(argv[2]);
    const std::string folder = std::filesystem::absolute(argv[3]).string();
    airun::CScratchInstall scratch;
    std::string error;
    if (!scratch.Create(g_Install, "aidata-predictor", &error)) return Fail(error);
    std::printf("recording %d riders on long.tra for %.0f simulated seconds\n", kRecordedRiders, seconds);
    std::fflush(stdout);
    if (!RecordTrainingSet("tracks/long.tra", airun::kAIFile, seconds, &error) ||
        !JoinRecordings(CBikeAIHelper::kPredictorTrainingSet, &error))
        return Fail(error);
    std::printf("training set: %ld samples; training the motion predictor\n",
                static_cast<long>(CountTrainingSamples(CBikeAIHelper::kPredictorTrainingSet)));
    std::fflush(stdout);
    if (!TrainPredictor(&error)) return Fail(error);
    for (const char* file : {CBikeAIHelper::kPredictorFile, CBikeAIHelper::kOutputRangeFile})
        if (!CopyInto(file, folder, &error)) return Fail(error);
    return 0;
}

// ---- accept ----

int LapGoal(const std::string& track, int laps) {
    if (laps >= 0) return laps;
    return airun::TrackShortName(track) == "long" ? 3 : 1;
}

std::string LapText(float seconds) {
    return seconds > 0 ? FormatLapTime(seconds) : "-";
}

// A track's field summed up.
struct SFieldSummary {
    int m_nLeast = 0, m_nMost = 0, m_nLaps = 0, m_nCrashes = 0, m_nCollisions = 0, m_nRespawns = 0;
    double m_fMeanLaps = 0, m_fLongestStuck = 0;
    double m_fOnLine = 0;            // percent of the checkpoints passed inside their central band
    float m_fBest = 0, m_fMean = 0;  // seconds; 0 without laps
};

SFieldSummary Summarise(const std::vector<airun::SRiderReport>& riders) {
    SFieldSummary f;
    f.m_nLeast = riders.empty() ? 0 : 1 << 30;
    double lapSum = 0;
    int inside = 0, passes = 0;
    for (const airun::SRiderReport& r : riders) {
        inside += r.m_nPassesInside;
        passes += r.m_nPassesInside + r.m_nPassesOutside;
        const int n = static_cast<int>(r.m_LapTimes.size());
        f.m_nLeast = std::min(f.m_nLeast, n);
        f.m_nMost = std::max(f.m_nMost, n);
        f.m_nLaps += n;
        for (float t : r.m_LapTimes)
            lapSum += t;
        if (n > 0 && (f.m_fBest == 0 || r.BestLap() < f.m_fBest)) f.m_fBest = r.BestLap();
        f.m_nCrashes += r.m_nCrashes;
        f.m_nCollisions += r.m_nCollisions;
        f.m_nRespawns += r.m_nRespawns;
        f.m_fLongestStuck = std::max(f.m_fLongestStuck, r.m_fLongestStuck);
    }
    if (!riders.empty()) f.m_fMeanLaps = static_cast<double>(f.m_nLaps) / static_cast<double>(riders.size());
    if (f.m_nLaps > 0) f.m_fMean = static_cast<float>(lapSum / f.m_nLaps);
    if (passes > 0) f.m_fOnLine = 100.0 * inside / passes;
    return f;
}

// One line of the acceptance table for a track's riders.
std::string TableRow(const std::string& track, const std::vector<airun::SRiderReport>& riders, bool ok) {
    const SFieldSummary f = Summarise(riders);
    char row[256];
    std::snprintf(row, sizeof row, "%-8s %4d %6.1f %4d  %9s %9s %8d %11d %9d %5.0f %% %8.1f s   %s\n",
                  airun::TrackShortName(track).c_str(), f.m_nLeast, f.m_fMeanLaps, f.m_nMost,
                  LapText(f.m_fBest).c_str(), LapText(f.m_fMean).c_str(), f.m_nCrashes, f.m_nCollisions,
                  f.m_nRespawns, f.m_fOnLine, f.m_fLongestStuck, ok ? "ok" : "FAILED");
    return row;
}

// Ten riders of `aiFile` race a track for `seconds` in a scratch copy of the
// install folder (the pilot's AI file is written into the copy first); their
// reports, or false with the reason.
bool RaceTrack(const std::string& track, double seconds, const std::string& aiFile, unsigned int seed,
               std::vector<airun::SRiderReport>& riders, std::string* error) {
    airun::CScratchInstall scratch;
    airun::CAIRace race;
    race.SetSeed(seed);
    if (!scratch.Create(g_Install, "aidata-race-" + airun::TrackShortName(track), error)) return false;
    if (aiFile == airun::kPilotFile && !airun::WritePilotFile()) {
        *error = std::string("cannot write ") + airun::kPilotFile;
        return false;
    }
    if (!race.Start(track, false, error, aiFile)) return false;
    airun::CRaceWatch watch;
    if (const char* stopped =
            RunFor(race, seconds, [&] { watch.Observe(race.App(), race.SimulatedSeconds()); })) {
        *error = stopped;
        return false;
    }
    riders = watch.Reports(race.App(), race.SimulatedSeconds());
    return true;
}

// The evolved riders may crash once per rider per ten minutes of the race.
int CrashGoal(const std::vector<airun::SRiderReport>& riders, double seconds) {
    return static_cast<int>(static_cast<double>(riders.size()) * seconds / 600.0);
}

// One track's race with the install folder's populations; prints its row
// and the failed goals (the pilots have no crash goal). True when every
// goal holds.
bool AcceptTrack(const std::string& track, double seconds, int laps, const std::string& aiFile,
                 unsigned int seed) {
    std::vector<airun::SRiderReport> riders;
    std::string error;
    if (!RaceTrack(track, seconds, aiFile, seed, riders, &error)) {
        std::fprintf(stderr, "aidata: %s: %s\n", track.c_str(), error.c_str());
        return false;
    }
    const auto failures = airun::CheckGoals(riders, LapGoal(track, laps), kMaxStuckSeconds,
                                            aiFile == airun::kPilotFile ? -1 : CrashGoal(riders, seconds));
    std::string text = TableRow(track, riders, failures.empty());
    for (const std::string& failure : failures)
        text += "         " + failure + "\n";
    // One write, so that rows of tracks raced at the same time do not mix.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return failures.empty();
}

// The evolved riders against the hand-written pilot on one track: one row.
// Both races start from the same seed. False when a race fails or, with a
// limit (percent, negative: none), when the evolved field's mean lap is
// slower than the pilots' by more than it.
bool CompareTrack(const std::string& track, double seconds, double within, unsigned int seed) {
    std::vector<airun::SRiderReport> evolved, pilots;
    std::string error;
    if (!RaceTrack(track, seconds, airun::kAIFile, seed, evolved, &error) ||
        !RaceTrack(track, seconds, airun::kPilotFile, seed, pilots, &error)) {
        std::fprintf(stderr, "aidata: %s: %s\n", track.c_str(), error.c_str());
        return false;
    }
    const SFieldSummary e = Summarise(evolved), p = Summarise(pilots);
    auto ratio = [](float a, float b) { return a > 0 && b > 0 ? a / b : 0.0f; };
    char row[256];
    std::snprintf(row, sizeof row,
                  "%-8s %9s %9s %7d %8d %5.0f %% %6.1f s | %9s %9s %7d %8d %5.0f %% | %6.3f %6.3f %6.3f\n",
                  airun::TrackShortName(track).c_str(), LapText(e.m_fBest).c_str(),
                  LapText(e.m_fMean).c_str(), e.m_nCrashes, e.m_nRespawns, e.m_fOnLine, e.m_fLongestStuck,
                  LapText(p.m_fBest).c_str(), LapText(p.m_fMean).c_str(), p.m_nCrashes, p.m_nRespawns,
                  p.m_fOnLine, ratio(e.m_fBest, p.m_fBest), ratio(e.m_fMean, p.m_fMean),
                  ratio(e.m_fMean, e.m_fBest));
    std::string text = row;
    const bool slower = within >= 0 && !(e.m_fMean > 0 && e.m_fMean <= p.m_fMean * (1 + within / 100));
    if (slower) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "         the evolved mean lap is not within %.0f %% of the pilots'\n", within);
        text += line;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return !slower;
}

// Runs `each` for every track in a process of its own (every race loads the
// plug-ins afresh), at most four at a time; the number of tracks that failed.
template <typename F>
int ForEachTrack(const std::vector<std::string>& tracks, F&& each) {
    constexpr int kJobs = 4;
    int running = 0, failed = 0;
    auto reap = [&] {
        int status = 0;
        if (::wait(&status) > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++failed;
        --running;
    };
    for (const std::string& track : tracks) {
        if (running == kJobs) reap();
        const pid_t child = ::fork();
        if (child == 0) std::_Exit(each(track) ? 0 : 1);
        if (child < 0) {
            ++failed;
            break;
        }
        ++running;
    }
    while (running > 0)
        reap();
    return failed;
}

// The tracks named from argument `first` on, or every shipped one.
std::vector<std::string> TrackArguments(int argc, char** argv, int first) {
    std::vector<std::string> tracks;
    for (int i = first; i < argc; ++i)
        tracks.push_back(airun::TrackPath(argv[i]));
    if (tracks.empty())
        for (const char* name : kShippedTracks)
            tracks.push_back(airun::TrackPath(name));
    return tracks;
}

int Accept(int argc, char** argv) {
    unsigned int seed = platform::kInitialSeed;
    if (!TakeSeed(argc, argv, seed)) return Fail("--seed takes a whole number of 0 to 4294967295");
    int next = 2, laps = -1;
    std::string aiFile = airun::kAIFile;
    for (;;) {
        if (argc > next + 1 && std::string(argv[next]) == "--laps") {
            laps = std::max(0, std::atoi(argv[next + 1]));
            next += 2;
        } else if (argc > next && std::string(argv[next]) == "--pilot") {
            aiFile = airun::kPilotFile;
            ++next;
        } else {
            break;
        }
    }
    const double seconds = argc > next ? std::atof(argv[next]) : 600.0;
    const std::vector<std::string> tracks = TrackArguments(argc, argv, next + 1);
    std::printf("%d computer riders per track, %.0f simulated seconds, %s\n", airun::kRiders, seconds,
                aiFile == airun::kPilotFile ? "the hand-written pilot" : "the install folder's populations");
    std::printf(
        "track    laps per rider     best lap  mean lap  crashes  collisions  respawns  on line  longest "
        "stuck\n");
    std::printf("          min   mean  max\n");
    std::fflush(stdout);
    const int failed = ForEachTrack(
        tracks, [&](const std::string& t) { return AcceptTrack(t, seconds, laps, aiFile, seed); });
    std::printf(failed ? "%d track(s) missed a goal\n" : "every goal holds\n", failed);
    return failed ? 1 : 0;
}

int Compare(int argc, char** argv) {
    unsigned int seed = platform::kInitialSeed;
    if (!TakeSeed(argc, argv, seed)) return Fail("--seed takes a whole number of 0 to 4294967295");
    int next = 2;
    double within = -1;
    if (argc > next + 1 && std::string(argv[next]) == "--within") {
        within = std::max(0.0, std::atof(argv[next + 1]));
        next += 2;
    }
    const double seconds = argc > next ? std::atof(argv[next]) : 600.0;
    const std::vector<std::string> tracks = TrackArguments(argc, argv, next + 1);
    std::printf(
        "%d riders per track, %.0f simulated seconds: the install folder's evolved populations "
        "against the hand-written pilot\n",
        airun::kRiders, seconds);
    std::printf(
        "track    ------------- evolved ---------------------------------- | ------------- pilot "
        "--------------------------- | evolved / pilot  mean\n");
    std::printf(
        "          best lap  mean lap crashes respawns on line   stuck |  best lap  mean lap crashes "
        "respawns on line |   best   mean / best\n");
    std::fflush(stdout);
    const int failed =
        ForEachTrack(tracks, [&](const std::string& t) { return CompareTrack(t, seconds, within, seed); });
    if (within >= 0) std::printf(failed ? "%d track(s) missed the goal\n" : "every goal holds\n", failed);
    return failed ? 1 : 0;
}

// Ten pilots race a track while four of them record a training set.
int Record(int argc, char** argv) {
    if (argc < 5) return Fail("usage: aidata record TRACK SECONDS FILE");
    const std::string track = airun::TrackPath(argv[2]);
    const double seconds = std::atof(argv[3]);
    const std::string file = std::filesystem::absolute(argv[4]).string();
    airun::CScratchInstall scratch;
    std::string error;
    if (!scratch.Create(g_Install, "aidata-record-" + airun::TrackShortName(track), &error))
        return Fail(error);
    if (!airun::WritePilotFile()) return Fail(std::string("cannot write ") + airun::kPilotFile);
    if (!RecordTrainingSet(track, airun::kPilotFile, seconds, &error) || !JoinRecordings(file, &error))
        return Fail(error);
    std::printf("%s: %ld samples of the pilot written to %s\n", track.c_str(),
                static_cast<long>(CountTrainingSamples(file)), file.c_str());
    return 0;
}

// The plain network plug-in learns a network from a training set of
// long.tra; its AI file is written to FILE.
int Network(int argc, char** argv) {
    if (argc < 4) return Fail("usage: aidata network SET FILE");
    const std::string set = std::filesystem::absolute(argv[2]).string();
    const std::string file = std::filesystem::absolute(argv[3]).string();
    if (!platform::FileExists(set)) return Fail("no training set " + set);
    airun::CScratchInstall scratch;
    std::string error;
    if (!scratch.Create(g_Install, "aidata-network", &error)) return Fail(error);
    if (!airun::WritePilotFile()) return Fail(std::string("cannot write ") + airun::kPilotFile);
    constexpr const char* kLearnt = "ai/network.nn";
    std::remove(platform::ResolvePath(kLearnt).c_str());
    airun::CAIRace race;
    if (!race.Start("tracks/long.tra", false, &error, airun::kPilotFile)) return Fail(error);
    lua_State* L = race.App().GetLua();
    const std::string learn =
        "zd.ComputerBikeGenerateFromTrainingSet([[" + set + "]], 'ai/neural.release.so', '" + kLearnt + "')";
    if (luaL_dostring(L, learn.c_str()) != 0) return Fail(lua_tostring(L, -1));
    lua_settop(L, 0);
    std::printf("learning %s from %s\n", kLearnt, set.c_str());
    std::fflush(stdout);
    // The set's inputs are worked out behind the loading screen; the network
    // then learns while the race runs and is saved when it is done.
    while (!g_ProgressBars.empty()) {
        if (airun::InterruptHeld()) return Fail(kInterrupted);
        race.Frame();
    }
    constexpr double kLearningSeconds = 3600;
    if (!RunFor(race, kLearningSeconds, [&] {
            if (platform::FileExists(kLearnt)) race.App().m_bQuit = 1;
        }))
        return Fail(kInterrupted);
    std::string bytes;
    if (!platform::ReadFileBytes(kLearnt, bytes) || bytes.empty())
        return Fail("the plug-in saved no network (see zandrift.log); " + file + " not written");
    if (!platform::WriteFileAtomic(file, bytes)) return Fail("cannot write " + file);
    std::printf("network of %ld samples written to %s\n", static_cast<long>(CountTrainingSamples(set)),
                file.c_str());
    return 0;
}

}  // namespace

constexpr char kUsage[] =
    "usage: aidata [--dir FOLDER] train TRACK SECONDS FILE [WALL_SECONDS [FROM]] [--trainingset SET]\n"
    "       aidata [--dir FOLDER] predictor SECONDS FOLDER\n"
    "       aidata [--dir FOLDER] accept [--laps N] [--pilot] [--seed N] [SECONDS [TRACK...]]\n"
    "       aidata [--dir FOLDER] compare [--within PERCENT] [--seed N] [SECONDS [TRACK...]]\n"
    "       aidata [--dir FOLDER] record TRACK SECONDS FILE\n"
    "       aidata [--dir FOLDER] network SET FILE";

int main(int argc, char** argv) {
    const auto status = tools::CheckOptions(argc, argv, kUsage,
                                            {bench::kDirOption,
                                             {"--trainingset", true},
                                             {"--seed", true},
                                             {"--laps", true},
                                             {"--within", true},
                                             {"--pilot"}});
    if (status) return *status;
    std::string error;
    if (!bench::TakeInstallFolder(argc, argv, g_Install, &error)) return Fail(error);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "train") return Train(argc, argv);
    if (command == "predictor") return Predictor(argc, argv);
    if (command == "accept") return Accept(argc, argv);
    if (command == "compare") return Compare(argc, argv);
    if (command == "record") return Record(argc, argv);
    if (command == "network") return Network(argc, argv);
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
}
