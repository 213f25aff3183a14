// Frames per second of the shadow scene (ten swaying skinned posts casting
// projected shadows onto a flat ground), run by the application object
// headless at 1024 x 768, with each skinning method.
//
//     shadowscene_bench [--dir folder] [frames]   (default 200 per method, after 10 warm-up frames)
//
// The scene (its script and models, which the program carries) and the
// skinning effect and shaders of the install folder (--dir, else the current
// folder) are staged into a scratch folder of its own under TMPDIR, the
// current folder while the scene runs; it is removed at the end.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "bench/scratch.h"
#include "embedded/kShadowSceneFiles.h"
#include "platform/core/stopsignals.h"
#include "shadowscene.h"
#include "tools/commandline.h"

namespace {

constexpr char kUsage[] = "usage: shadowscene_bench [--dir folder] [frames]";
constexpr int kWarmUpFrames = 10;
constexpr char kCarried[] = "carried";  // the scene's files as the program carries them

int Fail(const std::string& reason) {
    std::fprintf(stderr, "shadowscene_bench: %s\n", reason.c_str());
    return bench::kFailed;
}

// Runs one skinning method; the reason when the scene did not start or a stop
// signal came, else empty.
std::string RunMethod(int method, int frames) {
    CShadowScene scene;
    std::string error;
    if (!scene.Start(method, &error)) return "the scene does not start: " + error;
    for (int f = 0; f < kWarmUpFrames; ++f)
        scene.Frame();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (platform::StopRequested()) return "stopped";
        scene.Frame();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CZandrift& app = scene.App();
    std::printf("method %d (%s): %.1f frames per second, %d shadows drawn\n", app.m_nSkinningMethod,
                CZandrift::GetSkinningMethodName(app.m_nSkinningMethod), frames / seconds,
                scene.Receiver().GetShadowsDrawn());
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 200;
    bench::CCommandLine line(kUsage);
    if (const auto status = line.Read(argc, argv, {{"frames", tools::WholeNumber(frames, 1, 1000000)}}, 0))
        return *status;
    const std::filesystem::path& folder = line.Folder();
    std::string error;
    bench::CScratchFolder scratch;
    if (!scratch.Create("shadowscene_bench", &error) || !scratch.Enter(&error) ||
        !bench::WriteEmbeddedFiles(bench::kShadowSceneFiles, kCarried, &error) ||
        !StageShadowScene(kCarried, folder.string(), &error))
        return Fail(error);
    std::printf("10 skinned posts with projected shadows, %d x %d, headless, %d frames per method\n",
                CShadowScene::kWidth, CShadowScene::kHeight, frames);
    for (int method : {0, 1, 2, 3})
        if (error = RunMethod(method, frames); !error.empty()) return Fail(error);
    return bench::kSucceeded;
}
