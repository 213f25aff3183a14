#include "platform/framework/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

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

// Xlib as far as the foreign-window check needs it, loaded at run time (SDL
// loads the same library for its X11 driver).
class XlibCheck {
public:
    XlibCheck() : m_library(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {}
    ~XlibCheck() {
        if (m_library) dlclose(m_library);
    }
    XlibCheck(const XlibCheck&) = delete;
    XlibCheck& operator=(const XlibCheck&) = delete;

    // Asks the X server whether the id names a window. Xlib's default error
    // handler ends the process on a bad id, so a handler that only records
    // the error is installed for the round trip.
    bool WindowExists(unsigned long id, std::string* error) {
        using OpenDisplay = void* (*)(const char*);
        using CloseDisplay = int (*)(void*);
        using Handler = int (*)(void*, void*);
        using SetErrorHandler = Handler (*)(Handler);
        using GetWindowAttributes = int (*)(void*, unsigned long, void*);
        using Sync = int (*)(void*, int);
        const auto open = Function<OpenDisplay>("XOpenDisplay");
        const auto close = Function<CloseDisplay>("XCloseDisplay");
        const auto setHandler = Function<SetErrorHandler>("XSetErrorHandler");
        const auto attributes = Function<GetWindowAttributes>("XGetWindowAttributes");
        const auto sync = Function<Sync>("XSync");
        if (!open || !close || !setHandler || !attributes || !sync) {
            SetError(error, "the X11 library is not available");
            return false;
        }
        void* display = open(nullptr);
        if (!display) {
            SetError(error, "cannot connect to the X server");
            return false;
        }
        s_failed = false;
        const Handler previous = setHandler([](void*, void*) -> int {
            s_failed = true;
            return 0;
        });
        alignas(16) unsigned char buffer[512];  // larger than XWindowAttributes
        const int status = attributes(display, id, buffer);
        sync(display, 0);
        setHandler(previous);
        close(display);
        if (status == 0 || s_failed) {
            SetError(error, "no X11 window has the id " + std::to_string(id));
            return false;
        }
        return true;
    }

private:
    template <typename F>
    F Function(const char* name) const {
        return m_library ? reinterpret_cast<F>(dlsym(m_library, name)) : nullptr;
    }

    static inline bool s_failed = false;
    void* m_library;
};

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
        return value == kDefaultPosition ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : value;
    };
    const std::string name(title);
    SDL_Window* window =
        SDL_CreateWindow(name.c_str(), position(x), position(y), width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        SetError(error, std::string("cannot create the window: ") + SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(window, false));
}

std::unique_ptr<Window> Window::CreateFrom(std::uintptr_t nativeWindow, std::string* error) {
    if (nativeWindow == 0) {
        SetError(error, "no window id given");
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0 &&
        !XlibCheck().WindowExists(static_cast<unsigned long>(nativeWindow), error)) {
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(nativeWindow));
    if (!window) {
        SetError(error, std::string("cannot use the window ") + std::to_string(nativeWindow) + ": " +
                            SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(window, true));
}

Window::~Window() {
    SDL_SetWindowGrab(m_window, SDL_FALSE);
    SDL_DestroyWindow(m_window);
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

void Window::SetClientSize(int width, int height) {
    SDL_SetWindowSize(m_window, width, height);
}

bool Window::SetFullScreen(bool fullScreen, std::string* error) {
    if (SDL_SetWindowFullscreen(m_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    SetError(error, std::string("cannot change to ") + (fullScreen ? "full screen: " : "a window: ") +
                        SDL_GetError());
    return false;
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
