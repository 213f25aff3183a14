#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/paths.h"

namespace fuzz {
namespace {

std::string g_scratch;

void RemoveScratch() {
    std::error_code error;
    std::filesystem::current_path("/", error);
    std::filesystem::remove_all(g_scratch, error);
}

void CopyData(const std::string& name) {
    const std::filesystem::path target(name);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy(
        std::filesystem::path(ZD_SOURCE_DIR) / "data" / name, target,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The argument with its path made absolute (kept for the process's life).
char* Absolute(std::string_view prefix, std::string_view path) {
    const std::string absolute = std::string(prefix) + std::filesystem::absolute(path).string();
    return strdup(absolute.c_str());
}

void MakePathsAbsolute(char** arguments) {
    constexpr std::string_view kArtifactPrefix = "-artifact_prefix=";
    for (char** argument = arguments + 1; *argument; ++argument) {
        const std::string_view text = *argument;
        std::error_code error;
        if (text.starts_with(kArtifactPrefix) && text.size() > kArtifactPrefix.size() &&
            text[kArtifactPrefix.size()] != '/') {
            *argument = Absolute(kArtifactPrefix, text.substr(kArtifactPrefix.size()));
        } else if (!text.starts_with('-') && std::filesystem::exists(text, error)) {
            *argument = Absolute("", text);
        }
    }
}

}  // namespace

void EnterScratchFolder(char** arguments, std::initializer_list<const char*> data) {
    if (!g_scratch.empty()) return;
    if (arguments) MakePathsAbsolute(arguments);
    // Memory-backed when the system has such a folder: the readers' files are
    // written for every input, and the atomic writes sync them.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "zd-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("zd-fuzz: no scratch folder");
        std::abort();
    }
    g_scratch = pattern;
    std::filesystem::current_path(g_scratch);
    std::atexit(RemoveScratch);
    for (const char* name : data)
        CopyData(name);
}

void WriteInput(const std::string& name, std::string_view bytes) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) platform::MakeDirectories(name.substr(0, slash));
    // A plain write: the input is written anew for every run, and no reader
    // opens it while it is written.
    const platform::FilePtr file = platform::OpenFile(name, "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        std::fprintf(stderr, "zd-fuzz: %s cannot be written\n", name.c_str());
        std::abort();
    }
}

}  // namespace fuzz
