// The words a bench program takes after its options, read strictly: a number
// must be the whole word and lie within its bounds, and no word may be
// missing or left over. A word that does not fit is a usage error, found
// before any work: the program prints which word and why, then its usage,
// and ends with kUsage.
#pragma once

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace bench {

// `word` as a number from `least` to `most`, the whole word and nothing else
// (T an integer type, or double for a number with a fraction); none
// otherwise.
template <typename T>
std::optional<T> ParseNumber(std::string_view word, T least, T most) {
    T value{};
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end || !(value >= least && value <= most))
        return std::nullopt;
    return value;
}

// The command line's words after the program's name, its options already
// taken out: argv[1] is the first.
class CArguments {
public:
    CArguments(int argc, char** argv, std::string_view usage)
        : m_nCount(argc - 1), m_pArgv(argv), m_Usage(usage) {}

    int Count() const { return m_nCount; }
    bool Has(int index) const { return index >= 1 && index <= m_nCount; }
    // argv[index], or `fallback` when the command line ends before it.
    std::string Word(int index, const std::string& fallback = "") const {
        return Has(index) ? m_pArgv[index] : fallback;
    }

    // A usage error unless `least` to `most` words were given.
    void Expect(int least, int most) {
        if (m_nCount < least) Fault("a word is missing");
        if (m_nCount > most) Fault("too many words: " + std::string(m_pArgv[most + 1]) + " and after");
    }

    // argv[index] as a number from `least` to `most` (`what` names it), or
    // `fallback` when there is no such word. A word that is no such number
    // is a usage error; `fallback` is returned then too.
    template <typename T>
    T Number(int index, const char* what, T least, T most, T fallback) {
        if (!Has(index)) return fallback;
        if (const std::optional<T> value = ParseNumber<T>(m_pArgv[index], least, most)) return *value;
        const char* kind = std::is_integral_v<T> ? "a whole number" : "a number";
        Fault(std::string(what) + " must be " + kind + " from " + Text(least) + " to " + Text(most) +
              ", not \"" + m_pArgv[index] + "\"");
        return fallback;
    }

    // True when every word fits; else prints the first fault and the usage
    // on the standard error.
    bool Fits() const {
        if (m_Fault.empty()) return true;
        const std::string program = std::filesystem::path(m_pArgv[0]).filename().string();
        std::fprintf(stderr, "%s: %s\n%.*s\n", program.c_str(), m_Fault.c_str(),
                     static_cast<int>(m_Usage.size()), m_Usage.data());
        return false;
    }

private:
    void Fault(const std::string& fault) {
        if (m_Fault.empty()) m_Fault = fault;
    }
    template <typename T>
    static std::string Text(T value) {
        char text[32];
        const auto [end, error] = std::to_chars(text, text + sizeof text, value);
        return error == std::errc() ? std::string(text, end) : "?";
    }

    int m_nCount;
    char** m_pArgv;
    std::string_view m_Usage;
    std::string m_Fault;
};

}  // namespace bench
