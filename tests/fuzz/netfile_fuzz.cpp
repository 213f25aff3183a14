// Network files as an AI plug-in loads them: an AI of the game's network
// parameters ("ai/neural.lua") created from the file.
#include "Neural/Neural.h"
#include "fuzz_support.h"
#include "plugin_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv, {"ai/neural.lua"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("ai/input.nn", fuzz::Bytes(data, size));
    fuzz::ResetPlugin();
    SNeural ai;
    if (ai.CreateAI("ai/input.nn", 1)) ai.Release();
    return 0;
}
