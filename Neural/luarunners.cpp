// Script runners: Lua 5.1 has chunk loaders but no "load and run" functions
// that report errors the way the program wants.
#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"

namespace {

void PrintError(lua_State* L, int index) {
    if (lua_isstring(L, index)) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, index));
    } else {
        std::fprintf(stderr, "(error object is a %s value)\n", luaL_typename(L, index));
    }
    std::fflush(stderr);
}

// The failure message is on top of the stack. A script may define _ALERT to
// receive it; an _ALERT that fails itself must not raise out of the runner,
// so it is called protected and the message then goes to standard error.
void ReportFailure(lua_State* L) {
    lua_getglobal(L, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, -2);
        if (lua_pcall(L, 1, 0, 0) == 0) {
            lua_pop(L, 1);
            return;
        }
        PrintError(L, -2);
    } else {
        PrintError(L, -2);
    }
    lua_pop(L, 2);
}

int RunLoadedChunk(lua_State* L, int status) {
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0) return 0;
    ReportFailure(L);
    return status;
}

}  // namespace

// Read through the path helper, so a folder, a pipe or a device is refused
// like a missing file instead of being read (or waited on) by the loader.
int lua_dofile(lua_State* L, const char* fileName) {
    const std::string path = platform::ResolvePath(fileName ? fileName : "");
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes)) {
        lua_pushfstring(L, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        return RunLoadedChunk(L, LUA_ERRFILE);
    }
    // As Lua's own file loader does: a first line starting with '#' (a "#!"
    // line) is skipped, its newline kept so that line numbers hold.
    if (bytes.starts_with('#')) bytes.erase(0, bytes.find('\n'));
    const std::string chunkName = "@" + path;
    return RunLoadedChunk(L, luaL_loadbuffer(L, bytes.data(), bytes.size(), chunkName.c_str()));
}

int lua_dobuffer(lua_State* L, const char* buffer, std::size_t size, const char* chunkName) {
    return RunLoadedChunk(L, luaL_loadbuffer(L, buffer, size, chunkName));
}

int lua_dostring(lua_State* L, const char* text) {
    return lua_dobuffer(L, text, std::strlen(text), text);
}
