#include "platform/gfx/gl_context.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdio>

namespace gfx {

namespace {

// The context current on this thread, so MakeCurrent can skip the switch.
thread_local const GlContext* tCurrent = nullptr;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string EglErrorText(const char* what) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04X)", what,
                  static_cast<unsigned>(eglGetError()));
    return buffer;
}

class HeadlessContext final : public GlContext {
public:
    HeadlessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~HeadlessContext() override {
        if (tCurrent == this) tCurrent = nullptr;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display stays initialised: EGL displays are per process and
        // another device may still use it.
    }
    bool MakeCurrent() override {
        if (tCurrent == this) return true;
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
        tCurrent = this;
        return true;
    }
    void Present(unsigned, int, int) override { glFlush(); }
    void DrawableSize(int* width, int* height) const override { *width = *height = 0; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

class WindowContext final : public GlContext {
public:
    WindowContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~WindowContext() override {
        if (tCurrent == this) tCurrent = nullptr;
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    bool MakeCurrent() override {
        if (tCurrent == this) return true;
        if (SDL_GL_MakeCurrent(window_, context_) != 0) return false;
        tCurrent = this;
        return true;
    }
    // Copies the back buffer to the window, turning it upside down (the
    // window's row 0 is its bottom row), and swaps.
    void Present(unsigned framebuffer, int width, int height) override {
        int w = 0, h = 0;
        DrawableSize(&w, &h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        const GLenum filter = (w == width && h == height) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, width, height, 0, h, w, 0, GL_COLOR_BUFFER_BIT, filter);
        SDL_GL_SwapWindow(window_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    void DrawableSize(int* width, int* height) const override {
        SDL_GL_GetDrawableSize(window_, width, height);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

EGLDisplay SurfacelessDisplay(std::string* error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        SetError(error, "EGL has no eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        SetError(error, "no surfaceless EGL display (is Mesa's EGL installed?)");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        SetError(error, EglErrorText("eglInitialize"));
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string* error) {
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        SetError(error, EglErrorText("eglBindAPI(OpenGL)"));
        return nullptr;
    }
    // A compatibility context, newest first; surfaceless contexts need no
    // config.
    const EGLint versions[][2] = {{4, 5}, {3, 3}, {3, 0}};
    for (const auto& v : versions) {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     v[0],
                                     EGL_CONTEXT_MINOR_VERSION,
                                     v[1],
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE};
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context != EGL_NO_CONTEXT) return std::make_unique<HeadlessContext>(display, context);
    }
    SetError(error, EglErrorText("eglCreateContext (OpenGL 3.0+ compatibility)"));
    return nullptr;
}

std::unique_ptr<GlContext> CreateWindowGlContext(SDL_Window* window, std::string* error) {
    if (!window) {
        SetError(error, "no window");
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SetError(error, std::string("SDL_GL_CreateContext failed: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<WindowContext>(window, context);
}

}  // namespace gfx
