// Frames per second of the shadow scene (ten swaying skinned posts casting
// projected shadows onto a flat ground), run by the application object
// headless at 1024 x 768, with each skinning method.
//
//     shadowscene_bench [frames]   (default 200 per method, after 10 warm-up frames)
//
// The scene and the skinning files are staged into a scratch folder, which
// becomes the current folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/paths.h"
#include "shadowscene.h"
#include "tools/commandline.h"

namespace {

constexpr int kWarmUpFrames = 10;

// Runs one skinning method; false when the scene cannot start.
bool RunMethod(int method, int frames) {
    CShadowScene scene;
    std::string error;
    if (!scene.Start(method, &error)) {
        std::fprintf(stderr, "The scene does not start: %s\n", error.c_str());
        return false;
    }
    for (int f = 0; f < kWarmUpFrames; ++f)
        scene.Frame();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        scene.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CZandrift& app = scene.App();
    std::printf("method %d (%s): %.1f frames per second, %d shadows drawn\n", app.m_nSkinningMethod,
                CZandrift::GetSkinningMethodName(app.m_nSkinningMethod), frames / seconds,
                scene.Receiver().GetShadowsDrawn());
    return true;
}

}  // namespace

constexpr char kUsage[] = "usage: shadowscene_bench [frames]";

int main(int argc, char** argv) {
    if (const auto status = tools::CheckOptions(argc, argv, kUsage)) return *status;
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "shadowscene_bench";
    if (!platform::MakeDirectories(scratch.string())) {
        std::fprintf(stderr, "Cannot make %s\n", scratch.c_str());
        return 1;
    }
    std::filesystem::current_path(scratch);
    std::string error;
    if (!StageShadowScene(ZD_SOURCE_DIR "/tests/Zandrift/app/scenes", ZD_SOURCE_DIR "/data", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("10 skinned posts with projected shadows, %d x %d, headless, %d frames per method\n",
                CShadowScene::kWidth, CShadowScene::kHeight, frames);
    for (int method : {0, 1, 2, 3})
        if (!RunMethod(method, frames)) return 1;
    return 0;
}
