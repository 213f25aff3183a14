#include "platform/core/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/text.h"

// File format. "[Section]" lines open a section and "name=value" lines add
// values to it; values before any section header belong to the section "".
// The name ends at the first '=', so values may contain '='. Lines whose
// first non-blank character is ';' or '#' are comments; there are no comments
// after a value, so "Colour=#ff8000" keeps its '#'. Spaces and tabs around
// names, values and section names are trimmed.
//
// Text that would not survive that reading when written bare (leading or
// trailing blanks, a line break, a leading double quote; for names also '=',
// a leading '[', ';' or '#', or being empty) is written in double quotes with the escapes
// \\ \" \n \r \t. On reading, a quoted name, value or section name is
// unquoted; a value that merely starts with a quote but is not one complete
// quoted string is taken as written.

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

enum class Role { Section, Name, Value };

bool NeedsQuotes(std::string_view text, Role role) {
    if (text.empty()) return role == Role::Name;  // "=v" would be skipped as a broken line
    if (text.find_first_of("\r\n") != std::string_view::npos) return true;
    if (Trim(text).size() != text.size() || text.front() == '"') return true;
    if (role != Role::Name) return false;
    return text.find('=') != std::string_view::npos || text.front() == '[' || text.front() == ';' ||
           text.front() == '#';
}

struct Escape {
    char raw;
    char letter;  // written after a backslash
};
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'"', '"'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                          [c](const Escape& e) { return e.raw == c; });
        if (escape != std::end(kEscapes)) {
            out += '\\';
            out += escape->letter;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Encode(std::string_view text, Role role) {
    return NeedsQuotes(text, role) ? Quote(text) : std::string(text);
}

struct Unquoted {
    std::string text;
    std::size_t end;  // index just past the closing quote
};

// Reads a quoted string starting at text[0] == '"'; nullopt when it has no
// closing quote. An unknown escape is kept as written.
std::optional<Unquoted> ParseQuoted(std::string_view text) {
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return Unquoted{std::move(out), i + 1};
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char letter = text[++i];
        const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                          [letter](const Escape& e) { return e.letter == letter; });
        if (escape != std::end(kEscapes)) {
            out += escape->raw;
        } else {
            out += '\\';
            out += letter;
        }
    }
    return std::nullopt;
}

// Section names and values: unquoted when the whole text is one quoted string.
std::string Decode(std::string_view text) {
    if (text.empty() || text.front() != '"') return std::string(text);
    std::optional<Unquoted> quoted = ParseQuoted(text);
    if (!quoted || quoted->end != text.size()) return std::string(text);
    return std::move(quoted->text);
}

struct Entry {
    std::string name;
    std::string value;
};

// "name=value", the name possibly quoted; nullopt for other lines. Only a
// quoted name may be empty (the registry's unnamed default value).
std::optional<Entry> ParseEntry(std::string_view line) {
    if (line.front() == '"') {
        std::optional<Unquoted> quoted = ParseQuoted(line);
        const std::string_view rest = quoted ? Trim(line.substr(quoted->end)) : std::string_view();
        if (rest.starts_with('=')) return Entry{std::move(quoted->text), Decode(Trim(rest.substr(1)))};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string name(Trim(line.substr(0, equals)));
    if (name.empty()) return std::nullopt;
    return Entry{std::move(name), Decode(Trim(line.substr(equals + 1)))};
}

template <typename Map>
auto FindNoCase(Map& map, std::string_view key) {
    return std::find_if(map.begin(), map.end(),
                        [key](const auto& item) { return EqualsNoCase(item.first, key); });
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_dir;
    }
    return ".";
}

std::optional<std::uint32_t> ParseDword(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::string SettingsStore::DefaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string base = (configHome != nullptr && configHome[0] == '/') ? std::string(configHome)
                                                                             : HomeDirectory() + "/.config";
    return base + "/zandrift/settings.ini";
}

SettingsStore::SettingsStore(std::string path) : m_path(std::move(path)) {}

bool SettingsStore::Load() {
    std::string text;
    if (!ReadFileBytes(m_path, text)) {
        if (FileExists(m_path)) return false;
        m_sections.clear();
        return true;
    }

    SettingsStore loaded(m_path);
    std::string section;
    for (const std::string_view rawLine : SplitLines(text)) {
        const std::string_view line = Trim(rawLine);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Decode(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        if (std::optional<Entry> entry = ParseEntry(line))
            loaded.SetString(section, entry->name, entry->value);
    }
    m_sections = std::move(loaded.m_sections);
    return true;
}

bool SettingsStore::Save() const {
    std::string text;
    for (const auto& [section, values] : m_sections) {
        if (!text.empty()) text += '\n';
        if (!section.empty()) text += "[" + Encode(section, Role::Section) + "]\n";
        for (const auto& [name, value] : values) {
            text += Encode(name, Role::Name) + "=" + Encode(value, Role::Value) + "\n";
        }
    }
    const std::string target = ResolvePath(m_path);
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(target.substr(0, slash))) return false;
    return WriteFileAtomic(target, text);
}

std::optional<std::uint32_t> SettingsStore::GetDword(std::string_view section, std::string_view name) const {
    const std::optional<std::string> text = GetString(section, name);
    if (!text) return std::nullopt;
    return ParseDword(*text);
}

std::optional<std::string> SettingsStore::GetString(std::string_view section, std::string_view name) const {
    const auto sectionIt = FindNoCase(m_sections, section);
    if (sectionIt == m_sections.end()) return std::nullopt;
    const auto valueIt = FindNoCase(sectionIt->second, name);
    if (valueIt == sectionIt->second.end()) return std::nullopt;
    return valueIt->second;
}

void SettingsStore::SetDword(std::string_view section, std::string_view name, std::uint32_t value) {
    SetString(section, name, std::to_string(value));
}

// An existing section or value keeps the spelling it was first given.
void SettingsStore::SetString(std::string_view section, std::string_view name, std::string_view value) {
    auto sectionIt = FindNoCase(m_sections, section);
    if (sectionIt == m_sections.end())
        sectionIt = m_sections.emplace(std::string(section), std::map<std::string, std::string>{}).first;
    auto& values = sectionIt->second;
    auto valueIt = FindNoCase(values, name);
    if (valueIt == values.end()) valueIt = values.emplace(std::string(name), std::string()).first;
    valueIt->second = std::string(value);
}

}  // namespace platform
