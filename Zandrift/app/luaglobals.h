// Reading and writing Lua globals by name, as the application object, the
// frame loop and the menus exchange values with the scene scripts.
//
// Every accessor leaves the Lua stack as it found it and never raises a Lua
// error: globals and table elements are read and written raw, so a metatable
// on the globals table or on a global table is not consulted (and a
// metamethod that raises cannot escape into the caller). A missing or wrongly
// typed value makes a getter return 0 and leaves its output untouched.
#pragma once

#include <cstddef>
#include <string>

struct lua_State;

// A string global, or a number converted to text by Lua's own conversion, is
// copied into the destination (at most size - 1 bytes, cut at a UTF-8
// character boundary, always terminated). Returns 1, or 0 for any other type.
int LuaGetGlobalString(lua_State* L, char* destination, std::size_t size, const char* name);

// The same text whole, however long; empty for any other type.
std::string LuaGetGlobalString(lua_State* L, const char* name);

// A number global is stored in the output and 1 returned; 0 otherwise.
// Doubles beyond the float range become infinities of their sign.
int LuaGetGlobalFloat(lua_State* L, float* out, const char* name);

// As LuaGetGlobalFloat; the number is truncated toward zero, saturated to
// INT_MIN..INT_MAX, and NaN gives 0.
int LuaGetGlobalInt(lua_State* L, int* out, const char* name);

// Element `index` (a number key) of a global table, when it is a number
// (truncated as LuaGetGlobalInt does), respectively a string or a number
// (copied as LuaGetGlobalString does).
int LuaGetGlobalTableInt(lua_State* L, int* out, const char* table, int index);
int LuaGetGlobalTableString(lua_State* L, char* destination, std::size_t size, const char* table, int index);

// Sets a global; a null string sets nil.
void LuaSetGlobalString(lua_State* L, const char* value, const char* name);
void LuaSetGlobalFloat(lua_State* L, float value, const char* name);
void LuaSetGlobalInt(lua_State* L, int value, const char* name);

// Sets element `index` of a global table to the number (nil for a null
// pointer). A missing table is created; a global of another type is left
// alone.
void LuaSetGlobalTableNumber(lua_State* L, const int* value, const char* table, int index);
