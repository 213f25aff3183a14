// The text form of a track: one gate per line, with or without the starred
// header that switches to the scaled number form. The text is read as a
// bounded view (a file's bytes carry no terminating NUL), so the parser
// never looks past its end.
#include <cstdint>
#include <optional>

#include "Zandrift/track/trackfile.h"

namespace trackfile {
namespace {

constexpr int kHeaderStars = 5;
constexpr std::int64_t kLargest = 2147483647;  // so that kind + 1 - 1 stays an int32

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The position after the line break(s) that end the line holding `pos`.
std::size_t NextLine(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !IsLineBreak(text[pos]))
        ++pos;
    while (pos < text.size() && IsLineBreak(text[pos]))
        ++pos;
    return pos;
}

// One decimal integer as "%d" reads it: blanks, an optional sign, digits.
std::optional<std::int32_t> ParseInt(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) negative = line[pos++] == '-';
    const std::size_t first = pos;
    std::int64_t value = 0;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
        value = value * 10 + (line[pos] - '0');
        if (value > kLargest) return std::nullopt;
    }
    if (pos == first) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The first four comma-separated integers of a line; what follows them (the
// plain form's ignored fifth number) is not read.
std::optional<std::array<std::int32_t, 4>> ParseGateLine(std::string_view line) {
    std::array<std::int32_t, 4> numbers{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0 && (pos >= line.size() || line[pos++] != ',')) return std::nullopt;
        const std::optional<std::int32_t> number = ParseInt(line, pos);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

// The header form stores length and width times 10, and the height times 10
// except for turn gates, whose height is an angle.
GateRecord MakeGate(const std::array<std::int32_t, 4>& n, bool scaled) {
    GateRecord gate;
    gate.kind = n[0] - 1;
    const int scale = scaled ? 10 : 1;
    gate.length = n[1] / scale;
    gate.height = gate.kind == kMinProfileKind ? n[2] : n[2] / scale;
    gate.width = n[3] / scale;
    return gate;
}

TextTrackResult Refuse(std::string_view name, std::string_view reason) {
    TextTrackResult result;
    result.error = InvalidTrackMessage(name, reason);
    return result;
}

// The start of a line as the message quotes it: printable ASCII, other
// bytes as '?', cut after a few dozen characters.
std::string Quote(std::string_view line) {
    constexpr std::size_t kShown = 40;
    std::string text;
    for (const char c : line.substr(0, kShown))
        text.push_back(c >= ' ' && c <= '~' ? c : '?');
    if (line.size() > kShown) text += "...";
    return "\"" + text + "\"";
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The number of line breaks in `text`; CR LF counts as one.
int CountLineBreaks(std::string_view text) {
    int breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++breaks;
    }
    return breaks;
}

// Skips the header; nullopt when the first line starts a header that holds
// fewer than five stars (it would swallow the whole file).
std::optional<std::size_t> SkipHeader(std::string_view text) {
    int stars = 0;
    std::size_t pos = 0;
    while (pos < text.size() && stars < kHeaderStars) {
        if (text[pos++] == '*') ++stars;
    }
    if (stars < kHeaderStars) return std::nullopt;
    return NextLine(text, pos);
}

}  // namespace

TextTrackResult ParseTextTrack(std::string_view text, std::string_view name) {
    const bool header = !text.empty() && text[0] == '*';
    std::size_t pos = 0;
    if (header) {
        const std::optional<std::size_t> body = SkipHeader(text);
        if (!body) return Refuse(name, "its header holds fewer than five '*'");
        pos = *body;
    }
    TextTrackResult result;
    while (pos < text.size() && text[pos] != '*') {
        std::size_t end = pos;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        const std::string_view line = text.substr(pos, end - pos);
        pos = NextLine(text, end);
        if (IsBlank(line)) continue;
        // A line that holds no gate would cut the course short: the whole
        // file is refused rather than raced as a shorter course.
        const auto numbers = ParseGateLine(line);
        if (!numbers) {
            const int number = CountLineBreaks(text.substr(0, end)) + 1;
            return Refuse(name, "line " + std::to_string(number) + " " + Quote(line) + " is not a gate");
        }
        const GateRecord gate = MakeGate(*numbers, header);
        const std::string problem = CheckGate(gate, result.gates.size());
        if (!problem.empty()) return Refuse(name, problem);
        result.gates.push_back(gate);
    }
    if (result.gates.empty()) return Refuse(name, "it holds no gate");
    const std::string problem = CheckCourse(result.gates, CourseTerrain{});
    if (!problem.empty()) return Refuse(name, problem);
    result.ok = true;
    return result;
}

std::string FormatTextTrack(const std::vector<GateRecord>& gates) {
    std::string text;
    for (const GateRecord& gate : gates) {
        text += std::to_string(gate.kind + 1) + "," + std::to_string(gate.length) + "," +
                std::to_string(gate.height) + "," + std::to_string(gate.width) + ",0\n";
    }
    return text;
}

}  // namespace trackfile
