#include "platform/framework/options.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "platform/core/text.h"

namespace framework {
namespace {

// Splits at blanks outside double quotes.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r'))
            ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') quoted = !quoted;
            if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) break;
        }
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    if (text.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        // strtof: from_chars for floats is not in every standard library.
        const std::string copy(text);
        char* end = nullptr;
        value = std::strtof(copy.c_str(), &end);
        return end == copy.c_str() + copy.size();
    } else {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    }
}

enum class Kind { Flag, Int, Float, Ignored };

struct OptionSpec {
    const char* name;
    Kind kind;
    bool Options::*flag = nullptr;
    std::optional<int> Options::*intValue = nullptr;
    std::optional<float> Options::*floatValue = nullptr;
    int minimum = std::numeric_limits<int>::min();  // smaller whole numbers are out of range
    int maximum = std::numeric_limits<int>::max();  // larger ones too: only the window's sides have one
};

const OptionSpec kOptions[] = {
    {"windowed", Kind::Flag, &Options::windowed},
    {"fullscreen", Kind::Flag, &Options::fullscreen},
    {"headless", Kind::Flag, &Options::headless},
    {"noerrormsgboxes", Kind::Flag, &Options::noErrorMessageBoxes},
    {"width", Kind::Int, nullptr, &Options::width, nullptr, 1, kMaxBackBufferSide},
    {"height", Kind::Int, nullptr, &Options::height, nullptr, 1, kMaxBackBufferSide},
    {"startx", Kind::Int, nullptr, &Options::startX},
    {"starty", Kind::Int, nullptr, &Options::startY},
    {"quitafterframe", Kind::Int, nullptr, &Options::quitAfterFrame, nullptr, 0},
    {"adapter", Kind::Int, nullptr, &Options::adapter, nullptr, 0},
    {"constantframetime", Kind::Float, nullptr, nullptr, &Options::constantFrameTime},
    {"forcehal", Kind::Ignored},
    {"forceref", Kind::Ignored},
    {"forcepurehwvp", Kind::Ignored},
    {"forcehwvp", Kind::Ignored},
    {"forceswvp", Kind::Ignored},
};

const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (platform::EqualsNoCase(name, spec.name)) return &spec;
    }
    return nullptr;
}

// Applies one option word; false when the word is not a framework option.
bool ApplyOption(std::string_view word, Options& options) {
    if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) return false;
    const std::string_view body = word.substr(1);
    const std::size_t colon = body.find(':');
    const std::string_view name = body.substr(0, colon);
    const OptionSpec* spec = FindOption(name);
    if (!spec) return false;
    const bool hasValue = colon != std::string_view::npos;
    const std::string_view value = hasValue ? body.substr(colon + 1) : std::string_view();
    switch (spec->kind) {
        case Kind::Flag:
            options.*(spec->flag) = true;
            return true;
        case Kind::Ignored:
            return true;
        case Kind::Int: {
            int number = 0;
            if (!ParseNumber(value, number) || number < spec->minimum) {
                options.problems.push_back(std::string(word));
                return true;
            }
            if (number > spec->maximum) {
                options.problems.push_back(std::string(word) + " (the graphics device draws at most " +
                                           std::to_string(spec->maximum) + " pixels a side)");
                return true;
            }
            options.*(spec->intValue) = number;
            return true;
        }
        case Kind::Float: {
            float number = 0;
            if (!ParseNumber(value, number) || !(number > 0)) {
                options.problems.push_back(std::string(word));
                return true;
            }
            options.*(spec->floatValue) = number;
            return true;
        }
    }
    return false;
}

}  // namespace

Options ParseOptions(std::string_view commandLine) {
    Options options;
    for (std::string_view word : SplitWords(commandLine)) {
        if (ApplyOption(word, options)) continue;
        if (!options.remaining.empty()) options.remaining += ' ';
        options.remaining += word;
    }
    return options;
}

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace framework
