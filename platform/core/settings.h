// The settings store that stands in for the registry: an ini-style text file
// (sections of name=value lines) at $XDG_CONFIG_HOME/zandrift/settings.ini,
// falling back to ~/.config/zandrift/settings.ini. Values keep the names
// they have in the program ("nNumBikes", "TrackName", "Password Delay").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SettingsStore {
public:
    static std::string DefaultPath();

    explicit SettingsStore(std::string path = DefaultPath());

    // Reads the file. A missing file is an empty store (true); lines that are
    // not "name=value" or "[section]" are skipped. False only when the file
    // exists but cannot be read.
    bool Load();

    // Writes the whole store atomically (temporary file and rename), creating
    // the folder when needed. False, with the old file intact, on failure.
    bool Save() const;

    std::optional<std::uint32_t> GetDword(std::string_view section, std::string_view name) const;
    std::optional<std::string> GetString(std::string_view section, std::string_view name) const;
    void SetDword(std::string_view section, std::string_view name, std::uint32_t value);
    void SetString(std::string_view section, std::string_view name, std::string_view value);

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

}  // namespace platform
