// The screensaver's modes on a private X server: the preview draws into a
// window this program makes and ends when that window is destroyed; the
// full-screen run ends on a key; the settings dialog writes the settings
// file on OK and nothing on Cancel.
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

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Zandrift/frontend/screensaver.h"
#include "tests/support/spawn.h"
#include "tests/support/xvfbserver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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

    // Starts the program on the display (none: "") with the arguments; one
    // started before and still running is ended first.
    void Start(const std::string& display, const std::vector<std::string>& arguments) {
        End();
        std::map<std::string, std::string> environment = {
            {"ZANDRIFT_DIR", fs::absolute("install").string()},
            {"XDG_CONFIG_HOME", fs::absolute("config").string()},
        };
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
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return ExitCodeOf(status);
            }
            Sleep(50);
        }
        return -1;
    }
    bool Running() {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = 0;  // ended and reaped
        return m_pid > 0;
    }

private:
    void End() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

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
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (const Window found = Search(DefaultRootWindow(X()), title)) return found;
            Sleep(100);
        }
        return 0;
    }

    // Focuses the window and types the key; with `pointerInto` the pointer
    // moves to the window's middle first (the pointer's window takes keys
    // when nothing holds the focus).
    void PressKey(Window window, KeySym key, bool pointerInto = true) {
        if (pointerInto) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(X(), window, &attributes);
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(X(), window, DefaultRootWindow(X()), attributes.width / 2,
                                  attributes.height / 2, &x, &y, &child);
            XTestFakeMotionEvent(X(), -1, x, y, CurrentTime);
        }
        XSetInputFocus(X(), window, RevertToParent, CurrentTime);
        XSync(X(), False);
        Sleep(300);
        const KeyCode code = XKeysymToKeycode(X(), key);
        XTestFakeKeyEvent(X(), code, True, CurrentTime);
        XSync(X(), False);
        Sleep(100);
        XTestFakeKeyEvent(X(), code, False, CurrentTime);
        XSync(X(), False);
    }

    // Moves the pointer by (dx, dy) pixels.
    void MovePointer(int dx, int dy) {
        XTestFakeRelativeMotionEvent(X(), dx, dy, CurrentTime);
        XSync(X(), False);
    }

    // Starts the full-screen run; true once its window shows the race.
    bool StartRun() {
        m_Program.Start(m_Server.Display(), {"/s"});
        const Window window = FindWindow("Zandrift", 20);
        if (window == 0) return false;
        m_RunWindow = window;
        // The pointer moves a little over the shown window before the run
        // parks it: no close.
        XWindowAttributes attributes{};
        for (int wait = 0; wait < 100 && attributes.map_state != IsViewable; ++wait) {
            XGetWindowAttributes(X(), window, &attributes);
            Sleep(20);
        }
        MovePointer(10, 10);
        return WaitForRace(60) && m_Program.Running();
    }

    // Waits until the screen shows the race (the scene, or the map in map
    // mode): something drawn in its middle and many colours, not the black
    // window or the loading text. A machine under load may take long to
    // load the track; a fixed wait would press keys into the loading.
    bool WaitForRace(int seconds) {
        const int width = DisplayWidth(X(), DefaultScreen(X())),
                  height = DisplayHeight(X(), DefaultScreen(X()));
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end && m_Program.Running()) {
            const std::set<unsigned long> colours = Colours(DefaultRootWindow(X()), width, height);
            if (colours.size() >= 16 && Pixel(width / 2, height / 2) != 0) return true;
            Sleep(250);
        }
        return false;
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
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end && m_Program.Running() && colours.size() < 16) {
        Sleep(250);
        colours = Colours(parent, kWidth, kHeight);
    }
    EXPECT_GE(colours.size(), 16u) << m_Program.Output() << m_Program.Log();

    XDestroyWindow(X(), parent);
    XSync(X(), False);
    EXPECT_EQ(m_Program.Wait(10), 0) << m_Program.Output() << m_Program.Log();
    EXPECT_NE(m_Program.Log().find("Screensaver preview: script=\"scripts/screensaverpreview.lua\""),
              std::string::npos)
        << m_Program.Log();
}

TEST_F(ScreenSaverX11Test, APreviewWindowThatDoesNotExistIsReported) {
    for (const char* id : {"4194303", "0"}) {
        m_Program.Start(m_Server.Display(), {"/p", id});
        EXPECT_EQ(m_Program.Wait(10), 1) << id;
        const std::string expected =
            std::string(id) == "0" ? "no window id given" : "no X11 window has the id 4194303";
        EXPECT_NE(m_Program.Output().find(expected), std::string::npos) << m_Program.Output();
    }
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
    const int exitCode = m_Program.Wait(30);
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
        std::array<int, 4> window = ScreenRectangle(m_RunWindow);
        for (int wait = 0; wait < 100 && window != screen; ++wait) {
            Sleep(100);
            window = ScreenRectangle(m_RunWindow);
        }
        EXPECT_EQ(window, screen);
        // The map across the middle row: as far from the left as from the
        // right. Frames drawn before the window covered the screen may still
        // be shown for a while on a loaded machine, so the row is read until
        // it shows a frame of the covering window (bounded).
        int first = -1, last = -1;
        for (int wait = 0; wait < 100; ++wait) {
            first = last = -1;
            for (int x = 0; x < width; ++x) {
                if (Pixel(x, height / 2) == 0) continue;
                if (first < 0) first = x;
                last = x;
            }
            if (last - first >= height / 2 && std::abs(first - (width - 1 - last)) <= 4) break;
            Sleep(100);
        }
        EXPECT_GE(last - first, height / 2);
        EXPECT_NEAR(first, width - 1 - last, 4);

        // Towards the window's middle, so every move stays inside it.
        const auto [parkedX, parkedY] = Pointer();
        const int stepX = parkedX < (window[0] + window[2]) / 2 ? 1 : -1;
        const int stepY = parkedY < (window[1] + window[3]) / 2 ? 1 : -1;
        XTestFakeMotionEvent(X(), -1, parkedX + stepX * c.below, parkedY + stepY * c.below, CurrentTime);
        XSync(X(), False);
        Sleep(1500);
        ASSERT_TRUE(m_Program.Running()) << m_Program.Output() << m_Program.Log();
        XTestFakeMotionEvent(X(), -1, parkedX + stepX * c.beyond, parkedY + stepY * c.beyond, CurrentTime);
        XSync(X(), False);
        EXPECT_EQ(m_Program.Wait(15), 0) << m_Program.Output() << m_Program.Log();
    }
}

// Losing the focus it had ends the run.
TEST_F(ScreenSaverX11Test, TheRunEndsWhenItsWindowLosesTheFocus) {
    m_Program.WriteSettings("[Screen Saver]\nnNumBikes=1\nTrackName=short.tra\n");
    ASSERT_TRUE(StartRun()) << m_Program.Output() << m_Program.Log();
    XSetInputFocus(X(), m_RunWindow, RevertToParent, CurrentTime);
    XSync(X(), False);
    Sleep(1000);
    ASSERT_TRUE(m_Program.Running()) << m_Program.Output() << m_Program.Log();
    const Window other = XCreateSimpleWindow(X(), DefaultRootWindow(X()), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(X(), other);
    XSync(X(), False);
    Sleep(200);
    XSetInputFocus(X(), other, RevertToParent, CurrentTime);
    XSync(X(), False);
    EXPECT_EQ(m_Program.Wait(15), 0) << m_Program.Output() << m_Program.Log();
}

TEST_F(ScreenSaverX11Test, TheSettingsDialogWritesOnOkOnly) {
    m_Program.Start(m_Server.Display(), {"/c"});
    Window dialog = FindWindow("Config", 20);
    ASSERT_NE(dialog, 0u) << m_Program.Output() << m_Program.Log();
    PressKey(dialog, XK_Escape);
    EXPECT_EQ(m_Program.Wait(10), 0) << m_Program.Output();
    EXPECT_FALSE(fs::exists("config/zandrift/settings.ini"));

    m_Program.WriteSettings("[Screen Saver]\nnNumBikes=4\nTrackName=short.tra\nbSound=1\n");
    m_Program.Start(m_Server.Display(), {"/c"});
    dialog = FindWindow("Config", 20);
    ASSERT_NE(dialog, 0u) << m_Program.Output() << m_Program.Log();
    PressKey(dialog, XK_Return);
    EXPECT_EQ(m_Program.Wait(10), 0) << m_Program.Output();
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
                          Case{{"/c"}, "The screensaver settings need a display"}}) {
        program.Start("", c.arguments);
        EXPECT_EQ(program.Wait(10), 1) << c.arguments[0];
        EXPECT_NE(program.Output().find(c.message), std::string::npos) << program.Output();
    }
}

}  // namespace
