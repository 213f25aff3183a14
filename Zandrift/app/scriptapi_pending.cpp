// The `zd` functions of the computer bikes, plug-ins and genetic algorithm that are
// not functional yet. Each one already
// checks its argument count as its final form will, logs once per scene
// that it is not available yet, and returns a neutral value, so scene
// scripts written for the whole API run unchanged meanwhile.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Neural/diagnostics.h"
#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"

namespace {

constexpr int kExactly = -1;    // maximum: exactly the minimum
constexpr int kOpen = -2;       // maximum: any count from the minimum up
constexpr int kUnchecked = -3;  // minimum: the count is not checked

// What a pending function gives the script.
enum class Result { None, Number, Text };

struct SPendingFunction {
    const char* name;
    int minimum;
    int maximum;
    Result result = Result::None;
    double value = 0;  // the number pushed for Result::Number
};

constexpr SPendingFunction kPending[] = {
    // Bikes, computer bikes, plug-ins and the genetic algorithm.
    {"ComputerBikeGenerateFromTrainingSet", 3, kExactly},
    {"GACreate", kUnchecked, kOpen},
};

void CheckPendingArgs(lua_State* L, const SPendingFunction& function) {
    if (function.minimum == kUnchecked) return;
    const int count = lua_gettop(L);
    CheckArgs(L, function.minimum,
              function.maximum == kOpen ? std::max(count, function.minimum) : function.maximum);
}

void ReportPending(CZandrift* app, const char* name) {
    if (!app) return;
    std::vector<std::string>& reported = app->m_ReportedStubs;
    if (std::find(reported.begin(), reported.end(), name) != reported.end()) return;
    reported.emplace_back(name);
    DebugTrace("zd.%s: not available yet.\n", name);
}

template <std::size_t I>
int PendingFunction(lua_State* L) {
    const SPendingFunction& function = kPending[I];
    CheckPendingArgs(L, function);
    ReportPending(CZandrift::FromLua(L), function.name);
    switch (function.result) {
        case Result::Number:
            return PushNumber(L, function.value);
        case Result::Text:
            lua_pushstring(L, "");
            return 1;
        case Result::None:
            break;
    }
    return NoResult(L);
}

template <std::size_t... I>
constexpr std::array<lua_CFunction, sizeof...(I)> MakePendingFunctions(std::index_sequence<I...>) {
    return {PendingFunction<I>...};
}

constexpr auto kPendingFunctions = MakePendingFunctions(std::make_index_sequence<std::size(kPending)>());

}  // namespace

lua_CFunction FindPendingScriptFunction(const char* name) {
    for (std::size_t i = 0; i < std::size(kPending); ++i)
        if (std::string_view(kPending[i].name) == name) return kPendingFunctions[i];
    return nullptr;
}
