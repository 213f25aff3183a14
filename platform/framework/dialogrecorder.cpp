#include "platform/framework/dialogrecorder.h"

#include <algorithm>
#include <iterator>

#include "platform/framework/dialogresources.h"

namespace framework {

void RecordingDialogRenderer::DrawSprite(int texture, const gfx::Rect& source, const gfx::Rect& destination,
                                         std::uint32_t colour) {
    DialogDrawCall call;
    call.kind = DialogDrawCall::Kind::Sprite;
    call.index = texture;
    call.source = source;
    call.destination = destination;
    call.colours.fill(colour);
    calls_.push_back(std::move(call));
}

void RecordingDialogRenderer::DrawRect(const gfx::Rect& rect, const CornerColours& colours) {
    DialogDrawCall call;
    call.kind = DialogDrawCall::Kind::Rect;
    call.destination = rect;
    call.colours = colours;
    calls_.push_back(std::move(call));
}

void RecordingDialogRenderer::DrawText(int font, std::string_view text, const gfx::Rect& rect,
                                       std::uint32_t format, std::uint32_t colour) {
    DialogDrawCall call;
    call.kind = DialogDrawCall::Kind::Text;
    call.index = font;
    call.destination = rect;
    call.colours.fill(colour);
    call.text = std::string(text);
    call.format = format;
    calls_.push_back(std::move(call));
}

int RecordingDialogRenderer::CalcTextRect(int font, std::string_view text, gfx::Rect& rect,
                                          std::uint32_t format) {
    const FontNode* node = manager_ ? manager_->GetFontNode(font) : nullptr;
    if (node && node->font) return node->font->CalcRect(text, rect, format);
    int lines = 1, column = 0, widest = 0;
    for (char ch : text) {
        if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80) continue;  // one cell per UTF-8 character
        if (ch == '\n') {
            ++lines;
            column = 0;
            continue;
        }
        widest = std::max(widest, ++column);
    }
    rect.right = rect.left + widest * kCharWidth;
    rect.bottom = rect.top + lines * kLineHeight;
    return lines * kLineHeight;
}

std::vector<DialogDrawCall> RecordingDialogRenderer::CallsOf(DialogDrawCall::Kind kind) const {
    std::vector<DialogDrawCall> result;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
                 [kind](const DialogDrawCall& call) { return call.kind == kind; });
    return result;
}

}  // namespace framework
