// A window of our own inside a window another program made (an X11 window
// id): the screensaver preview draws into it. Xlib is loaded at run time
// (SDL's X11 driver loads the same library).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace framework {

// The Xlib functions the window needs, bound at run time.
struct XlibFunctions;

// Asks the X server whether the id names a window; false with *error when
// it does not, or when there is no X server or no Xlib.
bool X11WindowExists(unsigned long id, std::string* error);

// Moves and resizes the window of the X display connection to the
// rectangle. A window manager sizes a full-screen window itself; without one
// nothing else would, and the window would keep its old place and size.
void X11MoveResizeWindow(void* display, unsigned long window, int x, int y, int width, int height);

class X11ChildWindow {
public:
    // A child window titled `title` at (0, 0) of the parent, with the
    // parent's size, shown. Null and *error when the parent does not exist
    // or the child cannot be made. While the child lives, X errors are
    // recorded instead of ending the process: the parent, and with it the
    // child, may go away at any moment while the game still draws.
    static std::unique_ptr<X11ChildWindow> Create(unsigned long parent, std::string_view title,
                                                  std::string* error);
    ~X11ChildWindow();
    X11ChildWindow(const X11ChildWindow&) = delete;
    X11ChildWindow& operator=(const X11ChildWindow&) = delete;

    unsigned long Id() const { return m_child; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Checks the parent: false when it is gone. When its size changed the
    // child takes the new size and *resized is set.
    bool FollowParent(bool* resized);

private:
    X11ChildWindow(std::unique_ptr<XlibFunctions> xlib, void* display, unsigned long parent,
                   unsigned long child, int width, int height);

    std::unique_ptr<XlibFunctions> m_xlib;
    void* m_display;
    unsigned long m_parent;
    unsigned long m_child;
    int m_width;
    int m_height;
    void* m_previousHandler;
};

}  // namespace framework
