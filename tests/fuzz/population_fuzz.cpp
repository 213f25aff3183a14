// Population files as the evolving AI plug-in loads them: the first AI of
// the game's parameters ("ai/Evolution.lua") created from the file, then
// one evolution period run with its population.
#include "fuzz_support.h"
#include "plugin_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv, {"ai/Evolution.lua"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("ai/input.nn", fuzz::Bytes(data, size));
    fuzz::ResetPlugin();
    SEvolution ai;
    if (ai.CreateAI("ai/input.nn", 1)) ai.Release();
    return 0;
}
