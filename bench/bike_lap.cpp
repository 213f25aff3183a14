// Records a key recording of the scripted rider's lap: the race scene's
// player bike ridden headless on a shipped track with the arrow keys, one
// byte per fixed step, as the game's key recording writes it.
//
//     bike_lap [--dir folder] output.keys [track [trace file]]
//
// The track defaults to tracks/long.tra; the lap's figures are printed.
// Runs in the install folder (--dir, else the current folder); the output
// and trace files are named from where the program was started.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "bench/arguments.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "platform/core/paths.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

constexpr char kUsage[] = "usage: bike_lap [--dir folder] output.keys [track [trace file]]";

int main(int argc, char** argv) {
    if (const auto status = tools::CheckOptions(argc, argv, kUsage, {bench::kDirOption})) return *status;
    const std::filesystem::path start = std::filesystem::current_path();
    if (!bench::EnterInstallFolder(argc, argv, "bike_lap")) return bench::kFailed;
    bench::CArguments args(argc, argv, kUsage);
    args.Expect(1, 3);
    if (!args.Fits()) return bench::kUsage;
    const std::string output = (start / args.Word(1)).string();
    const std::string track = args.Word(2, "tracks/long.tra");
    const platform::FilePtr trace =
        args.Has(3) ? platform::OpenFile((start / args.Word(3)).string(), "w") : nullptr;
    platform::MakeDirectories("LapTimes");
    // The recording is written beside the scene (its path must be short)
    // and then copied to the output.
    constexpr char kRecording[] = "bike_lap.keys";
    biketune::SLap lap;
    {
        biketune::Ride ride("", track);
        if (!ride.Error().empty()) {
            std::fprintf(stderr, "no ride: %s\n", ride.Error().c_str());
            return bench::kFailed;
        }
        ride.SetTrace(trace.get(), "lap");
        CInput& input = ride.App().GetInput();
        biketune::SetArrowRecordKeys(input);
        input.StartRecording(kRecording);
        lap = biketune::RideLap(ride, 300, biketune::SteerTowardWaypoints);
        input.StopRecord();
    }
    biketune::PrintLap(lap, stdout);
    std::string bytes;
    if (!platform::ReadFileBytes(kRecording, bytes) || !platform::WriteFileAtomic(output, bytes)) {
        std::fprintf(stderr, "Cannot write the key recording %s\n", output.c_str());
        return bench::kFailed;
    }
    std::printf("%zu steps recorded in %s\n", bytes.size(), output.c_str());
    return lap.finished ? bench::kSucceeded : bench::kFailed;
}
