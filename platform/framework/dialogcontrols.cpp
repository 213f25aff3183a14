#include "platform/framework/dialogcontrols.h"

#include "platform/framework/dialogutf8.h"
#include "platform/input/keycodes.h"

namespace framework {

// ---- Static -------------------------------------------------------------

void Static::Render(float elapsedTime) {
    Element* element = GetElement(0);
    if (!visible_ || !element) return;
    element->fontColor.Blend(enabled_ ? kStateNormal : kStateDisabled, elapsedTime);
    dialog_->DrawText(text_, *element, boundingBox_, true);
}

void Static::SetText(std::string_view text) {
    text_.assign(utf8::Prefix(text, kMaxTextLength));
}

// ---- Button -------------------------------------------------------------

bool Button::TrackPress(const input::WindowMessage& message, Point pt) {
    switch (message.message) {
        case input::wm::kLButtonDown:
        case input::wm::kLButtonDblClk:
            if (!ContainsPoint(pt)) return false;
            pressed_ = true;
            if (!hasFocus_) dialog_->RequestFocus(this);
            return true;
        case input::wm::kLButtonUp:
            if (!pressed_) return false;
            pressed_ = false;
            ReleaseFocusAfterClick();
            if (ContainsPoint(pt)) OnClick();  // last: the event may remove this control
            return true;
        default:
            return false;
    }
}

bool Button::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.wParam != static_cast<std::uintptr_t>(input::vk::kSpace)) return false;
    if (message.message == input::wm::kKeyDown) {
        pressed_ = true;
        return true;
    }
    if (message.message == input::wm::kKeyUp) {
        if (pressed_) {
            pressed_ = false;
            OnClick();
        }
        return true;
    }
    return false;
}

bool Button::HandleMouse(const input::WindowMessage& message, Point pt) {
    return Active() && TrackPress(message, pt);
}

void Button::OnHotkey() {
    if (!Active()) return;
    if (dialog_->IsKeyboardInputEnabled()) dialog_->RequestFocus(this);
    OnClick();
}

void Button::OnClick() {
    dialog_->SendEvent(event::kButtonClicked, true, this);
}

void Button::OnFocusOut() {
    Static::OnFocusOut();
    pressed_ = false;
}

void Button::SetEnabled(bool enabled) {
    Static::SetEnabled(enabled);
    if (!enabled) pressed_ = false;
}

void Button::SetVisible(bool visible) {
    Static::SetVisible(visible);
    if (!visible) pressed_ = false;
}

void Button::Render(float elapsedTime) {
    const int state = StateFor(pressed_);
    // The face moves while pressed or under the mouse; a press shows at once.
    int dx = 0, dy = 0;
    if (state == kStatePressed) dx = 1, dy = 2;
    if (state == kStateMouseOver) dx = -1, dy = -2;
    const float rate = state == kStatePressed ? 0.0f : 0.8f;
    const gfx::Rect rect = Offset(boundingBox_, dx, dy);
    for (int i = 0; i < 2; ++i) {
        Element* element = GetElement(i);
        if (!element) continue;
        element->textureColor.Blend(state, elapsedTime, rate);
        element->fontColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*element, rect);
        dialog_->DrawText(text_, *element, rect);
    }
}

// ---- CheckBox -----------------------------------------------------------

bool CheckBox::ContainsPoint(Point pt) const {
    return Contains(boundingBox_, pt) || Contains(buttonRect_, pt);
}

void CheckBox::UpdateRects() {
    Button::UpdateRects();
    buttonRect_ = {boundingBox_.left, boundingBox_.top, boundingBox_.left + boundingBox_.Height(),
                   boundingBox_.bottom};
    textRect_ = boundingBox_;
    textRect_.left += static_cast<int>(1.25f * static_cast<float>(buttonRect_.Width()));
}

void CheckBox::Render(float elapsedTime) {
    int state = StateFor(pressed_);
    const float rate = state == kStatePressed ? 0.0f : 0.8f;
    if (Element* box = GetElement(0)) {
        box->textureColor.Blend(state, elapsedTime, rate);
        box->fontColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*box, buttonRect_);
        dialog_->DrawText(text_, *box, textRect_, true);
    }
    if (!checked_) state = kStateHidden;  // the mark fades out when unchecked
    if (Element* mark = GetElement(1)) {
        mark->textureColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*mark, buttonRect_);
    }
}

void CheckBox::OnClick() {
    checked_ = !checked_;
    dialog_->SendEvent(event::kCheckBoxChanged, true, this);
}

// ---- RadioButton ----------------------------------------------------------

void RadioButton::SetChecked(bool checked, bool clearGroup) {
    if (checked && clearGroup) dialog_->ClearRadioButtonGroup(buttonGroup_);
    checked_ = checked;
}

void RadioButton::OnClick() {
    SetChecked(true, true);
    dialog_->SendEvent(event::kRadioButtonChanged, true, this);
}

}  // namespace framework
