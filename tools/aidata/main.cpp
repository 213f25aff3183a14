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
//
// Options stand anywhere on the command line, before or after the command
// and its words. All of them, and every word, are checked before any work:
// a value that is missing, malformed or out of range, an option the command
// does not take or a word too many gives the usage and exit status 2. An
// input that is missing or damaged (a track, the training set, the
// population to start from, the folder of a result) is refused naming it,
// with status 1, and nothing is written. Otherwise the status is 0 when the
// run did what was asked and every goal held, 1 when it failed or a goal
// failed. Interrupted (Ctrl-C, or SIGINT, SIGTERM, SIGHUP sent to the
// program alone), a run stops at its next frame, and so does every worker
// it started; each removes its scratch copy, no result is written, and the
// program then ends by that signal.
#include <sys/stat.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "Zandrift/bikes/trainingset.h"
#include "bench/installfolder.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "tools/aidata/airun.h"

namespace {

namespace fs = std::filesystem;

constexpr double kHalfStep = 0.005;
// The ranges of the numbers on the command line: simulated seconds run at
// least one step; seconds of either kind at most about four months.
constexpr double kLeastSeconds = 2 * kHalfStep;
constexpr double kMostSeconds = 1e7;
constexpr int kMostLaps = 1000;
constexpr double kMostPercent = 1000;
constexpr int kRecordedRiders = 4;
constexpr double kMaxStuckSeconds = 10.0;
const char* const kShippedTracks[] = {"long", "short", "jumps", "fast", "hills", "mixed"};
// The install folder every run copies (set in main).
fs::path g_Install;

int Fail(const std::string& message) {
    std::fprintf(stderr, "aidata: %s\n", message.c_str());
    return 1;
}

// The options of every command; each command takes some of them.
struct SOptions {
    std::string m_szDir;  // empty: the current folder
    std::string m_szTrainingSet;
    unsigned int m_nSeed = platform::kInitialSeed;
    int m_nLaps = -1;       // -1: each track's own goal
    double m_fWithin = -1;  // -1: no goal
    bool m_bPilot = false;
};

tools::ValueReader SimulatedSeconds(double& into) {
    return tools::Number(into, kLeastSeconds, kMostSeconds);
}

std::string Absolute(const std::string& path) {
    return fs::absolute(path).string();
}

// ---- Inputs, checked before any work ----

// Each track is a file of the install folder; false (with a line naming the
// first that is not) otherwise.
bool CheckTracks(const std::vector<std::string>& tracks, std::string* error) {
    for (const std::string& track : tracks) {
        const std::string path = (g_Install / track).string();
        if (platform::FileExists(path) && !platform::IsDirectory(path)) continue;
        *error = "no track " + track + " in the install folder " + g_Install.string();
        return false;
    }
    return true;
}

// The folder a result `file` is written into is there.
bool CheckOutputFolder(const std::string& file, std::string* error) {
    const std::string folder = fs::path(file).parent_path().string();
    if (platform::IsDirectory(folder)) return true;
    *error = "cannot write " + file + ": there is no folder " + folder;
    return false;
}

// The training set `set` checked as the game checks one an AI is to learn
// from, its tracks looked up in the install folder: its samples, or 0 with
// the game's line naming it when it is missing, unreadable, damaged or cut
// short, recorded on a track the install folder lacks, or empty.
std::size_t CheckTrainingSet(const std::string& set, std::string* error) {
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(g_Install, ec);
    const STrainingSetCheck check = CheckTrainingSetForAI(set, 1);
    fs::current_path(previous, ec);
    if (check.m_Error.empty()) return check.m_nSamples;
    *error = check.m_Error;
    return 0;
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

int Train(const tools::COptionParser& line, const SOptions& options) {
    std::string trackWord, fileWord, fromWord;
    double seconds = 0, wallLimit = 0;
    if (const auto status = line.ReadWords(1,
                                           {{"TRACK", tools::Text(trackWord, "a track")},
                                            {"SECONDS", SimulatedSeconds(seconds)},
                                            {"FILE", tools::Text(fileWord, "a file")},
                                            {"WALL_SECONDS", tools::Number(wallLimit, 0, kMostSeconds)},
                                            {"FROM", tools::Text(fromWord, "a population file")}},
                                           3))
        return *status;
    const std::string track = airun::TrackPath(trackWord);
    const std::string file = Absolute(fileWord);
    const std::string from = fromWord.empty() ? "" : Absolute(fromWord);
    const std::string trainingSet = options.m_szTrainingSet.empty() ? "" : Absolute(options.m_szTrainingSet);
    const std::string shortName = airun::TrackShortName(track);
    const std::string population = airun::TrackPopulationFile(track);
    std::string bytes, error;
    if (!CheckTracks({track}, &error) || !CheckOutputFolder(file, &error) ||
        (!from.empty() && !airun::ReadPopulationFile(from, bytes, &error)) ||
        (!trainingSet.empty() && CheckTrainingSet(trainingSet, &error) == 0))
        return Fail(error);
    airun::CScratchInstall scratch;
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
// written to `file`: the samples it holds, or 0 (with the reason) when a
// recording is missing or damaged, or the set cannot be written.
std::size_t JoinRecordings(const std::string& file, std::string* error) {
    std::string all;
    for (int i = 0; i < kRecordedRiders; ++i) {
        std::string bytes;
        if (!platform::ReadFileBytes(RecordingName(i), bytes)) {
            *error = "no recording " + RecordingName(i);
            return 0;
        }
        all += bytes;
    }
    std::vector<STrainingSetSection> sections;
    std::string damage;
    if (!ParseTrainingSet(all, sections, &damage)) {
        *error = "the recordings are damaged: " + damage;
        return 0;
    }
    std::size_t samples = 0;
    for (const STrainingSetSection& section : sections)
        samples += section.m_Samples.size();
    if (samples == 0) {
        *error = "the riders recorded no sample";
        return 0;
    }
    if (!platform::WriteFileAtomic(file, all)) {
        *error = "cannot write " + file;
        return 0;
    }
    return samples;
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

int Predictor(const tools::COptionParser& line, const SOptions&) {
    std::string folderWord;
    double seconds = 0;
    if (const auto status = line.ReadWords(
            1, {{"SECONDS", SimulatedSeconds(seconds)}, {"FOLDER", tools::Text(folderWord, "a folder")}}, 2))
        return *status;
    const std::string folder = Absolute(folderWord);
    std::string error;
    if (!platform::IsDirectory(folder)) return Fail("there is no folder " + folder + " to write into");
    if (!CheckTracks({"tracks/long.tra"}, &error)) return Fail(error);
    airun::CScratchInstall scratch;
    if (!scratch.Create(g_Install, "aidata-predictor", &error)) return Fail(error);
    std::printf("recording %d riders on long.tra for %.0f simulated seconds\n", kRecordedRiders, seconds);
    std::fflush(stdout);
    std::size_t samples = 0;
    if (!RecordTrainingSet("tracks/long.tra", airun::kAIFile, seconds, &error) ||
        (samples = JoinRecordings(CBikeAIHelper::kPredictorTrainingSet, &error)) == 0)
        return Fail(error);
    std::printf("training set: %zu samples; training the motion predictor\n", samples);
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

// The tracks named in the words from `first` on, or every shipped one.
std::vector<std::string> TrackArguments(const std::vector<std::string>& words, std::size_t first) {
    std::vector<std::string> tracks;
    for (std::size_t i = first; i < words.size(); ++i)
        tracks.push_back(airun::TrackPath(words[i]));
    if (tracks.empty())
        for (const char* name : kShippedTracks)
            tracks.push_back(airun::TrackPath(name));
    return tracks;
}

// Runs `each` for every track in a worker of its own (every race loads the
// plug-ins afresh), at most four at a time; the number of tracks that failed.
template <typename F>
int ForEachTrack(const std::vector<std::string>& tracks, F&& each) {
    constexpr int kJobs = 4;
    return airun::RunWorkers(static_cast<int>(tracks.size()), kJobs,
                             [&](int i) { return each(tracks[static_cast<std::size_t>(i)]); });
}

// The SECONDS and TRACK... words of accept and compare into `seconds` and
// `tracks`, checked; nothing, or the exit status.
std::optional<int> ReadRaceWords(const tools::COptionParser& line, double& seconds,
                                 std::vector<std::string>& tracks) {
    if (const auto status = line.ReadWords(1, {{"SECONDS", SimulatedSeconds(seconds)}}, 0, true))
        return status;
    tracks = TrackArguments(line.Words(), 2);
    std::string error;
    if (!CheckTracks(tracks, &error)) return Fail(error);
    return std::nullopt;
}

int Accept(const tools::COptionParser& line, const SOptions& options) {
    double seconds = 600;
    std::vector<std::string> tracks;
    if (const auto status = ReadRaceWords(line, seconds, tracks)) return *status;
    const std::string aiFile = options.m_bPilot ? airun::kPilotFile : airun::kAIFile;
    const int laps = options.m_nLaps;
    const unsigned int seed = options.m_nSeed;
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

int Compare(const tools::COptionParser& line, const SOptions& options) {
    double seconds = 600;
    std::vector<std::string> tracks;
    if (const auto status = ReadRaceWords(line, seconds, tracks)) return *status;
    const double within = options.m_fWithin;
    const unsigned int seed = options.m_nSeed;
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
int Record(const tools::COptionParser& line, const SOptions&) {
    std::string trackWord, fileWord;
    double seconds = 0;
    if (const auto status = line.ReadWords(1,
                                           {{"TRACK", tools::Text(trackWord, "a track")},
                                            {"SECONDS", SimulatedSeconds(seconds)},
                                            {"FILE", tools::Text(fileWord, "a file")}},
                                           3))
        return *status;
    const std::string track = airun::TrackPath(trackWord);
    const std::string file = Absolute(fileWord);
    std::string error;
    if (!CheckTracks({track}, &error) || !CheckOutputFolder(file, &error)) return Fail(error);
    airun::CScratchInstall scratch;
    if (!scratch.Create(g_Install, "aidata-record-" + airun::TrackShortName(track), &error))
        return Fail(error);
    if (!airun::WritePilotFile()) return Fail(std::string("cannot write ") + airun::kPilotFile);
    std::size_t samples = 0;
    if (!RecordTrainingSet(track, airun::kPilotFile, seconds, &error) ||
        (samples = JoinRecordings(file, &error)) == 0)
        return Fail(error);
    std::printf("%s: %zu samples of the pilot written to %s\n", track.c_str(), samples, file.c_str());
    return 0;
}

// The plain network plug-in learns a network from a training set of
// long.tra; its AI file is written to FILE.
int Network(const tools::COptionParser& line, const SOptions&) {
    std::string setWord, fileWord;
    if (const auto status = line.ReadWords(
            1, {{"SET", tools::Text(setWord, "a training set")}, {"FILE", tools::Text(fileWord, "a file")}},
            2))
        return *status;
    const std::string set = Absolute(setWord);
    const std::string file = Absolute(fileWord);
    std::string error;
    std::size_t samples = 0;
    if (!CheckTracks({"tracks/long.tra"}, &error) || !CheckOutputFolder(file, &error) ||
        (samples = CheckTrainingSet(set, &error)) == 0)
        return Fail(error);
    airun::CScratchInstall scratch;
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
    // Null when the race ended: the network was saved, or the time ran out.
    constexpr double kLearningSeconds = 3600;
    if (const char* stopped = RunFor(race, kLearningSeconds, [&] {
            if (platform::FileExists(kLearnt)) race.App().m_bQuit = 1;
        }))
        return Fail(stopped);
    std::string bytes;
    if (!platform::ReadFileBytes(kLearnt, bytes) || bytes.empty())
        return Fail("the plug-in saved no network (see zandrift.log); " + file + " not written");
    if (!platform::WriteFileAtomic(file, bytes)) return Fail("cannot write " + file);
    std::printf("network of %zu samples written to %s\n", samples, file.c_str());
    return 0;
}

}  // namespace

constexpr char kUsage[] =
    "usage: aidata [--dir FOLDER] train TRACK SECONDS FILE [WALL_SECONDS [FROM]] [--trainingset SET]\n"
    "       aidata [--dir FOLDER] predictor SECONDS FOLDER\n"
    "       aidata [--dir FOLDER] accept [--laps N] [--pilot] [--seed N] [SECONDS [TRACK...]]\n"
    "       aidata [--dir FOLDER] compare [--within PERCENT] [--seed N] [SECONDS [TRACK...]]\n"
    "       aidata [--dir FOLDER] record TRACK SECONDS FILE\n"
    "       aidata [--dir FOLDER] network SET FILE\n"
    "Options may stand anywhere. SECONDS: simulated seconds, 0.01 to 10000000 (accept and compare:\n"
    "600 by default); WALL_SECONDS: real seconds, 0 (no limit) to 10000000; --laps: 0 to 1000;\n"
    "--within: 0 to 1000; --seed: 0 to 4294967295.";

namespace {

struct SCommand {
    std::string_view m_Name;
    int (*m_Run)(const tools::COptionParser& line, const SOptions& options);
    std::vector<std::string_view> m_Options;  // besides --dir
};

const SCommand kCommands[] = {
    {"train", Train, {"--trainingset"}},
    {"predictor", Predictor, {}},
    {"accept", Accept, {"--laps", "--pilot", "--seed"}},
    {"compare", Compare, {"--within", "--seed"}},
    {"record", Record, {}},
    {"network", Network, {}},
};

}  // namespace

int main(int argc, char** argv) {
    SOptions options;
    tools::COptionParser line(kUsage);
    bench::AddDirOption(line, options.m_szDir)
        .Value("--trainingset", tools::Text(options.m_szTrainingSet, "a training set file"))
        .Value("--seed", tools::WholeNumber(options.m_nSeed, 0u, 0xFFFFFFFFu))
        .Value("--laps", tools::WholeNumber(options.m_nLaps, 0, kMostLaps))
        .Value("--within", tools::Number(options.m_fWithin, 0, kMostPercent))
        .Flag("--pilot", options.m_bPilot);
    if (const auto status = line.Parse(argc, argv)) return *status;
    const std::string name = line.Words().empty() ? "" : line.Words().front();
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const SCommand& c) { return c.m_Name == name; });
    if (command == std::end(kCommands))
        return line.Refuse(name.empty() ? "no command" : "unknown command \"" + name + "\"");
    for (const std::string& given : line.GivenOptions())
        if (given != bench::kDirOption.name && std::find(command->m_Options.begin(), command->m_Options.end(),
                                                         given) == command->m_Options.end())
            return line.Refuse(given + " is no option of " + name);
    std::string error;
    if (!bench::FindInstallFolder(options.m_szDir, g_Install, &error)) return Fail(error);
    return command->m_Run(line, options);
}
