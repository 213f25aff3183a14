// Key recordings played back: every recorded step applied to the keyboard
// until the recording ends.
#include "fuzz_support.h"
#include "system/input.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("keys.rec", fuzz::Bytes(data, size));
    CInput keys;
    keys.Create(input::Keyboard::Source::Manual);
    if (keys.StartPlaying("keys.rec") != kInputOk) return 0;
    // One step per byte at most; one more shows the end.
    for (std::size_t step = 0; step <= size && !keys.IsRecordStopped(); ++step)
        keys.Update(1);
    return 0;
}
