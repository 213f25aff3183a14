// The menu race benchmark: the race the menus start (scripts/race.lua from
// the menus' globals) with ten bikes, the player and nine evolving computer
// riders, and the race interface, drawn headless at 1024 x 768 every frame.
// The player holds full throttle. After a warm-up it measures frames per
// second over the given simulated time, each frame one step of 0.01 s (the
// frame's move and its render timed apart).
//
//     menu_race_bench [--dir folder] [simulated seconds [warm-up seconds]]   (default 30 and 3)
//
// Runs in a scratch copy of the install folder (--dir, else the current
// folder), so the populations the plug-in writes stay out of it. Times are
// wall time: the rasteriser runs on threads of its own. It ends with status 0
// when the goal is met (at least 30 frames per second), else 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "bench/headlessrace.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "platform/input/keycodes.h"
#include "tools/aidata/airun.h"
#include "tools/commandline.h"

namespace {

constexpr int kBikes = 10;
constexpr int kWidth = 1024, kHeight = 768;
constexpr double kGoalFps = 30;
// The menus' globals for ten bikes with the player on the first row; every
// other row takes the first bike, rider and AI file (the shipped population).
constexpr const char* kMenuGlobals =
    "g_nNumBikes=10 g_bPlayer=1 g_pszPlayerName=[[Player]] g_pszTrackFilename=[[tracks/long.tra]] "
    "g_vRaceSeconds=0";

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class CMenuRace {
public:
    bool Start(std::string* error) {
        CZandrift* app = m_Headless.Create("scripts/race.lua", kMenuGlobals, error, kWidth, kHeight);
        if (!app) return false;
        m_pApp = app;
        m_Headless.StartScene();
        const int bikes = app->m_pBike.GetSize(), computer = app->m_pComputerBike.GetSize();
        if (bikes != kBikes || computer != kBikes - 1 || !app->m_pPlayerBike ||
            app->m_nInterfaceKind != kInterfaceRace) {
            *error = "the scene made " + std::to_string(bikes) + " bikes (" + std::to_string(computer) +
                     " computer riders" + (app->m_pPlayerBike ? ", a player" : ", no player") +
                     ") and interface kind " + std::to_string(app->m_nInterfaceKind);
            return false;
        }
        app->GetInput().GetKeyboard().SetKey(input::dik::kUp, true);  // the player's full throttle
        return true;
    }

    // One frame as the framework runs it: move, render, present. The move
    // and the render are timed apart.
    void Frame() {
        const Clock::time_point start = Clock::now();
        m_pApp->LoadingFrameMove(m_fTime, CZandrift::kStepTime);
        m_fMove += Since(start);
        const Clock::time_point render = Clock::now();
        m_pApp->LoadingFrameRender(m_fTime, CZandrift::kStepTime);
        m_Headless.Device().Present();
        m_fRender += Since(render);
        m_fTime += CZandrift::kStepTime;
    }

    void ResetTimes() { m_fMove = m_fRender = 0; }
    double MoveSeconds() const { return m_fMove; }
    double RenderSeconds() const { return m_fRender; }

    // How the race goes: bikes riding, their mean speed and the player's.
    void PrintBikes() const {
        int riding = 0;
        float speed = 0;
        const int bikes = m_pApp->m_pBike.GetSize();
        for (int i = 0; i < bikes; ++i) {
            riding += m_pApp->m_pBike[i]->GetStateValue() == CBike::kRiding;
            speed += m_pApp->m_pBike[i]->GetSpeed();
        }
        std::printf("    after %.2f s: %d of %d riding, %.0f km/h on average, the player at %.0f km/h\n",
                    m_fTime, riding, bikes, speed / static_cast<float>(bikes) * 0.036f,
                    m_pApp->m_pPlayerBike->GetSpeed() * 0.036f);
    }

private:
    CHeadlessApp m_Headless;
    CZandrift* m_pApp = nullptr;
    double m_fTime = 0;
    double m_fMove = 0, m_fRender = 0;
};

int Frames(double seconds) {
    return std::max(1, static_cast<int>(seconds / CZandrift::kStepTime + 0.5));
}

}  // namespace

constexpr char kUsage[] = "usage: menu_race_bench [--dir folder] [simulated seconds [warm-up seconds]]";

int main(int argc, char** argv) {
    double seconds = 30;
    double warmUp = 3;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv,
                                      {{"simulated seconds", tools::Number(seconds, 0.01, 100000)},
                                       {"warm-up seconds", tools::Number(warmUp, 0, 100000)}},
                                      0))
        return *status;
    const std::filesystem::path& folder = line.Folder();
    std::string error;
    airun::CScratchInstall scratch;
    if (!scratch.Create(folder, "menu_race_bench", &error)) {
        std::fprintf(stderr, "menu_race_bench: %s\n", error.c_str());
        return bench::kFailed;
    }
    CMenuRace race;
    if (!race.Start(&error)) {
        std::fprintf(stderr, "menu_race_bench: the race does not start: %s\n", error.c_str());
        return bench::kFailed;
    }
    std::printf(
        "The menu race on long.tra: %d bikes (the player and %d computer riders), race interface, "
        "%d x %d headless, one step of %.2f s per frame\n",
        kBikes, kBikes - 1, kWidth, kHeight, CZandrift::kStepTime);
    for (int f = Frames(warmUp); f > 0 && !airun::InterruptHeld(); --f)
        race.Frame();
    race.PrintBikes();
    race.ResetTimes();
    const int frames = Frames(seconds);
    const Clock::time_point start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        // The scratch copy goes, then the signal ends the bench.
        if (airun::InterruptHeld()) return bench::kFailed;
        race.Frame();
    }
    const double wall = Since(start);
    const double fps = frames / wall;
    std::printf(
        "%d frames (%.0f simulated s) in %.1f s: %.1f frames per second\n"
        "    per frame %.2f ms moving, %.2f ms rendering\n",
        frames, seconds, wall, fps, race.MoveSeconds() / frames * 1000, race.RenderSeconds() / frames * 1000);
    race.PrintBikes();
    char text[80];
    std::snprintf(text, sizeof text, "%.1f frames per second, at least %.0f", fps, kGoalFps);
    bench::CChecks goals;
    std::printf("Goal:\n");
    goals.Check(fps >= kGoalFps, text);
    return goals.Outcome();
}
