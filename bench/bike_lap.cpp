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
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "platform/core/paths.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

constexpr char kUsage[] = "usage: bike_lap [--dir folder] output.keys [track [trace file]]";

int main(int argc, char** argv) {
    std::string outputName;
    std::string track = "tracks/long.tra";
    std::string traceName;  // none: no trace
    const std::filesystem::path start = std::filesystem::current_path();
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv,
                                      {{"output.keys", tools::Text(outputName, "a file")},
                                       {"track", tools::Text(track, "a track file")},
                                       {"trace file", tools::Text(traceName, "a file")}},
                                      1, bench::CCommandLine::Enter::Yes))
        return *status;
    const std::string output = (start / outputName).string();
    const platform::FilePtr trace =
        traceName.empty() ? nullptr : platform::OpenFile((start / traceName).string(), "w");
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
