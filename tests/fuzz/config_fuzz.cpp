// "scripts/config.lua", the settings script the game writes, run by the
// game's start script in the game's Lua state as at every start; then the
// menus' first frames, and the file written again from what it set. A file
// that fails to run is moved aside; that copy is removed after each run, so
// every input finds the same free name.
#include <filesystem>

#include "app_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::HeadlessApp::EnterGameFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("scripts/config.lua", fuzz::Bytes(data, size));
    fuzz::HeadlessApp game;
    game.Start("scripts/zandrift.lua", "");
    game.Frames(3);
    game.app.WriteConfig();
    std::error_code ignored;
    std::filesystem::remove("scripts/config.lua.damaged", ignored);
    return 0;
}
