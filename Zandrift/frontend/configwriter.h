// The settings file "scripts/config.lua": a Lua script defining InitApp,
// which sets the start-up and menu globals the next run begins with.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct SConfigValues {
    int fullScreen = 0;
    int paddle = 0;
    int width = 0, height = 0;
    float soundVolume = 0;
    int numBikes = 0;
    std::string playerName;
    int trackMenuIndex = 0;
    int skinningMethod = 0;
    std::array<std::string, 20> aiFiles;
    std::array<int, 20> bikes{};
    std::array<int, 20> bikers{};
};

// A Lua string literal: quotes, backslashes and control bytes escaped, so
// the file stays a script Lua can run whatever a name holds.
std::string LuaQuote(std::string_view text);
// The file's text (line ends "\n").
std::string FormatConfig(const SConfigValues& values);
