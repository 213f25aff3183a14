// The `zd` functions of the AI host and the computer bikes' AI: creating the
// host, setting its six parameters and giving a computer bike its AI.
#include <lua.hpp>

#include <array>
#include <string>
#include <string_view>

#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"

namespace {

int BikeAIHelperCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0);
    if (app) app->m_BikeAIHelper.Create(app);
    return NoResult(L);
}

int BikeAIHelperSetParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, CBikeAIHelper::kParameters);
    std::array<float, CBikeAIHelper::kParameters> values{};
    for (int i = 0; i < CBikeAIHelper::kParameters; ++i)
        values[static_cast<std::size_t>(i)] = ArgFloat(L, i + 1);
    if (app) app->m_BikeAIHelper.SetParameters(values);
    return NoResult(L);
}

// A number (or a text that reads as one) picks the n-th AI file of the
// folder "ai"; any other text is the file name itself.
std::string AIFileArg(lua_State* L, int arg) {
    if (lua_isnumber(L, arg)) return FindAIFile(ArgInt(L, arg));
    const std::string name = luaL_checkstring(L, arg);
    return name.substr(0, 259);
}

int ComputerBikeCreateAI(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    const int index = ArgInt(L, 1) - 1;
    const std::string aiFile = AIFileArg(L, 2);
    const int load = ArgInt(L, 3);
    CBike* bike = app ? app->GetBike(index) : nullptr;
    if (bike && bike->IsComputer()) static_cast<CComputerBike*>(bike)->CreateAIFromFile(aiFile, load);
    lua_pushstring(L, aiFile.c_str());
    return 1;
}

constexpr luaL_Reg kAIFunctions[] = {
    {"BikeAIHelperCreate", BikeAIHelperCreate},
    {"BikeAIHelperSetParameters", BikeAIHelperSetParameters},
    {"ComputerBikeCreateAI", ComputerBikeCreateAI},
};

}  // namespace

lua_CFunction FindAIScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kAIFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
