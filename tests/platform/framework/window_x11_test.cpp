// Where the game's window opens on a real X server (a private Xvfb screen of
// 1280 x 1024, no window manager), read back from the server: centred
// unless the command line places it, still centred after the game changes
// its size, at the screen's corner in full screen and back in its place
// afterwards; on a smaller screen no larger than the screen. And what the
// window system's errors do: a window, or a message box's window, that
// another client destroys.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/messages.h"
#include "platform/framework/framework.h"
#include "platform/gfx/recording.h"
#include "tests/support/xvfbserver.h"
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace framework {
namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// DISPLAY names the private server and SDL picks its X11 driver while the
// object lives.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const std::string& display) {
        Save("DISPLAY", m_display);
        Save("SDL_VIDEODRIVER", m_driver);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
    }
    ~ScopedDisplay() {
        Restore("DISPLAY", m_display);
        Restore("SDL_VIDEODRIVER", m_driver);
    }
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
    static void Save(const char* name, std::optional<std::string>& value) {
        if (const char* text = std::getenv(name)) value = text;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> m_display, m_driver;
};

struct SPlacement {
    int x = -1, y = -1, width = 0, height = 0;
};

// The window's client area on the root window, as the X server has it.
SPlacement ServerPlacement(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    ::Display* display = info.info.x11.display;
    XSync(display, False);
    SPlacement placement;
    ::Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &placement.x,
                          &placement.y, &child);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes)) {
        placement.width = attributes.width;
        placement.height = attributes.height;
    }
    return placement;
}

// The framework with the command line, its window made on the display
// named by DISPLAY; its device only records (no OpenGL needed).
void OpenWindow(Framework& fw, const std::string& commandLine) {
    fw.Init(ParseOptions(commandLine));
    ASSERT_FALSE(fw.IsHeadless()) << "no SDL video on " << std::getenv("DISPLAY");
    fw.SetDeviceFactory([](SDL_Window*, int width, int height, std::string*) {
        return std::make_unique<gfx::RecordingDevice>(width, height);
    });
    ASSERT_EQ(fw.CreateWindow("Zandrift"), gfx::kOk);
}

void ExpectPlacement(SDL_Window* window, const SPlacement& expected) {
    const SPlacement placed = ServerPlacement(window);
    EXPECT_EQ(placed.x, expected.x);
    EXPECT_EQ(placed.y, expected.y);
    EXPECT_EQ(placed.width, expected.width);
    EXPECT_EQ(placed.height, expected.height);
}

TEST(WindowPlacementTest, TheWindowOpensWhollyOnTheScreenUnlessTheCommandLinePlacesIt) {
    ScopedXvfbServer server({std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"});
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    const ScopedDisplay display(server.Display());
    const struct {
        const char* commandLine;
        int resizeWidth, resizeHeight;  // a later SetWindowSize; 0: none
        SPlacement expected;
        bool fullScreenAndBack = false;
    } cases[] = {
        // The 640 x 480 window made before the device is sized to 1024 x 768
        // and centred again, not left with its old top-left corner.
        {"", 0, 0, {128, 128, 1024, 768}},
        {"-startx:10 -starty:20", 0, 0, {10, 20, 1024, 768}},
        {"-startx:40", 0, 0, {40, 128, 1024, 768}},
        {"-starty:30", 0, 0, {128, 30, 1024, 768}},
        // The options page's screen-size choice.
        {"", 1280, 1024, {0, 0, 1280, 1024}},
        {"", 640, 480, {320, 272, 640, 480}},
        {"-startx:10 -starty:20", 640, 480, {10, 20, 640, 480}},
        // Full screen and back: the window returns to its place.
        {"", 0, 0, {128, 128, 1024, 768}, true},
        {"-startx:10 -starty:20", 0, 0, {10, 20, 1024, 768}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.commandLine + "\" then " + std::to_string(c.resizeWidth) +
                     (c.fullScreenAndBack ? " and full screen" : ""));
        platform::MessageRecorder boxes;
        Framework fw;
        ASSERT_NO_FATAL_FAILURE(OpenWindow(fw, c.commandLine));
        ASSERT_EQ(fw.CreateDevice(true, 1024, 768), gfx::kOk);
        if (c.resizeWidth > 0) {
            ASSERT_EQ(fw.SetWindowSize(c.resizeWidth, c.resizeHeight), gfx::kOk);
        }
        if (c.fullScreenAndBack) {
            ASSERT_EQ(fw.ToggleFullScreen(), gfx::kOk);
            const SPlacement full = ServerPlacement(fw.GetWindow());
            EXPECT_EQ(full.x, 0);
            EXPECT_EQ(full.y, 0);
            ASSERT_EQ(fw.ToggleFullScreen(), gfx::kOk);
        }
        ExpectPlacement(fw.GetWindow(), c.expected);
        EXPECT_TRUE(boxes.Messages().empty());
        fw.Shutdown();
    }
}

// On a screen smaller than the size the program asks for (the first
// start's 1024 x 768, or a size saved on a larger display) the window opens
// at the largest usual size that fits, wholly on the screen, also when it
// starts full screen and comes back to a window. A size that fits stays as
// asked, and so does a size given on the command line: the user's own.
TEST(WindowPlacementTest, AWindowLargerThanTheScreenOpensAtTheLargestUsualSizeThatFits) {
    ScopedXvfbServer server({"800x600x24"});
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    const ScopedDisplay display(server.Display());
    const struct {
        const char* commandLine;
        int width, height;  // asked for by the program
        SPlacement expected;
        bool fullScreenFirst = false;
    } cases[] = {
        {"", 1024, 768, {0, 0, 800, 600}},
        {"", 1920, 1200, {0, 0, 800, 600}},
        {"", 800, 601, {0, 0, 800, 600}},
        {"", 1024, 768, {0, 0, 800, 600}, true},
        {"", 800, 600, {0, 0, 800, 600}},
        {"", 700, 500, {50, 50, 700, 500}},
        {"-width:1024 -height:768", 640, 480, {-112, -84, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.commandLine + "\" asking " + std::to_string(c.width) + " x " +
                     std::to_string(c.height) + (c.fullScreenFirst ? " full screen" : ""));
        platform::MessageRecorder boxes;
        Framework fw;
        ASSERT_NO_FATAL_FAILURE(OpenWindow(fw, c.commandLine));
        ASSERT_EQ(fw.CreateDevice(!c.fullScreenFirst, c.width, c.height), gfx::kOk);
        if (c.fullScreenFirst) {
            ASSERT_EQ(fw.ToggleFullScreen(), gfx::kOk);
        }
        ExpectPlacement(fw.GetWindow(), c.expected);
        EXPECT_EQ(fw.BackBufferWidth(), c.expected.width);
        EXPECT_EQ(fw.BackBufferHeight(), c.expected.height);
        EXPECT_TRUE(boxes.Messages().empty());
        fw.Shutdown();
    }
}

// Another client destroys the window while the loop runs (a failing window
// manager, a forced close). The loop ends as on a close message, with exit
// code 0 and its shutdown callbacks, and the process lives on: neither the
// window system's notice nor the X errors of using the window afterwards
// (as drawing into it does) end it the way Xlib's default handler would.
TEST(WindowLossTest, AWindowDestroyedByAnotherClientEndsTheLoopAsAClose) {
    ScopedXvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    const ScopedDisplay display(server.Display());
    constexpr int kLossFrame = 3, kFrameLimit = 10000;
    for (const bool usedAfterLoss : {false, true}) {
        SCOPED_TRACE(usedAfterLoss ? "used after its loss" : "left alone after its loss");
        Framework fw;
        fw.Init(ParseOptions("-quitafterframe:" + std::to_string(kFrameLimit)));
        ASSERT_FALSE(fw.IsHeadless()) << "no SDL video on " << server.Display();
        fw.SetDeviceFactory([](SDL_Window*, int width, int height, std::string*) {
            return std::make_unique<gfx::RecordingDevice>(width, height);
        });
        std::vector<std::string> calls;
        fw.SetMessageCallback([&](const input::WindowMessage& message, bool*) {
            if (message.message == wm::kClose) calls.push_back("close");
            return std::intptr_t{0};
        });
        fw.SetDeviceLostCallback([&] { calls.push_back("lost"); });
        fw.SetDeviceDestroyedCallback([&] { calls.push_back("destroyed"); });
        fw.SetFrameMoveCallback([&](gfx::Device&, double, float) {
            if (fw.GetFrameCount() != kLossFrame) return;
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            ASSERT_TRUE(SDL_GetWindowWMInfo(fw.GetWindow(), &info));
            ::Display* other = XOpenDisplay(server.Display().c_str());
            ASSERT_NE(other, nullptr);
            XDestroyWindow(other, info.info.x11.window);
            XCloseDisplay(other);
            if (!usedAfterLoss) return;
            SDL_SetWindowTitle(fw.GetWindow(), "gone");
            XSync(info.info.x11.display, False);
        });
        ASSERT_EQ(fw.CreateWindow("Zandrift"), gfx::kOk);
        ASSERT_EQ(fw.CreateDevice(true, 320, 240), gfx::kOk);
        EXPECT_EQ(fw.MainLoop(), 0);
        EXPECT_GT(fw.GetFrameCount(), kLossFrame);
        EXPECT_LT(fw.GetFrameCount(), kFrameLimit);
        EXPECT_EQ(calls, (std::vector<std::string>{"close", "lost", "destroyed"}));
        EXPECT_EQ(fw.GetWindow(), nullptr);
    }
}

// The colour of the window's pixel, 0x00RRGGBB; -1 when it cannot be read.
long PixelOf(::Display* display, ::Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// A window inside another program's window (the screensaver's preview),
// drawn with the real OpenGL device: each frame shows there, the back buffer
// follows the other window's size, and the other program destroying its
// window at any moment (before the device is made, while frames are drawn)
// ends the loop as a close with exit code 0. The device's surface used to
// be the window inside the other one: its loss while the context was made
// or a frame shown ended the process with a segmentation fault.
TEST(EmbeddedWindowTest, EachFrameShowsInTheOtherWindowWhichMayGoAtAnyMoment) {
    ScopedXvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    const ScopedDisplay display(server.Display());
    ::Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    constexpr std::uint32_t kColour = 0x2080C0;
    constexpr int kShownFrame = 3, kResizedFrame = 4, kFrameLimit = 10000;
    constexpr int kBeforeTheDevice = 0;
    for (const int lossFrame : {kBeforeTheDevice, 1, 8}) {
        SCOPED_TRACE("the other window goes at frame " + std::to_string(lossFrame));
        const ::Window parent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 160, 120, 0, 0, 0);
        XMapWindow(other, parent);
        XSync(other, False);
        Framework fw;
        fw.Init(ParseOptions("-quitafterframe:" + std::to_string(kFrameLimit)));
        ASSERT_FALSE(fw.IsHeadless()) << "no SDL video on " << server.Display();
        long shown = -1, resizedCorner = -1;
        int resizedWidth = 0, resizedHeight = 0;
        fw.SetFrameRenderCallback([&](gfx::Device& device, double, float) {
            device.Clear(gfx::ClearFlags::Target, 0xFF000000u | kColour, 1.0f, 0);
        });
        fw.SetFrameMoveCallback([&](gfx::Device&, double, float) {
            const long long frame = fw.GetFrameCount();
            if (frame == kShownFrame) {
                shown = PixelOf(other, parent, 80, 60);
                XResizeWindow(other, parent, 200, 100);
                XSync(other, False);
            }
            if (frame == kShownFrame + kResizedFrame) {
                resizedWidth = fw.BackBufferWidth();
                resizedHeight = fw.BackBufferHeight();
                resizedCorner = PixelOf(other, parent, 195, 95);
            }
            if (frame != lossFrame) return;
            XDestroyWindow(other, parent);
            XSync(other, False);
        });
        ASSERT_EQ(fw.CreateWindowInside(parent, "Inside"), gfx::kOk);
        if (lossFrame == kBeforeTheDevice) {
            XDestroyWindow(other, parent);
            XSync(other, False);
        }
        ASSERT_EQ(fw.CreateDevice(true, 320, 240), gfx::kOk);
        EXPECT_EQ(fw.MainLoop(), 0);
        EXPECT_LT(fw.GetFrameCount(), kFrameLimit);
        if (lossFrame <= kShownFrame + kResizedFrame) continue;
        EXPECT_EQ(shown, kColour);
        EXPECT_EQ(resizedWidth, 200);
        EXPECT_EQ(resizedHeight, 100);
        EXPECT_EQ(resizedCorner, kColour);
    }
    XCloseDisplay(other);
}

// The other program's window has an alpha channel (a 32-bit visual, as a
// compositing desktop gives its windows): the frames show opaque there.
TEST(EmbeddedWindowTest, AWindowWithAnAlphaChannelShowsTheFramesOpaque) {
    ScopedXvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    const ScopedDisplay display(server.Display());
    ::Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    XVisualInfo info{};
    ASSERT_TRUE(XMatchVisualInfo(other, DefaultScreen(other), 32, TrueColor, &info)) << "no 32-bit visual";
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(other, DefaultRootWindow(other), info.visual, AllocNone);
    const ::Window parent = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 64, 48, 0, 32, InputOutput,
                                          info.visual, CWColormap | CWBorderPixel, &attributes);
    XMapWindow(other, parent);
    XSync(other, False);
    constexpr int kShownFrame = 3;
    Framework fw;
    fw.Init(ParseOptions("-quitafterframe:" + std::to_string(kShownFrame + 1)));
    ASSERT_FALSE(fw.IsHeadless()) << "no SDL video on " << server.Display();
    unsigned long shown = 0;
    fw.SetFrameRenderCallback([&](gfx::Device& device, double, float) {
        device.Clear(gfx::ClearFlags::Target, 0xFF2080C0u, 1.0f, 0);
    });
    fw.SetFrameMoveCallback([&](gfx::Device&, double, float) {
        if (fw.GetFrameCount() != kShownFrame) return;
        if (XImage* image = XGetImage(other, parent, 32, 24, 1, 1, AllPlanes, ZPixmap)) {
            shown = XGetPixel(image, 0, 0);
            XDestroyImage(image);
        }
    });
    ASSERT_EQ(fw.CreateWindowInside(parent, "Inside"), gfx::kOk);
    ASSERT_EQ(fw.CreateDevice(true, 320, 240), gfx::kOk);
    EXPECT_EQ(fw.MainLoop(), 0);
    EXPECT_EQ(shown, 0xFF2080C0ul);
    XDestroyWindow(other, parent);
    XFreeColormap(other, attributes.colormap);
    XCloseDisplay(other);
}

// A colour on the visuals a window may have: each channel scaled to its
// mask's width and moved into it.
TEST(EmbeddedWindowTest, AColourPacksIntoEachTrueColourVisual) {
    const struct {
        const char* visual;
        unsigned long red, green, blue;
        std::uint32_t rgb;
        unsigned long expected;
    } cases[] = {
        {"24 bits", 0xFF0000, 0x00FF00, 0x0000FF, 0x2080C0, 0x2080C0},
        {"24 bits, blue first", 0x0000FF, 0x00FF00, 0xFF0000, 0x2080C0, 0xC08020},
        {"16 bits, white", 0xF800, 0x07E0, 0x001F, 0xFFFFFF, 0xFFFF},
        {"16 bits, red", 0xF800, 0x07E0, 0x001F, 0xFF0000, 0xF800},
        {"16 bits, middle grey", 0xF800, 0x07E0, 0x001F, 0x808080, (16ul << 11) | (32ul << 5) | 16ul},
        {"30 bits, white", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xFFFFFF, 0x3FFFFFFF},
        {"30 bits, black", 0x3FF00000, 0x000FFC00, 0x000003FF, 0x000000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackTrueColour(c.rgb, c.red, c.green, c.blue), c.expected) << c.visual;
}

// The top-level window titled `title` on the display; 0 when there is none.
::Window FindTopLevel(::Display* display, const std::string& title) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        // SDL's boxes name their windows in UTF-8, which XFetchName does
        // not return; an ASCII title has the same bytes in any encoding.
        XTextProperty name{};
        if (!XGetWMName(display, children[i], &name) || !name.value) continue;
        if (title == std::string(reinterpret_cast<const char*>(name.value), name.nitems)) found = children[i];
        XFree(name.value);
    }
    if (children) XFree(children);
    return found;
}

// The processes this one has started (every thread's children).
std::set<pid_t> ChildProcesses() {
    std::set<pid_t> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        pid_t child = 0;
        while (list >> child)
            children.insert(child);
    }
    return children;
}

using Clock = std::chrono::steady_clock;

// Waits until the condition holds or the time is up; whether it holds.
bool WaitUntil(const std::function<bool()>& condition, Clock::time_point end) {
    while (!condition() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return condition();
}

// From a connection of its own, destroys the top-level window titled
// `title` once it is shown. False when none was shown before the time was
// up or `done` came first.
bool DestroyOnceShown(const std::string& displayName, const std::string& title, Clock::time_point end,
                      const std::atomic<bool>& done) {
    ::Display* connection = XOpenDisplay(displayName.c_str());
    if (!connection) return false;
    ::Window window = 0;
    const auto viewable = [&] {
        XWindowAttributes attributes;
        window = FindTopLevel(connection, title);
        return window != 0 && XGetWindowAttributes(connection, window, &attributes) &&
               attributes.map_state == IsViewable;
    };
    const bool shown = WaitUntil([&] { return done || viewable(); }, end) && !done;
    if (shown) XDestroyWindow(connection, window);
    XCloseDisplay(connection);
    return shown;
}

// With message boxes on, SDL shows a box from a copy of the process, on a
// window of its own; the copy inherits the framework's X error trap.
// Another client destroys the box's window (as `xdotool windowclose` does):
// the box counts as closed with its default answer and the program goes on.
// The other client starts only once the copy exists: a copy made while a
// thread is inside Xlib would inherit its locks held. Should the box never
// answer, the test ends it with a stop signal after a generous wait, and
// fails.
TEST(MessageBoxLossTest, ABoxWhoseWindowAnotherClientDestroysAnswersItsDefault) {
    ScopedXvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << server.Error();
    const ScopedDisplay display(server.Display());
    constexpr char kCaption[] = "A box to destroy";
    constexpr auto kWait = std::chrono::seconds(60);
    Framework fw;
    fw.Init(ParseOptions(""));
    ASSERT_FALSE(fw.IsHeadless()) << "no SDL video on " << server.Display();
    platform::SetMessageMode(platform::MessageMode::Window);
    std::atomic<bool> answered{false};
    bool destroyed = false, stopped = false;
    const std::set<pid_t> before = ChildProcesses();
    std::thread other([&] {
        const auto end = Clock::now() + kWait;
        WaitUntil([&] { return answered || ChildProcesses() != before; }, end);
        destroyed = DestroyOnceShown(server.Display(), kCaption, end, answered);
        if (WaitUntil([&] { return answered.load(); }, Clock::now() + kWait)) return;
        stopped = true;
        kill(getpid(), SIGTERM);
    });
    const int answer = platform::ShowMessage(kCaption, "Its window goes before anyone answers.",
                                             platform::MessageButtons::YesNo, platform::kIdNo);
    answered = true;
    other.join();
    platform::SetMessageMode(platform::MessageMode::Auto);
    EXPECT_TRUE(destroyed) << "the box's window never showed";
    EXPECT_FALSE(stopped) << "the box went on waiting after its window was destroyed";
    EXPECT_EQ(answer, platform::kIdNo);
}

}  // namespace
}  // namespace framework
