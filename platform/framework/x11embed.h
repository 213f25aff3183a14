// A window of our own inside a window another program made (an X11 window
// id): the screensaver preview draws into it. Xlib is loaded at run time
// (SDL's X11 driver loads the same library).
#pragma once

#include <cstdint>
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

// Waits until the X server has handled every request of the display
// connection, so that the errors they cause reach the error handler
// installed now.
void X11Sync(void* display);

// While it lives, an X error no longer ends the process (Xlib's default
// handler calls exit, with the game's objects alive and a window that may be
// gone): it is counted, and whoever draws asks afterwards whether its window
// still exists. A lost connection to the X server ends the process at once
// with one line on standard error and exit status 1: nothing can be drawn
// or closed through that connection any more.
// A copy of the process made by fork (SDL shows its message boxes from one)
// is ended by its first X error, as Xlib's own handler would end it: a box
// whose window another client destroyed then fails, and the message service
// answers it with its default button, instead of the copy waiting forever.
class X11ErrorTrap {
public:
    // Null when Xlib is not available.
    static std::unique_ptr<X11ErrorTrap> Install();
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // The X errors counted so far in the process: a new one changes it.
    int ErrorCount() const;

private:
    explicit X11ErrorTrap(std::unique_ptr<XlibFunctions> xlib);

    std::unique_ptr<XlibFunctions> m_xlib;
    void* m_previous = nullptr;
    void* m_previousIO = nullptr;
};

// The pixel value of a 0x00RRGGBB colour on a true-colour visual with the
// given channel masks: each 8-bit channel scaled to its mask's width.
unsigned long PackTrueColour(std::uint32_t rgb, unsigned long redMask, unsigned long greenMask,
                             unsigned long blueMask);

// A window of ours inside another program's window, which only shows
// images: nothing draws into it with OpenGL. The other program may destroy
// its window, and with it this child, at any moment; an OpenGL surface (and
// the window system library under it) may end the process when its window
// vanishes while a context is made or a frame shown. Putting an image into a
// vanished window only counts an X error.
class X11ChildWindow {
public:
    // A child window titled `title` at (0, 0) of the parent, with the
    // parent's size, shown. Null and *error when the parent does not exist,
    // does not show true colour, or the child cannot be made. While the
    // child lives, X errors are recorded instead of ending the process.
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

    // Puts a width x height image at the child's corner: 0x00RRGGBB words,
    // rows from the top, `stride` words apart. False when it could not be
    // made or the X server refused it (the child gone with its parent).
    bool Show(const std::uint32_t* pixels, int width, int height, int stride);

private:
    X11ChildWindow(std::unique_ptr<XlibFunctions> xlib, void* display, unsigned long parent,
                   unsigned long child, int width, int height);
    // The child's visual and a graphics context to put images with; false
    // when the visual is not true colour.
    bool PrepareImages();

    std::unique_ptr<XlibFunctions> m_xlib;
    void* m_display;
    unsigned long m_parent;
    unsigned long m_child;
    int m_width;
    int m_height;
    void* m_previousHandler;
    void* m_visual = nullptr;
    int m_depth = 0;
    unsigned long m_opaque = 0;  // the alpha bits of a 32-bit visual
    void* m_gc = nullptr;
};

}  // namespace framework
