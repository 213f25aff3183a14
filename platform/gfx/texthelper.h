// Lines of text drawn one below the other: a font, an optional sprite that
// batches them, an insertion point that moves down one line height per line
// drawn, and a colour. Used by the drawing layer's overlay texts and the
// screensaver's monitor windows.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/devicefont.h"
#include "platform/gfx/sprite.h"

namespace gfx {

class TextHelper {
public:
    // The font must outlive the helper; the sprite may be null (the font
    // then draws each line in its own pass).
    TextHelper(DeviceFont* font, Sprite* sprite, int lineHeight = 15)
        : font_(font), sprite_(sprite), lineHeight_(lineHeight) {}

    void Init(DeviceFont* font, Sprite* sprite, int lineHeight = 15) {
        font_ = font;
        sprite_ = sprite;
        lineHeight_ = lineHeight;
    }
    void SetInsertionPos(int x, int y) {
        x_ = x;
        y_ = y;
    }
    int InsertionX() const { return x_; }
    int InsertionY() const { return y_; }
    void SetForegroundColor(Color color) { color_ = color; }
    Color ForegroundColor() const { return color_; }

    // Starts the sprite's batch (alpha blended, sorted by texture).
    Result Begin();
    // Draws at the insertion point without clipping, then moves it down.
    Result DrawTextLine(std::string_view text);
    // Draws into the rectangle with the format flags, then moves the
    // insertion point down.
    Result DrawTextLine(const Rect& rect, std::uint32_t format, std::string_view text);
    // printf-style; the text is cut at 511 bytes.
    Result DrawFormattedTextLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    Result End();

private:
    DeviceFont* font_;
    Sprite* sprite_;
    int lineHeight_;
    int x_ = 0, y_ = 0;
    Color color_ = 0xFFFFFFFFu;
};

}  // namespace gfx
