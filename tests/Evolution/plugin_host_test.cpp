// A stand-in for the game: this program exports the nineteen host functions
// over the oval track, loads the staged plug-in ai/Evolution.release.so and
// races ten computer bikes with it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Neural/AIInterface.h"
#include "oval_track.h"
#include "platform/core/dynlib.h"

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct HostRecord {
    int texts = 0;
    int vertices = 0;
    std::vector<std::pair<AIProgressJob, void*>> jobs;
};
HostRecord g_Record;

}  // namespace

HOST_EXPORT void GetWayPointTransform(SAIMatrix* out, int wayPoint, float distance) {
    *out = oval::Frame(oval::AtWayPoint(wayPoint, distance));
}
HOST_EXPORT void GetWayPointPosition(SAIVector3* out, int wayPoint, float distance) {
    *out = oval::AtWayPoint(wayPoint, distance).position;
}
HOST_EXPORT void GetWayPointDirection(SAIVector3* out, int wayPoint, float distance) {
    *out = oval::AtWayPoint(wayPoint, distance).direction;
}
HOST_EXPORT float GetWayPointWidth(int, float) {
    return 400.0f;
}
HOST_EXPORT void ImmediateDrawVertex(SAIVector3, float, std::uint32_t) {
    ++g_Record.vertices;
}
HOST_EXPORT void ImmediateDrawLine(SAIVector3, SAIVector3, std::uint32_t) {}
HOST_EXPORT void ImmediateDrawText(const char*) {
    ++g_Record.texts;
}
HOST_EXPORT void ImmediateDrawRectangle(float, float, float, float, float, std::uint32_t) {}
HOST_EXPORT float TerrainGetHeight(float, float) {
    return 0.0f;
}
HOST_EXPORT int TrackCreate(const char*, int) {
    return 1;
}
HOST_EXPORT int TrackGetUniqueID(int i) {
    return 1000 + i;
}
HOST_EXPORT const char* TrackGetShortName() {
    return "long";
}
HOST_EXPORT const char* TrackGetFileName() {
    return "tracks/long.tra";
}
HOST_EXPORT void GetForwardTransform(SAIMatrix* out, const SAIVector3* yAxis, const SAIVector3* velocity,
                                     const SAIVector3* position) {
    *out = oval::ForwardTransform(*yAxis, *velocity, *position);
}
HOST_EXPORT int GetAIVersion() {
    return 3;
}
HOST_EXPORT void AddProgressBar(AIProgressJob job, void* data, int, int) {
    g_Record.jobs.emplace_back(job, data);
}
HOST_EXPORT void ProfilerStart(int) {}
HOST_EXPORT void ProfilerStop(int) {}
HOST_EXPORT void GetOtherBikesInfo(AIHandle, std::vector<SOtherBikeInfo>& bikes) {
    bikes.clear();
}

namespace {

struct Plugin {
    platform::DynamicLibrary library;
    aiplugin::CreateAI CreateAI;
    aiplugin::DestroyAI DestroyAI;
    aiplugin::DecisionMaking DecisionMaking;
    aiplugin::RenderAI RenderAI;
    aiplugin::UpdateAI UpdateAI;
    aiplugin::NewEvent NewEvent;
    aiplugin::GetAIName GetAIName;
    aiplugin::GetAIVersion GetAIVersion;
    aiplugin::GetDebug GetDebug;
    aiplugin::GetNumberOfWeights GetNumberOfWeights;
    aiplugin::CanAIBeOptimisedUsingGA CanAIBeOptimisedUsingGA;
};

// A bike moved along the oval by its controls: distance along the centre
// line, sideways offset, heading relative to the track and speed.
struct Bike {
    AIHandle ai = nullptr;
    float s = 0, offset = 0, heading = 0, speed = 0, lapTime = 0;
    int lastWayPoint = 0;

    SBikeState State() const {
        const oval::Point p = oval::At(s);
        const float c = std::cos(heading), sn = std::sin(heading);
        const SAIVector3 dir{p.direction.x * c - p.direction.y * sn, p.direction.x * sn + p.direction.y * c,
                             0};
        const SAIVector3 side{p.direction.y, -p.direction.x, 0};
        SBikeState state{};
        state.m_nNextWayPoint = (static_cast<int>(s / oval::kWayPointSpacing) + 1) % oval::NumWayPoints();
        state.m_vPosition = {p.position.x + side.x * offset, p.position.y + side.y * offset, 0};
        state.m_vYAxis = {-dir.x, -dir.y, 0};  // forward is the negated Y axis
        state.m_vXAxis = {-dir.y, dir.x, 0};
        state.m_vVelocity = {dir.x * speed, dir.y * speed, 0};
        return state;
    }

    // One 0.01 s step with the controls; sends the reward events.
    void Step(const SBikeState& controls, const Plugin& plugin) {
        const float dt = 0.01f;
        speed = std::clamp(speed - controls.m_fThrottle * 800.0f * dt, 0.0f, 1500.0f);
        heading += controls.m_fSteering * 1.5f * dt;
        offset += std::sin(heading) * speed * dt;
        s += std::cos(heading) * speed * dt;
        lapTime += dt;
        if (std::fabs(offset) > 400.0f) {
            plugin.NewEvent(ai, kEventCrash, 0.0f);
            offset = heading = speed = 0;
        }
        const int wayPoint = static_cast<int>(s / oval::kWayPointSpacing);
        if (wayPoint != lastWayPoint) {
            plugin.NewEvent(ai, std::fabs(offset) < 320.0f ? kEventGateCentral : kEventGateOutside,
                            std::fabs(offset) / 400.0f);
            lastWayPoint = wayPoint;
        }
        if (s >= oval::kLength) {
            s -= oval::kLength;
            lastWayPoint = 0;
            plugin.NewEvent(ai, kEventLapCompleted, lapTime);
            lapTime = 0;
        }
    }
};

template <typename F>
F Bind(const platform::DynamicLibrary& library, const char* name) {
    F function = library.Function<F>(name);
    EXPECT_NE(function, nullptr) << name << ": " << library.Error();
    return function;
}

TEST(PluginHost, TenBikesRaceOnTheStagedPlugin) {
    std::filesystem::create_directories("ai");
    std::filesystem::copy_file(ZD_SOURCE_DIR "/data/ai/Evolution.lua", "ai/Evolution.lua");

    Plugin plugin;
    ASSERT_TRUE(plugin.library.Open(ZD_PLUGIN_FILE)) << plugin.library.Error();
    for (const char* name : kPluginFunctionNames)
        EXPECT_NE(plugin.library.Symbol(name), nullptr) << name;
    plugin.CreateAI = Bind<aiplugin::CreateAI>(plugin.library, "CreateAI");
    plugin.DestroyAI = Bind<aiplugin::DestroyAI>(plugin.library, "DestroyAI");
    plugin.DecisionMaking = Bind<aiplugin::DecisionMaking>(plugin.library, "DecisionMaking");
    plugin.RenderAI = Bind<aiplugin::RenderAI>(plugin.library, "RenderAI");
    plugin.UpdateAI = Bind<aiplugin::UpdateAI>(plugin.library, "UpdateAI");
    plugin.NewEvent = Bind<aiplugin::NewEvent>(plugin.library, "NewEvent");
    plugin.GetAIName = Bind<aiplugin::GetAIName>(plugin.library, "GetAIName");
    plugin.GetAIVersion = Bind<aiplugin::GetAIVersion>(plugin.library, "GetAIVersion");
    plugin.GetDebug = Bind<aiplugin::GetDebug>(plugin.library, "GetDebug");
    plugin.GetNumberOfWeights = Bind<aiplugin::GetNumberOfWeights>(plugin.library, "GetNumberOfWeights");
    plugin.CanAIBeOptimisedUsingGA =
        Bind<aiplugin::CanAIBeOptimisedUsingGA>(plugin.library, "CanAIBeOptimisedUsingGA");
    ASSERT_FALSE(testing::Test::HasFailure());
    EXPECT_STREQ(plugin.GetAIName(), "EVOLUTION!");
    EXPECT_EQ(plugin.GetAIVersion(), 3);
    EXPECT_EQ(plugin.GetDebug(), 0);

    for (int race = 0; race < 2; ++race) {
        SCOPED_TRACE(race);
        std::vector<Bike> bikes(10);
        for (std::size_t i = 0; i < bikes.size(); ++i) {
            bikes[i].ai = plugin.CreateAI("ai/Evolution.nn", 1);
            ASSERT_NE(bikes[i].ai, nullptr);
            bikes[i].s = 150.0f * static_cast<float>(i);
            bikes[i].lastWayPoint = static_cast<int>(bikes[i].s / oval::kWayPointSpacing);
            // The game's genetic algorithm leaves this AI alone.
            EXPECT_EQ(plugin.GetNumberOfWeights(bikes[i].ai), 0);
        }
        int decisions = 0;
        while (decisions < 260000) {
            for (Bike& bike : bikes) {
                plugin.UpdateAI(bike.ai);
                SBikeState state = bike.State();
                const SAIMatrix forward =
                    oval::ForwardTransform(state.m_vYAxis, state.m_vVelocity, state.m_vPosition);
                plugin.DecisionMaking(bike.ai, &state, &forward);
                ++decisions;
                const float controls[] = {state.m_fSteering, state.m_fPitch, state.m_fLean,
                                          state.m_fThrottle};
                for (float control : controls)
                    ASSERT_TRUE(std::isfinite(control) && std::fabs(control) <= 1.0f) << decisions;
                bike.Step(state, plugin);
            }
            if (decisions % 20000 == 0) plugin.RenderAI(bikes[0].ai, 1);
        }
        EXPECT_GT(g_Record.texts, 0);
        EXPECT_GT(g_Record.vertices, 0);
        for (Bike& bike : bikes)
            plugin.DestroyAI(bike.ai);

        // A period of 240 s ended: statistics and the per-track population.
        EXPECT_TRUE(std::filesystem::exists("ai/Evolution1.txt"));
        std::ifstream population("ai/Evolution_long.nn", std::ios::binary);
        ASSERT_TRUE(population.good());
        char name[11] = {};
        population.read(name, 10);
        EXPECT_STREQ(name, "EVOLUTION!");
    }
    plugin.library.Close();
}

}  // namespace
