#include "Zandrift/app/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <SDL.h>
#include <lua.hpp>

#include "Neural/MLPNet.h"
#include "Neural/diagnostics.h"
#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/profiler.h"
#include "Zandrift/app/racesummary.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/core/text.h"
#include "platform/framework/monitors.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Skips blanks and colons (the separators a switch and its window may have).
std::size_t SkipSeparators(std::string_view text, std::size_t at) {
    while (at < text.size() && (IsBlank(text[at]) || text[at] == ':'))
        ++at;
    return at;
}

// Reads a decimal number at `at`; *end is where it stops. A number too
// large for the type stays at its largest value, which no window id can
// be, rather than wrapping around to another window's.
std::uintptr_t ReadNumber(std::string_view text, std::size_t at, std::size_t* end) {
    constexpr std::uintptr_t kLargest = std::numeric_limits<std::uintptr_t>::max();
    std::uintptr_t number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const auto digit = static_cast<std::uintptr_t>(text[at] - '0');
        number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
    }
    *end = at;
    return number;
}

std::string_view TrimLeft(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return text.substr(at);
}

// A Lua string literal that gives exactly `text`: quoted when nothing in it
// needs an escape, else a long bracket whose level appears nowhere in it.
// (Backslashes are no escape: the command line turns them into slashes.)
std::string LuaStringLiteral(const std::string& text) {
    if (text.find_first_of("\"\\\n\r") == std::string::npos) return "\"" + text + "\"";
    std::string level;
    while (text.find("]" + level + "]") != std::string::npos)
        level += '=';
    // A newline right after the opening bracket would be dropped by Lua.
    const std::string lead = (!text.empty() && (text[0] == '\n' || text[0] == '\r')) ? "\n" : "";
    return "[" + level + "[" + lead + text + "]" + level + "]";
}

}  // namespace

// ---- Install folder ----------------------------------------------------------------

bool HasDevDir(std::string_view commandLine) {
    return commandLine.find("DevDir=1") != std::string_view::npos;
}

std::string SelectInstallFolder(bool devDir) {
    const std::string overridden = EnvironmentValue(devDir ? "ZANDRIFT_DEV_DIR" : "ZANDRIFT_DIR");
    if (!overridden.empty()) return overridden;
    return devDir ? std::string(ZD_SOURCE_DATA_DIR) : platform::ExecutableDirectory();
}

bool EnterInstallFolder(const std::string& folder, std::string* error) {
    if (!folder.empty() && chdir(folder.c_str()) == 0) return true;
    if (error) *error = "cannot enter the install folder \"" + folder + "\": " + std::strerror(errno);
    return false;
}

// ---- Command line --------------------------------------------------------------------

SScreenSaverSwitch ParseScreenSaverCommandLine(std::string_view arguments) {
    SScreenSaverSwitch result;
    const std::string_view text = TrimLeft(arguments);
    result.rest = std::string(text);
    if (text.size() < 2 || (text[0] != '-' && text[0] != '/')) return result;
    // A switch is one letter: "/s" but not "/silent" or "-width:800".
    if (text.size() > 2 && !IsBlank(text[2]) && text[2] != ':' &&
        !std::isdigit(static_cast<unsigned char>(text[2])))
        return result;
    std::size_t end = 2;
    switch (std::tolower(static_cast<unsigned char>(text[1]))) {
        case 'p':
        case 'l':
            result.mode = CScreenSaverSettings::kPreview;
            result.window = ReadNumber(text, SkipSeparators(text, 2), &end);
            break;
        case 's':
            result.mode = CScreenSaverSettings::kFullScreen;
            break;
        case 'c':
            result.mode = CScreenSaverSettings::kConfiguration;
            result.window = ReadNumber(text, SkipSeparators(text, 2), &end);
            if (result.window == 0) end = 2;  // no parent given: the dialog stands alone
            break;
        default:
            return result;
    }
    result.rest = std::string(TrimLeft(text.substr(end)));
    return result;
}

bool AsksForUsage(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word.rfind("--", 0) == 0) {
            word.remove_prefix(2);
        } else if (!word.empty() && (word[0] == '-' || word[0] == '/')) {
            word.remove_prefix(1);
        } else {
            continue;
        }
        for (const char* name : {"help", "h", "?"})
            if (platform::EqualsNoCase(word, name)) return true;
    }
    return false;
}

std::string UsageText() {
    return "Usage: zandrift [options] [/s | /c | /p <window id>] [name=value ...]\n"
           "\n"
           "The dirt-bike racing game. With a display it opens its window \"Zandrift\";\n"
           "without one it races computer riders headless and ends by itself.\n"
           "\n"
           "Options ('-' or '/', any case; a value follows a colon):\n"
           "  -windowed, -fullscreen   start in a window or full screen\n"
           "  -width:N -height:N       the window's size in pixels, 1 to " +
           std::to_string(framework::kMaxBackBufferSide) +
           ", kept as given\n"
           "  -startx:N -starty:N      the window's place on the desktop\n"
           "  -headless                no window: draw offscreen\n"
           "  -constantframetime:S     each frame advances S seconds\n"
           "  -quitafterframe:N        end after N frames (0: no limit)\n"
           "  -noerrormsgboxes         report on standard error instead of in boxes\n"
           "  -adapter:N -forcehal -forceref -forcepurehwvp -forcehwvp -forceswvp\n"
           "                           accepted and ignored\n"
           "  -h, --help               print this text and end\n"
           "A bad value or an unknown option is reported in one box and ignored.\n"
           "\n"
           "Screensaver (the first word):\n"
           "  /s                       race computer riders full screen until a key,\n"
           "                           the mouse or the loss of the focus ends it\n"
           "  /c                       the screensaver's settings window\n"
           "  /p <id>, /l:<id>         a preview inside the X11 window with that\n"
           "                           (decimal) id, until that window is gone\n"
           "\n"
           "Scene globals (every other word runs as Lua before and after the start\n"
           "script's InitApp; quote Lua strings for the shell):\n"
           "  'script=\"scripts/airace.lua\"'       the start script\n"
           "                                      (default scripts/zandrift.lua)\n"
           "  g_nInitialScreenWidth=1024 g_nInitialScreenHeight=768\n"
           "                                      the window's size; a size larger\n"
           "                                      than the display is made to fit\n"
           "  g_nFullScreen=0|1|2|3               window, full screen, or ask with\n"
           "                                      No (2) or Yes (3) as the default\n"
           "  g_nPaddle=0|1|2|3                   a game controller, or ask\n"
           "  'g_pszTrackFilename=\"tracks/long.tra\"'  the race's track\n"
           "  g_nNumBikes=4 g_bPlayer=1           riders, and whether one is yours\n"
           "  g_vRaceSeconds=600                  end after that simulated time\n"
           "  g_bFastMotion=1                     more race steps each frame\n"
           "  DevDir=1                            the source tree's data/ as the\n"
           "                                      install folder\n"
           "\n"
           "Environment: ZANDRIFT_DIR (the install folder), ZANDRIFT_DEV_DIR,\n"
           "ZANDRIFT_MESSAGE_BOXES=0 (no boxes), ZANDRIFT_TRACE_RACE=1 (a line per\n"
           "race frame), ZANDRIFT_LIST_CONTROLS=1 (the menus' control rectangles).\n";
}

std::string RemoveUnknownOptions(std::string_view text, std::vector<std::string>* removed) {
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        const std::size_t start = at;
        bool quoted = false;
        for (; at < text.size() && (quoted || !IsBlank(text[at])); ++at)
            if (text[at] == '"') quoted = !quoted;
        const std::string_view word = text.substr(start, at - start);
        if (word.empty()) break;
        // A word of two leading dashes is an option too: left in the Lua text
        // it would comment out everything after it.
        const bool option =
            word.starts_with("--") || (word.size() >= 2 && (word[0] == '-' || word[0] == '/') &&
                                       std::isalpha(static_cast<unsigned char>(word[1])));
        if (option) {
            if (removed) removed->emplace_back(word);
            continue;
        }
        if (!kept.empty()) kept += ' ';
        kept += word;
    }
    return kept;
}

std::string MakeScreenSaverRunCommandLine(const SScreenSaverRace& race) {
    return "script=\"scripts/trackdb.lua\" g_bCollisionBetweenObjects=0 g_pszTrackFilename=" +
           LuaStringLiteral("tracks/" + race.trackName) +
           " g_bPlayer=0 g_nNumBikes=" + std::to_string(race.numBikes) +
           " g_vInitialSoundVolume=" + std::to_string(race.sound ? 1 : 0) +
           " g_bFastMotion=" + std::to_string(race.fastMotion) +
           " g_bMapMode=" + std::to_string((race.mapMode || race.fastMotion) ? 1 : 0) + " g_nFullScreen=1";
}

std::string MakeScreenSaverPreviewCommandLine(const SScreenSaverRace& race) {
    return "script=\"scripts/screensaverpreview.lua\"g_vInitialSoundVolume=" +
           std::to_string(race.sound ? 1 : 0) + " g_nFullScreen=0";
}

// ---- Sound ------------------------------------------------------------------------------

void CreateSoundManager() {
    g_pSoundManager = std::make_unique<framework::SoundManager>();
    if (g_pSoundManager->IsSilent() && !g_pSoundManager->Error().empty())
        DebugTrace("Sound is off: %s\n", g_pSoundManager->Error().c_str());
}

void ReleaseSoundManager() {
    g_pSoundManager.reset();
}

// ---- Application start and end ----------------------------------------------------------

void AppInit(CZandrift& app, const SAppStart& start) {
    ProfilerInit(0);
    CreateSoundManager();
    app.m_Camera.m_pSoundManager = g_pSoundManager.get();
    app.m_Draw.Init(&app, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
    const bool keyboard = start.mode != CScreenSaverSettings::kPreview;
    if (keyboard && app.GetInput().Create() != kInputOk) DebugTrace("The keyboard could not be opened.\n");
    switch (start.mode) {
        case CScreenSaverSettings::kFullScreen: {
            app.m_WebBanner.StartDownload(&app, 0);
            const std::string commandLine = MakeScreenSaverRunCommandLine(start.race);
            DebugTrace("Screensaver run: %s\n", commandLine.c_str());
            app.InitApp(nullptr, commandLine.c_str());
            break;
        }
        case CScreenSaverSettings::kPreview: {
            const std::string commandLine = MakeScreenSaverPreviewCommandLine(start.race);
            DebugTrace("Screensaver preview: %s\n", commandLine.c_str());
            app.InitApp(nullptr, commandLine.c_str());
            break;
        }
        default:
            app.m_WebBanner.StartDownload(&app, 1);
            app.InitApp(kStartScript, start.commandLine.c_str());
            break;
    }
}

bool HasScene(CZandrift& app) {
    lua_State* L = app.GetLua();
    if (!L) return false;
    char mat[2] = "";
    if (LuaGetGlobalString(L, mat, sizeof(mat), "mat") && mat[0] != '\0') return true;  // the matting tool
    for (const char* name : {"InitScene", "UpdateScene", "PreRenderScene", "RenderScene"}) {
        lua_getglobal(L, name);
        const bool defined = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (defined) return true;
    }
    return false;
}

void AppShutdown(CZandrift& app) {
    app.m_WebBanner.StopDownload();
    app.OnLostDevice();
    app.OnDestroyDevice();
    // The profiler runs in mode 0 from AppInit on, so a report that is not
    // written could not be saved, and errno says why.
    if (!ProfilerWriteReport(kProfileFile))
        platform::Report(std::string("zandrift: could not save ") + platform::AbsolutePath(kProfileFile) +
                         ": " + std::strerror(errno) + "\n");
    app.m_Camera.m_pSoundManager = nullptr;
    ReleaseSoundManager();
    app.GetInput().Release();
}

// ---- Framework callbacks ------------------------------------------------------------------

void CAppFrameworkLink::ToggleFullScreen() {
    m_Framework.ToggleFullScreen();
    if (g_ScreenSaver.m_nMode != CScreenSaverSettings::kFullScreen || !IsFullScreen()) return;
    g_ScreenSaver.CreateWindows();
    if (SDL_Window* window = m_Framework.GetWindow()) SDL_RaiseWindow(window);
}

std::array<int, 2> CAppFrameworkLink::GetDisplaySize() const {
    const std::optional<framework::DisplayBounds> display =
        framework::DisplayOfWindow(m_Framework.GetWindow());
    return display ? std::array<int, 2>{display->width, display->height} : std::array<int, 2>{};
}

void CAppFrameworkLink::Sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CAppFrameworkLink::SCursorFree::operator()(SDL_Cursor* cursor) const {
    SDL_FreeCursor(cursor);
}

void CAppFrameworkLink::SetCursorShape(int shape) {
    if (shape < 0 || shape > 1 || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    std::unique_ptr<SDL_Cursor, SCursorFree>& cursor = m_pCursors[shape];
    if (!cursor)
        cursor.reset(
            SDL_CreateSystemCursor(shape == 0 ? SDL_SYSTEM_CURSOR_ARROW : SDL_SYSTEM_CURSOR_SIZEALL));
    if (cursor) SDL_SetCursor(cursor.get());
}

bool IsDeviceAcceptable(const gfx::Caps& caps, bool /*windowed*/) {
    return CZandrift::IsDeviceAcceptable(caps);
}

namespace {

// A headless run whose world halted ends now, as failed.
void EndHaltedRun(framework::Framework& framework, CZandrift& app, SHeadlessReport& report) {
    if (!app.m_Physic.IsHalted() || !report.failure.empty()) return;
    report.failure = "the physics of the scene halted (a body went beyond the world's bounds)";
    DebugTrace("The run ends: %s.\n", report.failure.c_str());
    framework.Shutdown(1);
}

// The frames a headless run without a frame limit of its own may run: the
// default, and before it as many as the scene's race length (g_vRaceSeconds)
// takes at the frame time. The race ends itself within its length; the
// default after it only bounds a scene that never does.
long long HeadlessFrameLimit(CZandrift& app, const SHeadlessReport& report) {
    constexpr double kMostFrames = 1e15;
    float raceSeconds = 0;
    if (app.GetLua()) LuaGetGlobalFloat(app.GetLua(), &raceSeconds, "g_vRaceSeconds");
    const double raceFrames = raceSeconds > 0 && report.frameTime > 0
                                  ? std::ceil(static_cast<double>(raceSeconds) / report.frameTime)
                                  : 0.0;
    return report.defaultFrames + static_cast<long long>(std::min(raceFrames, kMostFrames));
}

// A headless run past its frame limit ends after this frame.
void EndLongRun(framework::Framework& framework, CZandrift& app, const SHeadlessReport& report) {
    if (report.defaultFrames <= 0) return;
    if (framework.GetFrameCount() + 1 >= HeadlessFrameLimit(app, report)) framework.Shutdown(0);
}

}  // namespace

void RegisterCallbacks(framework::Framework& framework, CZandrift& app, SHeadlessReport* headless) {
    framework.SetDeviceCreatedCallback([&app](gfx::Device& device) {
        app.OnCreateDevice(&device);
        return gfx::kOk;
    });
    framework.SetDeviceResetCallback([&app](gfx::Device&) {
        app.OnResetDevice();
        return gfx::kOk;
    });
    framework.SetDeviceLostCallback([&app] { app.OnLostDevice(); });
    framework.SetDeviceDestroyedCallback([&app, headless] {
        if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kFullScreen) g_ScreenSaver.DestroyWindows();
        if (headless) headless->raceSummary = FormatRaceSummary(app, platform::CurrentFolder());
        app.OnDestroyDevice();
    });
    framework.SetMessageCallback([&app](const input::WindowMessage& message, bool* noFurtherProcessing) {
        if (g_ScreenSaver.m_nMode != CScreenSaverSettings::kGame) {
            int x = 0, y = 0;
            framework::GlobalCursorPosition(&x, &y);
            g_ScreenSaver.HandleMessage(message, x, y);
        }
        return static_cast<std::intptr_t>(
            app.MsgProc(message.message, message.wParam, message.lParam, noFurtherProcessing));
    });
    framework.SetKeyboardCallback([&app](int key, bool down, bool alt) { app.KeyboardProc(key, down, alt); });
    framework.SetFrameMoveCallback([&app, &framework, headless](gfx::Device&, double time, float elapsed) {
        app.LoadingFrameMove(time, elapsed);
        if (headless) EndHaltedRun(framework, app, *headless);
    });
    framework.SetEventCallback([&app](const SDL_Event& event) {
        // Every key and button event reaches its device, so a press let go
        // before the next read of the keys still counts once.
        app.GetInput().GetKeyboard().HandleEvent(event);
        app.m_Paddle.GetController().HandleEvent(event);
        if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kFullScreen && event.type == SDL_WINDOWEVENT &&
            event.window.event == SDL_WINDOWEVENT_EXPOSED)
            g_ScreenSaver.RepaintWindows();
    });
    framework.SetFrameRenderCallback([&app, &framework, headless](gfx::Device&, double time, float elapsed) {
        app.LoadingFrameRender(time, elapsed);
        if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kFullScreen) g_ScreenSaver.Update(elapsed);
        if (headless) EndLongRun(framework, app, *headless);
    });
}

void TestXorNet() {
    CMLPNet net;
    net.Create(3, 1, 1, 12, 1.5f, 2.0f);
    std::vector<float> outputs;
    DebugTrace("Training...\n");
    for (int i = 0; i < 100000; ++i) {
        const int a = platform::rand() & 1;
        const int b = platform::rand() & 1;
        const std::vector<float> inputs{static_cast<float>(a), static_cast<float>(b), 1.0f};
        net.Update(outputs, inputs);
        if (i % 100 == 0)
            DebugTrace("(%d) %d XOR %d Equals %f (should be %d).\n", i, a, b, outputs[0], a ^ b);
        net.Train({static_cast<float>(a ^ b)}, inputs, 0.5f, 0.0f, 0.0f, 0.0f);
    }
    DebugTrace("Training done...\n");
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            net.Update(outputs, {static_cast<float>(a), static_cast<float>(b), 1.0f});
            DebugTrace("%d XOR %d Equals %f (should be %d).\n", a, b, outputs[0], a ^ b);
        }
    }
}
