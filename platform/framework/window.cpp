#include "platform/framework/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/framework/x11embed.h"
#include "platform/gfx/resample.h"
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>

namespace framework {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

void AddSize(std::uintptr_t kind, int width, int height, std::vector<input::WindowMessage>& out) {
    out.push_back({wm::kSize, kind, MakeSizeLParam(width, height)});
}

void AddActivation(bool active, std::vector<input::WindowMessage>& out) {
    const std::uintptr_t state = active ? kActive : kInactive;
    if (active) {
        out.push_back({wm::kActivateApp, 1, 0});
        out.push_back({wm::kActivate, state, 0});
        out.push_back({wm::kSetFocus, 0, 0});
    } else {
        out.push_back({wm::kActivate, state, 0});
        out.push_back({wm::kActivateApp, 0, 0});
        out.push_back({wm::kKillFocus, 0, 0});
    }
}

void TranslateWindow(const SDL_WindowEvent& event, std::vector<input::WindowMessage>& out) {
    SDL_Window* window = SDL_GetWindowFromID(event.windowID);
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const bool maximized = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
            AddSize(maximized ? size::kMaximized : size::kRestored, event.data1, event.data2, out);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            AddSize(size::kMinimized, 0, 0, out);
            break;
        case SDL_WINDOWEVENT_RESTORED: {
            int width = 0, height = 0;
            if (window) SDL_GetWindowSize(window, &width, &height);
            AddSize(size::kRestored, width, height, out);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            AddActivation(true, out);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            AddActivation(false, out);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back({wm::kClose, 0, 0});
            break;
        default:
            break;
    }
}

}  // namespace

std::vector<input::WindowMessage> TranslateWindowEvent(const SDL_Event& event, std::uint32_t windowId) {
    std::vector<input::WindowMessage> out;
    if (event.type == SDL_QUIT) {
        out.push_back({wm::kClose, 0, 0});
    } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == windowId) {
        TranslateWindow(event.window, out);
    }
    return out;
}

std::unique_ptr<Window> Window::Create(std::string_view title, int x, int y, int width, int height,
                                       std::string* error) {
    const auto position = [](int value) {
        return value == kDefaultPosition ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : value;
    };
    const std::string name(title);
    SDL_Window* window =
        SDL_CreateWindow(name.c_str(), position(x), position(y), width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        SetError(error, std::string("cannot create the window: ") + SDL_GetError());
        return nullptr;
    }
    auto result = std::unique_ptr<Window>(new Window(window, false));
    result->m_centreX = x == kDefaultPosition;
    result->m_centreY = y == kDefaultPosition;
    return result;
}

bool IsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

namespace {

// The X11 display connection and window of an SDL window; false off X11.
bool X11Info(SDL_Window* window, SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

SDL_Window* WrapForeign(std::uintptr_t nativeWindow, std::string* error) {
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(nativeWindow));
    if (!window)
        SetError(error, "cannot use the window " + std::to_string(nativeWindow) + ": " + SDL_GetError());
    return window;
}

}  // namespace

bool CheckWindowId(std::uintptr_t id, std::string* error) {
    // X11 names a window by a 32-bit value; Xlib would cut a larger number
    // down to its low 32 bits, which may name another program's window.
    constexpr std::uintptr_t kLargestId = 0xFFFFFFFFu;
    if (id == 0) {
        SetError(error, "no window id given");
        return false;
    }
    if (id > kLargestId) {
        SetError(error, "the window id given is larger than any X11 window id (at most " +
                            std::to_string(kLargestId) + ")");
        return false;
    }
    return true;
}

std::unique_ptr<Window> Window::CreateFrom(std::uintptr_t nativeWindow, std::string* error) {
    if (!CheckWindowId(nativeWindow, error)) return nullptr;
    if (IsX11() && !X11WindowExists(static_cast<unsigned long>(nativeWindow), error)) return nullptr;
    SDL_Window* window = WrapForeign(nativeWindow, error);
    return window ? std::unique_ptr<Window>(new Window(window, true)) : nullptr;
}

std::unique_ptr<Window> Window::CreateInside(std::uintptr_t parent, std::string_view title,
                                             std::string* error) {
    if (!CheckWindowId(parent, error)) return nullptr;
    if (!IsX11()) {
        SetError(error, "only an X11 display can show a window inside another program's window");
        return nullptr;
    }
    auto child = X11ChildWindow::Create(static_cast<unsigned long>(parent), title, error);
    if (!child) return nullptr;
    const std::string name(title);
    SDL_Window* window = SDL_CreateWindow(name.c_str(), 0, 0, child->Width(), child->Height(),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        SetError(error, std::string("cannot create the window: ") + SDL_GetError());
        return nullptr;
    }
    auto result = std::unique_ptr<Window>(new Window(window, true));
    result->m_child = std::move(child);
    return result;
}

Window::Window(SDL_Window* window, bool foreign) : m_window(window), m_foreign(foreign) {
    SDL_SysWMinfo info;
    if (X11Info(m_window, &info)) m_x11Window = info.info.x11.window;
}

void Window::NoteEvent(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || m_x11Window == 0 || !event.syswm.msg) return;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message.msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == m_x11Window) m_gone = true;
}

bool Window::IsGone(int xErrorCount) {
    if (m_gone || m_x11Window == 0 || xErrorCount == m_xErrorsChecked) return m_gone;
    m_xErrorsChecked = xErrorCount;
    m_gone = !X11WindowExists(m_x11Window, nullptr);
    return m_gone;
}

bool Window::FollowParent(bool* resized) {
    *resized = false;
    if (!m_child) return true;
    if (!m_child->FollowParent(resized)) return false;
    if (*resized) SDL_SetWindowSize(m_window, m_child->Width(), m_child->Height());
    return true;
}

void Window::ShowFrame(const gfx::Image& frame) {
    if (!m_child || frame.Empty()) return;
    const bool words = frame.format == gfx::Format::X8R8G8B8 || frame.format == gfx::Format::A8R8G8B8;
    const gfx::Image converted = words ? gfx::Image() : gfx::ConvertImage(frame, gfx::Format::X8R8G8B8);
    const gfx::Image& shown = words ? frame : converted;
    if (shown.Empty()) return;
    // A little-endian 0xAARRGGBB word per pixel; the child ignores alpha.
    m_child->Show(reinterpret_cast<const std::uint32_t*>(shown.pixels.data()), shown.width, shown.height,
                  shown.pitch / 4);
}

// The errors of destroying a window someone else destroyed first come back
// while the framework's error trap is still installed.
Window::~Window() {
    SDL_SysWMinfo info;
    const bool x11 = X11Info(m_window, &info);
    SDL_SetWindowGrab(m_window, SDL_FALSE);
    SDL_DestroyWindow(m_window);
    if (x11) X11Sync(info.info.x11.display);
}

std::uint32_t Window::Id() const {
    return SDL_GetWindowID(m_window);
}

void Window::ClientSize(int* width, int* height) const {
    SDL_GetWindowSize(m_window, width, height);
}

void Window::DrawableSize(int* width, int* height) const {
    SDL_GL_GetDrawableSize(m_window, width, height);
}

void Window::SetMinimumClientSize(int width, int height) {
    if (!m_foreign) SDL_SetWindowMinimumSize(m_window, width, height);
}

void Window::SetClientSize(int width, int height) {
    SDL_SetWindowSize(m_window, width, height);
    // A full-screen window keeps covering its display; the size is the one
    // it comes back to.
    if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0) return;
    if (!m_centreX && !m_centreY) return;
    // Centred on the display the window is on; a given coordinate stays.
    const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    int x = 0, y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_SetWindowPosition(m_window, m_centreX ? centred : x, m_centreY ? centred : y);
}

bool Window::SetFullScreen(bool fullScreen, std::string* error) {
    // The window covers its display from the display's corner also where no
    // window manager moves it there (a bare X server), and comes back to
    // where it was afterwards.
    if (fullScreen) {
        SDL_GetWindowPosition(m_window, &m_windowedX, &m_windowedY);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(m_window), 0), &bounds) == 0)
            SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
    }
    if (SDL_SetWindowFullscreen(m_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        if (fullScreen)
            CoverDisplay();
        else
            SDL_SetWindowPosition(m_window, m_windowedX, m_windowedY);
        return true;
    }
    SetError(error, std::string("cannot change to ") + (fullScreen ? "full screen: " : "a window: ") +
                        SDL_GetError());
    return false;
}

// SDL asks the window manager for a full-screen window and from then on
// draws at the display's size; an X server without a window manager leaves
// the window as it was (the frame showed cut and shifted), so the window is
// also placed over its display directly.
void Window::CoverDisplay() {
    SDL_Rect bounds;
    if (!IsX11() || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &bounds) != 0) return;
    SDL_SysWMinfo info;
    if (!X11Info(m_window, &info)) return;
    X11MoveResizeWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y, bounds.w, bounds.h);
}

void Window::SetCursor(bool visible, bool clipped) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(m_window, clipped ? SDL_TRUE : SDL_FALSE);
}

bool DisplayMayBePresent() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && driver[0] != '\0') return std::strcmp(driver, "dummy") != 0;
    return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

}  // namespace framework
