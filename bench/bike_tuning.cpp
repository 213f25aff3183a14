// The bike tuning experiment: rides the race scene's player bike headless
// on a ground plane, or on a shipped track's terrain, and prints
// acceleration, top speed, braking, turning, full lock with the throttle
// held, the rider's lean, a jump, a slide it must catch and a crash into a
// wall; on a track also a lap of the scripted rider (its jumps are the
// track's own).
//
//     bike_tuning [--dir folder] [-track tracks/long.tra] ['lua chunk' [trace file]]
//
// The chunk runs before the scene is built; a function TuneBike(t) defined
// there gets the tuning table (t.A[1..8], t.B[1..26], ...) to try other
// values, e.g. bike_tuning 'function TuneBike(t) t.B[18] = 80000 end'.
// With a trace file, each ride writes a line of its state every 0.1 s there.
// Runs in the install folder (--dir, else the current folder).
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/installfolder.h"
#include "platform/core/paths.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

constexpr char kUsage[] =
    "usage: bike_tuning [--dir folder] [-track tracks/long.tra] ['lua chunk' [trace file]]";

int main(int argc, char** argv) {
    if (const auto status = tools::CheckOptions(argc, argv, kUsage, {bench::kDirOption, {"-track", true}}))
        return *status;
    const std::filesystem::path start = std::filesystem::current_path();
    if (!bench::EnterInstallFolder(argc, argv, "bike_tuning")) return 1;
    std::string track;
    if (argc > 2 && std::string_view(argv[1]) == "-track") {
        track = argv[2];
        argc -= 2;
        argv += 2;
    }
    // The trace file is named from where the program was started.
    const platform::FilePtr trace = argc > 2 ? platform::OpenFile((start / argv[2]).string(), "w") : nullptr;
    if (argc > 2 && !trace) {
        std::fprintf(stderr, "Cannot write the trace file %s\n", argv[2]);
        return 1;
    }
    const std::string chunk = argc > 1 ? argv[1] : "";
    const biketune::Figures figures = biketune::Measure(chunk, trace.get(), track);
    biketune::Print(figures, stdout);
    if (!figures.error.empty()) return 1;
    if (track.empty()) return 0;
    biketune::Ride ride(chunk, track);
    ride.SetTrace(trace.get(), "lap");
    biketune::PrintLap(biketune::RideLap(ride, 300, biketune::SteerTowardWaypoints), stdout);
    return 0;
}
