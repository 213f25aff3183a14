// A headless game for the harnesses whose files are read by the running
// game: the application object with a manual keyboard and a recording
// device, started with a start script and command line as the game starts,
// then run for a few frames. Script runs get a small instruction allowance,
// so a script that loops forever is stopped quickly (the game's own
// allowance is meant for a player's patience, not for a fuzzer's).
#pragma once

#include <lua.hpp>

#include <cstdlib>

#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "fuzz_support.h"
#include "platform/gfx/recording.h"

namespace fuzz {

class HeadlessApp {
public:
    static constexpr long long kScriptInstructionLimit = 1'000'000;

    HeadlessApp() {
        g_ProgressBars.clear();
        g_fLoadingProgress = 0;
        g_ScreenSaver = CScreenSaverSettings();
        app.SetScriptInstructionLimit(kScriptInstructionLimit);
        app.GetInput().Create(input::Keyboard::Source::Manual);
        app.m_Draw.Init(&app, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
        WithoutProcessControl(app.GetLua());
    }
    ~HeadlessApp() {
        app.OnLostDevice();
        app.OnDestroyDevice();
        g_ProgressBars.clear();
    }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    // The scratch folder with the game's scripts, AI parameter scripts and
    // shaders, and a silent sound device.
    static void EnterGameFolder(char** arguments) {
        setenv("ALSOFT_DRIVERS", "null", 1);
        EnterScratchFolder(arguments, {"scripts", "ai", "skinning"});
    }

    // InitApp with the start script and command line, then the device.
    void Start(const char* script, const char* commandLine) {
        app.InitApp(script, commandLine);
        app.OnCreateDevice(&device);
        app.OnResetDevice();
    }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            app.LoadingFrameMove(0, 0.01f);
            app.LoadingFrameRender(0, 0.01f);
        }
    }

    gfx::RecordingDevice device{320, 240};
    CZandrift app;

private:
    // The one difference to the game's environment: scripts cannot end the
    // fuzzer's process or start programs (in the game that is the player's
    // own choice in their own files).
    static void WithoutProcessControl(lua_State* L) {
        for (const auto& [library, name] : {std::pair{"os", "exit"}, {"os", "execute"}, {"io", "popen"}}) {
            lua_getglobal(L, library);
            lua_pushnil(L);
            lua_setfield(L, -2, name);
            lua_pop(L, 1);
        }
    }
};

}  // namespace fuzz
