// The screensaver's modes on a private X server: the preview draws into a
// window this program makes and ends when that window is destroyed; the
// full-screen run ends on a key; the settings dialog writes the settings
// file on OK and nothing on Cancel. The program prints the race trace
// (ZANDRIFT_TRACE_RACE) in its runs: the pointer test waits until the trace
// shows the run handled each move rather than for a time. Every wait is for
// a condition, bounded generously: a loaded machine only makes it longer.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Zandrift/frontend/screensaver.h"
#include "tests/support/racetracereader.h"
#include "tests/support/spawn.h"
#include "tests/support/xvfbserver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bounds of the waits, in seconds of wall time: generous, as each wait ends
// as soon as its condition holds.
constexpr int kStartSeconds = 60;   // the program's first window, the race drawn
constexpr int kEndSeconds = 60;     // the program's end after what ends it
constexpr int kWindowSeconds = 20;  // a window mapped, moved or drawn by the X server
// Frames the run must draw after it handled a pointer move that must not
// end it: a close it asked for would end the run within a frame or two.
constexpr int kFramesAfterMove = 5;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Polls the condition until it holds (true) or `seconds` have passed (false).
bool WaitUntil(const std::function<bool()>& met, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!met()) {
        if (Clock::now() >= end) return false;
        Sleep(50);
    }
    return true;
}

// The staged program in an install folder of the test's own: the staged
// data linked in, the folders the game writes to (AI populations, lap
// times, training sets) copied, the settings file under config/.
class CProgram {
public:
    CProgram() {
        fs::create_directories("install");
        for (const fs::directory_entry& entry : fs::directory_iterator(ZD_STAGE_DIR)) {
            const fs::path target = fs::path("install") / entry.path().filename();
            const fs::path name = entry.path().filename();
            if (name == "ai" || name == "LapTimes" || name == "TrainingSet") {
                fs::copy(entry.path(), target, fs::copy_options::recursive);
            } else if (entry.is_directory()) {
                fs::create_directory_symlink(entry.path(), target);
            }
        }
        fs::create_directories("config/zandrift");
    }
    ~CProgram() { End(); }

    void WriteSettings(const std::string& text) { std::ofstream("config/zandrift/settings.ini") << text; }
    std::string Settings() const { return ReadText("config/zandrift/settings.ini"); }
    std::string Log() const { return ReadText("install/zandrift.log"); }
    std::string Output() const { return ReadText("output.txt"); }

    // Starts the program on the display (none: "") with the arguments and
    // the further environment; one started before and still running is
    // ended first.
    void Start(const std::string& display, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& further = {}) {
        End();
        std::map<std::string, std::string> environment = {
            {"ZANDRIFT_DIR", fs::absolute("install").string()},
            {"XDG_CONFIG_HOME", fs::absolute("config").string()},
            {"ZANDRIFT_TRACE_RACE", "1"},
        };
        environment.insert(further.begin(), further.end());
        if (!display.empty()) environment["DISPLAY"] = display;
        std::vector<std::string> words = {ZD_ZANDRIFT_EXE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        SSpawnOptions options;
        options.variables = environment;
        AddNoLeakCheck(options.variables);
        options.removed = {"DISPLAY", "WAYLAND_DISPLAY"};
        options.outputFile = "output.txt";
        m_pid = SpawnProgram(words, options);
        ASSERT_GT(m_pid, 0);
    }

    // The exit code once the program ended within the time; -1 when it
    // still runs.
    int Wait(int seconds) {
        int code = -1;
        WaitUntil(
            [this, &code] {
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
                m_pid = 0;
                code = ExitCodeOf(status);
                return true;
            },
            seconds);
        return code;
    }
    pid_t Pid() const { return m_pid; }
    bool Running() {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = 0;  // ended and reaped
        return m_pid > 0;
    }

    // Kills the program alone (none of the processes it started).
    void End() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

// Windows of the program under test come and go while this program looks at
// them: an error about a window that is gone must not end the test program
// (Xlib's default handler exits, leaving the program and the server behind).
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

struct SDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class ScreenSaverX11Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Server.Display().empty()) << m_Server.Error();
        XSetErrorHandler(IgnoreXError);
        m_pDisplay.reset(XOpenDisplay(m_Server.Display().c_str()));
        ASSERT_TRUE(m_pDisplay) << m_Server.Display();
    }
    Display* X() const { return m_pDisplay.get(); }

    // A top-level window of the X server with the title, 0 when none
    // appears within the time.
    Window FindWindow(const std::string& title, int seconds) {
        Window found = 0;
        WaitUntil([&] { return (found = Search(DefaultRootWindow(X()), title)) != 0; }, seconds);
        return found;
    }

    // Whether the window is mapped and shown within the time (it takes the
    // focus only then).
    bool WaitViewable(Window window, int seconds) {
        return WaitUntil(
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(X(), window, &attributes) && attributes.map_state == IsViewable;
            },
            seconds);
    }

    // Types the key into the shown window, with the pointer in its middle
    // (the pointer's window takes keys when nothing holds the focus) and the
    // focus on it, again every second until the program ends (a dialog that
    // is still being built may miss the first press; one more press after
    // the one that ended it does nothing). The exit code, -1 when the program
    // does not end in time.
    int TypeUntilEnd(Window window, KeySym key) {
        if (!WaitViewable(window, kWindowSeconds)) return -1;
        XWindowAttributes attributes{};
        XGetWindowAttributes(X(), window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(X(), window, DefaultRootWindow(X()), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(X(), -1, x, y, CurrentTime);
        const KeyCode code = XKeysymToKeycode(X(), key);
        for (int second = 0; second < kEndSeconds; ++second) {
            XSetInputFocus(X(), window, RevertToParent, CurrentTime);
            XTestFakeKeyEvent(X(), code, True, CurrentTime);
            XTestFakeKeyEvent(X(), code, False, CurrentTime);
            XSync(X(), False);
            if (const int exitCode = m_Program.Wait(1); exitCode != -1) return exitCode;
        }
        return -1;
    }

    // Moves the pointer by (dx, dy) pixels.
    void MovePointer(int dx, int dy) {
        XTestFakeRelativeMotionEvent(X(), dx, dy, CurrentTime);
        XSync(X(), False);
    }

    // Starts the full-screen run; true once its window shows the race and
    // its trace has begun.
    bool StartRun() {
        m_Program.Start(m_Server.Display(), {"/s"});
        m_Trace.emplace("output.txt", [this] { return m_Program.Running(); });
        const Window window = FindWindow("Zandrift", kStartSeconds);
        if (window == 0) return false;
        m_RunWindow = window;
        // The pointer moves a little over the shown window before the run
        // parks it: no close.
        if (!WaitViewable(window, kWindowSeconds)) return false;
        MovePointer(10, 10);
        return WaitForRace(kStartSeconds) && m_Trace->WaitForFrames(1, kStartSeconds) && m_Program.Running();
    }

    // Waits until the screen shows the race (the scene, or the map in map
    // mode): something drawn in its middle and many colours, not the black
    // window or the loading text. A machine under load may take long to
    // load the track; a fixed wait would press keys into the loading.
    bool WaitForRace(int seconds) {
        const int width = DisplayWidth(X(), DefaultScreen(X())),
                  height = DisplayHeight(X(), DefaultScreen(X()));
        bool shown = false;
        WaitUntil(
            [&] {
                shown = Colours(DefaultRootWindow(X()), width, height).size() >= 16 &&
                        Pixel(width / 2, height / 2) != 0;
                return shown || !m_Program.Running();
            },
            seconds);
        return shown;
    }

    // The pointer's place on the screen.
    std::pair<int, int> Pointer() {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned mask = 0;
        XQueryPointer(X(), DefaultRootWindow(X()), &root, &child, &x, &y, &windowX, &windowY, &mask);
        return {x, y};
    }

    // The window's rectangle on the screen: left, top, right, bottom.
    std::array<int, 4> ScreenRectangle(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(X(), window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(X(), window, DefaultRootWindow(X()), 0, 0, &x, &y, &child);
        return {x, y, x + attributes.width, y + attributes.height};
    }

    unsigned long Pixel(int x, int y) {
        XImage* image = XGetImage(X(), DefaultRootWindow(X()), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // The distinct colours of the window's pixels.
    std::set<unsigned long> Colours(Window window, int width, int height) {
        std::set<unsigned long> colours;
        XImage* image = XGetImage(X(), window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image) return colours;
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2)
                colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return colours;
    }

    ScopedXvfbServer m_Server;
    std::unique_ptr<Display, SDisplayClose> m_pDisplay;
    CProgram m_Program;
    Window m_RunWindow = 0;
    std::optional<RaceTraceReader> m_Trace;  // the present run's

private:
    Window Search(Window parent, const std::string& title) {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(X(), parent, &root, &up, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(X(), children[i], &name) && name) {
                if (title == name) found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }
};

TEST_F(ScreenSaverX11Test, ThePreviewDrawsIntoTheGivenWindowAndEndsWithIt) {
    constexpr int kWidth = 200, kHeight = 150;
    const Window parent = XCreateSimpleWindow(X(), DefaultRootWindow(X()), 10, 10, kWidth, kHeight, 0, 0, 0);
    XMapWindow(X(), parent);
    XSync(X(), False);
    m_Program.Start(m_Server.Display(), {"/p", std::to_string(parent)});

    // Drawn: many colours where there was only black and the first grey.
    std::set<unsigned long> colours;
    WaitUntil(
        [&] {
            colours = Colours(parent, kWidth, kHeight);
            return colours.size() >= 16 || !m_Program.Running();
        },
        kStartSeconds);
    EXPECT_GE(colours.size(), 16u) << m_Program.Output() << m_Program.Log();

    XDestroyWindow(X(), parent);
    XSync(X(), False);
    EXPECT_EQ(m_Program.Wait(kEndSeconds), 0) << m_Program.Output() << m_Program.Log();
    EXPECT_NE(m_Program.Log().find("Screensaver preview: script=\"scripts/screensaverpreview.lua\""),
              std::string::npos)
        << m_Program.Log();
}

// An id that names no window, none at all, and ids that do not fit an X11
// window id (Xlib would cut them to their low 32 bits, and a number too
// large for the program would wrap around): each is refused with a line
// that says which, and status 1.
TEST_F(ScreenSaverX11Test, APreviewWindowThatDoesNotExistIsReported) {
    constexpr char kTooLarge[] = "the window id given is larger than any X11 window id (at most 4294967295)";
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"4194303", "no X11 window has the id 4194303"},
        {"0", "no window id given"},
        {"4294967296", kTooLarge},
        {"99999999999999999999999", kTooLarge},
    };
    for (const auto& c : cases) {
        m_Program.Start(m_Server.Display(), {"/p", c.id});
        EXPECT_EQ(m_Program.Wait(kEndSeconds), 1) << c.id;
        EXPECT_NE(m_Program.Output().find(c.expected), std::string::npos) << m_Program.Output();
    }
}

// The processes the program started (every thread's children).
std::set<pid_t> ChildrenOf(pid_t pid) {
    std::set<pid_t> children;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream list(task.path() / "children");
        pid_t child = 0;
        while (list >> child)
            children.insert(child);
    }
    return children;
}

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

// A message box is shown from a copy of the program, which holds what the
// program holds, the install folder's lock among them. The program killed
// alone while its box waits for a click takes the copy with it: the folder
// is free for the next game at once.
TEST_F(ScreenSaverX11Test, AGameKilledWhileItsBoxWaitsTakesTheBoxAlong) {
    m_Program.Start(m_Server.Display(), {"/p", "4194303"}, {{"ZANDRIFT_MESSAGE_BOXES", "1"}});
    const pid_t game = m_Program.Pid();
    std::set<pid_t> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = ChildrenOf(game)).empty() || !m_Program.Running(); },
                          kStartSeconds) &&
                !boxes.empty())
        << "no box was shown: " << m_Program.Output();
    m_Program.End();
    EXPECT_TRUE(WaitUntil([&] { return std::all_of(boxes.begin(), boxes.end(), Ended); }, kEndSeconds))
        << "the box outlived its program";

    m_Program.Start(m_Server.Display(), {"/p", "4194303"});
    EXPECT_EQ(m_Program.Wait(kEndSeconds), 1);
    EXPECT_NE(m_Program.Output().find("no X11 window has the id 4194303"), std::string::npos)
        << m_Program.Output();
}

TEST_F(ScreenSaverX11Test, TheRunRacesWithTheStoredSettingsAndEndsOnAKey) {
    m_Program.WriteSettings("[Screen Saver]\nnNumBikes=2\nTrackName=short.tra\nbFastMotion=0\nbMapMode=0\n");
    ASSERT_TRUE(StartRun()) << m_Program.Output() << m_Program.Log();
    // The key is held until the run ends: a frame that takes long (a loaded
    // machine) cannot miss a short press.
    const KeyCode key = XKeysymToKeycode(X(), XK_a);
    XSetInputFocus(X(), m_RunWindow, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(X(), key, True, CurrentTime);
    XSync(X(), False);
    const int exitCode = m_Program.Wait(kEndSeconds);
    XTestFakeKeyEvent(X(), key, False, CurrentTime);
    XSync(X(), False);
    EXPECT_EQ(exitCode, 0) << m_Program.Output() << m_Program.Log();
    EXPECT_NE(m_Program.Log().find("g_pszTrackFilename=\"tracks/short.tra\" g_bPlayer=0 g_nNumBikes=2 "
                                   "g_vInitialSoundVolume=0 g_bFastMotion=0 g_bMapMode=0 g_nFullScreen=1"),
              std::string::npos)
        << m_Program.Log();
}

// The default run (map mode) covers the screen and shows the whole course
// in its middle. A pointer move inside the window of no more than the
// mouse threshold (from the settings, or 50 pixels) from where the run
// parked the pointer leaves it running; a move beyond ends it cleanly.
TEST_F(ScreenSaverX11Test, ThePointerEndsTheRunOnlyBeyondTheThreshold) {
    struct Case {
        const char* settings;
        int below, beyond;  // pixels in x and in y
    };
    const Case cases[] = {
        {"[Screen Saver]\nnNumBikes=2\nTrackName=short.tra\n", 45, 55},
        {"[Screen Saver]\nnNumBikes=1\nTrackName=short.tra\n[System Screen Saver]\nMouse Threshold=20\n", 15,
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        m_Program.WriteSettings(c.settings);
        ASSERT_TRUE(StartRun()) << m_Program.Output() << m_Program.Log();
        const int width = DisplayWidth(X(), DefaultScreen(X())),
                  height = DisplayHeight(X(), DefaultScreen(X()));
        // The window manager's part (none here) and the game's own cover of
        // the display may land after the first frames on a loaded machine.
        const std::array<int, 4> screen{0, 0, width, height};
        std::array<int, 4> window{};
        WaitUntil([&] { return (window = ScreenRectangle(m_RunWindow)) == screen; }, kWindowSeconds);
        EXPECT_EQ(window, screen);
        // The map across the middle row: as far from the left as from the
        // right. Frames drawn before the window covered the screen may still
        // be shown for a while on a loaded machine, so the row is read until
        // it shows a frame of the covering window (bounded).
        int first = -1, last = -1;
        WaitUntil(
            [&] {
                first = last = -1;
                for (int x = 0; x < width; ++x) {
                    if (Pixel(x, height / 2) == 0) continue;
                    if (first < 0) first = x;
                    last = x;
                }
                return last - first >= height / 2 && std::abs(first - (width - 1 - last)) <= 4;
            },
            kStartSeconds);
        EXPECT_GE(last - first, height / 2);
        EXPECT_NEAR(first, width - 1 - last, 4);

        // The run parks the pointer as far as it goes: the screen's corner.
        const std::pair<int, int> corner{width - 1, height - 1};
        ASSERT_TRUE(WaitUntil([&] { return Pointer() == corner; }, kWindowSeconds))
            << "the pointer is not parked";
        // Towards the window's middle, so every move stays inside it. A move
        // counts once the run has handled it: its trace shows the pointer
        // there (in the window's pixels).
        const auto moveBy = [&](int pixels) {
            const int x = corner.first - pixels, y = corner.second - pixels;
            XTestFakeMotionEvent(X(), -1, x, y, CurrentTime);
            XSync(X(), False);
            return m_Trace->WaitFor(
                [&](const RaceFrame& f) {
                    return f.pointerX == x - window[0] && f.pointerY == y - window[1];
                },
                kEndSeconds);
        };
        ASSERT_TRUE(moveBy(c.below)) << "the run did not see the move\n"
                                     << m_Program.Output() << m_Program.Log();
        ASSERT_TRUE(m_Trace->WaitForFrames(kFramesAfterMove, kEndSeconds))
            << "the move within the threshold ended the run\n"
            << m_Program.Output() << m_Program.Log();
        ASSERT_TRUE(m_Program.Running()) << m_Program.Output() << m_Program.Log();
        moveBy(c.beyond);
        EXPECT_EQ(m_Program.Wait(kEndSeconds), 0) << m_Program.Output() << m_Program.Log();
    }
}

// Losing the focus it had ends the run. The window system tells the run of
// a focus change only after a short delay, and a loss before the run saw
// the focus is ignored; so the focus goes to the run and away again until
// the run ends (bounded). Before the first loss it keeps running; an end
// while it has the focus later comes from the loss before, seen late.
TEST_F(ScreenSaverX11Test, TheRunEndsWhenItsWindowLosesTheFocus) {
    constexpr int kFramesWithFocus = 3, kSecondsForTheLoss = 2;
    m_Program.WriteSettings("[Screen Saver]\nnNumBikes=1\nTrackName=short.tra\n");
    ASSERT_TRUE(StartRun()) << m_Program.Output() << m_Program.Log();
    const Window other = XCreateSimpleWindow(X(), DefaultRootWindow(X()), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(X(), other);
    ASSERT_TRUE(WaitViewable(other, kWindowSeconds));
    int exitCode = -1;
    for (int attempt = 0; attempt < kEndSeconds / kSecondsForTheLoss && exitCode == -1; ++attempt) {
        XSetInputFocus(X(), m_RunWindow, RevertToParent, CurrentTime);
        XSync(X(), False);
        if (!m_Trace->WaitForFrames(kFramesWithFocus, kEndSeconds)) {
            ASSERT_GT(attempt, 0) << "the run ended before it lost the focus\n"
                                  << m_Program.Output() << m_Program.Log();
            exitCode = m_Program.Wait(kEndSeconds);
            break;
        }
        XSetInputFocus(X(), other, RevertToParent, CurrentTime);
        XSync(X(), False);
        exitCode = m_Program.Wait(kSecondsForTheLoss);
    }
    EXPECT_EQ(exitCode, 0) << m_Program.Output() << m_Program.Log();
}

TEST_F(ScreenSaverX11Test, TheSettingsDialogWritesOnOkOnly) {
    m_Program.Start(m_Server.Display(), {"/c"});
    Window dialog = FindWindow("Config", kStartSeconds);
    ASSERT_NE(dialog, 0u) << m_Program.Output() << m_Program.Log();
    EXPECT_EQ(TypeUntilEnd(dialog, XK_Escape), 0) << m_Program.Output();
    EXPECT_FALSE(fs::exists("config/zandrift/settings.ini"));

    m_Program.WriteSettings("[Screen Saver]\nnNumBikes=4\nTrackName=short.tra\nbSound=1\n");
    m_Program.Start(m_Server.Display(), {"/c"});
    dialog = FindWindow("Config", kStartSeconds);
    ASSERT_NE(dialog, 0u) << m_Program.Output() << m_Program.Log();
    EXPECT_EQ(TypeUntilEnd(dialog, XK_Return), 0) << m_Program.Output();
    const std::string settings = m_Program.Settings();
    for (const char* line :
         {"nNumBikes=4\n", "TrackName=short.tra\n", "bSound=1\n", "bFastMotion=1\n", "bMapMode=1\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
}

// A black window on a display shows the title white on black, four times the
// size it has in the quarter-size back buffer, and nothing left or above
// the place it was drawn at.
TEST_F(ScreenSaverX11Test, ABlackWindowShowsTheTitleWhiteOnBlack) {
    setenv("DISPLAY", m_Server.Display().c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        std::string error;
        const std::unique_ptr<CMonitorSurface> monitor = CreateMonitorWindow({0, 0, 640, 480, false}, &error);
        ASSERT_TRUE(monitor) << error;
        EXPECT_EQ(monitor->WindowWidth(), 640);
        EXPECT_EQ(monitor->WindowHeight(), 480);
        monitor->DrawTitle(10, 10);
        const Window window = FindWindow(kBlackWindowTitle, 5);
        ASSERT_NE(window, 0u);
        XImage* image = XGetImage(X(), window, 0, 0, 640, 480, AllPlanes, ZPixmap);
        ASSERT_TRUE(image);
        int white = 0, strayLight = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                if (pixel == 0xFFFFFF) ++white;
                if ((x < 40 || y < 40) && pixel != 0) ++strayLight;
            }
        }
        XDestroyImage(image);
        EXPECT_GT(white, 200);
        EXPECT_EQ(strayLight, 0);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("DISPLAY");
}

TEST(ScreenSaverNoDisplayTest, ThePreviewAndTheDialogNeedADisplay) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    CProgram program;
    for (const Case& c : {Case{{"/p", "1234"}, "There is no display to show the window 1234 on."},
                          Case{{"/p", "99999999999999999999999"}, "larger than any X11 window id"},
                          Case{{"/c"}, "The screensaver settings need a display"}}) {
        program.Start("", c.arguments);
        EXPECT_EQ(program.Wait(10), 1) << c.arguments[0];
        EXPECT_NE(program.Output().find(c.message), std::string::npos) << program.Output();
    }
}

}  // namespace
