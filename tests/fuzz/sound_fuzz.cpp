// WAV files as sounds are made from them: read, then uploaded into the
// buffers of a silent OpenAL device and played.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/framework/sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    fuzz::EnterScratchFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    static framework::SoundManager manager;
    fuzz::WriteInput("sound/input.wav", fuzz::Bytes(data, size));
    std::string error;
    std::unique_ptr<framework::Sound> sound = manager.Create("sound/input.wav", 0, 2, &error);
    if (sound) sound->Play(true);
    return 0;
}
