// The bike tuning experiment: rides the race scene's player bike headless
// on a ground plane and prints acceleration, top speed, braking, turning, a
// jump and a crash into a wall.
//
//     bike_tuning ['lua chunk' [trace file]]
//
// The chunk runs before the scene is built; a function TuneBike(t) defined
// there gets the tuning table (t.A[1..8], t.B[1..26], ...) to try other
// values, e.g. bike_tuning 'function TuneBike(t) t.B[18] = 80000 end'.
// With a trace file, each ride writes a line of its state every 0.1 s there.
// Runs in the staged install folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/paths.h"
#include "tools/biketune/biketune.h"

int main(int argc, char** argv) {
    const std::filesystem::path start = std::filesystem::current_path();
    std::error_code error;
    std::filesystem::current_path(ZD_STAGE_DIR, error);
    if (error) {
        std::fprintf(stderr, "No staged install folder %s: %s\n", ZD_STAGE_DIR, error.message().c_str());
        return 1;
    }
    // The trace file is named from where the program was started.
    const platform::FilePtr trace = argc > 2 ? platform::OpenFile((start / argv[2]).string(), "w") : nullptr;
    if (argc > 2 && !trace) {
        std::fprintf(stderr, "Cannot write the trace file %s\n", argv[2]);
        return 1;
    }
    const biketune::Figures figures = biketune::Measure(argc > 1 ? argv[1] : "", trace.get());
    biketune::Print(figures, stdout);
    return figures.error.empty() ? 0 : 1;
}
