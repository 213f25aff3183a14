// A headless application object for tests: a recording device, a keyboard
// fed by hand, recorded message boxes, and scene scripts written into the
// test's own folder.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/recording.h"

// A start script that counts the calls of each script function.
inline constexpr char kCountingScript[] = R"(
n = n or {InitApp = 0, InitScene = 0, UpdateScene = 0, PreRenderScene = 0, RenderScene = 0}
function InitApp() n.InitApp = n.InitApp + 1 end
function InitScene() n.InitScene = n.InitScene + 1 end
function UpdateScene(dt) n.UpdateScene = n.UpdateScene + 1 end
function PreRenderScene() n.PreRenderScene = n.PreRenderScene + 1 end
function RenderScene() n.RenderScene = n.RenderScene + 1 end
)";

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        g_ProgressBars.clear();
        g_fLoadingProgress = 0;
        g_ScreenSaver = CScreenSaverSettings();
        app.GetInput().Create(input::Keyboard::Source::Manual);
        app.m_Draw.Init(&app, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
    }
    void TearDown() override { g_ProgressBars.clear(); }

    static void WriteFile(const std::string& name, const std::string& text) {
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) platform::MakeDirectories(name.substr(0, slash));
        ASSERT_TRUE(platform::WriteFileAtomic(name, text));
    }

    // Copies the folders of the install folder (recursively) into the test's folder.
    static void CopyFolders(const std::string& from, std::initializer_list<const char*> folders) {
        for (const char* folder : folders) {
            std::error_code error;
            std::filesystem::copy(from + "/" + folder, folder, std::filesystem::copy_options::recursive,
                                  error);
            ASSERT_FALSE(error) << folder << ": " << error.message();
        }
    }

    // InitApp with the script and command line, then the device callbacks.
    void Start(const std::string& script, const char* commandLine = "") {
        app.InitApp(script.c_str(), commandLine);
        app.OnCreateDevice(&device);
        app.OnResetDevice();
    }
    void StartCounting(const std::string& extra = "", const char* commandLine = "") {
        WriteFile("scripts/test.lua", std::string(kCountingScript) + extra);
        Start("scripts/test.lua", commandLine);
    }

    // One frame as the framework runs it.
    void Frame(float elapsed) {
        app.LoadingFrameMove(0, elapsed);
        app.LoadingFrameRender(0, elapsed);
    }

    int Count(const char* function) {
        lua_State* L = app.GetLua();
        lua_getglobal(L, "n");
        lua_getfield(L, -1, function);
        const int count = static_cast<int>(lua_tonumber(L, -1));
        lua_pop(L, 2);
        return count;
    }
    double Global(const char* name) {
        lua_State* L = app.GetLua();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // A global as text; empty for nil (or a value that is no text).
    std::string Text(const char* name) {
        lua_State* L = app.GetLua();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }
    // Runs Lua text in the scene's state; the stack is left as it was.
    void Lua(const std::string& text) {
        lua_State* L = app.GetLua();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, top);
    }

    // Holds the keys for one step's key update, after a step with none.
    void Press(const std::vector<int>& keys) {
        app.GetInput().GetKeyboard().ReleaseAll();
        app.HandleKeys();
        for (int key : keys)
            app.GetInput().GetKeyboard().SetKey(key, true);
        app.HandleKeys();
        app.GetInput().GetKeyboard().ReleaseAll();
    }

    // A screen rectangle the drawing layer drew, in fractions of the back
    // buffer (y down).
    struct DrawnRectangle {
        float x, y, width, height, z;
        gfx::Color color;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates of the top left and bottom right
    };
    // The rectangles drawn on the device since its calls were last cleared.
    std::vector<DrawnRectangle> DrawnRectangles() const {
        std::vector<DrawnRectangle> drawn;
        const float w = static_cast<float>(device.BackBufferWidth());
        const float h = static_cast<float>(device.BackBufferHeight());
        for (const gfx::DeviceCall& call : device.CallsNamed("DrawPrimitive")) {
            if (call.data.size() != 6 * sizeof(SScreenVertex)) continue;
            SScreenVertex v[6];
            std::memcpy(v, call.data.data(), sizeof(v));
            drawn.push_back({v[0].x / w, v[0].y / h, (v[1].x - v[0].x) / w, (v[2].y - v[0].y) / h, v[0].z,
                             v[0].color, v[0].u, v[0].v, v[2].u, v[2].v});
        }
        return drawn;
    }
    // Replays what the drawing layer recorded, as a frame's scene does.
    void ReplayRecorded() {
        device.BeginScene();
        app.m_Draw.BeginScene();
        app.m_Draw.EndScene();
        device.EndScene();
    }

    platform::MessageRecorder boxes;
    gfx::RecordingDevice device{640, 480};
    CZandrift app;
};
