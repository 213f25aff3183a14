// Start-up and shutdown of the game: the install folder, the command line
// (screensaver switches, framework options, the key=value pairs run as Lua),
// the sound manager, the framework callbacks that reach the application
// object, AppInit and AppShutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "platform/framework/framework.h"
#include "platform/framework/sound.h"

struct SDL_Cursor;

// ---- Install folder ----------------------------------------------------------------

// True when "DevDir=1" appears anywhere in the command line.
bool HasDevDir(std::string_view commandLine);

// The folder every data path is relative to. The game's: ZANDRIFT_DIR when
// set, else the executable's folder. With devDir the developer's data
// folder: ZANDRIFT_DEV_DIR when set, else the source tree's data/.
std::string SelectInstallFolder(bool devDir);

// Makes the folder the current folder. When it cannot be entered the current
// folder stays as it is and *error tells why.
bool EnterInstallFolder(const std::string& folder, std::string* error);

// ---- Command line --------------------------------------------------------------------

// The screensaver switch at the start of the arguments: "/s" (full-screen
// run), "/c" (settings dialog, optionally with its parent window), "/p <id>"
// or "/l:<id>" (preview in that window); '-' may stand for '/', case does not
// matter. Anything else is the game (mode 0) with the whole text left. An id
// too large for the number becomes its largest value, which the window code
// refuses as too large.
struct SScreenSaverSwitch {
    int mode = CScreenSaverSettings::kGame;
    std::uintptr_t window = 0;  // the preview's or the settings dialog's parent
    std::string rest;           // the arguments after the switch
};
SScreenSaverSwitch ParseScreenSaverCommandLine(std::string_view arguments);

// Removes every word that looks like an option ('-' or '/' then a letter,
// outside quotes) from text that is to run as Lua: the framework has taken
// its own, so these are unknown and would only make the chunk invalid. The
// removed words are appended to *removed.
std::string RemoveUnknownOptions(std::string_view text, std::vector<std::string>* removed);

// True when a word of the arguments (argv[1..]) asks for the usage:
// "--help", "-help", "-h" or "-?", with '/' for '-' too and in any case.
bool AsksForUsage(int argc, const char* const* argv);
// The usage printed for it: the command line's forms, the framework's
// options, the screensaver switches, the scene globals most used and the
// environment variables.
std::string UsageText();

// The screensaver's race settings the generated command lines carry.
struct SScreenSaverRace {
    int numBikes = 10;
    std::string trackName = "long.tra";
    int sound = 0;
    int fastMotion = 1;
    int mapMode = 1;
};

// The command line of the full-screen screensaver run: its race scene with
// the settings (map mode on when fast motion is). A track name that a quoted
// Lua string cannot carry as it is goes into a long bracket string.
std::string MakeScreenSaverRunCommandLine(const SScreenSaverRace& race);
// The command line of the screensaver preview.
std::string MakeScreenSaverPreviewCommandLine(const SScreenSaverRace& race);

// ---- Sound ------------------------------------------------------------------------------

// The sound manager the bikes' engine sounds play through (its listener is
// the 3-D listener); null outside CreateSoundManager ... ReleaseSoundManager.
extern std::unique_ptr<framework::SoundManager> g_pSoundManager;
// Silent when no audio device can be opened.
void CreateSoundManager();
void ReleaseSoundManager();

// ---- Application start and end ----------------------------------------------------------

// What AppInit needs: the screensaver mode and race settings, and the
// command line left for Lua (framework options and unknown options removed).
struct SAppStart {
    int mode = CScreenSaverSettings::kGame;
    SScreenSaverRace race;
    std::string commandLine;
};

// The start script of the game mode.
inline constexpr char kStartScript[] = "scripts/zandrift.lua";

// Profiler, sound manager, the drawing layer's buffers and the keyboard,
// then the application object's InitApp with the start script and command
// line of the mode.
void AppInit(CZandrift& app, const SAppStart& start);
// False when the start script left nothing to run: none of the scene
// functions is defined (the script is missing or did not compile), so every
// frame would only report the missing functions.
bool HasScene(CZandrift& app);
// The profile report AppShutdown writes in the current folder.
inline constexpr char kProfileFile[] = "profile.txt";

// Device lost and destroyed (nothing when the framework already ran them),
// the profile report (one that cannot be saved is reported on standard error
// and in the log), the sound manager and the keyboard. The log stays open.
void AppShutdown(CZandrift& app);

// ---- Framework callbacks ------------------------------------------------------------------

// What the application asks of the framework, forwarded to it.
class CAppFrameworkLink final : public CFrameworkLink {
public:
    explicit CAppFrameworkLink(framework::Framework& framework) : m_Framework(framework) {}
    void RequestClose() override { m_Framework.PostCloseMessage(); }
    // In the full-screen screensaver run, once the window is full screen the
    // screensaver puts its black windows on the other displays.
    void ToggleFullScreen() override;
    void SetWindowSize(int width, int height) override { m_Framework.SetWindowSize(width, height); }
    void SetMinimumWindowSize(int width, int height) override {
        m_Framework.SetMinimumWindowSize(width, height);
    }
    bool IsFullScreen() const override { return m_Framework.GetDevice() && !m_Framework.IsWindowed(); }
    std::array<int, 2> GetDisplaySize() const override;
    void ShowCursor(bool show) override { m_Framework.ShowCursor(show); }
    double GetAbsoluteTime() const override { return m_Framework.GetAbsoluteTime(); }
    std::string GetDeviceStats() const override { return m_Framework.GetDeviceStats(); }
    std::string GetFrameStats() const override { return m_Framework.GetFrameStats(); }
    void Sleep(int milliseconds) override;
    void Pause(bool pauseTime, bool pauseRendering) override { m_Framework.Pause(pauseTime, pauseRendering); }
    // The system's cursors; nothing without a display.
    void SetCursorShape(int shape) override;

private:
    struct SCursorFree {
        void operator()(SDL_Cursor* cursor) const;
    };
    framework::Framework& m_Framework;
    std::unique_ptr<SDL_Cursor, SCursorFree> m_pCursors[2];
};

// Accepts a device that can draw indexed primitives at all.
bool IsDeviceAcceptable(const gfx::Caps& caps, bool windowed);

// Registers the device, message, keyboard and frame callbacks that reach
// the application object (each does nothing while it is not initialised).
// In a screensaver mode every window message first goes through the
// screensaver's close rules; in its full-screen run the screensaver updates
// after each rendered frame and its black windows go before the device.
// With a headless report (a run without a display):
//  - the race summary of the bikes (FormatRaceSummary, with the current
//    folder) is stored in it when the device is destroyed, just before the
//    scene and its bikes go with it;
//  - once the physics has halted (a body went wild) the run ends after that
//    frame with exit code 1 and the failure named: its world would stand
//    still to the end, and nothing could tell its results from a real race's.
//    A window run keeps showing the frozen scene;
//  - with default frames (no frame limit on the command line) the run ends
//    after that many frames, or, when its scene has a race length
//    (g_vRaceSeconds > 0), after the race length's frames at the frame time
//    and that many more: the race ends itself first.
struct SHeadlessReport {
    std::string raceSummary;
    std::string failure;    // empty unless the run ended early as failed
    int defaultFrames = 0;  // 0: the framework's frame limit or none
    float frameTime = 0.01f;
};
void RegisterCallbacks(framework::Framework& framework, CZandrift& app, SHeadlessReport* headless = nullptr);

// A self-test of the neural-network library kept for developers (nothing
// calls it): a perceptron learns the XOR of two random bits and logs its
// progress and the four cases.
void TestXorNet();
