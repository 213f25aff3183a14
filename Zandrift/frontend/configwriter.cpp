// Writing "scripts/config.lua" from the device settings, the application
// and the menus' Lua globals.
#include "Zandrift/frontend/configwriter.h"

#include <lua.hpp>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/frontend/menus.h"
#include "platform/core/paths.h"

namespace {

constexpr const char* kConfigFile = "scripts/config.lua";
constexpr const char* kDamagedSuffix = ".damaged";
constexpr const char* kAskComment = ";\t-- 0 no, 1 yes, 2 ask default no, 3 ask default yes \n";
// The Advanced AI page's choices besides the recording: the set to generate
// from, the plug-in, the AI file to generate and the AI file to optimise.
constexpr const char* kAdvancedAIGlobals[] = {"g_pszGenerateTSFileName", "g_pszAIDllName", "g_pszAIFileName",
                                              "g_pszGAAIFile"};

template <class T, class Write>
std::string List(const std::array<T, 20>& values, Write write) {
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + write(values[i]);
    return text + "};\n";
}

int SetDamagedSettingsAside(lua_State* L) {
    const std::string movedTo = platform::MoveAside(kConfigFile, kDamagedSuffix);
    if (!movedTo.empty()) {
        lua_pushstring(L, movedTo.c_str());
        return 1;
    }
    if (errno == ENOENT) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushnil(L);
    lua_pushstring(L, std::strerror(errno));
    return 2;
}

}  // namespace

void RegisterSettingsFunctions(lua_State* L) {
    lua_register(L, "SetDamagedSettingsAside", SetDamagedSettingsAside);
}

std::string LuaQuote(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\%03u", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string FormatConfig(const SConfigValues& values) {
    char volume[64];
    // Lua reads a point as the decimal separator whatever the locale.
    std::snprintf(volume, sizeof(volume), "%f", static_cast<double>(values.soundVolume));
    for (char* c = volume; *c; ++c)
        if (*c == ',') *c = '.';
    const auto number = [](int value) { return std::to_string(value); };
    std::string text = "function InitApp()\n";
    text += "\tg_nFullScreen = " + number(values.fullScreen) + kAskComment;
    text += "\tg_nPaddle = " + number(values.paddle) + kAskComment;
    text += "\tg_nInitialScreenWidth = " + number(values.width) + ";\n";
    text += "\tg_nInitialScreenHeight = " + number(values.height) + ";\n";
    text += std::string("\tg_vInitialSoundVolume = ") + volume + ";\n";
    text += "\tg_nNumBikes = " + number(values.numBikes) + ";\n";
    text += "\tg_bPlayer = " + number(values.player) + ";\n";
    text += "\tg_pszPlayerName = " + LuaQuote(values.playerName) + ";\n";
    text += "\tg_nTrackMenuIndex = " + number(values.trackMenuIndex) + ";\n";
    text += "\tg_nSkinningMethod = " + number(values.skinningMethod) + ";\n";
    text += "\tg_nTraining = " + number(values.training) + ";\n";
    text += "\tg_pszTSFileName = " + LuaQuote(values.trainingSet) + ";\n";
    for (const auto& [global, value] : values.advancedAI)
        text += "\t" + global + " = " + LuaQuote(value) + ";\n";
    text +=
        "\tg_nAIMenuIndex = " + List(values.aiFiles, [](const std::string& file) { return LuaQuote(file); });
    text += "\tg_nBikeMenuIndex = " + List(values.bikes, number);
    text += "\tg_nBikerMenuIndex = " + List(values.bikers, number);
    return text + "end\n";
}

// Writes nothing (keeping the previous file) when a menu global is missing,
// or when the run never read the saved settings (g_bSettingsRead, set by the
// start script that reads them): the menu globals are then some other
// scene's defaults, not the player's choices. The file is replaced through a
// temporary file, so a failed write never leaves half a script behind.
// "Human Player ?" is saved as 0 or 1; of the training modes only recording
// (1) is a choice to keep, the others (2, 3) are one-shot actions saved as 0.
// The Advanced AI page's other choices are saved when the run has them (a
// file written before they were saved loads as before).
void CZandrift::WriteConfig() {
    SConfigValues values;
    lua_State* L = m_pLua;
    char name[CZandrift::kMaxScriptPath + 1] = "";
    char trainingSet[CZandrift::kMaxScriptPath + 1] = "";
    int settingsRead = 0;
    bool complete = LuaGetGlobalInt(L, &settingsRead, "g_bSettingsRead") && settingsRead != 0 &&
                    LuaGetGlobalInt(L, &values.trackMenuIndex, "g_nTrackMenuIndex") &&
                    LuaGetGlobalInt(L, &values.numBikes, "g_nNumBikes") &&
                    LuaGetGlobalInt(L, &values.player, "g_bPlayer") &&
                    LuaGetGlobalInt(L, &values.training, "g_nTraining") &&
                    LuaGetGlobalString(L, name, sizeof(name), "g_pszPlayerName") &&
                    LuaGetGlobalString(L, trainingSet, sizeof(trainingSet), "g_pszTSFileName");
    for (int i = 0; complete && i < 20; ++i)
        complete = LuaGetGlobalTableInt(L, &values.bikes[i], "g_nBikeMenuIndex", i + 1) &&
                   LuaGetGlobalTableInt(L, &values.bikers[i], "g_nBikerMenuIndex", i + 1);
    if (!complete) return;
    values.playerName = name;
    values.player = values.player != 0 ? 1 : 0;
    values.training = values.training == 1 ? 1 : 0;
    values.trainingSet = trainingSet;
    for (const char* global : kAdvancedAIGlobals) {
        char value[CZandrift::kMaxScriptPath + 1] = "";
        if (LuaGetGlobalString(L, value, sizeof(value), global))
            values.advancedAI.emplace_back(global, value);
    }
    values.fullScreen = GetFramework().IsFullScreen() ? 1 : 0;
    values.paddle = m_Paddle.IsCreated() ? 1 : 0;
    values.width = BackBufferWidth();
    values.height = BackBufferHeight();
    values.soundVolume = m_fSoundVolume;
    values.skinningMethod = m_nSkinningMethod;
    for (int i = 0; i < 20; ++i) {
        int n = 0;
        char file[CZandrift::kMaxScriptPath + 1] = "";
        if (LuaGetGlobalTableInt(L, &n, "g_nAIMenuIndex", i + 1))
            values.aiFiles[i] = FindAIFile(n);
        else if (LuaGetGlobalTableString(L, file, sizeof(file), "g_nAIMenuIndex", i + 1))
            values.aiFiles[i] = file;
    }
    platform::WriteFileAtomic(kConfigFile, FormatConfig(values));
}
