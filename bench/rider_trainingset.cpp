// Records a training set of the scripted rider: the race scene's player bike
// ridden headless round a shipped track with the arrow keys, every fixed
// step's state and controls appended to the training set as the game's
// training-set recording writes them.
//
//     rider_trainingset [--dir folder] output.sav [track [laps]]
//
// The track defaults to tracks/long.tra and the laps to 1; each lap's
// figures are printed. Runs in the install folder (--dir, else the current
// folder); the output is named from where the program was started.
// The laps are recorded into a file of the run's own beside the output
// ("<output>.part<process id>"), tried before the first lap and renamed to
// the output once every lap is finished; on any other ending (a lap not
// finished, a failed write, SIGINT or SIGTERM) it is removed and the output
// is left as it was. Two runs at once thus never mix their recordings.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "bench/scratch.h"
#include "platform/core/paths.h"
#include "platform/core/stopsignals.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

namespace {

constexpr char kUsage[] = "usage: rider_trainingset [--dir folder] output.sav [track [laps]]";
constexpr float kLapLimit = 300;  // simulated seconds

int Fail(const std::string& reason) {
    std::fprintf(stderr, "rider_trainingset: %s\n", reason.c_str());
    return bench::kFailed;
}

// Rides the laps with the training set recording into `recording`; the
// reason it stopped short, or empty when every lap was finished and
// recorded. The samples recorded go to `samples`.
std::string RideLaps(const std::string& track, int laps, const std::string& recording, int* samples) {
    biketune::Ride ride("", track);
    if (!ride.Error().empty()) return "no ride on " + track + ": " + ride.Error();
    CBike& bike = ride.Bike();
    bike.StartTrainingSet(recording.c_str(), track.c_str());
    for (int lap = 1; lap <= laps && bike.m_bRecording; ++lap) {
        const biketune::SLap result = biketune::RideLap(ride, kLapLimit, biketune::SteerTowardWaypoints);
        if (platform::StopRequested()) return "stopped during lap " + std::to_string(lap);
        biketune::PrintLap(result, stdout);
        if (!result.finished)
            return "lap " + std::to_string(lap) + " was not finished within " +
                   std::to_string(static_cast<int>(kLapLimit)) + " s";
    }
    *samples = bike.m_nSamples;
    return bike.m_bRecording ? "" : "the training set could not be written into " + recording;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outputName;
    std::string track = "tracks/long.tra";
    int laps = 1;
    const std::filesystem::path start = std::filesystem::current_path();
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv,
                                      {{"output.sav", tools::Text(outputName, "a file")},
                                       {"track", tools::Text(track, "a track file")},
                                       {"laps", tools::WholeNumber(laps, 1, 1000)}},
                                      1, bench::CCommandLine::Enter::Yes))
        return *status;
    const std::string output = (start / outputName).string();
    std::string error;
    if (!bench::HasTrack(track, &error)) return Fail(error);
    bench::CPartFile recording;
    if (!recording.Create(output, &error)) return Fail(error);
    platform::MakeDirectories("LapTimes");
    int samples = 0;
    const std::string stopped = RideLaps(track, laps, recording.Path(), &samples);
    if (!stopped.empty()) return Fail(stopped + "; " + output + " is not written");
    if (!recording.Commit(&error)) return Fail(error);
    std::printf("%d samples of %d laps recorded in %s\n", samples, laps, output.c_str());
    return bench::kSucceeded;
}
