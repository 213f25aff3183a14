// The command line as the game takes it apart: the framework's options, the
// screensaver switch and unknown options removed, then (in the game mode)
// the rest run as Lua before and after the start script's InitApp, and the
// first frames.
#include <string>
#include <vector>

#include "Zandrift/app/startup.h"
#include "app_support.h"
#include "fuzz_support.h"
#include "platform/framework/options.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::HeadlessApp::EnterGameFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    const std::string arguments(fuzz::Bytes(data, size));
    HasDevDir(arguments);
    const framework::Options options = framework::ParseOptions(arguments);
    const SScreenSaverSwitch saver = ParseScreenSaverCommandLine(options.remaining);
    std::vector<std::string> unknown;
    const std::string commandLine = RemoveUnknownOptions(saver.rest, &unknown);
    if (saver.mode != CScreenSaverSettings::kGame) return 0;
    fuzz::HeadlessApp game;
    game.Start(kStartScript, commandLine.c_str());
    game.Frames(2);
    return 0;
}
