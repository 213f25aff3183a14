// The game's entry point: the install folder becomes the current folder, the
// command line is split into the screensaver switch, the framework's options
// and the key=value pairs the application runs as Lua; the game takes the
// install folder's lock and opens its log "zandrift.log" there; then the
// window "Zandrift", the application object with its start script, the
// device, the main loop, the shutdown and the report of how the run ended.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/app/startup.h"
#include "Zandrift/frontend/screensaverdialog.h"
#include "platform/core/folderlock.h"
#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/unsaved.h"
#include "platform/framework/monitors.h"
#include "platform/framework/window.h"

namespace {

// A run without a display ends by itself: this many frames of 0.01 s unless
// the command line says otherwise, or its scene's race length.
constexpr int kHeadlessFrames = 3000;
constexpr float kHeadlessFrameTime = 0.01f;

constexpr char kLogFile[] = "zandrift.log";
constexpr char kLockFile[] = "zandrift.lock";

// True for a run without a display; its frame limit goes to the report.
bool ApplyHeadlessDefaults(framework::Options& options, SHeadlessReport& report) {
    if (!options.headless && framework::DisplayMayBePresent()) return false;
    if (!options.constantFrameTime) options.constantFrameTime = kHeadlessFrameTime;
    report.frameTime = *options.constantFrameTime;
    if (!options.quitAfterFrame) report.defaultFrames = kHeadlessFrames;
    DebugTrace("No display: running headless, frames of %g s.\n",
               static_cast<double>(*options.constantFrameTime));
    return true;
}

// What the run did with its install folder: the lock that keeps a second
// game out, and the log. The settings dialog writes nothing there (its
// settings are the user's own file) and uses neither, so it may run beside
// a game.
class CFolderUse {
public:
    // Takes the folder's lock, then opens the log; false when another game
    // holds the folder (it is said why, and nothing of the folder is touched).
    bool Start(const std::string& folder) {
        m_pLock = std::make_unique<platform::FolderLock>(folder, kLockFile);
        if (m_pLock->GetState() == platform::FolderLock::State::Busy) {
            const long holder = m_pLock->Holder();
            std::fprintf(stderr,
                         "zandrift: the install folder %s is in use by another game%s; only one game runs "
                         "in an install folder at a time\n",
                         folder.c_str(),
                         holder > 0 ? (" (process " + std::to_string(holder) + ")").c_str() : "");
            return false;
        }
        if (OpenLogFile(kLogFile)) {
            m_bLog = true;
        } else {
            m_LogProblem =
                "could not write " + platform::AbsolutePath(kLogFile) + ": " + std::strerror(errno);
            platform::Report("zandrift: " + m_LogProblem + "; this run keeps no log\n");
        }
        // In a folder where the lock file cannot be made nothing else can be
        // written either, so a second game there cannot spoil this one's files.
        if (m_pLock->GetState() == platform::FolderLock::State::Unavailable)
            platform::Report("zandrift: no lock on the install folder: " + m_pLock->Path() + ": " +
                             m_pLock->Error() + "; a second game started there is not refused\n");
        return true;
    }
    // The log's last line was written and the file closed without an error.
    void CloseLog() {
        if (!m_bLog || CloseLogFile() == 0) return;
        m_bLog = false;
        m_LogProblem = "could not finish " + platform::AbsolutePath(kLogFile) + ": " + std::strerror(errno);
    }
    // Where the closing line says the log went.
    std::string LogPlace() const {
        return m_bLog ? "log in " + platform::AbsolutePath(kLogFile) : "no log (" + m_LogProblem + ")";
    }

private:
    std::unique_ptr<platform::FolderLock> m_pLock;
    bool m_bLog = false;
    std::string m_LogProblem = "none kept";
};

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

// What decides how a run ended.
struct SRunOutcome {
    bool frameworkFailed = false;  // no device, no scene, a failure code
    int sceneStatus = 0;           // zd.Exit's status (1 to 125)
    int stopSignal = 0;            // a headless run's stop signal
    std::string failure;           // why a run ended early as failed
    std::size_t unsavedFiles = 0;  // results that could not be saved
};

// A headless run that a stop signal ended did not finish its race: it says
// so and ends with the shell's status for that signal, 128 + its number (a
// window closed or a windowed run stopped ends as usual). A failure code of
// the framework becomes 1: it must not wrap to 0 in the 8-bit exit status.
// A run that ended early as failed names why. A scene's own status is kept.
// Last, a run that lost results it was to save is failed too: it must not
// pass for one that saved them.
SRunEnd EndOfRun(const SRunOutcome& run) {
    if (run.stopSignal != 0)
        return {std::string("stopped by ") + (run.stopSignal == SIGINT ? "SIGINT" : "SIGTERM"),
                128 + run.stopSignal};
    if (!run.failure.empty()) return {"failed: " + run.failure, 1};
    if (run.frameworkFailed || run.sceneStatus == 1) return {"failed", 1};
    if (run.sceneStatus != 0)
        return {"ended with the scene's status " + std::to_string(run.sceneStatus), run.sceneStatus};
    if (run.unsavedFiles > 0)
        return {"failed: " + std::to_string(run.unsavedFiles) + (run.unsavedFiles == 1 ? " file" : " files") +
                    " could not be saved",
                1};
    return {"done", 0};
}

// The results the run could not save, one line each with why.
std::size_t PrintUnsavedFiles() {
    const std::vector<platform::UnsavedFile> files = platform::UnsavedFiles();
    for (const platform::UnsavedFile& file : files)
        std::printf("Not saved: %s (%s)\n", file.path.c_str(), file.reason.c_str());
    return files.size();
}

}  // namespace

int main(int argc, char** argv) {
    platform::OpenClosedStandardStreams();
    // The usage needs no display and writes no file, not even the log.
    if (AsksForUsage(argc, argv)) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    // This run's list of unsaved files, empty whatever the environment held,
    // made now, before any thread runs.
    platform::ForgetUnsavedFiles();
    const std::string arguments = framework::JoinArguments(argc, argv);
    const std::string folder = SelectInstallFolder(HasDevDir(arguments));
    std::string folderError;
    if (!EnterInstallFolder(folder, &folderError))
        std::fprintf(stderr, "zandrift: %s; staying in the current folder\n", folderError.c_str());

    framework::Options options = framework::ParseOptions(arguments);
    const SScreenSaverSwitch saver = ParseScreenSaverCommandLine(options.remaining);
    CFolderUse folderUse;
    if (saver.mode == CScreenSaverSettings::kConfiguration) {
        ChooseMode(saver);
        return RunScreenSaverDialog(g_ScreenSaver, options);
    }
    if (!folderUse.Start(platform::CurrentFolder())) return 1;
    DebugTrace("Zandrift Version 0.%s\n", GetResourceQuotedString(nullptr, 10));
    if (!folderError.empty()) DebugTrace("%s; staying in the current folder.\n", folderError.c_str());
    ChooseMode(saver);

    SAppStart start;
    start.mode = g_ScreenSaver.m_nMode;
    start.race = RaceOf(g_ScreenSaver);
    // The framework reports these with the options whose values it refused.
    start.commandLine = RemoveUnknownOptions(saver.rest, &options.unknown);
    // A run without a display ends with the race summary of its bikes, or
    // as failed once its world halted.
    SHeadlessReport report;
    const bool headless = ApplyHeadlessDefaults(options, report);
    // The scenes learn that there is no window to go back to menus in.
    if (headless) start.commandLine.insert(0, "g_bHeadless=1 ");

    framework::Framework framework;
    const CScreenSaverConnection connection(framework);
    CAppFrameworkLink link(framework);
    g_Zandrift.SetFramework(&link);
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
    DebugTrace("Exit code 0x%X.\n", static_cast<unsigned>(exitCode));
    // The scene and its plug-ins are gone; the profile is saved and the log
    // closed before the report, which tells what was saved.
    AppShutdown(g_Zandrift);
    folderUse.CloseLog();
    g_Zandrift.SetFramework(nullptr);

    // The results first (none of a race that ended early as failed: they
    // would pass for a race's), then what was lost; the last line says how
    // the run ended.
    if (report.failure.empty()) std::fputs(report.raceSummary.c_str(), stdout);
    SRunOutcome outcome;
    outcome.frameworkFailed = exitCode != 0;
    outcome.sceneStatus = g_Zandrift.m_nExitStatus;
    outcome.stopSignal = headless ? framework.StopSignal() : 0;
    outcome.failure = report.failure;
    outcome.unsavedFiles = PrintUnsavedFiles();
    const SRunEnd end = EndOfRun(outcome);
    std::printf("zandrift: %s; %s\n", end.verdict.c_str(), folderUse.LogPlace().c_str());
    return end.status;
}
