#include "platform/framework/dialogedit.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/dialogutf8.h"
#include "platform/input/keycodes.h"

namespace framework {

namespace {

namespace vk = input::vk;

// Character messages of the control keys (Ctrl+letter gives 1..26).
constexpr std::uintptr_t kCharBackspace = 8;
constexpr std::uintptr_t kCharEnter = 13;
constexpr std::uintptr_t kCtrlA = 1;
constexpr std::uintptr_t kCtrlC = 3;
constexpr std::uintptr_t kCtrlV = 22;
constexpr std::uintptr_t kCtrlX = 24;

constexpr float kBlinkPeriod = 0.5f;

}  // namespace

void EditBox::UpdateRects() {
    Control::UpdateRects();
    textRect_ = {boundingBox_.left + border_, boundingBox_.top + border_, boundingBox_.right - border_,
                 boundingBox_.bottom - border_};
    textArea_ = {textRect_.left + spacing_, textRect_.top + spacing_, textRect_.right - spacing_,
                 textRect_.bottom - spacing_};
    const gfx::Rect& t = textRect_;
    const gfx::Rect& b = boundingBox_;
    // Frame pieces: corners, edges, in element order 1 to 8.
    frame_[0] = {b.left, b.top, t.left, t.top};
    frame_[1] = {t.left, b.top, t.right, t.top};
    frame_[2] = {t.right, b.top, b.right, t.top};
    frame_[3] = {b.left, t.top, t.left, t.bottom};
    frame_[4] = {t.right, t.top, b.right, t.bottom};
    frame_[5] = {b.left, t.bottom, t.left, b.bottom};
    frame_[6] = {t.left, t.bottom, t.right, b.bottom};
    frame_[7] = {t.right, t.bottom, b.right, b.bottom};
}

void EditBox::SetBorderWidth(int border) {
    border_ = border;
    UpdateRects();
}

void EditBox::SetSpacing(int spacing) {
    spacing_ = spacing;
    UpdateRects();
}

void EditBox::SetMaxLength(std::size_t characters) {
    maxLength_ = characters;
    if (utf8::Length(text_) > maxLength_) SetText(text_);
}

void EditBox::SetText(std::string_view text, bool selectAll) {
    text_.assign(utf8::Prefix(utf8::SingleLine(text), maxLength_));
    firstVisible_ = 0;
    PlaceCaret(text_.size(), false);
    if (selectAll) selectionStart_ = 0;
}

std::string EditBox::GetSelectedText() const {
    const std::size_t from = std::min(caret_, selectionStart_), to = std::max(caret_, selectionStart_);
    return text_.substr(from, to - from);
}

// ---- Caret and measuring ----------------------------------------------------------

int EditBox::TextWidth(std::size_t from, std::size_t to) {
    const Element* element = GetElement(0);
    if (!element || to <= from) return 0;
    gfx::Rect rect{0, 0, 0, 0};
    dialog_->CalcTextRect(std::string_view(text_).substr(from, to - from), *element, rect);
    return rect.Width();
}

void EditBox::PlaceCaret(std::size_t pos, bool extend) {
    caret_ = std::min(pos, text_.size());
    if (!extend) selectionStart_ = caret_;
    caretTime_ = 0.0f;
    ScrollToCaret();
}

void EditBox::ScrollToCaret() {
    firstVisible_ = std::min(firstVisible_, text_.size());
    if (caret_ < firstVisible_) {
        firstVisible_ = caret_;
        return;
    }
    // Scroll right a character at a time until the caret is inside the area.
    while (firstVisible_ < caret_ && TextWidth(firstVisible_, caret_) > textArea_.Width())
        firstVisible_ = utf8::Next(text_, firstVisible_);
}

std::size_t EditBox::PosAtX(int x) {
    const int target = x - textArea_.left;
    if (target <= 0)
        return firstVisible_ > 0 && target < 0 ? utf8::Previous(text_, firstVisible_) : firstVisible_;
    std::size_t pos = firstVisible_;
    int width = 0;
    while (pos < text_.size()) {
        const std::size_t next = utf8::Next(text_, pos);
        const int nextWidth = TextWidth(firstVisible_, next);
        if (target < (width + nextWidth + 1) / 2) return pos;  // nearer the left edge of this character
        pos = next;
        width = nextWidth;
    }
    return text_.size();
}

bool EditBox::ShiftHeld() const {
    return dialog_->GetManager() && dialog_->GetManager()->ShiftDown();
}

// ---- Editing ------------------------------------------------------------------

void EditBox::Changed() {
    dialog_->SendEvent(event::kEditBoxChange, true, this);
}

bool EditBox::DeleteSelection() {
    if (!HasSelection()) return false;
    const std::size_t from = std::min(caret_, selectionStart_), to = std::max(caret_, selectionStart_);
    text_.erase(from, to - from);
    PlaceCaret(from, false);
    return true;
}

void EditBox::Insert(std::string_view text) {
    const std::string clean = utf8::SingleLine(text);
    const bool deleted = DeleteSelection();
    const std::size_t room = maxLength_ - std::min(maxLength_, utf8::Length(text_));
    const std::string_view fits = utf8::Prefix(clean, room);
    if (fits.empty()) {
        if (deleted) Changed();
        return;
    }
    text_.insert(caret_, fits);
    PlaceCaret(caret_ + fits.size(), false);
    Changed();
}

void EditBox::EraseCharacter(bool forward) {
    if (DeleteSelection()) return Changed();
    const std::size_t from = forward ? caret_ : utf8::Previous(text_, caret_);
    const std::size_t to = forward ? utf8::Next(text_, caret_) : caret_;
    if (from == to) return;
    text_.erase(from, to - from);
    PlaceCaret(from, false);
    Changed();
}

void EditBox::Copy() const {
    if (HasSelection() && dialog_->GetManager()) dialog_->GetManager()->SetClipboardText(GetSelectedText());
}

void EditBox::Paste() {
    if (dialog_->GetManager()) Insert(dialog_->GetManager()->GetClipboardText());
}

// ---- Input ----------------------------------------------------------------------

bool EditBox::MsgProc(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kChar) return false;
    switch (message.wParam) {
        case kCharBackspace:
            EraseCharacter(false);
            return true;
        case kCharEnter:
            dialog_->SendEvent(event::kEditBoxString, true, this);  // last: it may remove this control
            return true;
        case kCtrlA:
            selectionStart_ = 0;
            PlaceCaret(text_.size(), true);
            return true;
        case kCtrlC:
            Copy();
            return true;
        case kCtrlX:
            Copy();
            if (DeleteSelection()) Changed();
            return true;
        case kCtrlV:
            Paste();
            return true;
        default:
            break;
    }
    // Other control characters type nothing; the rest are code points.
    if (message.wParam < 0x20 || message.wParam == 0x7F || message.wParam > 0x10FFFF) return true;
    const std::string encoded = utf8::Encode(static_cast<std::uint32_t>(message.wParam));
    if (!encoded.empty()) Insert(encoded);
    return true;
}

bool EditBox::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kKeyDown) return false;
    const bool extend = ShiftHeld();
    switch (static_cast<int>(message.wParam)) {
        case vk::kLeft:
            PlaceCaret(utf8::Previous(text_, caret_), extend);
            return true;
        case vk::kRight:
            PlaceCaret(utf8::Next(text_, caret_), extend);
            return true;
        case vk::kHome:
            PlaceCaret(0, extend);
            return true;
        case vk::kEnd:
            PlaceCaret(text_.size(), extend);
            return true;
        case vk::kDelete:
            EraseCharacter(true);
            return true;
        case vk::kEscape:
            // Escape ends the typing and is left to the dialog: it stays the
            // hot key it is elsewhere (the text typed so far is kept).
            dialog_->ClearFocus();
            return false;
        case vk::kBack:
        case vk::kReturn:
        case vk::kUp:
        case vk::kDown:
            return true;  // typed through their character messages, or nothing to do
        default:
            return false;
    }
}

bool EditBox::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    switch (message.message) {
        case input::wm::kLButtonDown:
        case input::wm::kLButtonDblClk:
            if (!Contains(boundingBox_, pt)) return false;
            if (!hasFocus_) dialog_->RequestFocus(this);
            if (message.message == input::wm::kLButtonDblClk) {
                selectionStart_ = 0;
                PlaceCaret(text_.size(), true);
                return true;
            }
            PlaceCaret(PosAtX(pt.x), (message.wParam & input::mk::kShift) != 0);
            dragging_ = true;
            return true;
        case input::wm::kMouseMove:
            if (!dragging_) return false;
            PlaceCaret(PosAtX(pt.x), true);
            return true;
        case input::wm::kLButtonUp:
            if (!dragging_) return false;
            dragging_ = false;
            return true;
        default:
            return false;
    }
}

void EditBox::OnFocusIn() {
    Control::OnFocusIn();
    caretTime_ = 0.0f;
}

// ---- Drawing --------------------------------------------------------------------

void EditBox::Render(float elapsedTime) {
    const int state = StateFor(false);
    for (int i = 0; i < 9; ++i) {
        Element* element = GetElement(i);
        if (!element) continue;
        element->textureColor.Blend(state, elapsedTime);
        dialog_->DrawSprite(*element, i == 0 ? textRect_ : frame_[i - 1]);
    }
    Element* textElement = GetElement(0);
    if (!textElement) return;
    ScrollToCaret();

    // Selection background, clipped to the area.
    const auto xOf = [this](std::size_t pos) {
        if (pos <= firstVisible_) return textArea_.left;
        return std::min(textArea_.left + TextWidth(firstVisible_, pos), textArea_.right);
    };
    const std::size_t from = std::min(caret_, selectionStart_), to = std::max(caret_, selectionStart_);
    const gfx::Rect selection{xOf(from), textArea_.top, xOf(to), textArea_.bottom};
    if (HasSelection() && selection.right > selection.left) dialog_->DrawRect(selection, selectedBackColour_);

    Element text = *textElement;
    text.fontColor.Init(textColour_);
    text.fontColor.SetCurrent(state == kStateDisabled ? kStateDisabled : kStateNormal);
    const std::string_view visible = std::string_view(text_).substr(firstVisible_);
    dialog_->DrawText(visible, text, textArea_);
    if (HasSelection() && to > firstVisible_) {
        const std::size_t start = std::max(from, firstVisible_);
        text.fontColor.Init(selectedTextColour_);
        text.fontColor.SetCurrent(kStateNormal);
        dialog_->DrawText(std::string_view(text_).substr(start, to - start), text,
                          {xOf(start), textArea_.top, textArea_.right, textArea_.bottom});
    }

    // The caret blinks while the box has the focus: shown for the first half
    // of every second after it last moved.
    caretTime_ += elapsedTime;
    const bool caretOn = std::fmod(caretTime_, 2.0f * kBlinkPeriod) < kBlinkPeriod;
    if (hasFocus_ && caretOn) {
        const int x = xOf(caret_);
        dialog_->DrawRect({x, textArea_.top, x + 2, textArea_.bottom}, caretColour_);
    }
}

}  // namespace framework
