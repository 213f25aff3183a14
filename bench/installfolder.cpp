#include "bench/installfolder.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace fs = std::filesystem;

namespace bench {

namespace {

// The arguments without argv[first] and argv[first + 1]; argv[argc] stays null.
void RemoveOption(int& argc, char** argv, int first) {
    std::copy(argv + first + 2, argv + argc + 1, argv + first);
    argc -= 2;
}

}  // namespace

bool IsInstallFolder(const fs::path& folder, std::string* error) {
    std::error_code ec;
    const char* missing = nullptr;
    if (!fs::is_directory(folder, ec))
        missing = "it is no folder";
    else if (!fs::is_regular_file(folder / "zandrift", ec))
        missing = "it holds no zandrift executable";
    else if (!fs::is_directory(folder / "scripts", ec))
        missing = "it holds no scripts folder";
    if (missing == nullptr) return true;
    *error = folder.string() + " is not an install folder: " + missing;
    return false;
}

bool TakeInstallFolder(int& argc, char** argv, fs::path& folder, std::string* error) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    const auto option = std::find(argv + 1, argv + argc, kDirOption.name);
    if (option == argv + argc) {
        folder = current;
        if (IsInstallFolder(folder, error)) return true;
        *error +=
            " (run the program from an install folder such as build/stage, or name one with --dir <folder>)";
        return false;
    }
    const int index = static_cast<int>(option - argv);
    if (index + 1 >= argc) {
        *error = "--dir needs a folder";
        return false;
    }
    folder = (current / argv[index + 1]).lexically_normal();
    RemoveOption(argc, argv, index);
    return IsInstallFolder(folder, error);
}

bool TakeInstallFolder(int& argc, char** argv, const char* program, fs::path& folder) {
    std::string error;
    if (TakeInstallFolder(argc, argv, folder, &error)) return true;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
}

bool EnterInstallFolder(int& argc, char** argv, const char* program) {
    fs::path folder;
    if (!TakeInstallFolder(argc, argv, program, folder)) return false;
    std::error_code ec;
    fs::current_path(folder, ec);
    if (!ec) return true;
    std::fprintf(stderr, "%s: cannot enter %s: %s\n", program, folder.c_str(), ec.message().c_str());
    return false;
}

}  // namespace bench
