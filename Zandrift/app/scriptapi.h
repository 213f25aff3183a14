// The binding frame shared by every function of the script API table `zd`:
// the argument-count check, reading numbers as integers, and the result
// convention. Every function returns exactly one value to the script.
#pragma once

#include <lua.hpp>

#include <cstdint>

#include "platform/math/types.h"

class CZandrift;
class CMesh;
struct SMeshFrame;

// Checks the argument count: accepted when minimum <= count <= maximum, or
// count == minimum when maximum is -1 (functions with open argument lists
// pass the present count). A count outside shows the "LUA Error" box
// "(%s): function does not take %d parameters." with the script line being
// executed; the function then goes on. Returns the application object.
CZandrift* CheckArgs(lua_State* L, int minimum, int maximum = -1);

// Argument i read as a number and truncated toward zero (NaN gives 0,
// values beyond the int range saturate). Raises Lua's argument error when
// the argument is missing or not a number.
int ArgInt(lua_State* L, int index);
float ArgFloat(lua_State* L, int index);

// A bike argument: scripts count bikes from 1, the table from 0. Numbers
// below 1 give -1 (no bike), so no argument can overflow the subtraction.
int ArgBikeIndex(lua_State* L, int index);

// Refuses the running function's call: the "LUA Error" box
// "(%s): <function>: <reason>." with the script line being executed and the
// function's name in `zd` (however the script reached it). The function
// then does nothing.
void RefuseCall(lua_State* L, const char* reason);

// The numbers of a call that reach the physics library, read and checked.
// A number that is not finite as a float (NaN, an infinity, or beyond the
// float range) or lies outside the range its value allows refuses the call
// (RefuseCall, naming the first bad argument, once per call); Ok() answers
// false from then on and the function must do nothing. A missing argument
// or one that is not a number raises Lua's argument error, as ArgFloat.
class CCheckedArgs {
public:
    explicit CCheckedArgs(lua_State* L) : m_L(L) {}

    // Any finite number.
    float Finite(int index);
    // Any finite number from 0 up.
    float NonNegative(int index);
    // A position, offset or length, or a factor that scales one: finite and
    // within the coordinates a script may give
    // (+-CPhysic::kMaxScriptCoordinate).
    float Bounded(int index);
    // Arguments first .. first + 2, each Bounded.
    math::Vec3 Vector(int first);
    // Finite and within [low, high].
    float InRange(int index, float low, float high);
    // Refuses the call for a reason of the function's own (once per call).
    void Refuse(const char* reason);
    bool Ok() const { return m_bOk; }

private:
    lua_State* m_L;
    bool m_bOk = true;
};

// The result of a function that has none: the value on top of its stack
// (its last argument), or nil when it was called without arguments.
int NoResult(lua_State* L);

// A number result.
int PushNumber(lua_State* L, double value);

// The functions of meshes, frames, physic objects and joints; null for
// names it does not hold.
lua_CFunction FindMeshScriptFunction(const char* name);

// The functions that create the track and place meshes on it; null for
// names it does not hold.
lua_CFunction FindTrackScriptFunction(const char* name);

// The functions of the camera; null for names it does not hold.
lua_CFunction FindCameraScriptFunction(const char* name);

// The functions that create, configure and place bikes; null for names it
// does not hold.
lua_CFunction FindBikeScriptFunction(const char* name);
// The AI host, computer-bike AI and genetic-algorithm functions
// (scriptapi_ai.cpp).
lua_CFunction FindAIScriptFunction(const char* name);

// Frame callbacks for CMesh::ForAllFrames, shared with the track's gate and
// scenery meshes.
struct SFrameObjectContext {
    CMesh* mesh;
    int shapeType;
    std::uint32_t flags;
    CZandrift* application;
};
// Gives the frame a new physic object of the context's shape and flags and
// lists it in the application's table (context: SFrameObjectContext).
int FrameCreateObject(SMeshFrame* frame, void* context);
// Switches the frame's object to not dynamic.
int FrameDisableDynamic(SMeshFrame* frame, void* unused);
// Sets the collision switch of the frame's object (data: an int).
int FrameEnableCollision(SMeshFrame* frame, void* on);
