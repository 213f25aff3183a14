// The options of a tool's or a benchmark's command line. These programs take
// file and folder names where they stand; a word starting with '-' that the
// program does not know is a mistake (a misspelt option, "--help" asked of a
// program that would take it for an output file), never a name to write to.
//
// Every such program reads its command line with a COptionParser, which
// reads a whole command line at once: options wherever they stand, each value
// checked against its type and range, and the plain words in their order,
// each read the same way. Any mistake ends the program with the reason and
// the usage before it does any work.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace tools {

namespace detail {

inline std::string ProgramName(const char* argv0) {
    return std::filesystem::path(argv0 != nullptr ? argv0 : "").filename().string();
}

inline void PrintUsage(std::FILE* to, std::string_view usage) {
    std::fprintf(to, "%.*s\n", static_cast<int>(usage.size()), usage.data());
}

inline bool IsHelp(std::string_view word) {
    return word == "-h" || word == "--help";
}

// A number as "%.10g" prints it: 0.01, 1000, 10000000.
inline std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace detail

// An option's word, and whether the word after it is its value, for a program
// that names its options once and hands them to a COptionParser.
struct SOption {
    std::string_view name;
    bool takesValue = false;
};

// Reads the text of a value into its variable. Empty when it did; else what
// the value must be ("a whole number of 0 to 10"), and the variable is left
// as it was. The empty text is no value of any kind: a reader given it
// answers what the value must be.
using ValueReader = std::function<std::string(std::string_view text)>;

// A whole number of least to most, written in decimal digits alone (no
// sign, no spaces), a leading '-' for a negative one.
template <typename T>
ValueReader WholeNumber(T& into, T least, T most) {
    static_assert(std::is_integral_v<T> && (std::is_signed_v<T> || sizeof(T) < sizeof(long long)));
    return [&into, least, most](std::string_view text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || value < static_cast<long long>(least) ||
            value > static_cast<long long>(most))
            return "a whole number of " + std::to_string(least) + " to " + std::to_string(most);
        into = static_cast<T>(value);
        return "";
    };
}

// A number of least to most in decimal (1, 0.5, 2e3); never infinite or
// not a number.
inline ValueReader Number(double& into, double least, double most) {
    return [&into, least, most](std::string_view text) -> std::string {
        double value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < least ||
            value > most)
            return "a number of " + detail::NumberText(least) + " to " + detail::NumberText(most);
        into = value;
        return "";
    };
}

// Any text but the empty one: a name; `what` says what it names ("a file").
inline ValueReader Text(std::string& into, std::string what) {
    return [&into, what = std::move(what)](std::string_view text) -> std::string {
        if (text.empty()) return what;
        into = text;
        return "";
    };
}

// A command line's options, taken wherever they stand, and its plain words.
// Each option is given once at most; the word after an option that takes a
// value is its value, taken as it is (even when it starts with '-'). Every
// refusal prints "<program>: <reason>" and the usage on the standard error
// and gives exit status 2; -h and --help print the usage on the standard
// output and give 0. The variables bound to the options must outlive the
// parser.
class COptionParser {
public:
    // A plain word's name (as the usage shows it) and how to read it.
    struct SWord {
        std::string_view name;
        ValueReader read;
    };

    explicit COptionParser(std::string_view usage) : m_Usage(usage) {}

    // An option without a value: `into` becomes true when it is given.
    COptionParser& Flag(std::string_view name, bool& into) {
        m_Options.push_back({name, nullptr, &into});
        return *this;
    }
    // An option whose value `read` checks and stores.
    COptionParser& Value(std::string_view name, ValueReader read) {
        m_Options.push_back({name, std::move(read), nullptr});
        return *this;
    }

    // Reads argv[1..argc): nothing when every option was known and its value
    // good (the plain words are then in Words()); else the exit status.
    std::optional<int> Parse(int argc, char** argv) {
        m_Program = detail::ProgramName(argc > 0 ? argv[0] : nullptr);
        for (int i = 1; i < argc; ++i) {
            const std::string_view word = argv[i];
            if (word.empty() || word.front() != '-') {
                m_Words.emplace_back(word);
                continue;
            }
            if (detail::IsHelp(word)) {
                detail::PrintUsage(stdout, m_Usage);
                return 0;
            }
            const SOptionSpec* option = Find(word);
            if (option == nullptr) return Refuse("unknown option " + std::string(word));
            if (Given(word)) return Refuse(std::string(word) + " is given twice");
            m_Given.emplace_back(word);
            if (option->m_pFlag != nullptr) {
                *option->m_pFlag = true;
                continue;
            }
            if (i + 1 == argc) return Refuse(std::string(word) + " takes " + option->m_Read(""));
            const std::string_view value = argv[++i];
            if (std::string what = option->m_Read(value); !what.empty())
                return Refuse(std::string(word) + " takes " + what + ", not \"" + std::string(value) + "\"");
        }
        return std::nullopt;
    }

    // Reads the whole command line: Parse, then the plain words from the
    // first on as ReadWords does. A word not given leaves its variable as it
    // was, so a variable's first value is the word's default.
    std::optional<int> Parse(int argc, char** argv, std::initializer_list<SWord> words,
                             std::size_t required) {
        if (const std::optional<int> status = Parse(argc, argv)) return status;
        return ReadWords(0, words, required);
    }

    // Whether the option was on the command line.
    bool Given(std::string_view name) const {
        for (const std::string& given : m_Given)
            if (given == name) return true;
        return false;
    }
    // The options on the command line, in their order.
    const std::vector<std::string>& GivenOptions() const { return m_Given; }
    // The words that are neither options nor their values, in their order.
    const std::vector<std::string>& Words() const { return m_Words; }

    // Reads the plain words from the `first` on with `words`, in order: the
    // first `required` of them must be there. More words than `words` are
    // refused unless `more` (the caller reads them from Words()). Nothing
    // when every word was read; else the exit status.
    std::optional<int> ReadWords(std::size_t first, std::initializer_list<SWord> words, std::size_t required,
                                 bool more = false) const {
        std::size_t at = first;
        for (const SWord& word : words) {
            if (at >= m_Words.size()) {
                if (at - first < required) return Refuse(std::string(word.name) + " is missing");
                return std::nullopt;
            }
            if (std::string what = word.read(m_Words[at]); !what.empty())
                return Refuse(std::string(word.name) + " must be " + what + ", not \"" + m_Words[at] + "\"");
            ++at;
        }
        if (!more && at < m_Words.size()) return Refuse("one word too many: \"" + m_Words[at] + "\"");
        return std::nullopt;
    }

    // Prints "<program>: <reason>" and the usage on the standard error: 2.
    int Refuse(const std::string& reason) const {
        std::fprintf(stderr, "%s: %s\n", m_Program.c_str(), reason.c_str());
        detail::PrintUsage(stderr, m_Usage);
        return 2;
    }

private:
    struct SOptionSpec {
        std::string_view m_Name;
        ValueReader m_Read;  // an option with a value
        bool* m_pFlag;       // or a flag
    };

    const SOptionSpec* Find(std::string_view name) const {
        for (const SOptionSpec& option : m_Options)
            if (option.m_Name == name) return &option;
        return nullptr;
    }

    std::string_view m_Usage;
    std::string m_Program;
    std::vector<SOptionSpec> m_Options;
    std::vector<std::string> m_Given;
    std::vector<std::string> m_Words;
};

}  // namespace tools
