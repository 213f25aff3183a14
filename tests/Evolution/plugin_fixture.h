// A clean plug-in for each test: the fake host installed, the shared state
// emptied, a message recorder, and helpers to write the parameter script and
// to create AIs that are destroyed at the end of the test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Evolution/Evolution.h"
#include "fake_host.h"
#include "platform/core/messages.h"
#include "platform/core/rand.h"

// A parameter script for a small network: no hidden layer, no sensor lists
// (9 inputs with the forward frame, 2 outputs: 18 weights).
inline std::string SmallScript(int population, int mode = 0, const std::string& evolutionTail = "0, 1",
                               const std::string& roles = "0.3, 0.4", int single = 0, int elites = 1) {
    return "function SetParameters()\n"
           "  Neural.SetParameters(0, 0, 1, 1, 200, 0.2, 4, 0, 1, 1000, 0, 1)\n"
           "  Neural.SetGroundSamplesA()\n"
           "  Neural.SetGroundSamplesB()\n"
           "  Neural.SetGroundSamplesC()\n"
           "  Neural.SetGenerateAIFromTrainingSetParameters(40, 10, 0.1, 0.01)\n"
           "  Neural.SetRewards(0.3, 0.8, 10, 2, -50, -20)\n"
           "  Evolution.SetParameters(" +
           std::to_string(mode) + ", " + roles + ", 1, " + std::to_string(population) +
           ", 0.7, 0.3, 0.1, 0.5, " + std::to_string(single) + ", " + std::to_string(elites) +
           ", 0, 0, 1, 1, " + evolutionTail +
           ")\n"
           "end\n";
}

// The same for the plain AI base, whose script knows only the library Neural.
inline std::string NeuralScript() {
    std::string script = SmallScript(4);
    const std::size_t line = script.find("  Evolution.SetParameters");
    return script.erase(line, script.find('\n', line) + 1 - line);
}

class PluginTest : public testing::Test {
protected:
    void SetUp() override {
        ResetFakeHost();
        platform::srand(1);
        g_Evolution = SEvolutionState{};
        g_LapTimes.clear();
        FreeTrainingSet();
        std::filesystem::create_directories("ai");
        WriteScript(SmallScript(4));
    }

    void TearDown() override {
        DestroyAll();
        SetHostFunctionsForTesting(nullptr);
    }

    static void WriteScript(const std::string& text) { WriteFile("ai/Evolution.lua", text); }

    static void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    static std::string ReadFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    SEvolution* Create(int load = 1, const char* file = "ai/evo.nn") {
        auto ai = std::make_unique<SEvolution>();
        if (!ai->CreateAI(file, load)) return nullptr;
        m_AIs.push_back(ai.get());
        return ai.release();
    }

    void Destroy(SEvolution* ai) {
        std::erase(m_AIs, ai);
        ai->Release();
        delete ai;
    }

    void DestroyAll() {
        while (!m_AIs.empty())
            Destroy(m_AIs.back());
    }

    platform::MessageRecorder m_Messages;
    std::vector<SEvolution*> m_AIs;
};
