// The script API table `zd`: its binding frame, its registration in the
// order scripts and tools list it, and the functions of program control,
// logging, random numbers, keyboard and game controller, texts and sprites,
// textures, blending and lights, with the few application settings of the
// other families (projection, terrain detail, map display, the genetic
// algorithm's settings and track list).
#include "Zandrift/app/scriptapi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"

// ---- Binding frame ----------------------------------------------------------------------

namespace {

// The "LUA Error" box "(<script line>): <message>", also in the debug trace.
void ReportAtScriptLine(CZandrift* app, const char* message) {
    char line[260] = "";
    if (app) FormatString(line, sizeof(line), "%s", app->GetScriptLine());
    char text[1024];
    FormatString(text, sizeof(text), "(%s): %s", line, message);
    DebugTrace("%s\n", text);
    platform::ShowMessage("LUA Error", text);
}

}  // namespace

CZandrift* CheckArgs(lua_State* L, int minimum, int maximum) {
    CZandrift* app = CZandrift::FromLua(L);
    const int count = lua_gettop(L);
    const int limit = maximum == -1 ? minimum : maximum;
    if (count >= minimum && count <= limit) return app;
    char message[64];
    FormatString(message, sizeof(message), "function does not take %d parameters.", count);
    ReportAtScriptLine(app, message);
    return app;
}

namespace {

int SafeTruncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

int ArgInt(lua_State* L, int index) {
    return SafeTruncate(luaL_checknumber(L, index));
}

float ArgFloat(lua_State* L, int index) {
    return static_cast<float>(luaL_checknumber(L, index));
}

int ArgBikeIndex(lua_State* L, int index) {
    const int number = ArgInt(L, index);
    return number >= 1 ? number - 1 : -1;
}

namespace {

// The name the running function has in the table `zd`, however the script
// reached it (a local alias, pcall); else the name the call used, else "?".
std::string RunningFunctionName(lua_State* L) {
    lua_Debug call{};
    if (!lua_getstack(L, 0, &call) || !lua_getinfo(L, "nf", &call)) return "?";
    const int function = lua_gettop(L);
    std::string name = call.name ? call.name : "?";
    lua_getglobal(L, "zd");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            const bool found = lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function);
            lua_pop(L, 1);
            if (found) {
                name = lua_tostring(L, -1);
                break;
            }
        }
    }
    lua_settop(L, function - 1);
    return name;
}

constexpr float kLargestFloat = std::numeric_limits<float>::max();

}  // namespace

void RefuseCall(lua_State* L, const char* reason) {
    const std::string name = RunningFunctionName(L);
    char message[768];
    FormatString(message, sizeof(message), "%s: %s.", name.c_str(), reason);
    ReportAtScriptLine(CZandrift::FromLua(L), message);
}

float CCheckedArgs::InRange(int index, float low, float high) {
    const double number = luaL_checknumber(m_L, index);
    const auto value = static_cast<float>(number);
    if (std::isfinite(value) && value >= low && value <= high) return value;
    char reason[200];
    if (low == -kLargestFloat && high == kLargestFloat)
        FormatString(reason, sizeof(reason), "argument %d (%g) is not a finite number", index, number);
    else
        FormatString(reason, sizeof(reason), "argument %d (%g) is not a finite number from %g to %g", index,
                     number, low, high);
    Refuse(reason);
    return 0;
}

float CCheckedArgs::Finite(int index) {
    return InRange(index, -kLargestFloat, kLargestFloat);
}

float CCheckedArgs::NonNegative(int index) {
    return InRange(index, 0, kLargestFloat);
}

float CCheckedArgs::Bounded(int index) {
    return InRange(index, -CPhysic::kMaxScriptCoordinate, CPhysic::kMaxScriptCoordinate);
}

math::Vec3 CCheckedArgs::Vector(int first) {
    const float x = Bounded(first);
    const float y = Bounded(first + 1);
    return {x, y, Bounded(first + 2)};
}

void CCheckedArgs::Refuse(const char* reason) {
    if (!m_bOk) return;
    m_bOk = false;
    RefuseCall(m_L, reason);
}

int NoResult(lua_State* L) {
    if (lua_gettop(L) == 0) lua_pushnil(L);
    return 1;
}

int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

namespace {

// A colour channel 0..1 clamped and rounded to 0..255.
int RoundedChannel(float value) {
    return static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f);
}

// A colour channel scaled by 255, truncated and taken modulo 256 (1.5 gives
// 126), without letting one channel spill into another.
int WrappedChannel(float value) {
    return SafeTruncate(static_cast<double>(value) * 255) & 0xFF;
}

// ---- Program control and logging ---------------------------------------------------------

// [status]: ends the program after this frame. A status of 1 to 125 becomes
// the program's exit status as it is; any other but 0 (negative, or one the
// shell keeps for its own meanings and for signals) ends it as failed, with
// status 1. A status once given is not taken back by a later call without one.
int Exit(lua_State* L) {
    constexpr int kHighestOwnStatus = 125;
    CZandrift* app = CheckArgs(L, 0, 1);
    app->m_bQuit = 1;
    const int status = lua_gettop(L) >= 1 ? ArgInt(L, 1) : 0;
    if (status != 0) app->m_nExitStatus = status >= 1 && status <= kHighestOwnStatus ? status : 1;
    return NoResult(L);
}

int Msg(lua_State* L) {
    CheckArgs(L, 1);
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    // Written as it is, in pieces the trace takes whole.
    constexpr std::size_t kPiece = 1024;
    for (std::size_t at = 0; at < length; at += kPiece)
        DebugTrace("%.*s", static_cast<int>(std::min(kPiece, length - at)), text + at);
    return NoResult(L);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Hex(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    std::uint32_t value = 0;
    bool skipped = false;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = HexDigit(text[i]);
        // A character that is no hex digit is skipped.
        if (digit < 0) {
            skipped = true;
            continue;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // One report per call, however many characters were skipped: a long
    // text must not open a box per character.
    if (skipped)
        app->AssertBox(
            "((*ps>='0') && (*ps<='9')) || ((*ps>='a') && (*ps<='f')) || ((*ps>='A') && (*ps<='F'))",
            __LINE__);
    return PushNumber(L, static_cast<std::int32_t>(value));
}

int ForAllFiles(lua_State* L) {
    const int count = lua_gettop(L);
    CheckArgs(L, 2, count);
    const char* pattern = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const std::vector<std::string> names = platform::ListDirectory(pattern, true);
    for (const std::string& name : names) {
        lua_pushvalue(L, 2);
        lua_pushstring(L, name.c_str());
        for (int extra = 3; extra <= count; ++extra)
            lua_pushvalue(L, extra);
        lua_call(L, count - 1, 0);
    }
    return NoResult(L);
}

int Recreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->RequestRecreate(luaL_checkstring(L, 1));
    return NoResult(L);
}

int DoNothing(lua_State* L) {
    return NoResult(L);
}

int ShowInfo(lua_State* L) {
    CZandrift* app = CheckArgs(L, 7);
    for (int i = 0; i < 5; ++i)
        app->m_bShowInfo[i] = ArgInt(L, i + 1);
    return NoResult(L);
}

// ---- Random numbers -----------------------------------------------------------------------

int Rand(lua_State* L) {
    return PushNumber(L, CheckArgs(L, 0)->Rand());
}

int FRand(lua_State* L) {
    return PushNumber(L, CheckArgs(L, 0)->FRand());
}

int Srand(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0, 1);
    int seed = 0;
    if (lua_gettop(L) >= 1) {
        seed = ArgInt(L, 1);
    } else {
        seed = SafeTruncate(app->GetFramework().GetAbsoluteTime()) % 256;
    }
    platform::srand(static_cast<unsigned>(seed));
    return NoResult(L);
}

// ---- Interface, texts and sprites -------------------------------------------------------

int UICreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->CreateMenus(ArgInt(L, 1));
    return NoResult(L);
}

int TextSet(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    const int id = ArgInt(L, 1);
    app->m_Dialog.SetText(id, luaL_checkstring(L, 2));
    return NoResult(L);
}

int TextSetColor(lua_State* L) {
    CZandrift* app = CheckArgs(L, 4);
    const int r = WrappedChannel(ArgFloat(L, 1)), g = WrappedChannel(ArgFloat(L, 2));
    const int b = WrappedChannel(ArgFloat(L, 3)), a = WrappedChannel(ArgFloat(L, 4));
    app->m_Draw.SetTextColor(gfx::ColorArgb(a, r, g, b));
    return NoResult(L);
}

int TextSetPosition(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    app->m_Draw.SetTextPosition(ArgFloat(L, 1), ArgFloat(L, 2));
    return NoResult(L);
}

int SpriteDraw(lua_State* L) {
    CZandrift* app = CheckArgs(L, 10);
    const int index = ArgInt(L, 1);
    const gfx::TexturePtr texture = app->GetTexture(index);
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = ArgFloat(L, i + 2);
    // A negative index draws without a texture; a failed lookup has shown
    // its box and draws nothing.
    if (index >= 0 && !texture) return NoResult(L);
    const gfx::Color color = gfx::ColorArgb(RoundedChannel(v[8]), RoundedChannel(v[5]), RoundedChannel(v[6]),
                                            RoundedChannel(v[7]));
    app->m_Draw.DrawRectangle(v[0], v[1], v[2], v[3], v[4], color, texture, false, true);
    return NoResult(L);
}

int TextureCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    return PushNumber(L, app->CreateTexture(luaL_checkstring(L, 1)));
}

int BlendModeSet(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    app->m_Draw.SetBlendMode(static_cast<std::uint32_t>(ArgInt(L, 1)),
                             static_cast<std::uint32_t>(ArgInt(L, 2)),
                             static_cast<std::uint32_t>(ArgInt(L, 3)));
    return NoResult(L);
}

// ---- Lights -----------------------------------------------------------------------------------

int AmbientLightSetColor(lua_State* L) {
    CZandrift* app = CheckArgs(L, 9);
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = ArgFloat(L, i + 1);
    app->SetAmbientLight(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return NoResult(L);
}

int DirectionalLightSetColor(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    app->SetDirectionalLightColor(ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3));
    return NoResult(L);
}

int DirectionalLightSetDirection(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    app->SetDirectionalLightDirection(ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3));
    return NoResult(L);
}

// ---- Keyboard and key recording -----------------------------------------------------------

template <int (CInput::*Query)(int) const>
int ButtonQuery(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    return PushNumber(L, (app->m_Input.*Query)(ArgInt(L, 1) & 0xFF));
}

int ButtonSetRecord(lua_State* L) {
    CZandrift* app = CheckArgs(L, 9);
    for (int slot = 0; slot < CInput::kRecordKeys; ++slot)
        app->m_Input.SetRecordKey(slot, ArgInt(L, slot + 1));
    return NoResult(L);
}

int ButtonRecordIsStopped(lua_State* L) {
    return PushNumber(L, CheckArgs(L, 0)->m_Input.IsRecordStopped());
}

int ButtonRecordStartPlaying(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_Input.StartPlaying(luaL_checkstring(L, 1));
    return NoResult(L);
}

int ButtonRecordStartRecording(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_Input.StartRecording(luaL_checkstring(L, 1));
    return NoResult(L);
}

// ---- Game controller ------------------------------------------------------------------------

template <int (CPaddle::*Query)(int) const>
int PaddleQuery(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    return PushNumber(L, (app->m_Paddle.*Query)(ArgInt(L, 1)));
}

int PaddleGetAnalogValue(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    return PushNumber(L, app->m_Paddle.GetAnalogValue(ArgInt(L, 1), 0.0f));
}

int PaddleIsValid(lua_State* L) {
    return PushNumber(L, CheckArgs(L, 0)->m_Paddle.IsCreated() ? 1 : 0);
}

// ---- Application settings of the other families ---------------------------------------------

int GASetParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 7);
    for (int i = 0; i < 3; ++i)
        app->m_GAParametersInt[i] = ArgInt(L, i + 1);
    for (int i = 0; i < 4; ++i)
        app->m_GAParametersFloat[i] = ArgFloat(L, i + 4);
    return NoResult(L);
}

int GAOptimizeForTracks(lua_State* L) {
    const int count = lua_gettop(L);
    CZandrift* app = CheckArgs(L, 0, count);
    app->m_GATracks.clear();
    for (int i = 1; i <= count; ++i) {
        std::string track = luaL_checkstring(L, i);
        if (track.size() > CZandrift::kMaxScriptPath) track.resize(CZandrift::kMaxScriptPath);
        app->m_GATracks.push_back(std::move(track));
    }
    return NoResult(L);
}

int CameraSetProjection(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    app->m_fNear = ArgFloat(L, 1);
    app->m_fFar = ArgFloat(L, 2);
    app->m_fFov = ArgFloat(L, 3);
    return NoResult(L);
}

int MapSetDispParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 10);
    int record = ArgInt(L, 1);
    if (record == -1) record = app->m_bMapMode ? 1 : 0;
    if (record != 0 && record != 1) return NoResult(L);
    SMapDisplay& map = app->m_MapDisplay[record];
    map.x = ArgFloat(L, 2);
    map.y = ArgFloat(L, 3);
    map.width = ArgFloat(L, 4);
    map.height = ArgFloat(L, 5);
    map.dotSize = ArgInt(L, 6);
    map.enabled = ArgInt(L, 7);
    map.color = gfx::ColorArgb(RoundedChannel(ArgFloat(L, 8)), 255, 255, 255);
    map.colorKind2 = gfx::ColorArgb(RoundedChannel(ArgFloat(L, 9)), 255, 255, 255);
    map.lastDrawFlag = ArgInt(L, 10);
    return NoResult(L);
}

// ---- Registration -------------------------------------------------------------------------------

// The functions this file implements.
constexpr luaL_Reg kFunctions[] = {
    {"Exit", Exit},
    {"Msg", Msg},
    {"Hex", Hex},
    {"ForAllFiles", ForAllFiles},
    {"Recreate", Recreate},
    {"MusicPlay", DoNothing},
    {"MusicStop", DoNothing},
    {"TextDraw", DoNothing},
    {"ShowInfo", ShowInfo},
    {"Rand", Rand},
    {"FRand", FRand},
    {"Srand", Srand},
    {"UICreate", UICreate},
    {"TextSet", TextSet},
    {"TextSetColor", TextSetColor},
    {"TextSetPosition", TextSetPosition},
    {"SpriteDraw", SpriteDraw},
    {"TextureCreate", TextureCreate},
    {"BlendModeSet", BlendModeSet},
    {"AmbientLightSetColor", AmbientLightSetColor},
    {"DirectionalLightSetColor", DirectionalLightSetColor},
    {"DirectionalLightSetDirection", DirectionalLightSetDirection},
    {"ButtonIsPressed", ButtonQuery<&CInput::IsPressed>},
    {"ButtonIsJustPressed", ButtonQuery<&CInput::IsJustPressed>},
    {"ButtonIsJustReleased", ButtonQuery<&CInput::IsJustReleased>},
    {"ButtonSetRecord", ButtonSetRecord},
    {"ButtonRecordIsStopped", ButtonRecordIsStopped},
    {"ButtonRecordStartPlaying", ButtonRecordStartPlaying},
    {"ButtonRecordStartRecording", ButtonRecordStartRecording},
    {"PaddleIsButtonPressed", PaddleQuery<&CPaddle::IsButtonPressed>},
    {"PaddleIsButtonJustPressed", PaddleQuery<&CPaddle::IsButtonJustPressed>},
    {"PaddleIsButtonJustReleased", PaddleQuery<&CPaddle::IsButtonJustReleased>},
    {"PaddleGetAnalogValue", PaddleGetAnalogValue},
    {"PaddleIsValid", PaddleIsValid},
    {"GASetParameters", GASetParameters},
    {"GAOptimizeForTracks", GAOptimizeForTracks},
    {"CameraSetProjection", CameraSetProjection},
    {"MapSetDispParameters", MapSetDispParameters},
};

// Every name of the table, in registration order.
constexpr const char* kRegistrationOrder[] = {
    "AmbientLightSetColor",
    "BikeCreate",
    "BikeGetCameraState",
    "BikeInit",
    "BikeAIHelperCreate",
    "BikeAIHelperSetParameters",
    "ComputerBikeCreateAI",
    "BikeSetContactNoControlObjects",
    "BikeSetControlJoints",
    "BikeSetControlNoCollisionObjects",
    "BikeAddControlNoCollisionObjects",
    "BikeSetRespawnParameters",
    "BikeSetParametersControlModelA",
    "BikeSetParametersControlModelB",
    "BikeSetReferenceObjectAndJoints",
    "BikeSetAnimatedCharacterJoint",
    "BikeSetMeshesAndFrames",
    "BikeSetTransform",
    "BikeSetTransformDB",
    "BikeAddStop",
    "BikeSetCameraTarget",
    "BikeSaveTrainingSet",
    "BikeGetId",
    "BlendModeSet",
    "ComputerBikeGenerateFromTrainingSet",
    "ComputerBikeCanBeOptimised",
    "ComputerBikeGenerateAIFile",
    "TrainingSetCheckForAI",
    "AIFileCheckForGA",
    "ButtonIsJustPressed",
    "ButtonIsJustReleased",
    "ButtonIsPressed",
    "ButtonSetRecord",
    "ButtonRecordIsStopped",
    "ButtonRecordStartPlaying",
    "ButtonRecordStartRecording",
    "CameraSetPhysicObjectAndJoints",
    "CameraSetFollowParameters",
    "CameraSetManualParameters",
    "CameraSetMode",
    "CameraSetProjection",
    "CameraSetTransform",
    "CameraSetTransformDB",
    "CameraSetTowerParameters",
    "DirectionalLightSetColor",
    "DirectionalLightSetDirection",
    "DirtBikeCreate",
    "DirtBikeEnableClose",
    "Exit",
    "FrameRotate",
    "FrameTranslate",
    "ForAllFiles",
    "GACreate",
    "GASetParameters",
    "GAOptimizeForTracks",
    "GateSetGates",
    "Hex",
    "JointCreate",
    "JointEnable",
    "JointGetForce",
    "JointGetPos",
    "JointSetAxis",
    "JointSetAnchor",
    "JointSetParam",
    "JointTranslate",
    "MapSetDispParameters",
    "MeshCreate",
    "MeshPreCreateObject",
    "MeshDumpHierarchy",
    "MeshPlayAnimation",
    "MeshEnableRender",
    "MeshEnableRenderShadow",
    "MeshEnableRenderAsArrow",
    "MeshEnableRenderAsSky",
    "MeshForAllObjects",
    "MeshLoadAnimation",
    "MeshSetPriority",
    "MeshSetTransform",
    "MeshSetTransformDB",
    "MeshReplaceTexture",
    "MusicPlay",
    "MusicStop",
    "Msg",
    "ObjectEnableCollision",
    "ObjectEnableCollisionAlways",
    "ObjectEnableCollisionWithTerrain",
    "ObjectEnableDynamic",
    "ObjectEnableRender",
    "ObjectGetAngularVel",
    "ObjectIsInContactWithTerrain",
    "ObjectPreCreate",
    "ObjectsCreate",
    "ObjectSetDensity",
    "ObjectSetFriction",
    "ObjectSetInitialVelocities",
    "ObjectSetLength",
    "ObjectSetMassWheel",
    "ObjectSetPosition",
    "ObjectSetTransform",
    "ObjectsMerge",
    "PaddleIsButtonJustReleased",
    "PaddleIsButtonPressed",
    "PaddleIsButtonJustPressed",
    "PaddleGetAnalogValue",
    "PaddleIsValid",
    "PhysicSetProperties",
    "PhysicEnableCollisionBetweenObjects",
    "PhysicRecordIsStopped",
    "PhysicRecordStartPlaying",
    "PhysicRecordStartPlayingAndMakeVideo",
    "PhysicRecordStartRecording",
    "Rand",
    "FRand",
    "Recreate",
    "ShowInfo",
    "SpriteDraw",
    "Srand",
    "TerrainCreateDB",
    "TerrainCreateFlat",
    "TerrainSetDetail",
    "TextDraw",
    "TextSet",
    "TextSetColor",
    "TextSetPosition",
    "TextureCreate",
    "TrainingSetCheck",
    "UICreate",
};

lua_CFunction FindFunction(const char* name) {
    for (const luaL_Reg& entry : kFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    if (lua_CFunction function = FindMeshScriptFunction(name)) return function;
    if (lua_CFunction function = FindTrackScriptFunction(name)) return function;
    if (lua_CFunction function = FindCameraScriptFunction(name)) return function;
    if (lua_CFunction function = FindBikeScriptFunction(name)) return function;
    return FindAIScriptFunction(name);
}

}  // namespace

int ScriptApiFunctionCount() {
    return static_cast<int>(std::size(kRegistrationOrder));
}

void RegisterScriptApi(lua_State* L) {
    std::vector<luaL_Reg> table;
    for (const char* name : kRegistrationOrder) {
        const lua_CFunction function = FindFunction(name);
        ASSERT(function != nullptr);
        if (function) table.push_back({name, function});
    }
    table.push_back({nullptr, nullptr});
    luaL_register(L, "zd", table.data());
    lua_pop(L, 1);
}

// ---- Object and frame arguments -------------------------------------------------------------

SMeshFrame* CZandrift::FindFrame(lua_State* L, CMesh* mesh, int meshIndex, int frameArg) {
    if (!mesh) return nullptr;
    if (lua_type(L, frameArg) == LUA_TNUMBER && lua_tonumber(L, frameArg) < 0)
        return mesh->FindFirstPlainFrame();
    const char* name = luaL_checkstring(L, frameArg);
    SMeshFrame* frame = mesh->FindFrame(name);
    if (frame) return frame;
    DebugTrace("pFrame %d %s not found.\n", meshIndex, name);
    NotFoundBox("pFrame", __LINE__);
    return nullptr;
}

CPhysicObject* CZandrift::GetObjectArg(lua_State* L, int meshArg) {
    return GetObjectArg(L, meshArg, meshArg + 1);
}

CPhysicObject* CZandrift::GetObjectArg(lua_State* L, int meshArg, int frameArg) {
    const int meshIndex = ArgInt(L, meshArg);
    if (meshIndex >= 0) {
        SMeshFrame* frame = FindFrame(L, GetMesh(meshIndex), meshIndex, frameArg);
        return frame ? frame->physicObject : nullptr;
    }
    const int objectIndex = ArgInt(L, frameArg);
    return objectIndex >= 0 ? GetPhysicObject(objectIndex) : nullptr;
}
