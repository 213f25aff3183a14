#include "xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/spawn.h"

namespace xvfbtest {
namespace {

void SleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

// The window's name as its WM_NAME holds it, in whatever encoding the
// program chose (SDL's message boxes use UTF-8, which XFetchName does not
// return): the titles looked for here are ASCII, the same bytes in each.
bool HasTitle(Display* display, ::Window window, std::string_view title) {
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value) return false;
    const bool same = title == std::string_view(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return same;
}

Atom Intern(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

}  // namespace

// ---- Driver --------------------------------------------------------------------------------

Driver::Driver(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    m_display = display;
    if (!display) return;
    // Xlib's default handler ends the process on any protocol error; a
    // failed request here fails the test's checks instead.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Full-screen requests go to the root window as client messages.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // A key held until the game shows its effect is one press: without
    // this the server would repeat it into the next page's key events.
    XAutoRepeatOff(display);
    Sync();
}

Driver::~Driver() {
    if (m_display) XCloseDisplay(AsDisplay(m_display));
}

int Driver::ScreenWidth() const {
    return DisplayWidth(AsDisplay(m_display), DefaultScreen(AsDisplay(m_display)));
}

int Driver::ScreenHeight() const {
    return DisplayHeight(AsDisplay(m_display), DefaultScreen(AsDisplay(m_display)));
}

void Driver::Sync() const {
    XSync(AsDisplay(m_display), False);
}

bool Driver::WaitForWindow(std::string_view title, double seconds) {
    Display* display = AsDisplay(m_display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    m_window = 0;  // a window found before may be gone
    while (std::chrono::steady_clock::now() < deadline) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && m_window == 0; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable && HasTitle(display, children[i], title))
                    m_window = children[i];
            }
            if (children) XFree(children);
        }
        if (m_window != 0) {
            XSetInputFocus(display, m_window, RevertToPointerRoot, CurrentTime);
            Sync();
            return true;
        }
        SleepSeconds(0.05);
    }
    return false;
}

WindowGeometry Driver::Geometry() const {
    Display* display = AsDisplay(m_display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, m_window, &attributes)) return {};
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

void Driver::Click(int x, int y) {
    Display* display = AsDisplay(m_display);
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, m_window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    Sync();
    SleepSeconds(0.03);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    Sync();
    SleepSeconds(0.05);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    Sync();
}

void Driver::RequestClose() {
    Display* display = AsDisplay(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = Intern(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Intern(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, m_window, False, NoEventMask, &event);
    Sync();
}

void Driver::Key(const char* keysym, bool alt, double holdSeconds) {
    Display* display = AsDisplay(m_display);
    XSetInputFocus(display, m_window, RevertToPointerRoot, CurrentTime);
    const KeyCode altCode = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    if (alt) XTestFakeKeyEvent(display, altCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    Sync();
    SleepSeconds(holdSeconds);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (alt) XTestFakeKeyEvent(display, altCode, False, CurrentTime);
    Sync();
}

void Driver::SetKey(const char* keysym, bool down) {
    KeyEvents({{keysym, down}});
}

void Driver::KeyEvents(const std::vector<std::pair<std::string, bool>>& events) {
    Display* display = AsDisplay(m_display);
    XSetInputFocus(display, m_window, RevertToPointerRoot, CurrentTime);
    for (const auto& [keysym, down] : events)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysym.c_str())),
                          down ? True : False, CurrentTime);
    Sync();
}

void Driver::Resize(int width, int height) {
    XResizeWindow(AsDisplay(m_display), m_window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    Sync();
}

gfx::Image Driver::Capture() const {
    Display* display = AsDisplay(m_display);
    // Only the part on the screen can be read: a window reaching past the
    // screen's edge is cut there.
    const WindowGeometry geometry = Geometry();
    const int width = std::min(geometry.width, ScreenWidth() - std::max(geometry.x, 0));
    const int height = std::min(geometry.height, ScreenHeight() - std::max(geometry.y, 0));
    gfx::Image image;
    if (width <= 0 || height <= 0) return image;
    XImage* pixels = XGetImage(display, m_window, 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!pixels) return image;
    image = gfx::Image(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(pixels, x, y);
            // A8R8G8B8 in memory order: blue, green, red, alpha.
            row[4 * x + 0] = static_cast<std::uint8_t>(pixel & 0xFF);
            row[4 * x + 1] = static_cast<std::uint8_t>((pixel >> 8) & 0xFF);
            row[4 * x + 2] = static_cast<std::uint8_t>((pixel >> 16) & 0xFF);
            row[4 * x + 3] = 0xFF;
        }
    }
    XDestroyImage(pixels);
    return image;
}

FullScreenRequests Driver::ServeFullScreenRequests() {
    Display* display = AsDisplay(m_display);
    const Atom state = Intern(display, "_NET_WM_STATE");
    const Atom fullScreen = Intern(display, "_NET_WM_STATE_FULLSCREEN");
    FullScreenRequests requests;
    Sync();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        const XClientMessageEvent& message = event.xclient;
        if (event.type != ClientMessage || message.window != m_window || message.message_type != state)
            continue;
        if (static_cast<Atom>(message.data.l[1]) != fullScreen &&
            static_cast<Atom>(message.data.l[2]) != fullScreen)
            continue;
        // 0 removes the state, 1 adds it, 2 toggles it.
        const long action = message.data.l[0];
        const bool isFull = Geometry().width == ScreenWidth() && Geometry().height == ScreenHeight();
        const bool enter = action == 1 || (action == 2 && !isFull);
        if (enter) {
            ++requests.enter;
            m_restore = Geometry();
            XMoveResizeWindow(display, m_window, 0, 0, static_cast<unsigned>(ScreenWidth()),
                              static_cast<unsigned>(ScreenHeight()));
            const unsigned long value = fullScreen;
            XChangeProperty(display, m_window, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        } else {
            ++requests.leave;
            XDeleteProperty(display, m_window, state);
            XMoveResizeWindow(display, m_window, m_restore.x, m_restore.y,
                              static_cast<unsigned>(m_restore.width),
                              static_cast<unsigned>(m_restore.height));
        }
        Sync();
    }
    return requests;
}

}  // namespace xvfbtest
