// Drives a program's window on a private X server: starts Xvfb on a free
// display, finds a window by its title, moves and clicks the pointer and
// presses keys through the XTEST extension, resizes the window, reads its
// pixels back, and answers the full-screen requests a window manager would.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"

namespace xvfbtest {

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Full-screen requests seen since the last call: how many asked to enter
// full screen and how many to leave it.
struct FullScreenRequests {
    int enter = 0;
    int leave = 0;
};

class Driver {
public:
    explicit Driver(const std::string& displayName);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool IsConnected() const { return m_display != nullptr; }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // Waits up to `seconds` for a mapped top-level window with the title and
    // makes it the driven window (it gets the keyboard focus). False on
    // timeout.
    bool WaitForWindow(std::string_view title, double seconds);
    unsigned long Window() const { return m_window; }
    WindowGeometry Geometry() const;

    // A left click at client-area pixel (x, y) of the window.
    void Click(int x, int y);
    // Presses and releases the key (an X keysym name such as "Return",
    // "Escape", "Down"), with Alt held when asked. The key stays down for
    // `holdSeconds`, so programs that poll the keyboard once a frame see it.
    void Key(const char* keysym, bool alt = false, double holdSeconds = 0.05);
    // Holds the key down or lets it go, for keys held across other presses
    // (the throttle while steering) and keys held until the program shows
    // their effect. The server does not repeat a held key (the driver
    // turns its auto-repeat off).
    void SetKey(const char* keysym, bool down);
    // Sends the key events (keysym, down) in their order with no time
    // between them, as a quick tap of a combination does.
    void KeyEvents(const std::vector<std::pair<std::string, bool>>& events);
    // Resizes the window through the X server, as a user dragging its frame.
    void Resize(int width, int height);
    // Asks the window to close, as a window manager's close box does
    // (WM_DELETE_WINDOW).
    void RequestClose();
    // The window's pixels as A8R8G8B8 (alpha 255); a window reaching past
    // the screen's edge is cut there.
    gfx::Image Capture() const;

    // Serves the full-screen requests the window has sent to the root
    // window (the _NET_WM_STATE client messages of window managers): enter
    // moves the window over the whole screen, leave restores its geometry.
    // Returns what was asked since the last call.
    FullScreenRequests ServeFullScreenRequests();

private:
    void Sync() const;

    void* m_display = nullptr;  // Display*, kept out of the header
    unsigned long m_window = 0;
    WindowGeometry m_restore;  // the geometry before full screen
};

}  // namespace xvfbtest
