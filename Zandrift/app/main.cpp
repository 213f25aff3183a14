// The game's entry point: the install folder becomes the current folder, the
// log "zandrift.log" opens there, the command line is split into the
// screensaver switch, the framework's options and the key=value pairs the
// application runs as Lua; then the window "Zandrift", the application
// object with its start script, the device, the main loop and the shutdown.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/app/startup.h"
#include "Zandrift/frontend/screensaverdialog.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/framework/monitors.h"
#include "platform/framework/window.h"

namespace {

// A run without a display ends by itself: this many frames of 0.01 s unless
// the command line says otherwise.
constexpr int kHeadlessFrames = 3000;
constexpr float kHeadlessFrameTime = 0.01f;

// True for a run without a display.
bool ApplyHeadlessDefaults(framework::Options& options) {
    if (!options.headless && framework::DisplayMayBePresent()) return false;
    if (!options.quitAfterFrame) options.quitAfterFrame = kHeadlessFrames;
    if (!options.constantFrameTime) options.constantFrameTime = kHeadlessFrameTime;
    DebugTrace("No display: running headless for %d frames of %g s.\n", *options.quitAfterFrame,
               static_cast<double>(*options.constantFrameTime));
    return true;
}

// The screensaver's mode and parent window from the switch; in a
// screensaver mode its settings are read from the settings file.
void ChooseMode(const SScreenSaverSwitch& saver) {
    g_ScreenSaver.m_nMode = saver.mode;
    g_ScreenSaver.m_hWnd = saver.window;
    if (saver.mode == CScreenSaverSettings::kGame) return;
    DebugTrace("Screensaver mode %d (window %llu).\n", saver.mode,
               static_cast<unsigned long long>(saver.window));
    g_ScreenSaver.Load();
}

SScreenSaverRace RaceOf(const CScreenSaverSettings& settings) {
    return {settings.m_nNumBikes, settings.m_szTrackName, settings.m_bSound, settings.m_bFastMotion,
            settings.m_bMapMode};
}

// The game's window: inside the preview's parent window in preview mode. In
// the full-screen run the cursor's place now is where its moves count from
// until the run parks it.
gfx::Result CreateGameWindow(framework::Framework& framework) {
    if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kPreview)
        return framework.CreateWindowInside(g_ScreenSaver.m_hWnd, "SaverPreview");
    const gfx::Result result = framework.CreateWindow("Zandrift");
    if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kFullScreen)
        framework::GlobalCursorPosition(&g_ScreenSaver.m_nCursorStartX, &g_ScreenSaver.m_nCursorStartY);
    return result;
}

// Connects the screensaver to the framework while both live: in the
// full-screen run it asks the game's window to close.
class CScreenSaverConnection {
public:
    explicit CScreenSaverConnection(framework::Framework& framework) {
        SScreenSaverSystem system = DefaultScreenSaverSystem();
        system.postClose = [&framework] { framework.PostCloseMessage(); };
        g_ScreenSaver.SetSystem(std::move(system));
    }
    ~CScreenSaverConnection() { g_ScreenSaver.SetSystem(DefaultScreenSaverSystem()); }
    CScreenSaverConnection(const CScreenSaverConnection&) = delete;
    CScreenSaverConnection& operator=(const CScreenSaverConnection&) = delete;
};

// The device and the main loop; the framework's exit code.
int RunGame(framework::Framework& framework) {
    if (!HasScene(g_Zandrift)) {
        platform::ShowMessage("Zandrift", "The start script \"" + g_Zandrift.m_szScript +
                                              "\" defines no scene function; there is nothing to run.");
        return gfx::kFail;
    }
    const bool created = gfx::Succeeded(
        framework.CreateDevice(true, g_Zandrift.m_nWidth, g_Zandrift.m_nHeight, IsDeviceAcceptable,
                               [](framework::DeviceSettings&) { return true; }));
    if (created) framework.MainLoop();
    const int exitCode = framework.GetExitCode();
    return !created && exitCode == 0 ? gfx::kFail : exitCode;
}

// How a run ended: the word on its last line and its exit status.
struct SRunEnd {
    std::string verdict;
    int status;
};

// A headless run that a stop signal ended did not finish its race: it says
// so and ends with the shell's status for that signal, 128 + its number (a
// window closed or a windowed run stopped ends as usual). A failure code of
// the framework becomes 1: it must not wrap to 0 in the 8-bit exit status.
// A run that ended early as failed names why.
SRunEnd EndOfRun(bool failed, int stopSignal, const std::string& failure) {
    if (stopSignal != 0)
        return {std::string("stopped by ") + (stopSignal == SIGINT ? "SIGINT" : "SIGTERM"), 128 + stopSignal};
    if (!failure.empty()) return {"failed: " + failure, 1};
    return failed ? SRunEnd{"failed", 1} : SRunEnd{"done", 0};
}

}  // namespace

int main(int argc, char** argv) {
    platform::OpenClosedStandardStreams();
    // The usage needs no display and writes no file, not even the log.
    if (AsksForUsage(argc, argv)) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    const std::string arguments = framework::JoinArguments(argc, argv);
    const std::string folder = SelectInstallFolder(HasDevDir(arguments));
    std::string folderError;
    const bool entered = EnterInstallFolder(folder, &folderError);

    OpenLogFile("zandrift.log");
    DebugTrace("Zandrift Version 0.%s\n", GetResourceQuotedString(nullptr, 10));
    if (!entered) {
        std::fprintf(stderr, "zandrift: %s; staying in the current folder\n", folderError.c_str());
        DebugTrace("%s; staying in the current folder.\n", folderError.c_str());
    }

    framework::Options options = framework::ParseOptions(arguments);
    const SScreenSaverSwitch saver = ParseScreenSaverCommandLine(options.remaining);
    ChooseMode(saver);
    if (saver.mode == CScreenSaverSettings::kConfiguration) {
        const int dialogExit = RunScreenSaverDialog(g_ScreenSaver, options);
        CloseLogFile();
        return dialogExit;
    }
    SAppStart start;
    start.mode = g_ScreenSaver.m_nMode;
    start.race = RaceOf(g_ScreenSaver);
    // The framework reports these with the options whose values it refused.
    start.commandLine = RemoveUnknownOptions(saver.rest, &options.unknown);
    const bool headless = ApplyHeadlessDefaults(options);
    // The scenes learn that there is no window to go back to menus in.
    if (headless) start.commandLine.insert(0, "g_bHeadless=1 ");

    framework::Framework framework;
    const CScreenSaverConnection connection(framework);
    CAppFrameworkLink link(framework);
    g_Zandrift.SetFramework(&link);
    // A run without a display ends with the race summary of its bikes, or
    // as failed once its world halted.
    SHeadlessReport report;
    RegisterCallbacks(framework, g_Zandrift, headless ? &report : nullptr);
    framework.SetCursorSettings(true, true);
    // Alt+Enter toggles full screen in the game only, never in a screensaver mode.
    framework.Init(options, g_ScreenSaver.m_nMode == CScreenSaverSettings::kGame);
    if (gfx::Failed(CreateGameWindow(framework)) && g_ScreenSaver.m_nMode == CScreenSaverSettings::kPreview) {
        // The preview's parent window does not exist (the box said why).
        g_Zandrift.SetFramework(nullptr);
        CloseLogFile();
        return 1;
    }

    AppInit(g_Zandrift, start);
    const int exitCode = RunGame(framework);
    const SRunEnd end = EndOfRun(exitCode != 0 || g_Zandrift.m_nExitStatus != 0,
                                 headless ? framework.StopSignal() : 0, report.failure);
    DebugTrace("Exit code 0x%X.\n", static_cast<unsigned>(exitCode));
    // The results first (none of a race that ended early as failed: they
    // would pass for a race's); the last line says how the run ended.
    if (report.failure.empty()) std::fputs(report.raceSummary.c_str(), stdout);
    std::printf("zandrift: %s; log in %s/zandrift.log\n", end.verdict.c_str(),
                platform::CurrentFolder().c_str());

    AppShutdown(g_Zandrift);
    g_Zandrift.SetFramework(nullptr);
    return end.status;
}
