#include "platform/framework/framework.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/stopsignals.h"
#include "platform/framework/monitors.h"
#include "platform/gfx/gl_device.h"
#include "platform/input/keycodes.h"

namespace framework {
namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr std::intptr_t kAltBit = 1 << 29;
constexpr int kLostSleepMs = 100;     // device lost or rendering paused
constexpr int kInactiveSleepMs = 20;  // the window does not have the focus

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void AddList(std::string& text, const char* heading, const std::vector<std::string>& words) {
    if (words.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += heading;
    for (const std::string& word : words)
        text += "\n" + word;
}

// One box for every option that is ignored.
void ReportCommandLine(const Options& options) {
    std::string text;
    AddList(text,
            "These command-line options have a missing or bad value and are ignored:", options.problems);
    AddList(text, "These command-line options are unknown and are ignored:", options.unknown);
    if (!text.empty()) platform::ShowMessage("Command line", text);
}

bool IsKeyMessage(std::uint32_t message) {
    return message == input::wm::kKeyDown || message == input::wm::kKeyUp ||
           message == input::wm::kSysKeyDown || message == input::wm::kSysKeyUp;
}

bool IsKeyDown(std::uint32_t message) {
    return message == input::wm::kKeyDown || message == input::wm::kSysKeyDown;
}

std::unique_ptr<gfx::Device> MakeOpenGlDevice(SDL_Window* window, int width, int height, std::string* error) {
    return window ? gfx::CreateWindowDevice(window, error) : gfx::CreateHeadlessDevice(width, height, error);
}

}  // namespace

Framework::Framework() : m_deviceFactory(MakeOpenGlDevice) {}

Framework::~Framework() {
    m_inMainLoop = false;
    Shutdown(m_exitCode);
    if (m_sdlSystems != 0) SDL_QuitSubSystem(m_sdlSystems);
    m_xErrors.reset();
}

gfx::Result Framework::Fail(gfx::Result result, const std::string& text) {
    platform::ShowMessage(m_title.empty() ? "Error" : m_title, text);
    m_exitCode = result;
    return result;
}

void Framework::SetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) {
    m_showCursorWhenFullScreen = showCursorWhenFullScreen;
    m_clipCursorWhenFullScreen = clipCursorWhenFullScreen;
    ApplyCursor();
}

// ---- Start-up ---------------------------------------------------------------

gfx::Result Framework::Init(const Options& options, bool handleDefaultHotKeys) {
    if (m_initialised) return gfx::kInvalidCall;
    m_initialised = true;
    m_options = options;
    m_defaultHotKeys = handleDefaultHotKeys;
    CatchStopSignals();
    m_headless = options.headless || !DisplayMayBePresent();
    if (!m_headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            m_sdlSystems = SDL_INIT_VIDEO;
            TrapWindowSystemErrors();
        } else {
            m_headless = true;
        }
    }
    // Headless runs still take SDL's pushed events.
    if (m_headless && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) m_sdlSystems = SDL_INIT_EVENTS;
    if (m_headless || options.noErrorMessageBoxes) platform::SetMessageMode(platform::MessageMode::Headless);
    m_timer.SetConstantFrameTime(options.constantFrameTime.value_or(0));
    ReportCommandLine(options);
    return gfx::kOk;
}

// Stop signals become a close request from here on; SDL keeps its own
// handlers out, so a signal during a message box is not lost to SDL's queue.
void Framework::CatchStopSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_stopSignals = std::make_unique<platform::StopSignalScope>();
    m_stopCount = platform::StopSignalCount();
}

// On X11 an error no longer ends the process but makes the loop check its
// window, and the window system's events show the window's destruction.
void Framework::TrapWindowSystemErrors() {
    if (!IsX11()) return;
    m_xErrors = X11ErrorTrap::Install();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

gfx::Result Framework::CreateWindow(std::string_view title, int x, int y) {
    if (!m_initialised) Init();
    if (m_window) return gfx::kInvalidCall;
    m_title = std::string(title);
    if (m_headless) return gfx::kOk;
    if (m_options.startX) x = *m_options.startX;
    if (m_options.startY) y = *m_options.startY;
    DeviceSettings size{true, kDefaultWidth, kDefaultHeight};
    ApplyOverrides(size);
    std::string error;
    auto window = Window::Create(m_title, x, y, size.width, size.height, &error);
    return AdoptWindow(std::move(window), error);
}

gfx::Result Framework::CreateWindowFrom(std::uintptr_t nativeWindow) {
    if (!m_initialised) Init();
    if (m_window) return gfx::kInvalidCall;
    std::string error;
    if (!CheckWindowId(nativeWindow, &error)) return Fail(gfx::kFail, error);
    if (m_headless)
        return Fail(gfx::kFail,
                    "There is no display to show the window " + std::to_string(nativeWindow) + " on.");
    auto window = Window::CreateFrom(nativeWindow, &error);
    return AdoptWindow(std::move(window), error);
}

gfx::Result Framework::CreateWindowInside(std::uintptr_t parent, std::string_view title) {
    if (!m_initialised) Init();
    if (m_window) return gfx::kInvalidCall;
    m_title = std::string(title);
    std::string error;
    if (!CheckWindowId(parent, &error)) return Fail(gfx::kFail, error);
    if (m_headless)
        return Fail(gfx::kFail, "There is no display to show the window " + std::to_string(parent) + " on.");
    auto window = Window::CreateInside(parent, title, &error);
    return AdoptWindow(std::move(window), error);
}

gfx::Result Framework::AdoptWindow(std::unique_ptr<Window> window, const std::string& error) {
    if (!window) return Fail(gfx::kFail, error);
    m_window = std::move(window);
    m_window->SetCursor(m_cursorVisible, m_cursorClipped);  // chosen before the window existed
    return gfx::kOk;
}

// A size the program asks for that its window's display cannot hold (the
// first start's, one saved on a larger display) would put the window's
// edges, and the controls there, off the screen: it becomes the largest
// usual size that fits. A size given on the command line is the user's
// own choice and stays; so does a foreign window's.
void Framework::FitToDisplay(DeviceSettings& settings) const {
    if (!m_window || m_window->IsForeign() || m_options.width || m_options.height) return;
    const std::optional<DisplayBounds> display = DisplayOfWindow(m_window->Get());
    if (!display) return;
    const auto [width, height] =
        FitSizeToDisplay(settings.width, settings.height, display->width, display->height);
    if (width == settings.width && height == settings.height) return;
    platform::Trace("The window's size %d x %d does not fit its display of %d x %d: it opens at %d x %d.\n",
                    settings.width, settings.height, display->width, display->height, width, height);
    settings.width = width;
    settings.height = height;
}

void Framework::ApplyOverrides(DeviceSettings& settings) const {
    if (m_options.width && *m_options.width > 0) settings.width = *m_options.width;
    if (m_options.height && *m_options.height > 0) settings.height = *m_options.height;
    if (m_options.windowed) settings.windowed = true;
    if (m_options.fullscreen) settings.windowed = false;
}

std::unique_ptr<gfx::Device> Framework::MakeDevice(const DeviceSettings& settings, std::string* error) {
    if (!m_window) return m_deviceFactory(nullptr, settings.width, settings.height, error);
    // A foreign window keeps the size its owner gave it.
    if (!m_window->IsForeign()) {
        m_window->SetClientSize(settings.width, settings.height);
        if (!settings.windowed && !m_window->SetFullScreen(true, error)) return nullptr;
    }
    int width = 0, height = 0;
    m_window->DrawableSize(&width, &height);
    return m_deviceFactory(m_window->Get(), width, height, error);
}

gfx::Result Framework::CreateDevice(bool windowed, int width, int height, DeviceAcceptableCallback acceptable,
                                    ModifySettingsCallback modifySettings) {
    if (!m_initialised) Init();
    if (m_device) return gfx::kInvalidCall;
    if (!m_window && !m_headless && gfx::Failed(CreateWindow(m_title))) return m_exitCode;

    DeviceSettings settings{windowed, width, height};
    FitToDisplay(settings);
    ApplyOverrides(settings);
    if (modifySettings && !modifySettings(settings))
        return Fail(gfx::kFail, "The device settings were refused.");
    const std::string size = std::to_string(settings.width) + " x " + std::to_string(settings.height);
    if (settings.width <= 0 || settings.height <= 0)
        return Fail(gfx::kInvalidCall, "The device needs a positive size, not " + size + ".");
    if (settings.width > kMaxBackBufferSide || settings.height > kMaxBackBufferSide) {
        return Fail(gfx::kInvalidCall, "The device cannot make a back buffer of " + size +
                                           ": it draws at most " + std::to_string(kMaxBackBufferSide) +
                                           " pixels a side.");
    }
    m_settings = settings;
    m_windowedWidth = settings.width;
    m_windowedHeight = settings.height;

    std::string error;
    m_device = MakeDevice(settings, &error);
    if (!m_device) return Fail(gfx::kFail, "Could not create the graphics device: " + error);
    if (acceptable && !acceptable(m_device->GetCaps(), settings.windowed)) {
        m_device.reset();
        return Fail(gfx::kFail, "The graphics device lacks capabilities the program needs.");
    }
    if (!CallCreatedAndReset()) return m_exitCode;
    ApplyCursor();
    m_exitCode = 0;
    return gfx::kOk;
}

// Device created, then device reset. A failed reset undoes the creation
// with device lost and device destroyed, so every callback pair closes.
bool Framework::CallCreatedAndReset() {
    const gfx::Result created = m_deviceCreated ? m_deviceCreated(*m_device) : gfx::kOk;
    if (gfx::Failed(created)) {
        m_device.reset();
        Fail(created, "The program could not set up its graphics objects.");
        return false;
    }
    m_created = true;
    if (RestoreDevice()) return true;
    Cleanup();
    Fail(gfx::kFail, "The program could not set up its graphics objects.");
    return false;
}

// ---- Main loop ------------------------------------------------------------------

int Framework::MainLoop() {
    if (!m_device) return m_exitCode != 0 ? m_exitCode : gfx::kFail;
    m_inMainLoop = true;
    m_timer.Reset();
    m_fpsTime = 0;
    m_fpsFrames = 0;
    while (!m_quit) {
        PumpMessages();
        HandleStopSignal();
        HandleWindowLoss();
        FollowParentWindow();
        if (m_quit) break;
        RunFrame();
    }
    m_inMainLoop = false;
    Cleanup();
    return m_exitCode;
}

void Framework::Shutdown(int exitCode) {
    if (!m_quit) m_exitCode = exitCode;
    m_quit = true;
    if (!m_inMainLoop) Cleanup();
}

void Framework::PumpMessages() {
    // Only what is queued now: a callback that posts again is served next time.
    std::deque<input::WindowMessage> posted;
    posted.swap(m_posted);
    for (const input::WindowMessage& message : posted) {
        if (m_quit) return;
        Dispatch(message);
    }
    if (m_sdlSystems == 0) return;
    const std::uint32_t windowId = m_window ? m_window->Id() : 0;
    SDL_Event event;
    while (!m_quit && SDL_PollEvent(&event)) {
        if (m_window) m_window->NoteEvent(event);
        if (m_event) m_event(event);
        for (const input::WindowMessage& message : input::TranslateEvent(event))
            Dispatch(message);
        for (const input::WindowMessage& message : TranslateWindowEvent(event, windowId))
            Dispatch(message);
    }
}

// A stop signal closes like the window's close button, and ends the loop
// even when the game keeps that close message.
void Framework::HandleStopSignal() {
    if (m_quit || platform::StopSignalCount() == m_stopCount) return;
    m_stopCount = platform::StopSignalCount();
    // A stop that only another copy of the stop-signal code saw (a
    // plug-in's) has no number here: it came as SIGTERM or SIGINT.
    if (m_stopSignal == 0) m_stopSignal = platform::LastStopSignal() ? platform::LastStopSignal() : SIGTERM;
    Dispatch({wm::kClose, 0, 0});
    Shutdown(0);
}

// The window is gone: the game closes as on its close button, and the loop
// ends even when the game keeps that message (nothing could show it).
void Framework::HandleWindowLoss() {
    if (!m_window || m_quit || !m_window->IsGone(m_xErrors ? m_xErrors->ErrorCount() : 0)) return;
    platform::Trace("The window \"%s\" was destroyed from outside: the program closes.\n", m_title.c_str());
    Dispatch({wm::kClose, 0, 0});
    Shutdown(0);
}

void Framework::FollowParentWindow() {
    if (!m_window || m_quit) return;
    bool resized = false;
    if (!m_window->FollowParent(&resized)) {
        Shutdown(0);
        return;
    }
    if (resized && m_device) FitBackBufferToWindow();
}

void Framework::Dispatch(const input::WindowMessage& message) {
    bool noFurtherProcessing = false;
    if (m_message) m_message(message, &noFurtherProcessing);
    if (!noFurtherProcessing) HandleMessage(message);
}

void Framework::HandleMessage(const input::WindowMessage& message) {
    if (IsKeyMessage(message.message)) {
        const bool down = IsKeyDown(message.message);
        const bool alt = (message.lParam & kAltBit) != 0;
        const int key = static_cast<int>(message.wParam);
        if (m_keyboard) m_keyboard(key, down, alt);
        const bool repeat = (message.lParam & (1 << 30)) != 0;
        if (m_defaultHotKeys && down && alt && !repeat && key == input::vk::kReturn) ToggleFullScreen();
        return;
    }
    switch (message.message) {
        case wm::kClose:
            Shutdown(0);
            break;
        case wm::kActivateApp:
            m_active = message.wParam != 0;
            break;
        case wm::kSize:
            HandleSize(message);
            break;
        default:
            break;
    }
}

// A minimized window pauses time and rendering until it comes back; any
// other size fits the back buffer to the window (headless: to the size the
// message carries).
void Framework::HandleSize(const input::WindowMessage& message) {
    const bool minimized = message.wParam == size::kMinimized;
    if (minimized != m_minimized) {
        m_minimized = minimized;
        Pause(minimized, minimized);
    }
    if (minimized || !m_device) return;
    if (m_window) {
        FitBackBufferToWindow();
        return;
    }
    const int width = SizeWidth(message.lParam);
    const int height = SizeHeight(message.lParam);
    if (width > 0 && height > 0) SetWindowSize(width, height);
}

void Framework::RunFrame() {
    if (m_lost || IsRenderingPaused()) {
        // A device whose reset failed is tried again before every frame.
        if (!IsRenderingPaused() && RestoreDevice()) {
            m_lost = false;
        } else {
            Sleep(kLostSleepMs);
            return;
        }
    }
    if (!m_active) Sleep(kInactiveSleepMs);
    m_elapsedTime = static_cast<float>(m_timer.GetElapsedTime());
    m_time = m_timer.GetTime();
    UpdateFrameStats();
    if (m_frameMove) m_frameMove(*m_device, m_time, m_elapsedTime);
    if (m_lost) return;  // the frame move changed the device and its reset failed
    if (m_frameRender) m_frameRender(*m_device, m_time, m_elapsedTime);
    ShowFrameInParent();
    m_device->Present();
    ++m_frameCount;
    if (m_options.quitAfterFrame && *m_options.quitAfterFrame > 0 &&
        m_frameCount >= *m_options.quitAfterFrame)
        Shutdown(0);
}

// A window inside another program's shows a copy of the back buffer; the
// device presents into the program's own hidden window.
void Framework::ShowFrameInParent() {
    if (!m_window || !m_window->IsEmbedded()) return;
    gfx::SurfacePtr backBuffer;
    gfx::Image frame;
    if (gfx::Failed(m_device->GetBackBuffer(&backBuffer)) ||
        gfx::Failed(m_device->GetRenderTargetData(backBuffer, &frame)))
        return;
    m_window->ShowFrame(frame);
}

void Framework::UpdateFrameStats() {
    ++m_fpsFrames;
    const double span = m_time - m_fpsTime;
    if (span <= 1.0) {
        if (m_frameStats.empty() && m_device) {
            m_frameStats = "0.00 fps (" + std::to_string(BackBufferWidth()) + "x" +
                           std::to_string(BackBufferHeight()) + ")";
        }
        return;
    }
    m_fps = static_cast<float>(m_fpsFrames / span);
    m_fpsTime = m_time;
    m_fpsFrames = 0;
    char text[96];
    std::snprintf(text, sizeof text, "%.2f fps (%dx%d)", m_fps, BackBufferWidth(), BackBufferHeight());
    m_frameStats = text;
}

std::string Framework::GetDeviceStats() const {
    if (m_headless) return "OpenGL, headless";
    return m_settings.windowed ? "OpenGL, windowed" : "OpenGL, full screen";
}

void Framework::Pause(bool pauseTime, bool pauseRendering) {
    m_timePauses = pauseTime ? m_timePauses + 1 : std::max(m_timePauses - 1, 0);
    m_renderingPauses = pauseRendering ? m_renderingPauses + 1 : std::max(m_renderingPauses - 1, 0);
    if (IsTimePaused()) {
        m_timer.Stop();
    } else {
        m_timer.Start();
    }
}

// ---- Mode changes ---------------------------------------------------------------

void Framework::InvalidateDevice() {
    if (!m_reset) return;
    m_reset = false;
    if (m_deviceLost) m_deviceLost();
}

// Device reset; when it fails, device lost frees what it restored and the
// device counts as lost until a later reset succeeds.
bool Framework::RestoreDevice() {
    const gfx::Result result = m_deviceReset ? m_deviceReset(*m_device) : gfx::kOk;
    if (gfx::Succeeded(result)) {
        m_reset = true;
        m_lost = false;
        return true;
    }
    m_reset = true;
    InvalidateDevice();
    m_lost = true;
    return false;
}

gfx::Result Framework::ChangeDevice(const std::function<gfx::Result()>& change) {
    if (!m_device) return gfx::kInvalidCall;
    InvalidateDevice();
    const gfx::Result result = change();
    if (!m_device) return result;  // the change failed beyond repair: shut down
    RestoreDevice();
    return result;
}

gfx::Result Framework::ResizeBackBuffer(int width, int height) {
    if (width == BackBufferWidth() && height == BackBufferHeight()) return gfx::kOk;
    return m_device->Resize(width, height);
}

void Framework::FitBackBufferToWindow() {
    int width = 0, height = 0;
    m_window->DrawableSize(&width, &height);
    if (width <= 0 || height <= 0) return;
    if (width == BackBufferWidth() && height == BackBufferHeight()) return;
    const gfx::Result result = ChangeDevice([&] { return ResizeBackBuffer(width, height); });
    // A window the user resized is the size the game asks for from now on.
    if (gfx::Succeeded(result) && m_settings.windowed && !m_window->IsForeign()) {
        m_window->ClientSize(&m_settings.width, &m_settings.height);
        m_windowedWidth = m_settings.width;
        m_windowedHeight = m_settings.height;
    }
}

void Framework::SetMinimumWindowSize(int width, int height) {
    if (m_window) m_window->SetMinimumClientSize(width, height);
}

gfx::Result Framework::SetWindowSize(int width, int height) {
    if (!m_device) return gfx::kInvalidCall;
    if (width <= 0 || height <= 0) return gfx::kInvalidCall;
    if (m_window && !m_settings.windowed) {
        // Full screen keeps the screen's size; the window takes this one later.
        m_windowedWidth = width;
        m_windowedHeight = height;
        return gfx::kOk;
    }
    if (width == BackBufferWidth() && height == BackBufferHeight()) return gfx::kOk;
    const int oldWidth = BackBufferWidth();
    const int oldHeight = BackBufferHeight();
    const bool sizeWindow = m_window && !m_window->IsForeign();
    // Windowed, the window takes the size and the back buffer its drawable.
    const auto apply = [&](int w, int h) {
        if (!sizeWindow) return m_device->Resize(w, h);
        m_window->SetClientSize(w, h);
        int drawableWidth = 0, drawableHeight = 0;
        m_window->DrawableSize(&drawableWidth, &drawableHeight);
        return m_device->Resize(drawableWidth, drawableHeight);
    };
    Pause(true, true);
    const gfx::Result result = ChangeDevice([&] {
        const gfx::Result changed = apply(width, height);
        if (gfx::Succeeded(changed)) return changed;
        if (gfx::Failed(apply(oldWidth, oldHeight))) {
            Fail(changed, "The back buffer can take neither " + std::to_string(width) + " x " +
                              std::to_string(height) + " nor its previous size.");
            Shutdown(changed);
        }
        return changed;
    });
    Pause(false, false);
    if (gfx::Succeeded(result)) {
        m_settings.width = m_windowedWidth = width;
        m_settings.height = m_windowedHeight = height;
    }
    return result;
}

gfx::Result Framework::ToggleFullScreen() {
    if (!m_device) return gfx::kInvalidCall;
    const bool toWindow = !m_settings.windowed;
    if (m_window && !m_window->IsForeign()) {
        std::string error;
        if (!m_window->SetFullScreen(!toWindow, &error)) return Fail(gfx::kFail, error);
        if (toWindow) m_window->SetClientSize(m_windowedWidth, m_windowedHeight);
    }
    m_settings.windowed = toWindow;
    const gfx::Result result = ChangeDevice([&] {
        if (!m_window) return gfx::kOk;
        int width = 0, height = 0;
        m_window->DrawableSize(&width, &height);
        return width > 0 && height > 0 ? ResizeBackBuffer(width, height) : gfx::kOk;
    });
    ApplyCursor();
    return result;
}

void Framework::ShowCursor(bool show) {
    m_cursorShown = show;
    ApplyCursor();
}

void Framework::ApplyCursor() {
    const bool fullScreen = m_device && !m_settings.windowed;
    const bool visible = m_cursorShown && (!fullScreen || m_showCursorWhenFullScreen);
    const bool clipped = fullScreen && m_clipCursorWhenFullScreen;
    if (visible == m_cursorVisible && clipped == m_cursorClipped) return;
    m_cursorVisible = visible;
    m_cursorClipped = clipped;
    if (m_window) m_window->SetCursor(visible, clipped);
}

// ---- Shut-down ------------------------------------------------------------------

void Framework::Cleanup() {
    InvalidateDevice();
    if (m_created) {
        m_created = false;
        if (m_deviceDestroyed) m_deviceDestroyed();
    }
    m_lost = false;
    m_device.reset();
    m_window.reset();
}

}  // namespace framework
