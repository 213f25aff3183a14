// The desktop's displays, the cursor's place on the desktop, and plain black
// windows that cover a display and show a CPU image (drawn in software, so
// the game's OpenGL context is never touched).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"

struct SDL_Window;
struct SDL_Surface;

namespace framework {

struct DisplayBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// The usual window sizes, 640 x 480 up to 1920 x 1200, smallest first, that
// fit a display of maxWidth x maxHeight; every one when the display is not
// known (0 x 0).
std::vector<std::pair<int, int>> UsualSizesThatFit(int maxWidth, int maxHeight);

// The size a window of width x height takes on a display of maxWidth x
// maxHeight: its own when it fits (or the display is not known), else the
// largest usual size that fits, so the whole window is on the display. On a
// display smaller than every usual size: no larger than the smallest usual
// size, the least it can be off the display without growing.
std::pair<int, int> FitSizeToDisplay(int width, int height, int maxWidth, int maxHeight);

// Every display whose bounds can be read, the primary one (SDL's first)
// marked; empty without video.
std::vector<DisplayBounds> EnumerateDisplays();

// The display that holds the window (most of it, as SDL decides); nullopt
// without video, without a window or when its bounds cannot be read.
std::optional<DisplayBounds> DisplayOfWindow(SDL_Window* window);

// Moves the cursor to a desktop position; *placedX, *placedY get where it
// is afterwards (the system keeps it on a display). False without video.
bool MoveCursorGlobal(int x, int y, int* placedX, int* placedY);
// The cursor's desktop position; false without video.
bool GlobalCursorPosition(int* x, int* y);

// A borderless window over a display's rectangle that shows a CPU image
// stretched over its whole area.
class BlackWindow {
public:
    // Null and *error when the window cannot be made.
    static std::unique_ptr<BlackWindow> Create(const DisplayBounds& display, std::string_view title,
                                               std::string* error);
    ~BlackWindow();
    BlackWindow(const BlackWindow&) = delete;
    BlackWindow& operator=(const BlackWindow&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t Id() const;
    // Shows an A8R8G8B8 or X8R8G8B8 image scaled to the window; the image is
    // kept, so a window the window system asks to paint again shows it.
    void Present(const gfx::Image& image);
    // Shows the last image again.
    void Repaint();

private:
    BlackWindow(SDL_Window* window, int width, int height)
        : m_window(window), m_width(width), m_height(height) {}

    SDL_Window* m_window;
    int m_width;
    int m_height;
    gfx::Image m_image;
};

}  // namespace framework
