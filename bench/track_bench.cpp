// Loading and tracing the shipped tracks. For every track file of the
// install folder (--dir, else the current folder): the mean time of a load without graphics through
// the track's loader (file, trace, centring, resampling, waypoints,
// identifiers), the mean time of the trace alone (the walk through the gates
// that yields the raw waypoints) and of the trace with the resampling of its
// waypoints, and the number of waypoints of the route.
//
//     track_bench [--dir folder] [runs]      (default 200 of each per track, after one warm-up)
//
// Runs in the install folder on a track standing alone, as tools and
// the predictor training load one; a load without graphics writes nothing.
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Zandrift/track/dirtbike.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "platform/core/paths.h"
#include "tools/commandline.h"

namespace {

// Mean seconds of one call of `work` over `runs` calls, after one call that
// is not timed.
double MeanSeconds(int runs, const std::function<void()>& work) {
    work();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The trace alone from the loaded track's start, as the build runs it.
void Trace(CDirtBike& track) {
    track.m_nBuildMode = 0;
    track.m_bGrowBox = 1;
    track.m_bCloseLoop = 0;
    track.BuildTerrain();
}

}  // namespace

constexpr char kUsage[] = "usage: track_bench [--dir folder] [runs]";

int main(int argc, char** argv) {
    int runs = 200;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv, {{"runs", tools::WholeNumber(runs, 1, 1000000)}}, 0,
                                      bench::CCommandLine::Enter::Yes))
        return *status;
    const std::vector<std::string> files = platform::ListDirectory("tracks/*.tra");
    if (files.empty()) {
        std::fprintf(stderr, "track_bench: no tracks in %s/tracks\n", platform::CurrentFolder().c_str());
        return bench::kFailed;
    }
    dInitODE2(0);
    CDirtBike track;
    track.Create(nullptr, CDirtBike::kKindGates);
    std::printf("%d runs each, mean times in microseconds\n", runs);
    std::printf("%-10s %6s %10s %10s %16s %10s\n", "track", "gates", "load", "trace", "trace+resample",
                "waypoints");
    int status = bench::kSucceeded;
    for (const std::string& file : files) {
        const std::string name = "tracks/" + file;
        bool loaded = true;
        const double load = MeanSeconds(runs, [&] { loaded = loaded && track.Serialize(name, 0, 0) == 1; });
        if (!loaded) {
            std::fprintf(stderr, "%s did not load\n", name.c_str());
            status = bench::kFailed;
            continue;
        }
        const int waypoints = track.GetNumWayPoints();
        const int gates = track.GetNumGates();
        const double trace = MeanSeconds(runs, [&] { Trace(track); });
        const double resample = MeanSeconds(runs, [&] {
            Trace(track);
            track.ResampleWayPoints();
        });
        std::printf("%-10s %6d %10.1f %10.1f %16.1f %10d\n", file.substr(0, file.size() - 4).c_str(), gates,
                    load * 1e6, trace * 1e6, resample * 1e6, waypoints);
    }
    track.Destroy();
    dCloseODE();
    return status;
}
