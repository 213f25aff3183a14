// The OpenGL contexts the device renders with: a headless one (EGL on Mesa's
// surfaceless platform, no display server needed) and one for an SDL window.
// Either way the device draws into its own framebuffer object; the context
// only has to be made current and, for a window, to show that framebuffer.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace gfx {

class GlContext {
public:
    virtual ~GlContext() = default;
    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread (cheap when it is).
    virtual bool MakeCurrent() = 0;
    // Shows a width x height framebuffer object whose row 0 is the image's top
    // row. Headless contexts only flush.
    virtual void Present(unsigned framebuffer, int width, int height) = 0;
    // The size of the visible surface (the window's drawable); 0 headless.
    virtual void DrawableSize(int* width, int* height) const = 0;
};

// Each returns null and describes the failure in *error (when given).
std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string* error);
// The window must have been created with SDL_WINDOW_OPENGL.
std::unique_ptr<GlContext> CreateWindowGlContext(SDL_Window* window, std::string* error);

}  // namespace gfx
