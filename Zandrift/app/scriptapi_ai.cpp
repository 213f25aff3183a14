// The `zd` functions of the AI host and the computer bikes' AI: creating the
// host, setting its six parameters, giving a computer bike its AI, training
// an AI from a training set, asking whether an AI offers the genetic
// algorithm weights, checking a training set and an AI file before a scene
// is built on them, and starting the genetic algorithm.
#include <lua.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/trainingset.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"

namespace {

int BikeAIHelperCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0);
    if (app) app->m_BikeAIHelper.Create(app);
    return NoResult(L);
}

int BikeAIHelperSetParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, CBikeAIHelper::kParameters);
    CCheckedArgs args(L);
    std::array<float, CBikeAIHelper::kParameters> values{};
    for (int i = 0; i < CBikeAIHelper::kParameters; ++i)
        values[static_cast<std::size_t>(i)] = args.Finite(i + 1);
    if (app && args.Ok()) app->m_BikeAIHelper.SetParameters(values);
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
    const int index = ArgBikeIndex(L, 1);
    const std::string aiFile = AIFileArg(L, 2);
    const int load = ArgInt(L, 3);
    CBike* bike = app ? app->GetBike(index) : nullptr;
    if (bike && bike->IsComputer()) static_cast<CComputerBike*>(bike)->CreateAIFromFile(aiFile, load);
    lua_pushstring(L, aiFile.c_str());
    return 1;
}

// 1 when the computer bike's AI offers the genetic algorithm weights to
// tune, else 0 (no such bike, no AI, or a plug-in that keeps its weights to
// itself, as the evolving plug-in's populations do).
int ComputerBikeCanBeOptimised(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    CBike* bike = app ? app->GetBike(ArgBikeIndex(L, 1)) : nullptr;
    CComputerBike* computer = bike && bike->IsComputer() ? static_cast<CComputerBike*>(bike) : nullptr;
    const bool offers = computer && computer->CanBeOptimised() && computer->GetNumberOfWeights() > 0;
    lua_pushinteger(L, offers ? 1 : 0);
    return 1;
}

// Runs once the plug-in's own training jobs are done (jobs run in queue
// order): every other bike recreates its AI from the first bike's AI file,
// so all computer bikes race with the newly generated AI. A plug-in that
// goes on learning while the race runs (the plain network plug-in) saves the
// file only then: the other bikes keep what they have, and the scene gives
// them the file once it is there.
int RecreateAIsFromFirstBike(void* data, char* /*text*/, float* /*progress*/, int /*steps*/) {
    CZandrift* app = static_cast<CZandrift*>(data);
    CBike* first = app->m_pBike.GetSize() > 0 ? app->m_pBike[0] : nullptr;
    if (!first || !first->IsComputer()) return 1;
    const std::string aiFile = static_cast<CComputerBike*>(first)->m_szAIFileName;
    if (!platform::FileExists(aiFile)) return 1;
    std::vector<CComputerBike*> others;
    for (int i = 1; i < app->m_pBike.GetSize(); ++i)
        if (app->m_pBike[i] && app->m_pBike[i]->IsComputer())
            others.push_back(static_cast<CComputerBike*>(app->m_pBike[i]));
    for (CComputerBike* bike : others)
        bike->DestroyAI();
    for (CComputerBike* bike : others)
        bike->CreateAIFromFile(aiFile, 1);
    return 1;
}

int ComputerBikeGenerateFromTrainingSet(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    const std::string trainingSet = luaL_checkstring(L, 1);
    const std::string plugin = luaL_checkstring(L, 2);
    const std::string aiFile = luaL_checkstring(L, 3);
    CBike* first = app->m_pBike.GetSize() > 0 ? app->m_pBike[0] : nullptr;
    if (!first || !first->IsComputer()) return NoResult(L);
    app->InvalidateDeviceObjects();
    // A plug-in that cannot generate the AI has been reported; the other
    // bikes then keep their AIs.
    if (static_cast<CComputerBike*>(first)->GenerateFromTrainingSet(trainingSet, plugin, aiFile))
        AddProgressBar(RecreateAIsFromFirstBike, app, 1, 0, app);
    app->RestoreDeviceObjects();
    return NoResult(L);
}

// (trainingSet, plugin, aiFile, minSamples): the first bike, a computer
// bike, makes the AI file behind the loading screen (see
// CComputerBike::GenerateAIFile). Answers 1 and "" when the work started,
// else 0 and the line that says why it cannot.
int ComputerBikeGenerateAIFile(lua_State* L) {
    CZandrift* app = CheckArgs(L, 4);
    const std::string trainingSet = luaL_checkstring(L, 1);
    const std::string plugin = luaL_checkstring(L, 2);
    const std::string aiFile = luaL_checkstring(L, 3);
    const int minSamples = std::max(ArgInt(L, 4), 1);
    CBike* first = app && app->m_pBike.GetSize() > 0 ? app->m_pBike[0] : nullptr;
    std::string error = "The first bike is no computer bike to generate " + aiFile + ".";
    bool started = false;
    if (first && first->IsComputer()) {
        app->InvalidateDeviceObjects();
        started = static_cast<CComputerBike*>(first)->GenerateAIFile(
            trainingSet, plugin, aiFile, static_cast<std::size_t>(minSamples), &error);
        app->RestoreDeviceObjects();
    }
    lua_pushnumber(L, started ? 1 : 0);
    lua_pushstring(L, started ? "" : error.c_str());
    return 2;
}

// (trainingSet): 1 when the training set can teach an AI: it is there, can
// be read whole, is neither cut off nor damaged, was recorded on tracks that
// are there and holds a sample (CheckTrainingSetForAI). Else an "Error" box
// names the file and what is wrong with it, and 0: a scene checks the set
// before it builds anything that would use it.
int TrainingSetCheck(lua_State* L) {
    CheckArgs(L, 1);
    const STrainingSetCheck check = CheckTrainingSetForAI(luaL_checkstring(L, 1), 1);
    if (!check.m_Error.empty()) platform::ShowMessage("Error", check.m_Error);
    return PushNumber(L, check.m_Error.empty() ? 1 : 0);
}

// (trainingSet, minSamples): nil and the track of its first recording when
// the set can teach an AI (CheckTrainingSetForAI), else the line that says
// why not. A scene asks before it builds anything on the set's track.
int TrainingSetCheckForAI(lua_State* L) {
    CheckArgs(L, 2);
    const std::string trainingSet = luaL_checkstring(L, 1);
    const STrainingSetCheck check =
        CheckTrainingSetForAI(trainingSet, static_cast<std::size_t>(std::max(ArgInt(L, 2), 0)));
    if (!check.m_Error.empty()) {
        lua_pushstring(L, check.m_Error.c_str());
        return 1;
    }
    lua_pushnil(L);
    lua_pushstring(L, check.m_TrackName.c_str());
    return 2;
}

// (aiFile): nil when the genetic algorithm can tune the AI file, else the
// line that says why not (CBikeAIHelper::CheckAIFileForGA). The plug-ins
// are loaded for the question when the scene has not loaded them yet.
int AIFileCheckForGA(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    const std::string aiFile = luaL_checkstring(L, 1);
    CBikeAIHelper& host = app->m_BikeAIHelper;
    if (!host.IsCreated()) host.Create(app);
    const std::string problem = host.CheckAIFileForGA(aiFile);
    if (problem.empty()) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, problem.c_str());
    }
    return 1;
}

// Any arguments; they are not read.
int GACreate(lua_State* L) {
    if (CZandrift* app = CZandrift::FromLua(L)) app->CreateGA();
    return NoResult(L);
}

constexpr luaL_Reg kAIFunctions[] = {
    {"BikeAIHelperCreate", BikeAIHelperCreate},
    {"BikeAIHelperSetParameters", BikeAIHelperSetParameters},
    {"ComputerBikeCreateAI", ComputerBikeCreateAI},
    {"ComputerBikeGenerateFromTrainingSet", ComputerBikeGenerateFromTrainingSet},
    {"ComputerBikeCanBeOptimised", ComputerBikeCanBeOptimised},
    {"ComputerBikeGenerateAIFile", ComputerBikeGenerateAIFile},
    {"TrainingSetCheckForAI", TrainingSetCheckForAI},
    {"AIFileCheckForGA", AIFileCheckForGA},
    {"GACreate", GACreate},
    {"TrainingSetCheck", TrainingSetCheck},
};

}  // namespace

lua_CFunction FindAIScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kAIFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
