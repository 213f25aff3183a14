// The race benchmark: ten bikes and riders on long.tra (the race scene with
// the riders of bench/race_bench.lua, which the program carries), each
// riding at full throttle and steering toward the waypoints ahead of it.
// In one run it measures
//   (a) the application's full step (physics, bike logic, waypoints, camera),
//   (b) the bare physics step of the same scene, in rounds alternating with
//       (a) so that both see the same race and the same machine load, and
//   (c) frames per second of the race drawn headless at 1024 x 768 with the
//       projected shadows on.
//
//     race_bench [--dir folder] [rounds [frames]]   (default 10 rounds of 100 steps each, 300 frames)
//
// Runs in the install folder (--dir, else the current folder). Times are the thread's processor time
// (steps) and wall time (frames: the rasteriser runs on threads of its own). It ends with status 0
// when both goals are met (a / b at most 1.3, at least 30 frames per second), else 1.
#include <time.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/shadow.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "embedded/kRaceBenchScript.h"
#include "platform/gfx/gl_device.h"
#include "tools/commandline.h"

namespace {

constexpr int kBikes = 10;
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kStepsPerRound = 100;
constexpr int kWarmUpSteps = 100;
constexpr int kWarmUpFrames = 10;
constexpr int kLookAhead = 3;          // waypoints past the next checkpoint steered toward
constexpr float kSteeringGain = 2.0f;  // full steering at half a radian off course
constexpr double kGoalRatio = 1.3;     // the full step against the physics step, at most
constexpr double kGoalFps = 30;        // frames per second, at least

// A rider that holds full throttle from the start and steers toward the
// waypoint a few ahead of its next checkpoint. It counts as a computer bike,
// so the application's step updates every one of them.
class CBenchRider final : public CComputerBike {
public:
    void GetControls(SBikeState* state) override {
        Control(*state, kThrottle) = -1;  // negative is throttle
        Control(*state, kSteering) = SteeringTowardWaypoint(*state);
    }
    int WantsToStart(float) override { return 1; }

private:
    float SteeringTowardWaypoint(const SBikeState& state) const {
        const CWayPoints& wayPoints = m_pApp->m_WayPoints;
        const int count = wayPoints.GetNumWayPoints();
        if (count <= 0) return 0;
        const math::Vec3 target =
            wayPoints.GetWayPointPosition((state.m_nNextWayPoint + kLookAhead) % count, 0);
        const float forwardX = -state.m_vYAxis.x, forwardY = -state.m_vYAxis.y;
        const float toX = target.x - state.m_vPosition.x, toY = target.y - state.m_vPosition.y;
        // Positive when the target lies to the left; positive steering turns right.
        const float angle = std::atan2(forwardX * toY - forwardY * toX, forwardX * toX + forwardY * toY);
        return std::clamp(-kSteeringGain * angle, -1.0f, 1.0f);
    }
};

// Stands in for zd.BikeCreate: every bike the scene makes is a bench rider.
int CreateBenchRider(lua_State* L) {
    CZandrift* app = CZandrift::FromLua(L);
    const int number = static_cast<int>(luaL_checknumber(L, 2));
    const char* name = luaL_checkstring(L, 3);
    auto* bike = new CBenchRider;
    bike->Init(app);
    const int index = app->AddBike(bike);
    bike->SetIndexAndName(number, name);
    lua_pushnumber(L, index + 1);
    return 1;
}

// Forwards the projected shadows to the terrain and counts them.
class CCountingReceiver final : public CShadowReceiver {
public:
    explicit CCountingReceiver(CShadowReceiver& terrain) : m_Terrain(terrain) {}
    void RenderProjectedShadow(const math::Matrix& shadowMatrix, const gfx::TexturePtr& texture,
                               const math::Vec3& centre, float radius, const math::Vec3& lightDirection,
                               int lod, int twoSided) override {
        ++m_nShadows;
        m_Terrain.RenderProjectedShadow(shadowMatrix, texture, centre, radius, lightDirection, lod, twoSided);
    }
    long m_nShadows = 0;

private:
    CShadowReceiver& m_Terrain;
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename F>
double TimeSteps(int steps, F&& step) {
    const double start = ThreadSeconds();
    for (int i = 0; i < steps; ++i)
        step();
    return ThreadSeconds() - start;
}

class CRaceBench {
public:
    ~CRaceBench() {
        if (!m_pApp) return;
        m_pApp->m_pShadowReceiver = nullptr;
        m_pApp->OnLostDevice();
        m_pApp->OnDestroyDevice();
        m_pApp.reset();  // before the device it drew with
    }

    // The bench's riders laid over the race scene, before it is built.
    static bool AddRiders(lua_State* L, std::string* error) {
        const bench::SEmbeddedFile& script = bench::kRaceBenchScript[0];
        const bool ran = luaL_loadbuffer(L, script.text.data(), script.text.size(), "=race_bench.lua") == 0 &&
                         lua_pcall(L, 0, 0, 0) == 0;
        if (!ran) *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "race_bench.lua did not run";
        lua_settop(L, 0);
        return ran;
    }

    bool Start(std::string* error) {
        m_pDevice = gfx::CreateHeadlessDevice(kWidth, kHeight, error);
        if (!m_pDevice) return false;
        m_pApp = std::make_unique<CZandrift>();
        CZandrift& app = *m_pApp;
        app.GetInput().Create(input::Keyboard::Source::Manual);
        app.m_Draw.Init(&app, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
        app.InitApp("scripts/race.lua", "");
        lua_State* L = app.GetLua();
        lua_getglobal(L, "zd");
        lua_pushcfunction(L, &CreateBenchRider);
        lua_setfield(L, -2, "BikeCreate");
        lua_pop(L, 1);
        if (!AddRiders(L, error)) return false;
        app.OnCreateDevice(m_pDevice.get());
        app.OnResetDevice();
        if (app.m_pComputerBike.GetSize() != kBikes || app.m_WayPoints.GetNumWayPoints() <= 0) {
            *error = "the scene made " + std::to_string(app.m_pComputerBike.GetSize()) + " bikes on " +
                     std::to_string(app.m_WayPoints.GetNumWayPoints()) + " waypoints";
            return false;
        }
        m_pReceiver = std::make_unique<CCountingReceiver>(app.m_DirtBike.m_Terrain);
        app.m_pShadowReceiver = m_pReceiver.get();
        return true;
    }

    // The step takes its time off the frames' unconsumed time: it is added
    // first as a frame would, so the frames afterwards run one step each.
    void FullStep() {
        m_pApp->m_fAccumulator += CZandrift::kStepTime;
        m_pApp->Step(1);
        ++m_nSteps;
    }
    void PhysicsStep() {
        m_pApp->m_Physic.Step(CZandrift::kStepTime);
        ++m_nSteps;
    }

    // One frame as the framework runs it: move, render, present.
    void Frame() {
        m_pApp->LoadingFrameMove(m_fTime, CZandrift::kStepTime);
        m_pApp->LoadingFrameRender(m_fTime, CZandrift::kStepTime);
        m_pDevice->Present();
        m_fTime += CZandrift::kStepTime;
        ++m_nSteps;  // a frame of one step's time runs one step
    }

    // How the race goes: bikes riding and crashed, their mean speed, and
    // the waypoints they have passed (next checkpoints added up).
    void PrintBikes() const {
        int riding = 0, crashed = 0, passed = 0;
        float speed = 0;
        const int bikes = m_pApp->m_pBike.GetSize();
        for (int i = 0; i < bikes; ++i) {
            const CBike* bike = m_pApp->m_pBike[i];
            riding += bike->GetStateValue() == CBike::kRiding;
            crashed += bike->GetStateValue() == CBike::kCrashed;
            passed += bike->m_Checkpoint.m_nNextCheckpoint;
            speed += bike->GetSpeed();
        }
        std::printf("    after %.2f s: %d riding, %d crashed, %.0f km/h on average, %d waypoints passed\n",
                    m_nSteps * CZandrift::kStepTime, riding, crashed,
                    speed / static_cast<float>(bikes) * 0.036f, passed);
    }

    long Shadows() const { return m_pReceiver->m_nShadows; }

private:
    std::unique_ptr<gfx::Device> m_pDevice;
    std::unique_ptr<CZandrift> m_pApp;
    std::unique_ptr<CCountingReceiver> m_pReceiver;
    double m_fTime = 0;
    int m_nSteps = 0;
};

}  // namespace

constexpr char kUsage[] = "usage: race_bench [--dir folder] [rounds [frames]]";

int main(int argc, char** argv) {
    int rounds = 10;
    int frames = 300;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv,
                                      {{"rounds", tools::WholeNumber(rounds, 1, 100000)},
                                       {"frames", tools::WholeNumber(frames, 1, 1000000)}},
                                      0, bench::CCommandLine::Enter::Yes))
        return *status;
    CRaceBench race;
    std::string error;
    if (!race.Start(&error)) {
        std::fprintf(stderr, "race_bench: the race does not start: %s\n", error.c_str());
        return bench::kFailed;
    }
    std::printf("%d bikes on long.tra, %d rounds of %d full and %d bare physics steps of %.2f s\n", kBikes,
                rounds, kStepsPerRound, kStepsPerRound, CZandrift::kStepTime);
    TimeSteps(kWarmUpSteps, [&] { race.FullStep(); });
    double full = 0, physics = 0;
    for (int r = 0; r < rounds; ++r) {
        full += TimeSteps(kStepsPerRound, [&] { race.FullStep(); });
        physics += TimeSteps(kStepsPerRound, [&] { race.PhysicsStep(); });
    }
    const double steps = static_cast<double>(rounds) * kStepsPerRound;
    const double fullMs = full / steps * 1000, physicsMs = physics / steps * 1000;
    const double ratio = fullMs / physicsMs;
    std::printf("(a) full step     %.3f ms\n(b) physics step  %.3f ms\n    ratio a / b   %.2f\n", fullMs,
                physicsMs, ratio);
    race.PrintBikes();

    for (int f = 0; f < kWarmUpFrames; ++f)
        race.Frame();
    const long shadowsBefore = race.Shadows();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        race.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double fps = frames / seconds;
    std::printf("(c) %d x %d headless, shadows on: %.1f frames per second, %.1f shadows drawn per frame\n",
                kWidth, kHeight, fps, static_cast<double>(race.Shadows() - shadowsBefore) / frames);
    race.PrintBikes();

    char text[120];
    bench::CChecks goals;
    std::printf("Goals:\n");
    std::snprintf(text, sizeof text, "ratio a / b %.2f, at most %.1f", ratio, kGoalRatio);
    goals.Check(ratio <= kGoalRatio, text);
    std::snprintf(text, sizeof text, "%.1f frames per second, at least %.0f", fps, kGoalFps);
    goals.Check(fps >= kGoalFps, text);
    return goals.Outcome();
}
