// The AI data tool, run on an install folder (each run in a scratch copy of
// it, so its files are not touched): the folder named with --dir <folder>,
// else the current folder.
//
//   aidata train TRACK SECONDS FILE [WALL_SECONDS [FROM]]
//       ten evolving riders race TRACK from random weights (or from the
//       population file FROM) for SECONDS of simulated time, or until
//       WALL_SECONDS of real time have passed; the plug-in saves the track's
//       population at every evaluation period's end, and the last one saved
//       is written to FILE.
//   aidata predictor SECONDS FOLDER
//       ten computer riders race long.tra with the install folder's populations while
//       four of them record their state records; the game then trains its
//       motion predictor from that training set, and the predictor's files
//       (predictor.nn, predictor.bin) are written into FOLDER.
//   aidata accept [--laps N] [SECONDS [TRACK...]]
//       the acceptance run: on each track (default every shipped one) ten
//       riders with the install folder's populations race SECONDS of simulated time
//       (default 600); one line per track with the laps per rider, the best
//       and mean lap, crashes, respawns and the longest time a rider stayed
//       stuck. Exit status 1 when a goal fails: on long.tra every rider
//       finishes 3 laps, on the others 1, and no rider stays stuck longer
//       than 10 s without a respawn. --laps sets the lap goal of every
//       track (for shorter races).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "bench/installfolder.h"
#include "platform/core/paths.h"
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

// Runs the race one step per frame until `seconds` of simulated time have
// passed, calling `each` after every step.
template <typename F>
void RunFor(airun::CAIRace& race, double seconds, F&& each) {
    while (race.SimulatedSeconds() < seconds - kHalfStep && !race.Quit()) {
        race.Frame();
        each();
    }
}

// ---- train ----

constexpr double kReportEvery = 600;  // simulated seconds between progress lines

int Train(int argc, char** argv) {
    if (argc < 5) return Fail("usage: aidata train TRACK SECONDS FILE [WALL_SECONDS [FROM]]");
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
    if (!from.empty() && !platform::WriteFileAtomic(population, bytes))
        return Fail("cannot write " + population);

    airun::CAIRace race;
    if (!race.Start(track, false, &error)) return Fail(error);
    const auto start = std::chrono::steady_clock::now();
    auto wall = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    SLapBlock block;  // the laps since the last progress line
    CLapTally tally(race.App().m_pBike.GetSize());
    double next = kReportEvery;
    RunFor(race, seconds, [&] {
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
    if (!platform::ReadFileBytes(population, bytes) || bytes.empty())
        return Fail("the race saved no population " + population);
    if (!platform::WriteFileAtomic(file, bytes)) return Fail("cannot write " + file);
    std::printf("%s: population of %.0f simulated seconds written to %s\n", shortName.c_str(),
                race.SimulatedSeconds(), file.c_str());
    return 0;
}

// ---- predictor ----

std::string RecordingName(int rider) {
    return "trainingset/rider" + std::to_string(rider) + ".sav";
}

bool RecordTrainingSet(double seconds, std::string* error) {
    airun::CAIRace race;
    if (!race.Start("tracks/long.tra", false, error)) return false;
    for (int i = 0; i < kRecordedRiders; ++i)
        race.App().m_pComputerBike[i]->StartTrainingSet(RecordingName(i).c_str(), "tracks/long.tra");
    RunFor(race, seconds, [] {});
    return true;  // the bikes close their recordings when the race ends
}

// One training set of every rider's recording, one run after the other.
bool JoinRecordings(std::string* error) {
    std::string all;
    for (int i = 0; i < kRecordedRiders; ++i) {
        std::string bytes;
        if (!platform::ReadFileBytes(RecordingName(i), bytes)) {
            *error = "no recording " + RecordingName(i);
            return false;
        }
        all += bytes;
    }
    if (!platform::WriteFileAtomic(CBikeAIHelper::kPredictorTrainingSet, all)) {
        *error = std::string("cannot write ") + CBikeAIHelper::kPredictorTrainingSet;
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
    while (race.App().m_BikeAIHelper.IsTrainingPredictor())
        race.Frame();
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
    if (!RecordTrainingSet(seconds, &error) || !JoinRecordings(&error)) return Fail(error);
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

// One line of the table for a track's riders.
std::string TableRow(const std::string& track, const std::vector<airun::SRiderReport>& riders, bool ok) {
    int least = 1 << 30, most = 0, laps = 0, crashes = 0, respawns = 0;
    float best = 0;
    double lapSum = 0, stuck = 0;
    for (const airun::SRiderReport& r : riders) {
        const int n = static_cast<int>(r.m_LapTimes.size());
        least = std::min(least, n);
        most = std::max(most, n);
        laps += n;
        for (float t : r.m_LapTimes)
            lapSum += t;
        if (n > 0 && (best == 0 || r.BestLap() < best)) best = r.BestLap();
        crashes += r.m_nCrashes;
        respawns += r.m_nRespawns;
        stuck = std::max(stuck, r.m_fLongestStuck);
    }
    if (riders.empty()) least = 0;
    const double mean = riders.empty() ? 0 : static_cast<double>(laps) / static_cast<double>(riders.size());
    char row[256];
    std::snprintf(row, sizeof row, "%-8s %4d %6.1f %4d  %9s %9s %8d %9d %8.1f s   %s\n",
                  airun::TrackShortName(track).c_str(), least, mean, most, LapText(best).c_str(),
                  LapText(laps > 0 ? static_cast<float>(lapSum / laps) : 0).c_str(), crashes, respawns, stuck,
                  ok ? "ok" : "FAILED");
    return row;
}

// One track's race in a scratch install folder; prints its row and the
// failed goals. True when every goal holds.
bool AcceptTrack(const std::string& track, double seconds, int laps) {
    airun::CScratchInstall scratch;
    std::string error;
    airun::CAIRace race;
    if (!scratch.Create(g_Install, "aidata-accept-" + airun::TrackShortName(track), &error) ||
        !race.Start(track, false, &error)) {
        std::fprintf(stderr, "aidata: %s: %s\n", track.c_str(), error.c_str());
        return false;
    }
    airun::CRaceWatch watch;
    RunFor(race, seconds, [&] { watch.Observe(race.App(), race.SimulatedSeconds()); });
    const auto riders = watch.Reports(race.App(), race.SimulatedSeconds());
    const auto failures = airun::CheckGoals(riders, LapGoal(track, laps), kMaxStuckSeconds);
    std::string text = TableRow(track, riders, failures.empty());
    for (const std::string& failure : failures)
        text += "         " + failure + "\n";
    // One write, so that rows of tracks raced at the same time do not mix.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return failures.empty();
}

// Each track in a process of its own (every race loads the plug-in afresh),
// at most four at a time.
int Accept(int argc, char** argv) {
    int next = 2, laps = -1;
    if (argc > next + 1 && std::string(argv[next]) == "--laps") {
        laps = std::max(0, std::atoi(argv[next + 1]));
        next += 2;
    }
    const double seconds = argc > next ? std::atof(argv[next]) : 600.0;
    std::vector<std::string> tracks;
    for (int i = next + 1; i < argc; ++i)
        tracks.push_back(airun::TrackPath(argv[i]));
    if (tracks.empty())
        for (const char* name : kShippedTracks)
            tracks.push_back(airun::TrackPath(name));
    std::printf("%d computer riders per track, %.0f simulated seconds, the install folder's populations\n",
                airun::kRiders, seconds);
    std::printf("track    laps per rider     best lap  mean lap  crashes  respawns  longest stuck\n");
    std::printf("          min   mean  max\n");
    std::fflush(stdout);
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
        if (child == 0) std::_Exit(AcceptTrack(track, seconds, laps) ? 0 : 1);
        if (child < 0) return Fail("cannot start a process");
        ++running;
    }
    while (running > 0)
        reap();
    std::printf(failed ? "%d track(s) missed a goal\n" : "every goal holds\n", failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!bench::TakeInstallFolder(argc, argv, g_Install, &error)) return Fail(error);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "train") return Train(argc, argv);
    if (command == "predictor") return Predictor(argc, argv);
    if (command == "accept") return Accept(argc, argv);
    return Fail(
        "usage: aidata [--dir FOLDER] train TRACK SECONDS FILE [WALL_SECONDS [FROM]] | aidata [--dir FOLDER] "
        "predictor SECONDS FOLDER | aidata [--dir FOLDER] accept [--laps N] [SECONDS [TRACK...]]");
}
