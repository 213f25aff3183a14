// The options of a tool's or a benchmark's command line. These programs take
// file and folder names where they stand; a word starting with '-' that the
// program does not know is a mistake (a misspelt option, "--help" asked of a
// program that would take it for an output file), never a name to write to.
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// An option the program knows: its word, and whether the word after it is its
// value (taken as it is, even when it starts with '-').
struct SOption {
    std::string_view name;
    bool takesValue = false;
};

// Looks at the words of argv[1..argc) before the program reads them. "-h" and
// "--help" print `usage` on the standard output: exit status 0. A word
// starting with '-' that is none of `options` prints
// "<program>: unknown option <word>" and `usage` on the standard error: exit
// status 2. Nothing when every word is known: the program goes on with its
// arguments as they were.
inline std::optional<int> CheckOptions(int argc, char** argv, std::string_view usage,
                                       std::initializer_list<SOption> options = {}) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.empty() || word.front() != '-') continue;
        if (word == "-h" || word == "--help") {
            std::printf("%.*s\n", static_cast<int>(usage.size()), usage.data());
            return 0;
        }
        const SOption* known = nullptr;
        for (const SOption& option : options)
            if (option.name == word) known = &option;
        if (known == nullptr) {
            const std::string program = std::filesystem::path(argv[0]).filename().string();
            std::fprintf(stderr, "%s: unknown option %s\n%.*s\n", program.c_str(), argv[i],
                         static_cast<int>(usage.size()), usage.data());
            return 2;
        }
        if (known->takesValue) ++i;
    }
    return std::nullopt;
}

// For a program that takes exactly `names` file or folder names and no
// option: CheckOptions, then the usage on the standard error and exit status
// 2 when the number of words is not that.
inline std::optional<int> CheckNames(int argc, char** argv, std::string_view usage, int names) {
    if (const std::optional<int> status = CheckOptions(argc, argv, usage)) return status;
    if (argc == names + 1) return std::nullopt;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(usage.size()), usage.data());
    return 2;
}

}  // namespace tools
