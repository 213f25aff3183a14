// Plug-ins for the AI host's tests: the test plug-in in its three builds and
// the staged Evolution plug-in, copied into the test's "ai" folder.
#pragma once

#include <filesystem>
#include <string>

#include "Zandrift/bikes/computerbike.h"
#include "bikefixture.h"
#include "platform/core/paths.h"
#include "testplugin.h"

inline void InstallPlugin(const char* built, const std::string& name) {
    std::filesystem::create_directories("ai");
    std::filesystem::copy_file(built, "ai/" + name, std::filesystem::copy_options::overwrite_existing);
}

// The staged Evolution plug-in with the shipped parameter script, its
// evaluation period shortened from 240 s to 1 s so that a short race ends
// periods (and the plug-in writes its statistics and population).
#ifdef ZD_EVOLUTION_PLUGIN
inline void InstallEvolutionWithShortPeriod() {
    InstallPlugin(ZD_EVOLUTION_PLUGIN, "Evolution.release.so");
    std::string script;
    ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/ai/Evolution.lua", script));
    const std::string shipped = "0.3, 240, 20,";
    const std::size_t period = script.find(shipped);
    ASSERT_NE(period, std::string::npos) << "the period's place in Evolution.lua moved";
    script.replace(period, shipped.size(), "0.3, 1, 20,");
    ASSERT_TRUE(platform::WriteFileAtomic("ai/Evolution.lua", script));
}
#endif

// What the test plug-in recorded for a bike's AI; null without one.
inline STestAI* Recorded(const CComputerBike& bike) {
    if (!bike.m_pAI || !bike.m_BikeAIDll.m_hDll) return nullptr;
    const auto get = bike.m_BikeAIDll.m_hDll->Function<TestPluginAIFunction>("TestPluginAI");
    return get ? get(bike.m_pAI) : nullptr;
}

// Lua that builds computer bike number n (1-based) of the tiny bike scene
// at x = 300 (n - 1), with its own meshes; the ground is built once.
inline std::string ComputerBikeScene() {
    return std::string(R"(
    g = zd.MeshCreate('models/ground.x')
    zd.ObjectPreCreate(1, g, 'Ground')
    zd.ObjectEnableDynamic(g, 'Ground', 0)
    function MakeComputerBike(n)
    )") + kBikeMeshesScript +
           R"(
        bike = zd.BikeCreate(1, n, 'Bot')
    )" + kBikePartsScript +
           R"(
        zd.BikeSetTransform(bike, 300 * (n - 1), 0, 0, 0, 0, 0, 0)
        zd.BikeInit(bike)
        return bike
    end
)";
}
