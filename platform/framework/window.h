// The game's window on SDL2, and the window-level events (size, focus,
// close) as the window messages the game's message procedure handles.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/x11embed.h"
#include "platform/gfx/image.h"
#include "platform/input/messages.h"

struct SDL_Window;

namespace framework {

// Window messages besides the keyboard, text and mouse messages of
// input::TranslateEvent, with the numbers the game compares against.
namespace wm {
inline constexpr std::uint32_t kSize = 0x0005;
inline constexpr std::uint32_t kActivate = 0x0006;
inline constexpr std::uint32_t kSetFocus = 0x0007;
inline constexpr std::uint32_t kKillFocus = 0x0008;
inline constexpr std::uint32_t kClose = 0x0010;
inline constexpr std::uint32_t kActivateApp = 0x001C;
}  // namespace wm

// wParam of a size message.
namespace size {
inline constexpr std::uintptr_t kRestored = 0;
inline constexpr std::uintptr_t kMinimized = 1;
inline constexpr std::uintptr_t kMaximized = 2;
}  // namespace size

// wParam of an activate message.
inline constexpr std::uintptr_t kInactive = 0;
inline constexpr std::uintptr_t kActive = 1;

// lParam of a size message: client width in the low word, height in the high.
constexpr std::intptr_t MakeSizeLParam(int width, int height) {
    return input::MakeMouseLParam(width, height);
}
constexpr int SizeWidth(std::intptr_t lParam) {
    return static_cast<int>(lParam & 0xFFFF);
}
constexpr int SizeHeight(std::intptr_t lParam) {
    return static_cast<int>((lParam >> 16) & 0xFFFF);
}

// The messages for a window-level event of the window with the given SDL id:
//  - size changed: WM_SIZE (maximized or restored) with the new client size;
//    minimized: WM_SIZE minimized with size 0; restored: WM_SIZE restored with
//    the window's size;
//  - focus gained: WM_ACTIVATEAPP, WM_ACTIVATE (active), WM_SETFOCUS;
//    focus lost: WM_ACTIVATE (inactive), WM_ACTIVATEAPP, WM_KILLFOCUS;
//  - close requested: WM_CLOSE; so is SDL's quit event (the last window
//    closed, or SIGINT/SIGTERM), which has no window.
// Events of other windows and every other event give nothing.
std::vector<input::WindowMessage> TranslateWindowEvent(const SDL_Event& event, std::uint32_t windowId);

// An SDL window with an OpenGL surface. Destroying it destroys the SDL window
// (a foreign window stays: only SDL's hold on it ends).
class Window {
public:
    static constexpr int kDefaultPosition = -1;

    // A resizable window with the given client size at (x, y) on the
    // desktop. An axis given as kDefaultPosition is centred on the display,
    // and stays centred whenever SetClientSize changes the size, so the
    // window is fully visible whatever size the game asks for later. Null
    // and *error on failure.
    static std::unique_ptr<Window> Create(std::string_view title, int x, int y, int width, int height,
                                          std::string* error);
    // Wraps a window another program made (an X11 window id), so the game
    // can draw into it. Null and *error on failure.
    static std::unique_ptr<Window> CreateFrom(std::uintptr_t nativeWindow, std::string* error);
    // A window of its own, titled `title`, inside a window another program
    // made (an X11 window id), with that window's size. Null and *error when
    // the id names no window or the display is not X11. The OpenGL surface
    // is a hidden window of the program's own, which no other client
    // destroys; each frame is shown in the child by ShowFrame.
    static std::unique_ptr<Window> CreateInside(std::uintptr_t parent, std::string_view title,
                                                std::string* error);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* Get() const { return m_window; }
    std::uint32_t Id() const;
    bool IsForeign() const { return m_foreign; }
    // Made with CreateInside.
    bool IsEmbedded() const { return m_child != nullptr; }

    void ClientSize(int* width, int* height) const;
    void DrawableSize(int* width, int* height) const;
    // Also centres the axes the window was not given a position on.
    void SetClientSize(int width, int height);
    // Full screen covers the desktop at its own resolution; false restores
    // the window. Returns false (with *error) when the window system refuses.
    bool SetFullScreen(bool fullScreen, std::string* error);
    void SetCursor(bool visible, bool clipped);
    // The smallest client size the user can drag the window to; a smaller
    // window grows to it. Another program's window is left alone.
    void SetMinimumClientSize(int width, int height);
    // A window made with CreateInside: false once the other program's
    // window is gone; when its size changed this window takes it and
    // *resized is set. Other windows: always true.
    bool FollowParent(bool* resized);
    // A window made with CreateInside: shows the frame (row 0 its top) in
    // the window inside the other program's. Nothing for other windows.
    void ShowFrame(const gfx::Image& frame);

    // Whether the window was destroyed by someone else (another client, a
    // failing window manager): seen in the window system's own events
    // (NoteEvent), or asked of the X server when the count of X errors
    // (X11ErrorTrap) changed since the last call. Only on X11; elsewhere
    // always false.
    void NoteEvent(const SDL_Event& event);
    bool IsGone(int xErrorCount);

private:
    Window(SDL_Window* window, bool foreign);
    void CoverDisplay();

    SDL_Window* m_window;
    bool m_foreign;
    bool m_centreX = false, m_centreY = false;  // placed by default on that axis
    int m_windowedX = 0, m_windowedY = 0;       // the place before full screen
    std::unique_ptr<X11ChildWindow> m_child;    // destroyed after the SDL window
    unsigned long m_x11Window = 0;              // the X window drawn into; 0 off X11
    bool m_gone = false;
    int m_xErrorsChecked = 0;
};

// True when SDL's video runs on an X server.
bool IsX11();

// Whether `id` can name another program's window: not 0, and within the 32
// bits of an X11 window id. False with *error saying why.
bool CheckWindowId(std::uintptr_t id, std::string* error);

// True when a display may be present: SDL_VIDEODRIVER names a real driver
// (anything but "dummy"), or DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayMayBePresent();

}  // namespace framework
