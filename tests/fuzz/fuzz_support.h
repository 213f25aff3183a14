// What the fuzzing harnesses share. Each harness runs in a scratch folder of
// its own (the current folder, made when the harness starts and removed when
// it ends), answers every message box silently with its default button, and
// hands the fuzzer's bytes to a reader either in memory or as a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/messages.h"

namespace fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Answers every box with its default button and keeps nothing, so a long
// run does not collect the texts of millions of refusals.
class SilentMessages final : public platform::MessageSink {
public:
    SilentMessages() { platform::SetMessageSink(this); }
    ~SilentMessages() override { platform::SetMessageSink(nullptr); }
    SilentMessages(const SilentMessages&) = delete;
    SilentMessages& operator=(const SilentMessages&) = delete;
    int Show(const platform::MessageRequest& request) override { return request.defaultResult; }
};

// Makes a fresh folder below the system's temporary folder the current
// folder, once per process, with copies of the named files or folders of the
// source tree's data/ (the staged install folder's contents) under the same
// names; the folder is removed when the process ends. The fuzzer's
// arguments (null-terminated, as LLVMFuzzerInitialize gets them) that name
// existing files or folders, and a relative -artifact_prefix, are made
// absolute first, so "fuzz_x crash-..." still finds its input.
void EnterScratchFolder(char** arguments, std::initializer_list<const char*> data = {});

// The bytes as the file `name` (folders made as needed) in the current folder.
void WriteInput(const std::string& name, std::string_view bytes);

}  // namespace fuzz
