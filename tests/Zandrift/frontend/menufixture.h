// The application with a counting scene script, ready to build menu pages;
// helpers for the files the pages list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/messages.h"
#include "tests/Zandrift/app/appfixture.h"

class MenuTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
    }

    // An AI file: 32-byte name and the 32-bit version.
    static void WriteAIFile(const std::string& path, const std::string& name, std::int32_t version) {
        std::string bytes(36, '\0');
        bytes.replace(0, name.size(), name);
        for (int i = 0; i < 4; ++i)
            bytes[32 + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
        WriteFile(path, bytes);
    }

    // A click on the centre of a rectangle of the window, as the window
    // sends it: the mouse moves there, the left button goes down and up.
    void ClickAt(const gfx::Rect& r) {
        const std::intptr_t at = input::MakeMouseLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        for (std::uint32_t message : {input::wm::kMouseMove, input::wm::kLButtonDown, input::wm::kLButtonUp})
            app.MsgProc(message, 0, at, nullptr);
    }

    std::string String(const char* expression) {
        lua_State* L = app.GetLua();
        const int top = lua_gettop(L);
        luaL_dostring(L, (std::string("return ") + expression).c_str());
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "nil";
        lua_settop(L, top);
        return value;
    }
    double Number(const char* expression) {
        lua_State* L = app.GetLua();
        const int top = lua_gettop(L);
        luaL_dostring(L, (std::string("return ") + expression).c_str());
        const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -12345.0;
        lua_settop(L, top);
        return value;
    }
};
