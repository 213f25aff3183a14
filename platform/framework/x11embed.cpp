#include "platform/framework/x11embed.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace framework {
namespace {

using Handler = int (*)(void*, void*);
using IOHandler = int (*)(void*);

// Errors seen while a recording handler is installed.
int g_errors = 0;
// The process that installed the recording handler.
pid_t g_recordingProcess = 0;

// A copy of the process made by fork inherits the handler without the
// reason for it: SDL shows a message box from such a copy, on a connection
// and a window of its own, and draws into that window on every event it
// gets. When another client destroys the window, the drawing fails; counted
// here the copy would wait for events of a window that is gone, forever,
// and the program with it. The copy ends at its first error instead, as
// Xlib's own handler would end it (without running the program's exit
// handlers, which belong to the original), and the box counts as failed.
int RecordError(void*, void*) {
    if (getpid() != g_recordingProcess) _exit(1);
    ++g_errors;
    return 0;
}

// The connection to the X server is gone: Xlib would call exit next, and
// the static objects' destructors would run while the main loop's objects
// are alive and every window call fails. One line says why, the log is
// flushed, and the process ends with status 1 without running them.
[[noreturn]] int EndOnLostConnection(void*) {
    platform::Trace("The connection to the X server was lost.\n");
    std::fprintf(stderr, "%s: the connection to the X server was lost\n", program_invocation_short_name);
    std::fflush(nullptr);
    _exit(1);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

struct XlibFunctions {
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using SetErrorHandler = Handler (*)(Handler);
    using SetIOErrorHandler = IOHandler (*)(IOHandler);
    using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*,
                                unsigned*, unsigned*);
    using CreateSimpleWindow = unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned,
                                                 unsigned long, unsigned long);
    using WindowCall = int (*)(void*, unsigned long);
    using StoreName = int (*)(void*, unsigned long, const char*);
    using ResizeWindow = int (*)(void*, unsigned long, unsigned, unsigned);
    using MoveResizeWindow = int (*)(void*, unsigned long, int, int, unsigned, unsigned);
    using Sync = int (*)(void*, int);
    using GetWindowAttributes = int (*)(void*, unsigned long, XWindowAttributes*);
    using CreateImage = XImage* (*)(void*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int, int);
    using PutImage = int (*)(void*, unsigned long, GC, XImage*, int, int, int, int, unsigned, unsigned);
    using CreateGC = GC (*)(void*, unsigned long, unsigned long, XGCValues*);
    using FreeGC = int (*)(void*, GC);
    using Flush = int (*)(void*);

    XlibFunctions() : library(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
        open = Bind<OpenDisplay>("XOpenDisplay");
        close = Bind<CloseDisplay>("XCloseDisplay");
        setHandler = Bind<SetErrorHandler>("XSetErrorHandler");
        setIOHandler = Bind<SetIOErrorHandler>("XSetIOErrorHandler");
        geometry = Bind<GetGeometry>("XGetGeometry");
        createWindow = Bind<CreateSimpleWindow>("XCreateSimpleWindow");
        mapWindow = Bind<WindowCall>("XMapWindow");
        destroyWindow = Bind<WindowCall>("XDestroyWindow");
        storeName = Bind<StoreName>("XStoreName");
        resize = Bind<ResizeWindow>("XResizeWindow");
        moveResize = Bind<MoveResizeWindow>("XMoveResizeWindow");
        sync = Bind<Sync>("XSync");
        attributes = Bind<GetWindowAttributes>("XGetWindowAttributes");
        createImage = Bind<CreateImage>("XCreateImage");
        putImage = Bind<PutImage>("XPutImage");
        createGC = Bind<CreateGC>("XCreateGC");
        freeGC = Bind<FreeGC>("XFreeGC");
        flush = Bind<Flush>("XFlush");
    }
    ~XlibFunctions() {
        if (library) dlclose(library);
    }
    bool Complete() const {
        return open && close && setHandler && geometry && createWindow && mapWindow && destroyWindow &&
               storeName && resize && sync && attributes && createImage && putImage && createGC && freeGC &&
               flush;
    }
    template <typename F>
    F Bind(const char* name) const {
        return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }

    // The window's size; false (with the error recorded, not fatal) when the
    // id names no window. The recording handler must be installed.
    bool Size(void* display, unsigned long window, int* width, int* height) const {
        unsigned long root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        const int errorsBefore = g_errors;
        const int status = geometry(display, window, &root, &x, &y, &w, &h, &border, &depth);
        sync(display, 0);
        if (status == 0 || g_errors != errorsBefore) return false;
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        return true;
    }

    void* library;
    OpenDisplay open = nullptr;
    CloseDisplay close = nullptr;
    SetErrorHandler setHandler = nullptr;
    SetIOErrorHandler setIOHandler = nullptr;
    GetGeometry geometry = nullptr;
    CreateSimpleWindow createWindow = nullptr;
    WindowCall mapWindow = nullptr;
    WindowCall destroyWindow = nullptr;
    StoreName storeName = nullptr;
    ResizeWindow resize = nullptr;
    MoveResizeWindow moveResize = nullptr;
    Sync sync = nullptr;
    GetWindowAttributes attributes = nullptr;
    CreateImage createImage = nullptr;
    PutImage putImage = nullptr;
    CreateGC createGC = nullptr;
    FreeGC freeGC = nullptr;
    Flush flush = nullptr;
};

namespace {

// Installs the recording handler for this process; returns the one it
// replaces.
Handler RecordErrors(const XlibFunctions& xlib) {
    g_recordingProcess = getpid();
    return xlib.setHandler(RecordError);
}

}  // namespace

std::unique_ptr<X11ErrorTrap> X11ErrorTrap::Install() {
    auto xlib = std::make_unique<XlibFunctions>();
    if (!xlib->setHandler || !xlib->setIOHandler) return nullptr;
    auto trap = std::unique_ptr<X11ErrorTrap>(new X11ErrorTrap(std::move(xlib)));
    trap->m_previous = reinterpret_cast<void*>(RecordErrors(*trap->m_xlib));
    trap->m_previousIO = reinterpret_cast<void*>(trap->m_xlib->setIOHandler(EndOnLostConnection));
    return trap;
}

X11ErrorTrap::X11ErrorTrap(std::unique_ptr<XlibFunctions> xlib) : m_xlib(std::move(xlib)) {}

// Each handler goes back to what it was, unless someone replaced it since
// (SDL puts back its own when its video ends): theirs stays.
X11ErrorTrap::~X11ErrorTrap() {
    const Handler current = m_xlib->setHandler(reinterpret_cast<Handler>(m_previous));
    if (current != RecordError) m_xlib->setHandler(current);
    const IOHandler currentIO = m_xlib->setIOHandler(reinterpret_cast<IOHandler>(m_previousIO));
    if (currentIO != EndOnLostConnection) m_xlib->setIOHandler(currentIO);
}

int X11ErrorTrap::ErrorCount() const {
    return g_errors;
}

void X11MoveResizeWindow(void* display, unsigned long window, int x, int y, int width, int height) {
    const XlibFunctions xlib;
    if (!display || !xlib.moveResize || !xlib.sync || width <= 0 || height <= 0) return;
    xlib.moveResize(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    xlib.sync(display, 0);
}

void X11Sync(void* display) {
    const XlibFunctions xlib;
    if (display && xlib.sync) xlib.sync(display, 0);
}

bool X11WindowExists(unsigned long id, std::string* error) {
    XlibFunctions xlib;
    if (!xlib.Complete()) {
        SetError(error, "the X11 library is not available");
        return false;
    }
    void* display = xlib.open(nullptr);
    if (!display) {
        SetError(error, "cannot connect to the X server");
        return false;
    }
    // Xlib's default error handler ends the process on a bad id.
    const Handler previous = RecordErrors(xlib);
    int width = 0, height = 0;
    const bool exists = xlib.Size(display, id, &width, &height);
    xlib.setHandler(previous);
    xlib.close(display);
    if (!exists) SetError(error, "no X11 window has the id " + std::to_string(id));
    return exists;
}

std::unique_ptr<X11ChildWindow> X11ChildWindow::Create(unsigned long parent, std::string_view title,
                                                       std::string* error) {
    if (!X11WindowExists(parent, error)) return nullptr;
    auto xlib = std::make_unique<XlibFunctions>();
    void* display = xlib->open(nullptr);
    if (!display) {
        SetError(error, "cannot connect to the X server");
        return nullptr;
    }
    const Handler previous = RecordErrors(*xlib);
    int width = 0, height = 0;
    unsigned long child = 0;
    if (xlib->Size(display, parent, &width, &height)) {
        const int errorsBefore = g_errors;
        // A light grey until the first frame is drawn.
        child = xlib->createWindow(display, parent, 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0xC0C0C0);
        const std::string name(title);
        xlib->storeName(display, child, name.c_str());
        xlib->mapWindow(display, child);
        xlib->sync(display, 0);
        if (g_errors != errorsBefore) child = 0;
    }
    if (child == 0) {
        xlib->setHandler(previous);
        xlib->close(display);
        SetError(error, "cannot make a window inside the window " + std::to_string(parent));
        return nullptr;
    }
    auto window = std::unique_ptr<X11ChildWindow>(
        new X11ChildWindow(std::move(xlib), display, parent, child, width, height));
    window->m_previousHandler = reinterpret_cast<void*>(previous);
    if (!window->PrepareImages()) {
        SetError(error, "the window " + std::to_string(parent) + " does not show true colour");
        return nullptr;
    }
    return window;
}

bool X11ChildWindow::PrepareImages() {
    XWindowAttributes attributes{};
    const int errorsBefore = g_errors;
    if (!m_xlib->attributes(m_display, m_child, &attributes) || g_errors != errorsBefore ||
        !attributes.visual)
        return false;
    const int kind = attributes.visual->c_class;
    if (kind != TrueColor && kind != DirectColor) return false;
    m_visual = attributes.visual;
    m_depth = attributes.depth;
    // A 32-bit visual keeps its alpha in the bits no colour uses: opaque.
    const unsigned long colours =
        attributes.visual->red_mask | attributes.visual->green_mask | attributes.visual->blue_mask;
    if (m_depth == 32) m_opaque = 0xFFFFFFFFul & ~colours;
    m_gc = m_xlib->createGC(m_display, m_child, 0, nullptr);
    return m_gc != nullptr;
}

X11ChildWindow::X11ChildWindow(std::unique_ptr<XlibFunctions> xlib, void* display, unsigned long parent,
                               unsigned long child, int width, int height)
    : m_xlib(std::move(xlib)),
      m_display(display),
      m_parent(parent),
      m_child(child),
      m_width(width),
      m_height(height),
      m_previousHandler(nullptr) {}

X11ChildWindow::~X11ChildWindow() {
    if (m_gc) m_xlib->freeGC(m_display, static_cast<GC>(m_gc));
    // Gone with its parent already, or destroyed here: either way no error
    // may end the process.
    m_xlib->destroyWindow(m_display, m_child);
    m_xlib->sync(m_display, 0);
    m_xlib->setHandler(reinterpret_cast<Handler>(m_previousHandler));
    m_xlib->close(m_display);
}

bool X11ChildWindow::FollowParent(bool* resized) {
    *resized = false;
    int width = 0, height = 0;
    if (!m_xlib->Size(m_display, m_parent, &width, &height)) return false;
    if (width == m_width && height == m_height) return true;
    m_width = width;
    m_height = height;
    m_xlib->resize(m_display, m_child, static_cast<unsigned>(width), static_cast<unsigned>(height));
    m_xlib->sync(m_display, 0);
    *resized = true;
    return true;
}

bool X11ChildWindow::Show(const std::uint32_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < width || !m_gc) return false;
    auto* visual = static_cast<Visual*>(m_visual);
    XImage* image =
        m_xlib->createImage(m_display, visual, static_cast<unsigned>(m_depth), ZPixmap, 0, nullptr,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return false;
    // Freed with the image.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            XPutPixel(
                image, x, y,
                m_opaque | PackTrueColour(row[x], visual->red_mask, visual->green_mask, visual->blue_mask));
    }
    const int errorsBefore = g_errors;
    m_xlib->putImage(m_display, m_child, static_cast<GC>(m_gc), image, 0, 0, 0, 0,
                     static_cast<unsigned>(width), static_cast<unsigned>(height));
    XDestroyImage(image);
    m_xlib->flush(m_display);
    return g_errors == errorsBefore;
}

namespace {

// The 8-bit channel scaled to the width of the mask and moved into it.
unsigned long PackChannel(std::uint32_t channel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    // No visual has more than 16 bits a channel; 32 keeps the product below.
    const int bits = std::min(__builtin_popcountl(mask), 32);
    const unsigned long largest = (1ul << bits) - 1;
    const unsigned long scaled = (channel * largest + 127) / 255;
    return (scaled << shift) & mask;
}

}  // namespace

unsigned long PackTrueColour(std::uint32_t rgb, unsigned long redMask, unsigned long greenMask,
                             unsigned long blueMask) {
    return PackChannel((rgb >> 16) & 0xFF, redMask) | PackChannel((rgb >> 8) & 0xFF, greenMask) |
           PackChannel(rgb & 0xFF, blueMask);
}

}  // namespace framework
