// The framework: the game's window (none when headless), its graphics
// device and the main loop that calls the game back.
//
// Callback order: device created, device reset, then per frame frame move
// and frame render (then the frame is presented); at the end device lost and
// device destroyed. A resize or a full-screen toggle runs device lost, then
// device reset with the new back buffer; the device itself lives until the
// framework shuts down, so every resource the game made stays valid.
//
// Window messages (keys with virtual-key codes, text, mouse, size, focus,
// close) go to the message callback first; when it sets its "no further
// processing" flag the framework does nothing else with the message.
// Otherwise keys go to the keyboard callback, Alt+Enter toggles full screen
// (when the default hot keys are on), a size message fits the back buffer to
// the window, focus messages make the window active or inactive, and the
// close message ends the main loop.
//
// Each loop pass delivers the queued messages, then runs one frame. While
// rendering is paused (or the window is minimized, or a device reset failed
// and is waiting to be retried) no frame runs and the loop sleeps 100 ms;
// while the window is inactive each frame first sleeps 20 ms.
//
// A window destroyed from outside (another client, a failing window
// manager; on X11 also an X error once the window is gone) ends the loop as
// its close message does, with exit code 0: the game's shutdown runs and
// X errors meanwhile are only counted. A lost connection to the X server
// ends the process with exit status 1 (see X11ErrorTrap).
//
// From Init on, SIGINT and SIGTERM arrive as a close message (before the next
// frame, or before the first one when they come during start-up) and end
// the loop with exit code 0 even when the message callback keeps that
// message; a message box on screen meanwhile closes with its default answer.
//
// Headless (the "headless" option, or no display): no window; the device
// renders offscreen at the size asked for. SDL events can still be pushed and
// reach the message callback.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/framework/options.h"
#include "platform/framework/timer.h"
#include "platform/framework/window.h"
#include "platform/gfx/device.h"
#include "platform/input/messages.h"

union SDL_Event;

namespace platform {
class StopSignalScope;
}

namespace framework {

// The device as the game asked for it (after the command line's overrides
// and the modify-settings callback): windowed or full screen, and the
// window's client size (full screen keeps it for the return to a window;
// the back buffer then has the screen's size).
struct DeviceSettings {
    bool windowed = true;
    int width = 640;
    int height = 480;
};

using DeviceCallback = std::function<gfx::Result(gfx::Device& device)>;
using DeviceEventCallback = std::function<void()>;
// Returns the message's result; sets *noFurtherProcessing to keep the
// framework from handling the message itself.
using MessageCallback =
    std::function<std::intptr_t(const input::WindowMessage& message, bool* noFurtherProcessing)>;
// A key message: the virtual-key code, down or up, and whether Alt is held.
using KeyboardCallback = std::function<void(int virtualKey, bool keyDown, bool altDown)>;
// time: seconds since the loop started (paused time excluded); elapsed:
// seconds since the previous frame.
using FrameCallback = std::function<void(gfx::Device& device, double time, float elapsedTime)>;
// May change the settings; false refuses to create the device.
using ModifySettingsCallback = std::function<bool(DeviceSettings& settings)>;
// False refuses a device whose capabilities the game cannot use.
using DeviceAcceptableCallback = std::function<bool(const gfx::Caps& caps, bool windowed)>;
// Every SDL event as it arrives, before it becomes window messages.
using EventCallback = std::function<void(const SDL_Event& event)>;
// Makes the device: for the window (its drawable gives the size) or, with no
// window, offscreen at width x height. Null and *error on failure.
using DeviceFactory = std::function<std::unique_ptr<gfx::Device>(SDL_Window* window, int width, int height,
                                                                 std::string* error)>;

class Framework {
public:
    static constexpr int kDefaultPosition = Window::kDefaultPosition;

    Framework();
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    void SetDeviceCreatedCallback(DeviceCallback callback) { m_deviceCreated = std::move(callback); }
    void SetDeviceResetCallback(DeviceCallback callback) { m_deviceReset = std::move(callback); }
    void SetDeviceLostCallback(DeviceEventCallback callback) { m_deviceLost = std::move(callback); }
    void SetDeviceDestroyedCallback(DeviceEventCallback callback) { m_deviceDestroyed = std::move(callback); }
    void SetMessageCallback(MessageCallback callback) { m_message = std::move(callback); }
    void SetKeyboardCallback(KeyboardCallback callback) { m_keyboard = std::move(callback); }
    void SetFrameMoveCallback(FrameCallback callback) { m_frameMove = std::move(callback); }
    void SetFrameRenderCallback(FrameCallback callback) { m_frameRender = std::move(callback); }
    void SetEventCallback(EventCallback callback) { m_event = std::move(callback); }
    // Replaces the OpenGL device (tests); call before CreateDevice.
    void SetDeviceFactory(DeviceFactory factory) { m_deviceFactory = std::move(factory); }

    // Cursor rules while full screen: shown at all, and kept inside the window.
    void SetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen);

    // Takes the command-line options: headless (also chosen when no display
    // is present), constant frame time, quit after a number of frames, window
    // size and position, windowed/full screen; "noerrormsgboxes" and headless
    // runs make message boxes print instead of block. Options with bad values
    // and the unknown options the caller put in Options::unknown are reported
    // in one message box. handleDefaultHotKeys: Alt+Enter toggles full screen.
    gfx::Result Init(const Options& options = {}, bool handleDefaultHotKeys = true);
    void SetDefaultHotKeys(bool enabled) { m_defaultHotKeys = enabled; }

    // The window with its title (its client size is the command line's or
    // 640 x 480 until the device is created). Headless: only the title.
    gfx::Result CreateWindow(std::string_view title, int x = kDefaultPosition, int y = kDefaultPosition);
    // Draws into a window another program made (an X11 window id): the
    // screensaver preview. The device takes that window's size.
    gfx::Result CreateWindowFrom(std::uintptr_t nativeWindow);
    // A window of the game's own, titled `title`, inside a window another
    // program made (an X11 window id): the screensaver preview. It follows
    // that window's size, and the main loop ends (exit code 0) once that
    // window is gone.
    gfx::Result CreateWindowInside(std::uintptr_t parent, std::string_view title);

    // Creates the device (and a window first when none exists and a display
    // does), then calls device created and device reset. A size larger than
    // the window's display becomes the largest usual size that fits it
    // (UsualSizesThatFit), so the whole window is on the screen. The command
    // line's width, height, windowed and fullscreen options override the
    // arguments; its size stays as given. A side longer than
    // kMaxBackBufferSide is refused. On failure a message box tells why,
    // nothing is called back, and the main loop returns at once with the
    // failure as exit code.
    gfx::Result CreateDevice(bool windowed, int width, int height, DeviceAcceptableCallback acceptable = {},
                             ModifySettingsCallback modifySettings = {});

    // Runs frames until the window closes, Shutdown is called or the
    // "quitafterframe" count is reached; then device lost and device
    // destroyed run, and the device and window are released. Returns the
    // exit code.
    int MainLoop();

    // Ends the framework: inside the main loop after the current frame,
    // otherwise at once. Safe to call more than once.
    void Shutdown(int exitCode = 0);

    // The stop signal (SIGINT, SIGTERM) the main loop turned into a close;
    // 0 when none did.
    int StopSignal() const { return m_stopSignal; }

    // Queues a message for the message callback; it is delivered before the
    // next frame, like a window message (a close message ends the loop
    // unless the callback keeps it).
    void PostMessage(const input::WindowMessage& message) { m_posted.push_back(message); }
    void PostCloseMessage() { PostMessage({wm::kClose, 0, 0}); }

    // Windowed <-> full screen: the window changes, device lost, the back
    // buffer takes the window's new drawable size (full screen: the desktop's
    // resolution), device reset. Headless only the windowed flag changes
    // (with lost and reset all the same).
    gfx::Result ToggleFullScreen();
    // A new back-buffer size, the window's client size when windowed: nothing
    // when it is the current size; otherwise rendering pauses, device lost,
    // the resize, device reset. When the size cannot be used the old one is
    // restored and the failure returned; when even that fails the framework
    // shuts down. Full screen the size is kept for the return to a window.
    gfx::Result SetWindowSize(int width, int height);
    // The smallest size the window takes (a smaller one grows to it, and the
    // back buffer follows as on any resize). Nothing headless.
    void SetMinimumWindowSize(int width, int height);

    // Counted pauses: true adds one, false removes one. While time is paused
    // frames get elapsed time 0; while rendering is paused no frame runs.
    void Pause(bool pauseTime, bool pauseRendering);
    bool IsTimePaused() const { return m_timePauses > 0; }
    bool IsRenderingPaused() const { return m_renderingPauses > 0; }

    // The game's cursor choice (full screen adds the cursor settings).
    void ShowCursor(bool show);
    bool IsCursorVisible() const { return m_cursorVisible; }
    bool IsCursorClipped() const { return m_cursorClipped; }

    gfx::Device* GetDevice() const { return m_device.get(); }
    SDL_Window* GetWindow() const { return m_window ? m_window->Get() : nullptr; }
    bool IsHeadless() const { return m_headless; }
    bool IsWindowed() const { return m_settings.windowed; }
    bool IsActive() const { return m_active; }
    const DeviceSettings& GetDeviceSettings() const { return m_settings; }
    const Options& GetOptions() const { return m_options; }
    const std::string& GetWindowTitle() const { return m_title; }
    int BackBufferWidth() const { return m_device ? m_device->BackBufferWidth() : 0; }
    int BackBufferHeight() const { return m_device ? m_device->BackBufferHeight() : 0; }

    double GetTime() const { return m_time; }
    float GetElapsedTime() const { return m_elapsedTime; }
    double GetAbsoluteTime() const { return m_timer.GetAbsoluteTime(); }
    long long GetFrameCount() const { return m_frameCount; }
    float GetFps() const { return m_fps; }
    // "60.00 fps (1024x768)"; "OpenGL, windowed" (full screen, headless).
    const std::string& GetFrameStats() const { return m_frameStats; }
    std::string GetDeviceStats() const;
    int GetExitCode() const { return m_exitCode; }

private:
    gfx::Result Fail(gfx::Result result, const std::string& text);
    gfx::Result AdoptWindow(std::unique_ptr<Window> window, const std::string& error);
    void FitToDisplay(DeviceSettings& settings) const;
    void ApplyOverrides(DeviceSettings& settings) const;
    std::unique_ptr<gfx::Device> MakeDevice(const DeviceSettings& settings, std::string* error);
    bool CallCreatedAndReset();

    void CatchStopSignals();
    void TrapWindowSystemErrors();
    void PumpMessages();
    void HandleStopSignal();
    void HandleWindowLoss();
    // A window inside another program's: follows its size, ends with it.
    void FollowParentWindow();
    void Dispatch(const input::WindowMessage& message);
    void HandleMessage(const input::WindowMessage& message);
    void HandleSize(const input::WindowMessage& message);
    void RunFrame();
    void ShowFrameInParent();
    void UpdateFrameStats();

    // Device lost, change, device reset: the one path every mode change takes.
    gfx::Result ChangeDevice(const std::function<gfx::Result()>& change);
    void InvalidateDevice();
    bool RestoreDevice();
    gfx::Result ResizeBackBuffer(int width, int height);
    void FitBackBufferToWindow();
    void ApplyCursor();
    void Cleanup();

    DeviceCallback m_deviceCreated;
    DeviceCallback m_deviceReset;
    DeviceEventCallback m_deviceLost;
    DeviceEventCallback m_deviceDestroyed;
    MessageCallback m_message;
    KeyboardCallback m_keyboard;
    FrameCallback m_frameMove;
    FrameCallback m_frameRender;
    EventCallback m_event;
    DeviceFactory m_deviceFactory;

    Options m_options;
    bool m_initialised = false;
    bool m_headless = false;
    bool m_defaultHotKeys = true;
    std::uint32_t m_sdlSystems = 0;  // the SDL subsystems this framework started

    std::string m_title;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<gfx::Device> m_device;
    DeviceSettings m_settings;
    int m_windowedWidth = 0;  // the client size to return to from full screen
    int m_windowedHeight = 0;
    bool m_created = false;  // device created ran and device destroyed has not
    bool m_reset = false;    // device reset ran and device lost has not
    bool m_lost = false;     // a reset failed: retried before each frame

    std::unique_ptr<X11ErrorTrap> m_xErrors;  // X11 only: from Init until SDL's video ends
    std::unique_ptr<platform::StopSignalScope> m_stopSignals;
    int m_stopCount = 0;   // the stop signals already turned into a close
    int m_stopSignal = 0;  // the first of them

    std::deque<input::WindowMessage> m_posted;
    bool m_inMainLoop = false;
    bool m_quit = false;
    int m_exitCode = 0;
    bool m_active = true;
    bool m_minimized = false;
    int m_timePauses = 0;
    int m_renderingPauses = 0;

    bool m_showCursorWhenFullScreen = true;
    bool m_clipCursorWhenFullScreen = false;
    bool m_cursorShown = true;
    bool m_cursorVisible = true;
    bool m_cursorClipped = false;

    Timer m_timer;
    double m_time = 0;
    float m_elapsedTime = 0;
    long long m_frameCount = 0;
    float m_fps = 0;
    double m_fpsTime = 0;
    int m_fpsFrames = 0;
    std::string m_frameStats;
};

}  // namespace framework
