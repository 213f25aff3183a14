// Records a key recording of the scripted rider's lap: the race scene's
// player bike ridden headless on a shipped track with the arrow keys, one
// byte per fixed step, as the game's key recording writes it.
//
//     bike_lap [--dir folder] output.keys [track [trace file]]
//
// The track defaults to tracks/long.tra; the lap's figures are printed.
// Runs in the install folder (--dir, else the current folder); the output
// and trace files are named from where the program was started, and both
// are tried before the ride. The keys are recorded into a scratch folder
// of the run's own under TMPDIR, so two runs at once never share the file;
// it is removed on every ending, SIGINT and SIGTERM included. The output is
// written only for a lap finished.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "bench/scratch.h"
#include "platform/core/paths.h"
#include "platform/core/stopsignals.h"
#include "system/input.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

namespace {

constexpr char kUsage[] = "usage: bike_lap [--dir folder] output.keys [track [trace file]]";
constexpr float kLapLimit = 300;  // simulated seconds

int Fail(const std::string& reason) {
    std::fprintf(stderr, "bike_lap: %s\n", reason.c_str());
    return bench::kFailed;
}

// Rides the lap with the keys recorded into `recording`; empty, with the
// lap in `lap`, when the ride started; else why it did not.
std::string RideLap(const std::string& track, const std::string& recording, std::FILE* trace,
                    biketune::SLap* lap) {
    biketune::Ride ride("", track);
    if (!ride.Error().empty()) return "no ride on " + track + ": " + ride.Error();
    ride.SetTrace(trace, "lap");
    CInput& input = ride.App().GetInput();
    biketune::SetArrowRecordKeys(input);
    if (input.StartRecording(recording.c_str()) != kInputOk)
        return "the keys cannot be recorded into " + recording + " (a name of at most " +
               std::to_string(CInput::kMaxPathLength) + " bytes; set TMPDIR to a shorter folder)";
    *lap = biketune::RideLap(ride, kLapLimit, biketune::SteerTowardWaypoints);
    input.StopRecord();
    return "";
}

}  // namespace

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
    std::string error;
    if (!bench::HasTrack(track, &error)) return Fail(error);
    if (!bench::CanSaveFile(output, &error)) return Fail(error);
    const std::string tracePath = traceName.empty() ? "" : (start / traceName).string();
    const platform::FilePtr trace = tracePath.empty() ? nullptr : platform::OpenFile(tracePath, "w");
    if (!tracePath.empty() && !trace) return Fail("cannot write the trace file " + tracePath);
    bench::CScratchFolder scratch;
    if (!scratch.Create("bike_lap", &error)) return Fail(error);
    const std::string recording = (scratch.Path() / "lap.keys").string();
    platform::MakeDirectories("LapTimes");

    biketune::SLap lap;
    error = RideLap(track, recording, trace.get(), &lap);
    if (!error.empty()) return Fail(error);
    if (platform::StopRequested()) return Fail("stopped during the lap; " + output + " is not written");
    biketune::PrintLap(lap, stdout);
    if (!lap.finished) return Fail("the lap was not finished; " + output + " is not written");
    std::string bytes;
    if (!platform::ReadFileBytes(recording, bytes) || !platform::WriteFileAtomic(output, bytes))
        return Fail("cannot write the key recording " + output);
    std::printf("%zu steps recorded in %s\n", bytes.size(), output.c_str());
    return bench::kSucceeded;
}
