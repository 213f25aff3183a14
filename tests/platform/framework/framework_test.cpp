#include "platform/framework/framework.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/stopsignals.h"
#include "platform/gfx/recording.h"
#include "platform/input/keycodes.h"
#include "tests/support/offscreen_video.h"

namespace framework {
namespace {

using input::WindowMessage;
using Steps = std::vector<std::string>;

std::string Frame(const char* name, double time, float elapsed) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.4f %.4f", name, time, elapsed);
    return text;
}

std::string Sized(const char* name, const gfx::Device& device) {
    return std::string(name) + " " + std::to_string(device.BackBufferWidth()) + "x" +
           std::to_string(device.BackBufferHeight());
}

// A framework whose callbacks write what they see into one list. onMove
// runs inside frame move with the frame's number (from 1), so a test can act
// in the middle of the loop.
class Recorder {
public:
    explicit Recorder(const std::string& commandLine) {
        fw.SetDeviceCreatedCallback([this](gfx::Device& device) {
            steps.push_back(Sized("created", device));
            createdDevice = &device;
            return createdResult;
        });
        fw.SetDeviceResetCallback([this](gfx::Device& device) {
            steps.push_back(Sized("reset", device));
            return resetResult;
        });
        fw.SetDeviceLostCallback([this] { steps.push_back("lost"); });
        fw.SetDeviceDestroyedCallback([this] { steps.push_back("destroyed"); });
        fw.SetFrameMoveCallback([this](gfx::Device& device, double time, float elapsed) {
            EXPECT_EQ(&device, createdDevice);
            steps.push_back(Frame("move", time, elapsed));
            ++frame;
            if (onMove) onMove(frame);
        });
        fw.SetFrameRenderCallback([this](gfx::Device&, double time, float elapsed) {
            steps.push_back(Frame("render", time, elapsed));
        });
        fw.SetMessageCallback([this](const WindowMessage& message, bool* noFurther) -> std::intptr_t {
            messages.push_back(message);
            if (onMessage) onMessage(message, noFurther);
            return 0;
        });
        fw.SetKeyboardCallback([this](int key, bool down, bool alt) {
            keys.push_back(std::to_string(key) + (down ? " down" : " up") + (alt ? " alt" : ""));
        });
        fw.Init(ParseOptions(commandLine));
    }
    // The callbacks write into this object: end the framework while it lives.
    ~Recorder() { fw.Shutdown(); }

    // Window and device (windowed, 1024 x 768 unless the command line says
    // otherwise), then the loop.
    int Run() {
        if (gfx::Failed(fw.CreateWindow("Zandrift"))) return fw.GetExitCode();
        if (gfx::Failed(fw.CreateDevice(true, 1024, 768))) return fw.MainLoop();
        return fw.MainLoop();
    }

    std::vector<std::uint32_t> MessageNumbers() const {
        std::vector<std::uint32_t> numbers;
        for (const WindowMessage& message : messages)
            numbers.push_back(message.message);
        return numbers;
    }

    Framework fw;
    Steps steps;
    std::vector<WindowMessage> messages;
    std::vector<std::string> keys;
    std::function<void(int frame)> onMove;
    std::function<void(const WindowMessage&, bool*)> onMessage;
    gfx::Result createdResult = gfx::kOk;
    gfx::Result resetResult = gfx::kOk;
    gfx::Device* createdDevice = nullptr;
    int frame = 0;
};

constexpr const char* kHeadless = "-headless -constantframetime:0.025 -width:64 -height:48";

TEST(FrameworkLoopTest, RunsFramesHeadlessInCallbackOrderWithConstantFrameTime) {
    platform::MessageRecorder boxes;
    Recorder r(std::string(kHeadless) + " -quitafterframe:3");
    ASSERT_TRUE(r.fw.IsHeadless());
    EXPECT_EQ(r.Run(), 0);
    EXPECT_EQ(r.steps, (Steps{"created 64x48", "reset 64x48", "move 0.0250 0.0250", "render 0.0250 0.0250",
                              "move 0.0500 0.0250", "render 0.0500 0.0250", "move 0.0750 0.0250",
                              "render 0.0750 0.0250", "lost", "destroyed"}));
    EXPECT_EQ(r.fw.GetFrameCount(), 3);
    EXPECT_EQ(r.fw.GetWindowTitle(), "Zandrift");
    EXPECT_EQ(r.fw.GetWindow(), nullptr);
    EXPECT_EQ(r.fw.GetDevice(), nullptr);  // released at the end of the loop
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(FrameworkLoopTest, FrameStatsCountFramesOfTimerTime) {
    Recorder r("-headless -constantframetime:0.01 -quitafterframe:150 -width:64 -height:48");
    EXPECT_EQ(r.Run(), 0);
    EXPECT_NEAR(r.fw.GetFps(), 100.0f, 0.01f);
    EXPECT_EQ(r.fw.GetFrameStats(), "100.00 fps (64x48)");
    EXPECT_EQ(r.fw.GetDeviceStats(), "OpenGL, headless");
}

// Every mode change keeps the device: device lost, then device reset with the
// new back buffer, between the frame's move and render.
TEST(FrameworkLoopTest, ModeChangesRunLostThenResetAndKeepTheDevice) {
    struct Case {
        const char* name;
        std::function<void(Framework&)> change;
        const char* reset;
        bool windowed;
    };
    const Case cases[] = {
        {"set window size", [](Framework& fw) { EXPECT_EQ(fw.SetWindowSize(40, 30), gfx::kOk); },
         "reset 40x30", true},
        {"size message",
         [](Framework& fw) {
             fw.PostMessage({wm::kSize, size::kRestored, MakeSizeLParam(50, 20)});
         },
         "reset 50x20", true},
        {"toggle", [](Framework& fw) { EXPECT_EQ(fw.ToggleFullScreen(), gfx::kOk); }, "reset 64x48", false},
        {"alt+enter",
         [](Framework&) {
             SDL_Event event{};
             event.type = SDL_KEYDOWN;
             event.key.keysym.scancode = SDL_SCANCODE_RETURN;
             event.key.keysym.sym = SDLK_RETURN;
             event.key.keysym.mod = KMOD_LALT;
             ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
         },
         "reset 64x48", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r(std::string(kHeadless) + " -quitafterframe:2");
        r.onMove = [&](int frame) {
            if (frame == 1) c.change(r.fw);
        };
        gfx::Device* lastDevice = nullptr;
        r.fw.SetFrameRenderCallback([&](gfx::Device& device, double, float) {
            lastDevice = &device;
            r.steps.push_back("render");
        });
        EXPECT_EQ(r.Run(), 0);
        // A posted or pushed message is handled before the second frame.
        const bool immediate = std::string(c.name) == "set window size" || std::string(c.name) == "toggle";
        const Steps expected = immediate
                                   ? Steps{"created 64x48", "reset 64x48", "move 0.0250 0.0250", "lost",
                                           c.reset,         "render",      "move 0.0500 0.0250", "render",
                                           "lost",          "destroyed"}
                                   : Steps{"created 64x48", "reset 64x48", "move 0.0250 0.0250", "render",
                                           "lost",          c.reset,       "move 0.0500 0.0250", "render",
                                           "lost",          "destroyed"};
        EXPECT_EQ(r.steps, expected);
        EXPECT_EQ(lastDevice, r.createdDevice);
        EXPECT_EQ(r.fw.IsWindowed(), c.windowed);
    }
}

TEST(FrameworkLoopTest, SetWindowSizeRefusesBadSizesAndKeepsTheOldOne) {
    platform::MessageRecorder boxes;
    Recorder r(kHeadless);
    ASSERT_EQ(r.fw.CreateDevice(true, 64, 48), gfx::kOk);
    r.steps.clear();

    EXPECT_EQ(r.fw.SetWindowSize(64, 48), gfx::kOk);  // the current size: nothing happens
    EXPECT_EQ(r.fw.SetWindowSize(0, 48), gfx::kInvalidCall);
    EXPECT_EQ(r.fw.SetWindowSize(64, -1), gfx::kInvalidCall);
    EXPECT_TRUE(r.steps.empty());

    // Larger than any texture: the device refuses, the old size comes back.
    EXPECT_TRUE(gfx::Failed(r.fw.SetWindowSize(1 << 20, 48)));
    EXPECT_EQ(r.steps, (Steps{"lost", "reset 64x48"}));
    EXPECT_EQ(r.fw.BackBufferWidth(), 64);
    EXPECT_FALSE(r.fw.IsTimePaused());
    EXPECT_FALSE(r.fw.IsRenderingPaused());
    EXPECT_TRUE(boxes.Messages().empty());
}

// A device that cannot be resized at all: the framework gives up cleanly.
class UnresizableDevice : public gfx::RecordingDevice {
public:
    using RecordingDevice::RecordingDevice;
    gfx::Result Resize(int, int) override { return gfx::kFail; }
};

TEST(FrameworkLoopTest, SizeThatCannotBeRestoredShutsDownAfterTheFrame) {
    platform::MessageRecorder boxes;
    Recorder r(std::string(kHeadless) + " -quitafterframe:5");
    r.fw.SetDeviceFactory([](SDL_Window*, int width, int height, std::string*) {
        return std::make_unique<UnresizableDevice>(width, height);
    });
    r.onMove = [&](int frame) {
        if (frame == 1) {
            EXPECT_EQ(r.fw.SetWindowSize(32, 32), gfx::kFail);
        }
    };
    EXPECT_EQ(r.Run(), gfx::kFail);
    EXPECT_EQ(r.steps, (Steps{"created 64x48", "reset 64x48", "move 0.0250 0.0250", "lost", "reset 64x48",
                              "render 0.0250 0.0250", "lost", "destroyed"}));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("32 x 32"), std::string::npos);
}

// A failed device reset leaves the device lost: no frame runs until a later
// reset succeeds, and every reset is paired with a lost.
TEST(FrameworkLoopTest, FailedResetIsRetriedBeforeTheNextFrame) {
    Recorder r(std::string(kHeadless) + " -quitafterframe:2");
    r.onMove = [&](int frame) {
        if (frame != 1) return;
        r.resetResult = gfx::kFail;
        r.fw.SetWindowSize(32, 16);
        r.resetResult = gfx::kOk;
    };
    EXPECT_EQ(r.Run(), 0);
    // The first frame is not rendered: its device objects are gone.
    EXPECT_EQ(r.steps, (Steps{"created 64x48", "reset 64x48", "move 0.0250 0.0250", "lost", "reset 32x16",
                              "lost", "reset 32x16", "move 0.0500 0.0250", "render 0.0500 0.0250",
                              "move 0.0750 0.0250", "render 0.0750 0.0250", "lost", "destroyed"}));
}

TEST(FrameworkLoopTest, FailedDeviceCreationReportsAndSkipsTheLoop) {
    struct Case {
        const char* name;
        std::function<void(Recorder&)> arrange;
        Steps steps;
    };
    const Case cases[] = {
        {"created fails", [](Recorder& r) { r.createdResult = gfx::kFail; }, {"created 64x48"}},
        {"reset fails",
         [](Recorder& r) { r.resetResult = gfx::kFail; },
         {"created 64x48", "reset 64x48", "lost", "destroyed"}},
        {"no device",
         [](Recorder& r) {
             r.fw.SetDeviceFactory([](SDL_Window*, int, int, std::string* error) {
                 *error = "no GPU today";
                 return std::unique_ptr<gfx::Device>();
             });
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageRecorder boxes;
        Recorder r(std::string(kHeadless) + " -quitafterframe:2");
        c.arrange(r);
        EXPECT_TRUE(gfx::Failed(r.Run()));
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.fw.GetFrameCount(), 0);
        EXPECT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(r.fw.GetDevice(), nullptr);
    }
}

TEST(FrameworkLoopTest, DeviceSettingsFollowCommandLineAndHooks) {
    platform::MessageRecorder boxes;
    {
        Recorder r("-headless -fullscreen -width:80");
        ASSERT_EQ(r.fw.CreateDevice(true, 1024, 60, {},
                                    [](DeviceSettings& settings) {
                                        settings.height += 4;
                                        return true;
                                    }),
                  gfx::kOk);
        EXPECT_FALSE(r.fw.IsWindowed());
        EXPECT_EQ(r.fw.BackBufferWidth(), 80);
        EXPECT_EQ(r.fw.BackBufferHeight(), 64);
        EXPECT_EQ(r.fw.CreateDevice(true, 1, 1), gfx::kInvalidCall);  // only one device
    }
    Recorder refused(kHeadless);
    EXPECT_TRUE(gfx::Failed(refused.fw.CreateDevice(
        true, 64, 48, [](const gfx::Caps& caps, bool) { return caps.maxPrimitiveCount > 1 << 30; })));
    EXPECT_TRUE(refused.steps.empty());
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

// A size no device can be asked for (from the program, or its scripts) is
// refused before any device is made, with a box that names it and says why.
TEST(FrameworkLoopTest, ASizeOutsideWhatTheDeviceDrawsIsRefusedBeforeTheDevice) {
    const struct {
        int width, height;
        const char* text;
    } cases[] = {
        {0, 48, "The device needs a positive size, not 0 x 48."},
        {100000, 768,
         "The device cannot make a back buffer of 100000 x 768: it draws at most 16384 pixels a side."},
        {1024, 16385,
         "The device cannot make a back buffer of 1024 x 16385: it draws at most 16384 pixels a side."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        platform::MessageRecorder boxes;
        Recorder r("-headless");
        bool made = false;
        r.fw.SetDeviceFactory([&](SDL_Window*, int width, int height, std::string*) {
            made = true;
            return std::make_unique<gfx::RecordingDevice>(width, height);
        });
        EXPECT_EQ(r.fw.CreateDevice(true, c.width, c.height), gfx::kInvalidCall);
        EXPECT_FALSE(made);
        EXPECT_TRUE(r.steps.empty());
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].text, c.text);
    }
}

// Every option ignored is reported in one box: values that are missing, not
// numbers or out of range, then the options the program found unknown.
TEST(FrameworkLoopTest, BadOptionsAreReportedInOneBoxAndBoxesGoHeadless) {
    platform::MessageRecorder boxes;
    Options options = ParseOptions("-headless -width:wide -height:0 -quitafterframe:1");
    options.unknown = {"-bogus", "/x"};
    Framework fw;
    fw.Init(options);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Command line");
    EXPECT_EQ(
        boxes.Messages()[0].text,
        "These command-line options have a missing or bad value and are ignored:\n-width:wide\n-height:0"
        "\n\nThese command-line options are unknown and are ignored:\n-bogus\n/x");
    EXPECT_TRUE(platform::MessagesAreHeadless());
    EXPECT_EQ(fw.CreateDevice(true, 1024, 768), gfx::kOk);
    EXPECT_EQ(fw.GetDeviceSettings().width, 1024);
    EXPECT_EQ(fw.GetDeviceSettings().height, 768);
}

// SDL events reach the message callback as window messages, keys also the
// keyboard callback; SDL's quit event is a close message that ends the loop.
TEST(FrameworkMessageTest, PushedSdlEventsArriveAsWindowMessages) {
    Recorder r(std::string(kHeadless) + " -quitafterframe:10");
    r.onMove = [&](int frame) {
        if (frame != 1) return;
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_A;
        key.key.keysym.sym = SDLK_a;
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::snprintf(text.text.text, sizeof text.text.text, "\xC3\xA9");  // e acute
        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.x = 12;
        button.button.y = 34;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        for (SDL_Event* event : {&key, &text, &button, &quit})
            ASSERT_EQ(SDL_PushEvent(event), 1) << SDL_GetError();
    };
    EXPECT_EQ(r.Run(), 0);
    EXPECT_EQ(r.fw.GetFrameCount(), 1);
    ASSERT_EQ(r.messages.size(), 4u);
    EXPECT_EQ(r.messages[0].message, input::wm::kKeyDown);
    EXPECT_EQ(r.messages[0].wParam, 0x41u);  // 'A'
    EXPECT_EQ(r.messages[1], (WindowMessage{input::wm::kChar, 0xE9, 1}));
    EXPECT_EQ(r.messages[2].message, input::wm::kLButtonDown);
    EXPECT_EQ(r.messages[2].lParam, input::MakeMouseLParam(12, 34));
    EXPECT_EQ(r.messages[3].message, wm::kClose);
    EXPECT_EQ(r.keys, (std::vector<std::string>{"65 down"}));
    EXPECT_EQ(r.steps.back(), "destroyed");
}

// A run stopped from outside (Ctrl+C, a screensaver daemon, a service
// manager) ends through the close message, so device lost and destroyed
// still run: from inside a frame, from start-up before the first frame, and
// when the game keeps the close message from the framework.
TEST(FrameworkMessageTest, StopSignalsEndTheLoopCleanly) {
    struct Case {
        const char* name;
        int signal;
        int frame;  // the frame that raises it; 0: before the loop
        bool keepClose;
        long long frames;
    };
    const Case cases[] = {
        {"SIGTERM in a frame", SIGTERM, 1, false, 1},
        {"SIGINT in a frame", SIGINT, 2, false, 2},
        {"SIGTERM during start-up", SIGTERM, 0, false, 0},
        {"close kept by the game", SIGTERM, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Recorder r(std::string(kHeadless) + " -quitafterframe:10");
            r.onMove = [&](int frame) {
                if (frame == c.frame) std::raise(c.signal);
            };
            if (c.keepClose) r.onMessage = [](const WindowMessage&, bool* noFurther) { *noFurther = true; };
            if (c.frame == 0) std::raise(c.signal);
            EXPECT_EQ(r.Run(), 0);
            EXPECT_EQ(r.fw.GetFrameCount(), c.frames);
            EXPECT_EQ(r.MessageNumbers(), (std::vector<std::uint32_t>{wm::kClose}));
            EXPECT_EQ(r.steps.back(), "destroyed");
        }
        platform::ClearStopRequest();
    }
}

TEST(FrameworkMessageTest, NoFurtherProcessingKeepsTheFrameworkOut) {
    Recorder r(std::string(kHeadless) + " -quitafterframe:2");
    r.onMessage = [](const WindowMessage&, bool* noFurther) { *noFurther = true; };
    r.onMove = [&](int frame) {
        if (frame != 1) return;
        r.fw.PostCloseMessage();
        r.fw.PostMessage({input::wm::kSysKeyDown, input::vk::kReturn, 1 << 29});
        r.fw.PostMessage({wm::kSize, size::kRestored, MakeSizeLParam(10, 10)});
        r.fw.PostMessage({wm::kActivateApp, 0, 0});
    };
    EXPECT_EQ(r.Run(), 0);
    EXPECT_EQ(r.fw.GetFrameCount(), 2);  // the close message was kept from the framework
    EXPECT_EQ(r.MessageNumbers(),
              (std::vector<std::uint32_t>{wm::kClose, input::wm::kSysKeyDown, wm::kSize, wm::kActivateApp}));
    EXPECT_TRUE(r.keys.empty());
    EXPECT_TRUE(r.fw.IsWindowed());
    EXPECT_TRUE(r.fw.IsActive());
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "lost"), 1);  // only at the end
}

TEST(FrameworkMessageTest, ActivationMessagesMakeTheWindowActiveOrInactive) {
    Recorder r(std::string(kHeadless) + " -quitafterframe:3");
    std::vector<bool> active;
    r.onMove = [&](int frame) {
        active.push_back(r.fw.IsActive());
        if (frame == 1) r.fw.PostMessage({wm::kActivateApp, 0, 0});
        if (frame == 2) r.fw.PostMessage({wm::kActivateApp, 1, 0});
    };
    EXPECT_EQ(r.Run(), 0);
    EXPECT_EQ(active, (std::vector<bool>{true, false, true}));
}

// Window-level SDL events as window messages, for the framework's window only.
TEST(WindowMessageTest, WindowEventsBecomeSizeFocusAndCloseMessages) {
    constexpr std::uint32_t kOurs = 7;
    const auto windowEvent = [](std::uint8_t kind, std::uint32_t window, int data1 = 0, int data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = window;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case {
        const char* name;
        SDL_Event event;
        std::vector<WindowMessage> messages;
    };
    const Case cases[] = {
        {"size",
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, kOurs, 800, 600),
         {{wm::kSize, size::kRestored, MakeSizeLParam(800, 600)}}},
        {"minimized", windowEvent(SDL_WINDOWEVENT_MINIMIZED, kOurs), {{wm::kSize, size::kMinimized, 0}}},
        {"focus gained",
         windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, kOurs),
         {{wm::kActivateApp, 1, 0}, {wm::kActivate, kActive, 0}, {wm::kSetFocus, 0, 0}}},
        {"focus lost",
         windowEvent(SDL_WINDOWEVENT_FOCUS_LOST, kOurs),
         {{wm::kActivate, kInactive, 0}, {wm::kActivateApp, 0, 0}, {wm::kKillFocus, 0, 0}}},
        {"close", windowEvent(SDL_WINDOWEVENT_CLOSE, kOurs), {{wm::kClose, 0, 0}}},
        {"quit", quit, {{wm::kClose, 0, 0}}},
        {"another window", windowEvent(SDL_WINDOWEVENT_CLOSE, kOurs + 1), {}},
        {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED, kOurs), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranslateWindowEvent(c.event, kOurs), c.messages);
    }
}

TEST(FrameworkMessageTest, ShutdownInsideAFrameFinishesItAndReturnsTheCode) {
    Recorder r(std::string(kHeadless) + " -quitafterframe:9");
    r.onMove = [&](int frame) {
        if (frame == 2) r.fw.Shutdown(3);
    };
    EXPECT_EQ(r.Run(), 3);
    EXPECT_EQ(r.fw.GetFrameCount(), 2);
    EXPECT_EQ(r.steps.back(), "destroyed");
    r.fw.Shutdown(7);  // again: nothing more runs
    EXPECT_EQ(r.fw.GetExitCode(), 3);
    EXPECT_EQ(r.steps.back(), "destroyed");
}

TEST(FrameworkPauseTest, PausedTimeStandsStillAndMinimizedWindowsSkipFrames) {
    Recorder r(std::string(kHeadless) + " -quitafterframe:5");
    r.onMove = [&](int frame) {
        if (frame == 1) r.fw.Pause(true, false);
        if (frame == 3) r.fw.Pause(false, false);
        if (frame == 4) r.fw.PostMessage({wm::kSize, size::kMinimized, 0});
    };
    r.onMessage = [&](const WindowMessage& message, bool*) {
        if (message.message == wm::kSize && message.wParam == size::kMinimized) {
            EXPECT_FALSE(r.fw.IsRenderingPaused());
            r.fw.PostMessage({wm::kSize, size::kRestored, MakeSizeLParam(64, 48)});
        } else if (message.message == wm::kSize) {
            EXPECT_TRUE(r.fw.IsRenderingPaused());  // no frame ran while minimized
            EXPECT_EQ(r.frame, 4);
        }
    };
    EXPECT_EQ(r.Run(), 0);
    EXPECT_EQ(r.steps, (Steps{"created 64x48", "reset 64x48", "move 0.0250 0.0250", "render 0.0250 0.0250",
                              "move 0.0250 0.0000", "render 0.0250 0.0000", "move 0.0250 0.0000",
                              "render 0.0250 0.0000", "move 0.0500 0.0250", "render 0.0500 0.0250",
                              "move 0.0750 0.0250", "render 0.0750 0.0250", "lost", "destroyed"}));
}

TEST(FrameworkCursorTest, FullScreenAppliesTheCursorSettings) {
    Recorder r(kHeadless);
    r.fw.SetCursorSettings(false, true);
    ASSERT_EQ(r.fw.CreateDevice(true, 64, 48), gfx::kOk);
    struct Step {
        bool toggle;
        bool show;
        bool visible;
        bool clipped;
    };
    const Step steps[] = {
        {false, true, true, false},  // windowed: the game's choice
        {false, false, false, false},
        {true, true, false, true},  // full screen: hidden and clipped by the settings
        {true, true, true, false},  // windowed again
    };
    for (const Step& step : steps) {
        if (step.toggle) r.fw.ToggleFullScreen();
        r.fw.ShowCursor(step.show);
        EXPECT_EQ(r.fw.IsCursorVisible(), step.visible);
        EXPECT_EQ(r.fw.IsCursorClipped(), step.clipped);
    }
}

// A real window on SDL's offscreen video driver (no display server needed).
class WindowedFrameworkTest : public testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver) m_savedDriver = driver;
        UseOffscreenVideo();
    }
    void TearDown() override {
        if (m_savedDriver.empty()) {
            unsetenv("SDL_VIDEODRIVER");
        } else {
            setenv("SDL_VIDEODRIVER", m_savedDriver.c_str(), 1);
        }
    }

private:
    std::string m_savedDriver;
};

TEST_F(WindowedFrameworkTest, WindowResizeFitsTheBackBuffer) {
    platform::MessageRecorder boxes;
    Recorder r("-constantframetime:0.025 -quitafterframe:3");
    if (r.fw.IsHeadless()) GTEST_SKIP() << "no SDL video with the offscreen driver";
    if (gfx::Failed(r.fw.CreateWindow("Zandrift")) || gfx::Failed(r.fw.CreateDevice(true, 96, 64))) {
        GTEST_SKIP() << "no OpenGL window: " << (boxes.Messages().empty() ? "" : boxes.Messages()[0].text);
    }
    ASSERT_NE(r.fw.GetWindow(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(r.fw.GetWindow()), "Zandrift");
    EXPECT_EQ(r.fw.BackBufferWidth(), 96);
    r.onMove = [&](int frame) {
        if (frame == 1) SDL_SetWindowSize(r.fw.GetWindow(), 80, 40);  // as a user's resize would
        if (frame == 2) {
            EXPECT_EQ(r.fw.SetWindowSize(120, 60), gfx::kOk);
        }
    };
    EXPECT_EQ(r.fw.MainLoop(), 0);
    std::vector<std::string> resets;
    for (const std::string& step : r.steps) {
        if (step.rfind("reset", 0) == 0 || step == "lost") resets.push_back(step);
    }
    // The window's own size event resizes once; SetWindowSize resized already,
    // so its later size event finds nothing to do.
    EXPECT_EQ(resets, (std::vector<std::string>{"reset 96x64", "lost", "reset 80x40", "lost", "reset 120x60",
                                                "lost"}));
    EXPECT_EQ(r.fw.GetDeviceSettings().width, 120);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(WindowedFrameworkTest, NoErrorMessageBoxesOptionSilencesBoxes) {
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        platform::SetMessageMode(platform::MessageMode::Window);
        Framework fw;
        fw.Init(ParseOptions(option ? "-noerrormsgboxes" : ""));
        if (fw.IsHeadless()) GTEST_SKIP() << "no SDL video with the offscreen driver";
        EXPECT_EQ(platform::MessagesAreHeadless(), option);
    }
    platform::SetMessageMode(platform::MessageMode::Auto);
}

TEST_F(WindowedFrameworkTest, ForeignWindowThatCannotBeUsedIsReported) {
    platform::MessageRecorder boxes;
    Framework fw;
    fw.Init(ParseOptions(""));
    EXPECT_TRUE(gfx::Failed(fw.CreateWindowFrom(0)));
    EXPECT_TRUE(gfx::Failed(fw.CreateWindowFrom(0x12345)));
    EXPECT_EQ(fw.GetWindow(), nullptr);
    EXPECT_EQ(boxes.Messages().size(), 2u);
}

}  // namespace
}  // namespace framework
