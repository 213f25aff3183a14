// The settings file: read, its values looked up by the names the game asks
// for, then saved again.
#include "fuzz_support.h"
#include "platform/core/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WriteInput("zandrift/settings.ini", fuzz::Bytes(data, size));
    platform::SettingsStore store("zandrift/settings.ini");
    if (!store.Load()) return 0;
    for (const char* name :
         {"nNumBikes", "bSound", "bFastMotion", "bMapMode", "Password Delay", "Mouse Threshold"})
        store.GetDword("Zandrift", name);
    store.GetString("Zandrift", "TrackName");
    store.GetString("Banner", "GameAddress");
    store.SetDword("Zandrift", "nNumBikes", 3);
    store.Save();
    return 0;
}
