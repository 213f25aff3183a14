#include "Zandrift/app/luaglobals.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <lua.hpp>

#include "platform/core/text.h"

namespace {

// Puts the stack top back where it was when the accessor started, whatever
// path the accessor leaves by.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : m_state(L), m_top(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(m_state, m_top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* m_state;
    int m_top;
};

// Pushes the global's value (nil when absent) without consulting metatables.
void PushGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Sets the global to the value on top of the stack and pops it.
void SetGlobalFromTop(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Pushes element `index` of the global table; false when the global is not a
// table (the caller's guard drops what was pushed).
bool PushTableElement(lua_State* L, const char* table, int index) {
    PushGlobal(L, table);
    if (!lua_istable(L, -1)) return false;
    lua_rawgeti(L, -1, index);
    return true;
}

// Truncation toward zero, saturated at the int limits; NaN has no integer
// value and gives 0. (A plain cast of these values is undefined behaviour.)
int NumberToInt(double number) {
    if (std::isnan(number)) return 0;
    if (number >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (number <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(number);
}

// Doubles outside the float range become infinities of their sign, as the
// hardware conversion does, without relying on an undefined cast.
float NumberToFloat(double number) {
    if (number > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (number < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

// Copies the string or number on top of the stack into the destination,
// bounded by its size and cut at a character boundary.
// The text of the value on top of the stack (a number converted by Lua,
// only the pushed copy), or none for any other type.
std::optional<std::string_view> TopAsText(lua_State* L) {
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::nullopt;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return std::string_view(text, length);
}

int CopyTopAsString(lua_State* L, char* destination, std::size_t size) {
    const std::optional<std::string_view> top = TopAsText(L);
    if (!top) return 0;
    const char* text = top->data();
    const std::size_t length = top->size();
    std::size_t count = platform::TrimPartialUtf8(text, length < size - 1 ? length : size - 1);
    std::memcpy(destination, text, count);
    destination[count] = '\0';
    return 1;
}

int CopyTopAsInt(lua_State* L, int* out) {
    if (lua_type(L, -1) != LUA_TNUMBER) return 0;
    *out = NumberToInt(lua_tonumber(L, -1));
    return 1;
}

}  // namespace

int LuaGetGlobalString(lua_State* L, char* destination, std::size_t size, const char* name) {
    if (!L || !destination || size == 0 || !name) return 0;
    StackGuard guard(L);
    PushGlobal(L, name);
    return CopyTopAsString(L, destination, size);
}

std::string LuaGetGlobalString(lua_State* L, const char* name) {
    if (!L || !name) return {};
    StackGuard guard(L);
    PushGlobal(L, name);
    const std::optional<std::string_view> top = TopAsText(L);
    return top ? std::string(*top) : std::string();
}

int LuaGetGlobalFloat(lua_State* L, float* out, const char* name) {
    if (!L || !out || !name) return 0;
    StackGuard guard(L);
    PushGlobal(L, name);
    if (lua_type(L, -1) != LUA_TNUMBER) return 0;
    *out = NumberToFloat(lua_tonumber(L, -1));
    return 1;
}

int LuaGetGlobalInt(lua_State* L, int* out, const char* name) {
    if (!L || !out || !name) return 0;
    StackGuard guard(L);
    PushGlobal(L, name);
    return CopyTopAsInt(L, out);
}

int LuaGetGlobalTableInt(lua_State* L, int* out, const char* table, int index) {
    if (!L || !out || !table) return 0;
    StackGuard guard(L);
    if (!PushTableElement(L, table, index)) return 0;
    return CopyTopAsInt(L, out);
}

int LuaGetGlobalTableString(lua_State* L, char* destination, std::size_t size, const char* table, int index) {
    if (!L || !destination || size == 0 || !table) return 0;
    StackGuard guard(L);
    if (!PushTableElement(L, table, index)) return 0;
    return CopyTopAsString(L, destination, size);
}

void LuaSetGlobalString(lua_State* L, const char* value, const char* name) {
    if (!L || !name) return;
    StackGuard guard(L);
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
    SetGlobalFromTop(L, name);
}

void LuaSetGlobalFloat(lua_State* L, float value, const char* name) {
    if (!L || !name) return;
    StackGuard guard(L);
    lua_pushnumber(L, value);
    SetGlobalFromTop(L, name);
}

void LuaSetGlobalInt(lua_State* L, int value, const char* name) {
    if (!L || !name) return;
    StackGuard guard(L);
    lua_pushnumber(L, value);
    SetGlobalFromTop(L, name);
}

void LuaSetGlobalTableNumber(lua_State* L, const int* value, const char* table, int index) {
    if (!L || !table) return;
    StackGuard guard(L);
    PushGlobal(L, table);
    if (lua_isnil(L, -1)) {
        if (!value) return;  // clearing an element of a missing table: nothing to do
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        SetGlobalFromTop(L, table);
    }
    if (!lua_istable(L, -1)) return;
    if (value) {
        lua_pushnumber(L, *value);
    } else {
        lua_pushnil(L);
    }
    lua_rawseti(L, -2, index);
}
