// The race-step benchmark: how fast the game simulates a race of ten
// computer riders, as simulated seconds per processor second. One race step
// is the physics world's step, every bike's update with its AI decision and
// the waypoint tests; nothing is drawn.
//
//     race_step [--dir folder] [simulated seconds [track]]
//                                          (default 60 s on tracks/long.tra)
//
// Runs in a scratch copy of the install folder (--dir, else the current
// folder) with its populations (the plug-in's own files of the run are thrown away). Times are
// the thread's processor time; the riders first ride a few seconds so that
// every one of them has started. It ends with status 0 when the goal is met
// (at least 15 times real time), else 1.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "tools/aidata/airun.h"
#include "tools/commandline.h"

namespace {

constexpr double kWarmUpSeconds = 5;
constexpr double kGoal = 15;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int Riding(const CZandrift& app) {
    int riding = 0;
    for (int i = 0; i < app.m_pComputerBike.GetSize(); ++i)
        riding += app.m_pComputerBike[i]->GetStateValue() == CBike::kRiding;
    return riding;
}

}  // namespace

constexpr char kUsage[] = "usage: race_step [--dir folder] [simulated seconds [track]]";

int main(int argc, char** argv) {
    double seconds = 60;
    std::string trackName = "long";
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv,
                                      {{"simulated seconds", tools::Number(seconds, 0.01, 100000)},
                                       {"track", tools::Text(trackName, "a track")}},
                                      0))
        return *status;
    const std::filesystem::path& folder = line.Folder();
    std::string error;
    const std::string track = airun::TrackPath(trackName);
    airun::CScratchInstall scratch;
    airun::CAIRace race;
    if (!scratch.Create(folder, "race_step", &error) || !race.Start(track, false, &error)) {
        std::fprintf(stderr, "race_step: %s\n", error.c_str());
        return bench::kFailed;
    }
    const int warmUp = static_cast<int>(kWarmUpSeconds / airun::kStepTime);
    for (int i = 0; i < warmUp && !airun::InterruptHeld(); ++i)
        race.Step();
    const int steps = std::max(1, static_cast<int>(seconds / airun::kStepTime));
    const double start = ThreadSeconds();
    for (int i = 0; i < steps; ++i) {
        if (airun::InterruptHeld())
            return bench::kFailed;  // the scratch copy goes, then the signal ends the bench
        race.Step();
    }
    const double used = ThreadSeconds() - start;
    const double simulated = steps * static_cast<double>(airun::kStepTime);
    std::printf("%d computer riders on %s, %.0f simulated seconds (%d steps): %.3f ms per step\n",
                airun::kRiders, track.c_str(), simulated, steps, used / steps * 1000);
    std::printf("race step: %.1f x real time (simulated seconds per processor second)\n", simulated / used);
    std::printf("%d of %d riders riding at the end\n", Riding(race.App()), airun::kRiders);
    char text[80];
    std::snprintf(text, sizeof text, "%.1f x real time, at least %.0f", simulated / used, kGoal);
    bench::CChecks goals;
    std::printf("Goal:\n");
    goals.Check(simulated / used >= kGoal, text);
    return goals.Outcome();
}
