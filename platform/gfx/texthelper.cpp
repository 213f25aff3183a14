#include "platform/gfx/texthelper.h"

#include <cstdarg>
#include <cstdio>

namespace gfx {

Result TextHelper::Begin() {
    if (!sprite_) return kOk;
    return sprite_->Begin(SpriteFlag::AlphaBlend | SpriteFlag::SortTexture);
}

Result TextHelper::End() {
    if (!sprite_) return kOk;
    return sprite_->End();
}

Result TextHelper::DrawTextLine(const Rect& rect, std::uint32_t format, std::string_view text) {
    if (!font_) return kInvalidCall;
    Rect r = rect;
    const int height = font_->DrawText(sprite_, text, -1, &r, format, color_);
    y_ += lineHeight_;
    return height == 0 && !text.empty() ? kFail : kOk;
}

Result TextHelper::DrawTextLine(std::string_view text) {
    return DrawTextLine(Rect{x_, y_, x_, y_}, DT_NOCLIP, text);
}

Result TextHelper::DrawFormattedTextLine(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return DrawTextLine(buffer);
}

}  // namespace gfx
