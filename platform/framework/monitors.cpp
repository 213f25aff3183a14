#include "platform/framework/monitors.h"

#include <SDL.h>

#include <algorithm>

namespace framework {
namespace {

constexpr std::pair<int, int> kUsualSizes[] = {{640, 480},   {800, 600},   {1024, 768},
                                               {1280, 1024}, {1680, 1050}, {1920, 1200}};

bool Known(int maxWidth, int maxHeight) {
    return maxWidth > 0 && maxHeight > 0;
}

bool VideoUp() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Display `index`'s bounds; the first display is the primary one.
std::optional<DisplayBounds> BoundsOf(int index) {
    SDL_Rect rect;
    if (index < 0 || SDL_GetDisplayBounds(index, &rect) != 0) return std::nullopt;
    return DisplayBounds{rect.x, rect.y, rect.w, rect.h, index == 0};
}

}  // namespace

std::vector<std::pair<int, int>> UsualSizesThatFit(int maxWidth, int maxHeight) {
    std::vector<std::pair<int, int>> sizes;
    for (const auto& [width, height] : kUsualSizes)
        if (!Known(maxWidth, maxHeight) || (width <= maxWidth && height <= maxHeight))
            sizes.emplace_back(width, height);
    return sizes;
}

std::pair<int, int> FitSizeToDisplay(int width, int height, int maxWidth, int maxHeight) {
    if (!Known(maxWidth, maxHeight) || (width <= maxWidth && height <= maxHeight)) return {width, height};
    const std::vector<std::pair<int, int>> fitting = UsualSizesThatFit(maxWidth, maxHeight);
    if (!fitting.empty()) return fitting.back();
    const auto [smallestWidth, smallestHeight] = kUsualSizes[0];
    return {std::min(width, smallestWidth), std::min(height, smallestHeight)};
}

std::vector<DisplayBounds> EnumerateDisplays() {
    std::vector<DisplayBounds> displays;
    if (!VideoUp()) return displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index)
        if (const std::optional<DisplayBounds> bounds = BoundsOf(index)) displays.push_back(*bounds);
    return displays;
}

std::optional<DisplayBounds> DisplayOfWindow(SDL_Window* window) {
    if (!VideoUp() || !window) return std::nullopt;
    return BoundsOf(SDL_GetWindowDisplayIndex(window));
}

bool MoveCursorGlobal(int x, int y, int* placedX, int* placedY) {
    if (!VideoUp()) return false;
    SDL_WarpMouseGlobal(x, y);
    return GlobalCursorPosition(placedX, placedY);
}

bool GlobalCursorPosition(int* x, int* y) {
    if (!VideoUp()) return false;
    SDL_GetGlobalMouseState(x, y);
    return true;
}

std::unique_ptr<BlackWindow> BlackWindow::Create(const DisplayBounds& display, std::string_view title,
                                                 std::string* error) {
    const std::string name(title);
    SDL_Window* window = SDL_CreateWindow(name.c_str(), display.x, display.y, display.width, display.height,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!window) {
        if (error) *error = std::string("cannot create a window on the display: ") + SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<BlackWindow>(new BlackWindow(window, display.width, display.height));
}

BlackWindow::~BlackWindow() {
    SDL_DestroyWindow(m_window);
}

std::uint32_t BlackWindow::Id() const {
    return SDL_GetWindowID(m_window);
}

void BlackWindow::Present(const gfx::Image& image) {
    m_image = image;
    Repaint();
}

void BlackWindow::Repaint() {
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (!target) return;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (!m_image.Empty()) {
        std::unique_ptr<SDL_Surface, SurfaceFree> source(
            SDL_CreateRGBSurfaceWithFormatFrom(m_image.pixels.data(), m_image.width, m_image.height, 32,
                                               m_image.pitch, SDL_PIXELFORMAT_ARGB8888));
        if (source) {
            SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
            SDL_BlitScaled(source.get(), nullptr, target, nullptr);
        }
    }
    SDL_UpdateWindowSurface(m_window);
}

}  // namespace framework
