#include "Neural/Neural.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "Neural/diagnostics.h"
#include "platform/core/dynlib.h"
#include "platform/core/messages.h"
#include "platform/math/math.h"

SHostFunctions g_Host;
SNeuralParameters g_NeuralParameters;
STrainingParameters g_TrainingParameters;
std::array<float, 6> g_Rewards{};
int g_nCurrentLine = 0;
std::vector<SNeural*> g_LiveAIs;
std::vector<float> g_LapTimes;
SNeural* g_pLoadingAI = nullptr;

namespace {

const SHostFunctions* g_pTestHost = nullptr;

constexpr const char* kHostSourceFile = "..\\Neural\\Neural";
constexpr int kFirstHostLine = 44;

// Where each name of the interface order is stored.
void** HostSlot(SHostFunctions& host, int index) {
    void** slots[] = {reinterpret_cast<void**>(&host.GetWayPointTransform),
                      reinterpret_cast<void**>(&host.GetWayPointPosition),
                      reinterpret_cast<void**>(&host.GetWayPointDirection),
                      reinterpret_cast<void**>(&host.GetWayPointWidth),
                      reinterpret_cast<void**>(&host.ImmediateDrawVertex),
                      reinterpret_cast<void**>(&host.ImmediateDrawLine),
                      reinterpret_cast<void**>(&host.ImmediateDrawText),
                      reinterpret_cast<void**>(&host.ImmediateDrawRectangle),
                      reinterpret_cast<void**>(&host.TerrainGetHeight),
                      reinterpret_cast<void**>(&host.TrackCreate),
                      reinterpret_cast<void**>(&host.TrackGetUniqueID),
                      reinterpret_cast<void**>(&host.TrackGetShortName),
                      reinterpret_cast<void**>(&host.TrackGetFileName),
                      reinterpret_cast<void**>(&host.GetForwardTransform),
                      reinterpret_cast<void**>(&host.GetAIVersion),
                      reinterpret_cast<void**>(&host.AddProgressBar),
                      reinterpret_cast<void**>(&host.ProfilerStart),
                      reinterpret_cast<void**>(&host.ProfilerStop),
                      reinterpret_cast<void**>(&host.GetOtherBikesInfo)};
    static_assert(std::size(slots) == std::size(kHostFunctionNames));
    return slots[index];
}

float Clamped(float value, float limit) {
    return std::clamp(value, -limit, limit);
}

// Controls reach the physics: never NaN or infinite, never outside [-1, 1].
float SafeControl(float value) {
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

float OutputOrZero(const std::vector<float>& outputs, std::size_t i) {
    return i < outputs.size() ? outputs[i] : 0.0f;
}

math::Matrix InverseOrIdentity(const math::Matrix& m) {
    return math::MatrixInverse(m).value_or(math::Matrix{});
}

math::Vec3 Forward(const SBikeState& state) {
    return -ToVec3(state.m_vYAxis);
}

void AppendVec3(std::vector<float>& values, const math::Vec3& v) {
    values.push_back(v.x);
    values.push_back(v.y);
    values.push_back(v.z);
}

// ---- Lua library "Neural" ----

float ToFloat(double value) {
    return static_cast<float>(value);
}

int ToInt(double value) {
    return static_cast<int>(value);
}

bool ValidNetworkParameters(const SNeuralParameters& p) {
    return p.m_fA != 0 && p.m_fB != 0 && p.m_fR > 0 && p.m_fH >= 0 && p.m_fU != 0 && p.m_nHiddenLayers >= 0 &&
           p.m_nHiddenLayers <= 16 && p.m_nHiddenNeurons >= 0 && p.m_nHiddenNeurons <= 4096 &&
           (p.m_nHiddenLayers == 0 || p.m_nHiddenNeurons > 0);
}

int LuaSetParameters(lua_State* L) {
    CheckLuaArgs(L, 12, -1);
    double n[12];
    if (!ReadScriptNumbers(L, "Neural.SetParameters", 12, n)) return 0;
    SNeuralParameters p = g_NeuralParameters;
    p.m_nHiddenLayers = ToInt(n[0]);
    p.m_nHiddenNeurons = ToInt(n[1]);
    p.m_fB = ToFloat(n[2]);
    p.m_fR = ToFloat(n[3]);
    p.m_fH = ToFloat(n[4]);
    p.m_fS = ToFloat(n[5]);
    p.m_fG = ToFloat(n[6]);
    p.m_fD = ToFloat(n[7]);
    p.m_fA = ToFloat(n[8]);
    p.m_fU = ToFloat(n[9]);
    p.m_bFourOutputs = ToInt(n[10]);
    p.m_bForwardFrame = ToInt(n[11]);
    if (!ValidNetworkParameters(p)) {
        LuaError(
            "Neural.SetParameters: A, B and U must be nonzero, R positive, H not negative and the layer "
            "sizes sensible; the parameters are left as they were.");
        return 0;
    }
    g_NeuralParameters = p;
    return 0;
}

// Reads up to maxNumbers numbers (the box has been shown for more); -1 when
// one of them is refused.
int ReadNumbers(lua_State* L, const char* function, int maxNumbers, float* out) {
    const int count = std::min(lua_gettop(L), maxNumbers);
    std::vector<double> numbers(static_cast<std::size_t>(count));
    if (!ReadScriptNumbers(L, function, count, numbers.data())) return -1;
    std::transform(numbers.begin(), numbers.end(), out, ToFloat);
    return count;
}

int SetGroundSamples(lua_State* L, const char* function, std::array<math::Vec3, kMaxGroundSamples>& points,
                     int& count) {
    CheckLuaArgs(L, 0, 2 * kMaxGroundSamples);
    float numbers[2 * kMaxGroundSamples];
    const int read = ReadNumbers(L, function, 2 * kMaxGroundSamples, numbers);
    if (read < 0) return 0;
    count = read / 2;
    for (int i = 0; i < count; ++i)
        points[static_cast<std::size_t>(i)] = {numbers[2 * i], numbers[2 * i + 1], 0.0f};
    RecomputeInputOutputCounts();
    return 0;
}

int LuaSetGroundSamplesA(lua_State* L) {
    return SetGroundSamples(L, "Neural.SetGroundSamplesA", g_NeuralParameters.m_GroundSamplesA,
                            g_NeuralParameters.m_nNumGroundSamplesA);
}

// Ground samples B sense the other bikes: each point (in the bike's forward
// frame, like list A) reports how close the nearest other bike is to it.
int LuaSetGroundSamplesB(lua_State* L) {
    return SetGroundSamples(L, "Neural.SetGroundSamplesB", g_NeuralParameters.m_GroundSamplesB,
                            g_NeuralParameters.m_nNumGroundSamplesB);
}

int LuaSetGroundSamplesC(lua_State* L) {
    CheckLuaArgs(L, 0, kMaxLookAheadDistances);
    std::array<float, kMaxLookAheadDistances> distances;
    const int read = ReadNumbers(L, "Neural.SetGroundSamplesC", kMaxLookAheadDistances, distances.data());
    if (read < 0) return 0;
    g_NeuralParameters.m_LookAhead = distances;
    g_NeuralParameters.m_nNumLookAhead = read;
    RecomputeInputOutputCounts();
    return 0;
}

int LuaSetGenerateAIFromTrainingSetParameters(lua_State* L) {
    CheckLuaArgs(L, 4, -1);
    double n[4];
    if (!ReadScriptNumbers(L, "Neural.SetGenerateAIFromTrainingSetParameters", 4, n)) return 0;
    STrainingParameters t;
    t.m_nIterations = ToInt(n[0]);
    t.m_nIterationsPerCall = ToInt(n[1]);
    t.m_fRateStart = ToFloat(n[2]);
    t.m_fRateEnd = ToFloat(n[3]);
    const bool valid =
        t.m_nIterations >= 0 && t.m_nIterationsPerCall > 0 && t.m_fRateStart > 0 && t.m_fRateEnd > 0;
    if (!valid) {
        LuaError(
            "Neural.SetGenerateAIFromTrainingSetParameters: iterations must be >= 0, iterations per step > 0 "
            "and both rates positive; the parameters are left as they were.");
        return 0;
    }
    g_TrainingParameters = t;
    return 0;
}

int LuaSetRewards(lua_State* L) {
    CheckLuaArgs(L, 6, -1);
    double n[6];
    if (!ReadScriptNumbers(L, "Neural.SetRewards", 6, n)) return 0;
    std::transform(std::begin(n), std::end(n), g_Rewards.begin(), ToFloat);
    return 0;
}

const luaL_Reg kNeuralLibrary[] = {
    {"SetParameters", LuaSetParameters},
    {"SetGroundSamplesA", LuaSetGroundSamplesA},
    {"SetGroundSamplesB", LuaSetGroundSamplesB},
    {"SetGroundSamplesC", LuaSetGroundSamplesC},
    {"SetGenerateAIFromTrainingSetParameters", LuaSetGenerateAIFromTrainingSetParameters},
    {"SetRewards", LuaSetRewards},
    {nullptr, nullptr}};

void LuaLineHook(lua_State* L, lua_Debug* ar) {
    if (ar->event != LUA_HOOKLINE) return;
    if (lua_getinfo(L, "l", ar) != 0) g_nCurrentLine = ar->currentline;
}

int LuaPanic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    platform::ShowMessage("PANIC", message != nullptr ? message : "");
    DebugTrace("%s", message != nullptr ? message : "");
    return 0;
}

// The message of the last failed chunk, caught through _ALERT.
std::string g_LastScriptError;

int LuaAlert(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    g_LastScriptError = message != nullptr ? message : "(error object is not a string)";
    return 0;
}

struct LuaStateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

}  // namespace

// ---- Host binding ----

bool BindHostFunctions() {
    if (g_pTestHost != nullptr) {
        g_Host = *g_pTestHost;
        return true;
    }
    for (int i = 0; i < static_cast<int>(std::size(kHostFunctionNames)); ++i) {
        void* address = platform::DynamicLibrary::MainProgramSymbol(kHostFunctionNames[i]);
        *HostSlot(g_Host, i) = address;
        if (address != nullptr) continue;
        char text[512];
        FormatString(
            text, sizeof text,
            "%s(%d) : error : Assertion failed (s_%s)\nThe game does not export the host function %s; "
            "the AI cannot be created.\n",
            kHostSourceFile, kFirstHostLine + i, kHostFunctionNames[i], kHostFunctionNames[i]);
        DebugTrace("%s", text);
        platform::ShowMessage("Assertion failure", text);
        return false;
    }
    return true;
}

void SetHostFunctionsForTesting(const SHostFunctions* host) {
    g_pTestHost = host;
}

// ---- Parameters ----

void SetDefaultNeuralParameters() {
    SNeuralParameters p;
    p.m_nHiddenLayers = 1;
    p.m_nHiddenNeurons = 16;
    p.m_fB = 1.0f;
    p.m_fR = 1.0f;
    p.m_fH = 200.0f;
    p.m_fS = 0.2f;
    p.m_fG = 5.0f;
    p.m_fD = 0.0f;
    p.m_fA = 1.0f;
    p.m_fU = 2500.0f;
    p.m_bFourOutputs = 1;
    p.m_bForwardFrame = 1;
    const float ground[][2] = {{0, 300}, {0, 600}, {-200, 400}, {200, 400}};  // +y: ahead
    for (const auto& g : ground)
        p.m_GroundSamplesA[static_cast<std::size_t>(p.m_nNumGroundSamplesA++)] = {g[0], g[1], 0};
    const float bikes[][2] = {{0, 400}, {-200, 100}, {200, 100}};  // where other bikes are looked for
    for (const auto& b : bikes)
        p.m_GroundSamplesB[static_cast<std::size_t>(p.m_nNumGroundSamplesB++)] = {b[0], b[1], 0};
    const float distances[] = {500, 1000, 2000, 3500, 5000};
    for (float d : distances)
        p.m_LookAhead[static_cast<std::size_t>(p.m_nNumLookAhead++)] = d;
    g_NeuralParameters = p;
    RecomputeInputOutputCounts();
    g_TrainingParameters = {2000000, 1000, 0.05f, 0.001f};
    g_Rewards = {0.5f, 6.0f, 10.0f, 5.0f, -1000.0f, -1000.0f};
}

void RecomputeInputOutputCounts() {
    SNeuralParameters& p = g_NeuralParameters;
    p.m_nNumInputs = 3 * p.m_nNumLookAhead + p.m_nNumGroundSamplesA + p.m_nNumGroundSamplesB +
                     (p.m_bForwardFrame ? 9 : 13);
    p.m_nNumOutputs = p.m_bFourOutputs ? 4 : 2;
}

// ---- Lua ----

void LuaError(const char* format, ...) {
    char message[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char text[1024];
    FormatString(text, sizeof text, "(Line %d): %s", g_nCurrentLine, message);
    platform::ShowMessage("LUA Error", text);
}

int CheckLuaArgs(lua_State* L, int min, int max) {
    if (max == -1) max = min;
    const int count = lua_gettop(L);
    if (count < min || count > max) {
        char text[256];
        FormatString(text, sizeof text, "(Line %d): function does not take %d parameters.", g_nCurrentLine,
                     count);
        platform::ShowMessage("LUA Error", text);
    }
    return count;
}

bool ReadScriptNumbers(lua_State* L, const char* function, int count, double* out) {
    bool usable = true;
    for (int i = 0; i < count; ++i) {
        out[i] = luaL_checknumber(L, i + 1);
        usable = usable && std::isfinite(out[i]) && std::fabs(out[i]) <= kMaxScriptNumber;
    }
    if (!usable)
        LuaError("%s: a number is not finite or lies beyond +-%g; the values are left as they were.",
                 function, kMaxScriptNumber);
    return usable;
}

void RegisterNeuralLibrary(lua_State* L) {
    luaL_register(L, "Neural", kNeuralLibrary);
    lua_pop(L, 1);
}

bool RunParameterScript(const char* fileName, const std::vector<LuaLibraryRegistrar>& libraries) {
    std::unique_ptr<lua_State, LuaStateCloser> state(luaL_newstate());
    if (!state) return false;
    lua_State* L = state.get();
    luaL_openlibs(L);
    lua_atpanic(L, LuaPanic);
    for (LuaLibraryRegistrar registrar : libraries)
        registrar(L);
    lua_pushcfunction(L, LuaAlert);
    lua_setglobal(L, "_ALERT");
    g_nCurrentLine = 0;
    g_LastScriptError.clear();
    lua_sethook(L, LuaLineHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);

    bool ok = lua_dofile(L, fileName) == 0;
    lua_settop(L, 0);
    if (ok) {
        lua_getglobal(L, "SetParameters");
        if (lua_isfunction(L, -1)) {
            ok = lua_pcall(L, 0, 0, 0) == 0;
            if (!ok) {
                const char* message = lua_tostring(L, -1);
                g_LastScriptError = message != nullptr ? message : "error in SetParameters";
            }
        } else {
            ok = false;
            g_LastScriptError = "the script defines no function SetParameters";
        }
        lua_settop(L, 0);
    }
    lua_sethook(L, nullptr, 0, 0);
    if (!ok) {
        char text[1024];
        FormatString(text, sizeof text, "%s: %s\nThe AI keeps its default parameters.", fileName,
                     g_LastScriptError.c_str());
        platform::ShowMessage("LUA Error", text);
    }
    return ok;
}

// ---- Conversions ----

math::Vec3 ToVec3(const SAIVector3& v) {
    return {v.x, v.y, v.z};
}

SAIVector3 ToAIVector(const math::Vec3& v) {
    return {v.x, v.y, v.z};
}

math::Matrix ToMatrix(const SAIMatrix& m) {
    math::Matrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result[r][c] = m.m[r][c];
    return result;
}

// ---- SNeural ----

SNeural::SNeural() = default;

SNeural::~SNeural() {
    // An AI destroyed without Release must not stay in the live list.
    std::erase(g_LiveAIs, this);
}

bool SNeural::LoadParameters() {
    SetDefaultNeuralParameters();
    g_pLoadingAI = this;
    const bool ok = RunParameterScript("ai/neural.lua", {RegisterNeuralLibrary});
    g_pLoadingAI = nullptr;
    if (!ok) SetDefaultNeuralParameters();
    RecomputeInputOutputCounts();
    return ok;
}

void SNeural::CreateNetwork() {
    const SNeuralParameters& p = g_NeuralParameters;
    m_pNet = std::make_unique<CMLPNet>(kPluginNetFile);
    m_pNet->Create(p.m_nNumInputs, p.m_nNumOutputs, p.m_nHiddenLayers, p.m_nHiddenNeurons, p.m_fA, p.m_fB);
}

bool SNeural::CreateAI(const char* fileName, int load) {
    m_FileName = std::string(fileName != nullptr ? fileName : "").substr(0, 259);
    if (g_LiveAIs.empty()) {
        if (!BindHostFunctions()) return false;
        LoadParameters();
    }
    CreateNetwork();
    if (load != 0 && m_pNet->Serialize(m_FileName, false, 0) != 0) {
        DebugTrace("normalizer:\n");
        m_pNet->PrintNormalizer();
    }
    g_LiveAIs.push_back(this);
    return true;
}

void SNeural::Release() {
    m_pNet.reset();
    const auto it = std::find(g_LiveAIs.begin(), g_LiveAIs.end(), this);
    if (it != g_LiveAIs.end()) {
        *it = g_LiveAIs.back();
        g_LiveAIs.pop_back();
    }
    // The training set is shared by every AI: it goes with the last one.
    // Otherwise only this AI's own input jobs leave the pending count (its
    // training jobs were never in it), so the last input job of the others
    // still finishes the set.
    if (g_LiveAIs.empty())
        FreeTrainingSet();
    else
        g_TrainingSet.m_nPendingJobs = std::max(0, g_TrainingSet.m_nPendingJobs - m_nQueuedInputJobs);
    m_nQueuedJobs = 0;
    m_nQueuedInputJobs = 0;
}

float OtherBikeNearness(const math::Vec3& point, std::span<const SOtherBikeInfo> others) {
    float nearest = kOtherBikeReach;
    for (const SOtherBikeInfo& other : others) {
        const float dx = other.m_vPosition.x - point.x, dy = other.m_vPosition.y - point.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (std::isfinite(d)) nearest = std::min(nearest, d);
    }
    return 1 - nearest / kOtherBikeReach;
}

void SNeural::ComputeInputs(std::vector<float>& inputs, const math::Matrix& F, const SBikeState& state,
                            bool draw, std::span<const SOtherBikeInfo> others) {
    const SNeuralParameters& p = g_NeuralParameters;
    const math::Matrix Finv = InverseOrIdentity(F);
    const math::Vec3 xAxis = ToVec3(state.m_vXAxis);
    const math::Vec3 yAxis = ToVec3(state.m_vYAxis);
    const math::Vec3 position = ToVec3(state.m_vPosition);
    const math::Vec3 velocity = ToVec3(state.m_vVelocity);

    if (p.m_bForwardFrame) {
        AppendVec3(inputs, math::Vec3TransformNormal(xAxis, Finv));
        AppendVec3(inputs, math::Vec3TransformNormal(yAxis, Finv));
    } else {
        SAIMatrix track;
        g_Host.GetWayPointTransform(&track, state.m_nNextWayPoint, 0.0f);
        const math::Matrix Winv = InverseOrIdentity(ToMatrix(track));
        AppendVec3(inputs, math::Vec3TransformNormal(xAxis, Winv));
        AppendVec3(inputs, math::Vec3TransformNormal(yAxis, Winv));
        AppendVec3(inputs, math::Vec3TransformCoord(position, Winv));
    }

    const math::Vec3 up{0, 0, 200};
    for (int i = 0; i < p.m_nNumLookAhead; ++i) {
        const float distance = p.m_LookAhead[static_cast<std::size_t>(i)];
        SAIVector3 point, direction;
        g_Host.GetWayPointPosition(&point, state.m_nNextWayPoint, distance);
        g_Host.GetWayPointDirection(&direction, state.m_nNextWayPoint, distance);
        AppendVec3(inputs, math::Vec3TransformCoord(ToVec3(point), Finv));
        if (!draw) continue;
        const math::Vec3 above = ToVec3(point) + up;
        g_Host.ImmediateDrawVertex(ToAIVector(above), 100.0f, 0xFFFFFFFFu);
        g_Host.ImmediateDrawLine(ToAIVector(above), ToAIVector(above + ToVec3(direction) * 150.0f),
                                 0xFFFF0000u);
    }

    for (int i = 0; i < p.m_nNumGroundSamplesA; ++i) {
        const math::Vec3 g = math::Vec3TransformCoord(p.m_GroundSamplesA[static_cast<std::size_t>(i)], F);
        const float ground = g_Host.TerrainGetHeight(g.x, g.y);
        inputs.push_back(Clamped(ground - position.z, p.m_fH));
        if (draw) g_Host.ImmediateDrawVertex(ToAIVector({g.x, g.y, ground + 200.0f}), 100.0f, 0xFFFFFF00u);
    }

    for (int i = 0; i < p.m_nNumGroundSamplesB; ++i) {
        const math::Vec3 g = math::Vec3TransformCoord(p.m_GroundSamplesB[static_cast<std::size_t>(i)], F);
        const float nearness = OtherBikeNearness(g, others);
        inputs.push_back(nearness * p.m_fH);
        if (draw)
            g_Host.ImmediateDrawVertex(ToAIVector({g.x, g.y, position.z + 200.0f}), 100.0f,
                                       nearness > 0 ? 0xFFFF0000u : 0xFF00FFFFu);
    }

    if (p.m_bForwardFrame) {
        inputs.push_back(math::Vec3Length(velocity));
    } else {
        inputs.push_back(velocity.x);
        inputs.push_back(velocity.y);
    }
    inputs.push_back(velocity.z);
    inputs.push_back(p.m_fR);
}

std::span<const SOtherBikeInfo> SNeural::OtherBikes() {
    m_OtherBikes.clear();
    if (g_Host.GetOtherBikesInfo) g_Host.GetOtherBikesInfo(static_cast<SNeural*>(this), m_OtherBikes);
    return m_OtherBikes;
}

void SNeural::OutputsToControls(const std::vector<float>& outputs, SBikeState& state) const {
    const SNeuralParameters& p = g_NeuralParameters;
    const float s = math::Vec3Dot(Forward(state), ToVec3(state.m_vVelocity)) / p.m_fU;
    const float S = p.m_fS;
    const float target = S + 1 > -S ? -S + (2 * S + 1) * (OutputOrZero(outputs, 1) + 1) / 2 : 1.0f;
    state.m_fSteering = SafeControl(OutputOrZero(outputs, 0));
    state.m_fThrottle = SafeControl(p.m_fG * (s - target));
    state.m_fPitch = SafeControl(p.m_bFourOutputs ? OutputOrZero(outputs, 2) : p.m_fD);
    state.m_fLean = SafeControl(p.m_bFourOutputs ? OutputOrZero(outputs, 3) : 0.0f);
}

void SNeural::ComputeTargets(std::vector<float>& targets, const SBikeState& state) const {
    const SNeuralParameters& p = g_NeuralParameters;
    targets.assign(static_cast<std::size_t>(p.m_nNumOutputs), 0.0f);
    const float s = math::Vec3Dot(Forward(state), ToVec3(state.m_vVelocity)) / p.m_fU;
    const float S = p.m_fS;
    const float throttleTarget = S + 1 > -S ? 2 * (s - S * state.m_fThrottle + S) / (2 * S + 1) - 1 : 1.0f;
    targets[0] = SafeControl(state.m_fSteering);
    targets[1] = SafeControl(throttleTarget);
    if (targets.size() >= 4) {
        targets[2] = SafeControl(state.m_fPitch);
        targets[3] = SafeControl(state.m_fLean);
    }
}

void SNeural::NormalizeInputs(std::vector<Normalizer>& table, std::vector<float>& values, bool update) {
    const std::size_t count = std::min(table.size(), values.size());
    for (std::size_t i = 0; i < count; ++i)
        values[i] = table[i].Map(values[i], g_NeuralParameters.m_fR, update);
}

void SNeural::DecisionMaking(SBikeState* state, const math::Matrix& transform) {
    SAIVector3 aheadPoint;
    g_Host.GetWayPointPosition(&aheadPoint, state->m_nNextWayPoint, 2000.0f);
    const math::Vec3 toAhead = ToVec3(aheadPoint) - ToVec3(state->m_vPosition);
    const float distance = math::Vec3Length(toAhead);
    const math::Vec3 d = distance > 0 && std::isfinite(distance) ? toAhead / distance : math::Vec3{};
    const math::Vec3 fwd = Forward(*state);
    const float towardTrack = d.x * fwd.y - d.y * fwd.x > 0 ? 1.0f : -1.0f;

    const std::span<const SOtherBikeInfo> others = OtherBikes();
    if (math::Vec3Dot(fwd, d) > 0) {
        m_Inputs.clear();
        m_Outputs.clear();
        ComputeInputs(m_Inputs, transform, *state, false, others);
        m_pNet->Normalize(m_Inputs, g_NeuralParameters.m_fR, false);
        m_pNet->Update(m_Outputs, m_Inputs);
        OutputsToControls(m_Outputs, *state);
    } else {
        // The point ahead lies behind (or beside) the bike: turn towards it
        // and brake, without the network.
        state->m_fSteering = towardTrack;
        const float speed = math::Vec3Length(ToVec3(state->m_vVelocity));
        state->m_fThrottle = SafeControl((speed - 1000.0f) * 0.001f);
    }
    SCollisionGuard::Override(*state, others);
    m_Recovery.Override(*state, towardTrack);
    m_LastState = *state;
    m_LastTransform = transform;
}

void SNeural::RenderAI(int drawSensors) {
    if (m_bTraining) {
        const int N = g_TrainingParameters.m_nIterations;
        char text[kProgressTextSize * 2];
        FormatString(text, sizeof text,
                     "%s\nGenerating Brain From Training Set...\n%.1f percent complete\n(iteration %d/%d)\n"
                     "(Training Set contains %d samples)\n",
                     PluginAIName(), N > 0 ? m_nIterationsDone * 100.0 / N : 100.0, m_nIterationsDone, N,
                     g_TrainingSet.Total());
        g_Host.ImmediateDrawText(text);
    }
    if (drawSensors == 0) return;
    std::vector<float> values;
    ComputeInputs(values, m_LastTransform, m_LastState, true, OtherBikes());
}

void SNeural::PutWeights(const std::vector<float>& weights, unsigned& index) {
    m_pNet->PutWeights(weights, index, false);
}

void SNeural::GetWeights(std::vector<float>& weights) {
    m_pNet->GetWeights(weights, false);
}

void SNeural::SetGeneration(int generation) {
    m_pNet->SetGeneration(generation);
}

int SNeural::GetGeneration() {
    return m_pNet->GetGeneration();
}

void SNeural::SaveWeights(int) {
    m_pNet->Serialize(m_FileName, true, 0);
}

int SNeural::GetNumberOfWeights() {
    return m_pNet->GetNumberOfWeights(false);
}

float SNeural::GetFitness() {
    return m_fFitness;
}

void SNeural::NewFitness() {
    m_fFitness = 0;
}

void SNeural::NewEvent(int kind, float value) {
    m_fFitness += GetReward(kind, value);
    if (kind == kEventLapCompleted) g_LapTimes.push_back(value);
}

void SNeural::NewEpisode() {
    m_Recovery.Reset();
}

bool SRecovery::Override(SBikeState& state, float towardTrack) {
    const auto set = [&state](float steering, float throttle) {
        state.m_fSteering = steering;
        state.m_fThrottle = throttle;
        state.m_fPitch = 0;
        state.m_fLean = 0;
        return true;
    };
    if (m_nBackingOff > 0) {
        if (--m_nBackingOff == 0) m_nRejoining = kRejoinDecisions;
        return set(0, kBackOffThrottle);
    }
    if (m_nRejoining > 0) {
        --m_nRejoining;
        return set(towardTrack, kRejoinThrottle);
    }
    if (math::Vec3Length(ToVec3(state.m_vVelocity)) > kRidingSpeed) m_bHasRidden = true;
    if (!m_bHasRidden) {
        m_nStanding = 0;
        return false;
    }
    const math::Vec3 position = ToVec3(state.m_vPosition);
    const bool onTheSpot = m_nStanding > 0 && math::Vec3Length(position - m_vStandingAt) < kStandingRadius;
    if (!onTheSpot) {
        m_nStanding = 1;
        m_vStandingAt = position;
        return false;
    }
    if (++m_nStanding < kStandingDecisions) return false;
    m_nStanding = 0;
    // Driving forward (a negative throttle) on the spot, it is pinned and
    // backs off first; standing without driving, it only has to ride off.
    if (state.m_fThrottle < 0)
        m_nBackingOff = kBackOffDecisions;
    else
        m_nRejoining = kRejoinDecisions;
    return Override(state, towardTrack);
}

float SCollisionGuard::TimeToContact(const SBikeState& state, std::span<const SOtherBikeInfo> others) {
    float contact = std::numeric_limits<float>::infinity();
    math::Vec3 forward = Forward(state);
    forward.z = 0;
    const float length = math::Vec3Length(forward);
    if (!(length > 0) || !std::isfinite(length)) return contact;
    forward = forward / length;
    // Along and across the rider's heading (horizontal).
    const auto along = [&forward](const math::Vec3& v) { return v.x * forward.x + v.y * forward.y; };
    const auto aside = [&forward](const math::Vec3& v) { return v.x * forward.y - v.y * forward.x; };
    const math::Vec3 position = ToVec3(state.m_vPosition);
    const math::Vec3 velocity = ToVec3(state.m_vVelocity);
    for (const SOtherBikeInfo& other : others) {
        const math::Vec3 offset = ToVec3(other.m_vPosition) - position;
        const math::Vec3 otherVelocity = ToVec3(other.m_vVelocity);
        if (!(along(offset) > 0) || !(math::Vec3Length(otherVelocity) > kMovingSpeed)) continue;
        const math::Vec3 closing = otherVelocity - velocity;
        for (int k = 0; k <= kSteps; ++k) {
            const float t = kHorizon * static_cast<float>(k) / kSteps;
            if (t >= contact) break;
            const math::Vec3 then = offset + closing * t;
            if (std::fabs(along(then)) < kReachAlong && std::fabs(aside(then)) < kReachAside) {
                contact = t;
                break;
            }
        }
    }
    return contact;
}

bool SCollisionGuard::Override(SBikeState& state, std::span<const SOtherBikeInfo> others) {
    if (!std::isfinite(TimeToContact(state, others))) return false;
    state.m_fThrottle = std::max(state.m_fThrottle, kBrake);
    return true;
}

float SNeural::GetReward(int kind, float value) {
    const auto& T = g_Rewards;
    switch (kind) {
        case kEventGateCentral:
            if (value < T[0]) return T[2];
            if (value < T[1]) return (1 - (value - T[0]) / (T[1] - T[0])) * T[2];
            return 0;
        case kEventGateOutside:
            return T[3];
        case kEventCrash:
            return T[4];
        case kEventTimeOut:
            return T[5];
        default:
            return 0;
    }
}

int SNeural::CanAIBeOptimisedUsingGA() {
    return m_bTraining ? 0 : 1;
}

SNeural* SNeural::FindJobOwner(void* data) {
    for (SNeural* ai : g_LiveAIs)
        if (ai == data && ai->m_nQueuedJobs > 0) return ai;
    return nullptr;
}
