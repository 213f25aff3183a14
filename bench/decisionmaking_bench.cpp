// The cost of one DecisionMaking call of the shipped evolving AI (network
// and parameters of data/ai/Evolution.lua) on the synthetic oval track.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Evolution/Evolution.h"
#include "fake_host.h"
#include "oval_track.h"
#include "platform/core/messages.h"

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zd_decisionmaking_bench";
    std::filesystem::create_directories(folder / "ai");
    std::filesystem::copy_file(ZD_SOURCE_DIR "/data/ai/Evolution.lua", folder / "ai" / "Evolution.lua",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder);
    platform::SetMessageMode(platform::MessageMode::Headless);
    ResetFakeHost();

    SEvolution ai;
    if (!ai.CreateAI("ai/bench.nn", 0)) return 1;
    std::printf("network: %d inputs, %d outputs, %d weights\n", g_NeuralParameters.m_nNumInputs,
                g_NeuralParameters.m_nNumOutputs, ai.m_pNet->GetNumberOfWeights(false));

    constexpr int kStates = 1000;
    std::vector<SBikeState> states(kStates);
    std::vector<SAIMatrix> transforms(kStates);
    for (int i = 0; i < kStates; ++i) {
        const oval::Point p = oval::At(static_cast<float>(i) * 23.0f);
        SBikeState& s = states[static_cast<std::size_t>(i)];
        s.m_nNextWayPoint = static_cast<int>(static_cast<float>(i) * 23.0f / oval::kWayPointSpacing) + 1;
        s.m_vPosition = p.position;
        s.m_vYAxis = {-p.direction.x, -p.direction.y, 0};
        s.m_vXAxis = {-p.direction.y, p.direction.x, 0};
        s.m_vVelocity = {p.direction.x * 800, p.direction.y * 800, 0};
        transforms[static_cast<std::size_t>(i)] = oval::ForwardTransform(s.m_vYAxis, s.m_vPosition);
    }

    constexpr int kCalls = 2000000;
    float sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kCalls; ++n) {
        const std::size_t i = static_cast<std::size_t>(n % kStates);
        SBikeState state = states[i];
        ai.DecisionMaking(&state, ToMatrix(transforms[i]));
        sink += state.m_fThrottle;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("DecisionMaking: %.3f microseconds per call (%d calls, checksum %g)\n",
                seconds * 1e6 / kCalls, kCalls, static_cast<double>(sink));
    ai.Release();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
