// The cost of one DecisionMaking call of the shipped evolving AI (network
// and parameters of the install folder's ai/Evolution.lua) on the synthetic
// oval track.
//
//     decisionmaking_bench [--dir folder] [calls]   (default 2000000)
//
// The parameter script comes from the install folder (--dir, else the
// current folder); the AI runs in a scratch folder of its own under TMPDIR,
// removed at the end. A parameter script that is missing, or that the AI
// reports as faulty, ends the program with status 1 before any call.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Evolution/Evolution.h"
#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "bench/scratch.h"
#include "fake_host.h"
#include "oval_track.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "tools/commandline.h"

namespace {

constexpr char kUsage[] = "usage: decisionmaking_bench [--dir folder] [calls]";
constexpr char kParameters[] = "ai/Evolution.lua";
constexpr int kStates = 1000;
constexpr int kStopCheck = 65536;  // calls between two looks for a stop signal

int Fail(const std::string& reason) {
    std::fprintf(stderr, "decisionmaking_bench: %s\n", reason.c_str());
    return bench::kFailed;
}

// Bike states round the oval, each with its forward transform.
struct SStates {
    std::vector<SBikeState> states;
    std::vector<SAIMatrix> transforms;
};

SStates OvalStates() {
    SStates oval{std::vector<SBikeState>(kStates), std::vector<SAIMatrix>(kStates)};
    for (int i = 0; i < kStates; ++i) {
        const oval::Point p = oval::At(static_cast<float>(i) * 23.0f);
        SBikeState& s = oval.states[static_cast<std::size_t>(i)];
        s.m_nNextWayPoint = static_cast<int>(static_cast<float>(i) * 23.0f / oval::kWayPointSpacing) + 1;
        s.m_vPosition = p.position;
        s.m_vYAxis = {-p.direction.x, -p.direction.y, 0};
        s.m_vXAxis = {-p.direction.y, p.direction.x, 0};
        s.m_vVelocity = {p.direction.x * 800, p.direction.y * 800, 0};
        oval.transforms[static_cast<std::size_t>(i)] = oval::ForwardTransform(s.m_vYAxis, s.m_vPosition);
    }
    return oval;
}

}  // namespace

int main(int argc, char** argv) {
    int calls = 2000000;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv, {{"calls", tools::WholeNumber(calls, 1, 2000000000)}}, 0))
        return *status;
    const std::filesystem::path& folder = line.Folder();
    std::string error;
    const std::string parameters = (folder / kParameters).string();
    std::string script;
    if (!platform::ReadFileBytes(parameters, script)) return Fail("cannot read " + parameters);
    bench::CScratchFolder scratch;
    if (!scratch.Create("decisionmaking_bench", &error) || !scratch.Enter(&error)) return Fail(error);
    if (!platform::MakeDirectories("ai") || !platform::WriteFileAtomic(kParameters, script))
        return Fail("cannot write " + (scratch.Path() / kParameters).string());
    platform::SetMessageMode(platform::MessageMode::Headless);
    ResetFakeHost();

    SEvolution ai;
    {
        const platform::MessageRecorder boxes;
        const bool created = ai.CreateAI("ai/bench.nn", 0);
        if (!boxes.Messages().empty()) {
            ai.Release();
            return Fail(parameters + ": " + boxes.Messages().front().text);
        }
        if (!created) return Fail("the evolving AI was not created from " + parameters);
    }
    std::printf("network: %d inputs, %d outputs, %d weights\n", g_NeuralParameters.m_nNumInputs,
                g_NeuralParameters.m_nNumOutputs, ai.m_pNet->GetNumberOfWeights(false));

    const SStates oval = OvalStates();
    float sink = 0;
    int made = 0;
    const auto start = std::chrono::steady_clock::now();
    for (; made < calls; ++made) {
        if (made % kStopCheck == 0 && platform::StopRequested()) break;
        const std::size_t i = static_cast<std::size_t>(made % kStates);
        SBikeState state = oval.states[i];
        ai.DecisionMaking(&state, ToMatrix(oval.transforms[i]));
        sink += state.m_fThrottle;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ai.Release();
    if (made < calls) return Fail("stopped after " + std::to_string(made) + " calls");
    std::printf("DecisionMaking: %.3f microseconds per call (%d calls, checksum %g)\n", seconds * 1e6 / calls,
                calls, static_cast<double>(sink));
    return bench::kSucceeded;
}
