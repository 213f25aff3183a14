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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "bench/installfolder.h"
#include "platform/core/paths.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

constexpr char kUsage[] = "usage: rider_trainingset [--dir folder] output.sav [track [laps]]";

int main(int argc, char** argv) {
    if (const auto status = tools::CheckOptions(argc, argv, kUsage, {bench::kDirOption})) return *status;
    const std::filesystem::path start = std::filesystem::current_path();
    if (!bench::EnterInstallFolder(argc, argv, "rider_trainingset")) return 1;
    if (argc < 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::string output = (start / argv[1]).string();
    const std::string track = argc > 2 ? argv[2] : "tracks/long.tra";
    const int laps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    platform::MakeDirectories("LapTimes");
    platform::MakeDirectories("TrainingSet");
    // Recorded beside the scene, then copied to the output.
    constexpr char kRecording[] = "TrainingSet/rider_trainingset.sav";
    std::filesystem::remove(kRecording);
    bool finished = true;
    {
        biketune::Ride ride("", track);
        if (!ride.Error().empty()) {
            std::fprintf(stderr, "no ride: %s\n", ride.Error().c_str());
            return 1;
        }
        ride.Bike().StartTrainingSet(kRecording, track.c_str());
        for (int lap = 0; lap < laps && finished; ++lap) {
            const biketune::SLap result = biketune::RideLap(ride, 300, biketune::SteerTowardWaypoints);
            biketune::PrintLap(result, stdout);
            finished = result.finished;
        }
    }  // the bike closes its training set
    std::string bytes;
    const bool written =
        platform::ReadFileBytes(kRecording, bytes) && platform::WriteFileAtomic(output, bytes);
    // The recording is no training set of the install folder's own: the game
    // would list it beside the player's.
    std::error_code ignored;
    if (!std::filesystem::equivalent(kRecording, output, ignored))
        std::filesystem::remove(kRecording, ignored);
    if (!written) {
        std::fprintf(stderr, "Cannot write the training set %s\n", output.c_str());
        return 1;
    }
    std::printf("%zu bytes recorded in %s\n", bytes.size(), output.c_str());
    return finished ? 0 : 1;
}
