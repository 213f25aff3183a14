// The device on OpenGL (compatibility profile, fixed-function pipeline). The
// back buffer is a framebuffer object of the requested size in both modes: a
// headless device only reads it back, a window device copies it to the
// window on Present. Resize keeps every resource.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/device.h"

struct SDL_Window;

namespace gfx {

// Each returns null and describes the failure in *error (when given).
std::unique_ptr<Device> CreateHeadlessDevice(int width, int height, std::string* error = nullptr);
// The window must have been created with SDL_WINDOW_OPENGL; the back buffer
// takes the window's drawable size.
std::unique_ptr<Device> CreateWindowDevice(SDL_Window* window, std::string* error = nullptr);

}  // namespace gfx
