// The settings file "scripts/config.lua": a Lua script defining InitApp,
// which sets the start-up and menu globals the next run begins with.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct lua_State;

struct SConfigValues {
    int fullScreen = 0;
    int paddle = 0;
    int width = 0, height = 0;
    float soundVolume = 0;
    int numBikes = 0;
    int player = 0;  // "Human Player ?": 0 or 1
    std::string playerName;
    int trackMenuIndex = 0;
    int skinningMethod = 0;
    int training = 0;  // 1 records the player's races into the training set, else 0
    std::string trainingSet;
    // The Advanced AI page's other choices, (global, value) in the order
    // written; a choice the run does not have is left out.
    std::vector<std::pair<std::string, std::string>> advancedAI;
    std::array<std::string, 20> aiFiles;
    std::array<int, 20> bikes{};
    std::array<int, 20> bikers{};
};

// A Lua string literal: quotes, backslashes and control bytes escaped, so
// the file stays a script Lua can run whatever a name holds.
std::string LuaQuote(std::string_view text);
// The file's text (line ends "\n").
std::string FormatConfig(const SConfigValues& values);

// Registers SetDamagedSettingsAside(), which the start script calls when
// "scripts/config.lua" fails to run: it moves the file to a free name
// beside it ("scripts/config.lua.damaged", then ".damaged.2", ...) without
// replacing anything, and returns the new name; false when there is no such
// file; nil and the reason when it could not be moved (the file stays).
void RegisterSettingsFunctions(lua_State* L);
