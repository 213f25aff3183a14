#include <algorithm>

#include "platform/framework/dialoglist.h"
#include "platform/input/keycodes.h"

namespace framework {

namespace {

namespace vk = input::vk;

// Rows of the drop-down are inset this far from its edges.
constexpr int kDropdownMargin = 4;

}  // namespace

ComboBox::ComboBox(Dialog* dialog) : Button(dialog, ControlType::ComboBox), rows_(this, 2) {}

void ComboBox::OnInit() {
    dialog_->InitControl(&rows_.scrollBar);
    UpdateRects();
}

void ComboBox::Refresh() {
    Button::Refresh();
    rows_.scrollBar.Refresh();
    opened_ = false;
}

void ComboBox::UpdateRects() {
    Button::UpdateRects();
    button_ = {boundingBox_.right - boundingBox_.Height(), boundingBox_.top, boundingBox_.right,
               boundingBox_.bottom};
    textRect_ = {boundingBox_.left, boundingBox_.top, button_.left, boundingBox_.bottom};
    PlaceDropdown();
}

// The list opens below the box; a box so low that the list would pass the
// dialog's bottom edge opens it upward when it fits there.
void ComboBox::PlaceDropdown() {
    const int dialogHeight = dialog_ ? dialog_->GetHeight() : 0;
    const bool upward =
        dialogHeight > 0 && textRect_.bottom + dropHeight_ > dialogHeight && textRect_.top - dropHeight_ >= 0;
    const int top = upward ? textRect_.top - dropHeight_ : textRect_.bottom;
    dropdown_ = {textRect_.left, top, textRect_.right - scrollBarWidth_, top + dropHeight_};
    rows_.Layout({dropdown_.left + kDropdownMargin, dropdown_.top + kDropdownMargin,
                  dropdown_.right - kDropdownMargin, dropdown_.bottom - kDropdownMargin},
                 {dropdown_.right, dropdown_.top, dropdown_.right + scrollBarWidth_, dropdown_.bottom});
}

void ComboBox::SetDropHeight(int height) {
    dropHeight_ = height;
    UpdateRects();
}

void ComboBox::SetScrollBarWidth(int width) {
    scrollBarWidth_ = width;
    UpdateRects();
}

bool ComboBox::ContainsPoint(Point pt) const {
    return Contains(boundingBox_, pt) || (opened_ && Contains(dropdown_, pt));
}

// ---- Items ------------------------------------------------------------------

void ComboBox::AddItem(std::string_view text, std::intptr_t data) {
    rows_.items.push_back(ListItem{std::string(text), data, false});
    if (GetNumItems() == 1) selected_ = 0;
    rows_.UpdateScrollRange();
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= GetNumItems()) return;
    rows_.items.erase(rows_.items.begin() + index);
    if (selected_ > index || selected_ >= GetNumItems()) --selected_;
    highlighted_ = selected_;
    rows_.UpdateScrollRange();
}

void ComboBox::RemoveAllItems() {
    rows_.items.clear();
    selected_ = highlighted_ = -1;
    rows_.UpdateScrollRange();
}

std::intptr_t ComboBox::GetSelectedData() const {
    const ListItem* item = GetSelectedItem();
    return item ? item->data : 0;
}

bool ComboBox::SetSelectedByIndex(int index) {
    if (index < 0 || index >= GetNumItems()) return false;
    selected_ = highlighted_ = index;
    rows_.scrollBar.ShowItem(index);
    return true;
}

bool ComboBox::SetSelectedByText(std::string_view text) {
    return SetSelectedByIndex(rows_.FindText(text));
}

bool ComboBox::SetSelectedByData(std::intptr_t data) {
    return SetSelectedByIndex(rows_.FindData(data));
}

// ---- Input ------------------------------------------------------------------

void ComboBox::Open() {
    PlaceDropdown();  // the dialog may have changed its size since the layout
    opened_ = true;
    highlighted_ = selected_;
    rows_.scrollBar.ShowItem(std::max(selected_, 0));
    if (!hasFocus_) dialog_->RequestFocus(this);
}

void ComboBox::Close() {
    opened_ = false;
    if (hasFocus_) ReleaseFocusAfterClick();
}

void ComboBox::OnFocusOut() {
    Button::OnFocusOut();
    opened_ = false;
}

void ComboBox::SetEnabled(bool enabled) {
    Button::SetEnabled(enabled);
    if (!enabled) opened_ = false;
}

void ComboBox::SetVisible(bool visible) {
    Button::SetVisible(visible);
    if (!visible) opened_ = false;
}

void ComboBox::Choose(int index) {
    if (rows_.items.empty()) return;
    index = std::clamp(index, 0, GetNumItems() - 1);
    highlighted_ = index;
    if (opened_) rows_.scrollBar.ShowItem(index);
    if (index == selected_) return;
    selected_ = index;
    dialog_->SendEvent(event::kComboBoxSelectionChanged, true, this);  // last: it may remove this control
}

bool ComboBox::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kKeyDown) return false;
    switch (static_cast<int>(message.wParam)) {
        case vk::kSpace:
        case vk::kF1 + 3:  // F4
            opened_ ? Close() : Open();
            return true;
        case vk::kReturn:
        case vk::kEscape:
            // An open list takes the key to close; a closed one leaves it to
            // the dialog's hot keys (GO and Back).
            if (!opened_) return false;
            Close();
            return true;
        default:
            break;
    }
    const std::optional<int> target = rows_.KeyTarget(static_cast<int>(message.wParam), selected_);
    if (!target) return false;
    Choose(*target);
    return true;
}

bool ComboBox::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    if (message.message == input::wm::kMouseWheel) {
        const int notches = input::WheelDelta(message.wParam) / input::kWheelDelta;
        if (opened_) {
            rows_.scrollBar.Scroll(-notches);
        } else {
            Choose(selected_ - notches);
        }
        return true;
    }
    if (opened_ && rows_.scrollBar.HandleMouse(message, pt)) return true;

    const int item = opened_ ? rows_.ItemAt(pt) : -1;
    switch (message.message) {
        case input::wm::kMouseMove:
            if (item >= 0) highlighted_ = item;
            return opened_ && Contains(dropdown_, pt);
        case input::wm::kLButtonDown:
        case input::wm::kLButtonDblClk:
            if (item >= 0) {
                Close();
                Choose(item);
                return true;
            }
            if (opened_ && Contains(dropdown_, pt)) return true;
            if (Contains(boundingBox_, pt)) {
                pressed_ = true;
                opened_ ? Close() : Open();
                return true;
            }
            if (opened_) Close();  // a click elsewhere closes the list and goes on to what it hit
            return false;
        case input::wm::kLButtonUp:
            if (!pressed_) return false;
            pressed_ = false;
            return true;
        default:
            return IsLeftPress(message.message);
    }
}

// ---- Drawing ------------------------------------------------------------------

void ComboBox::Render(float elapsedTime) {
    const int state = StateFor(pressed_ || opened_);
    const float rate = state == kStatePressed ? 0.0f : 0.8f;
    Element* face = GetElement(0);
    Element* button = GetElement(1);
    if (face) {
        face->textureColor.Blend(state, elapsedTime, rate);
        face->fontColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*face, textRect_);
        if (const ListItem* item = GetSelectedItem()) dialog_->DrawText(item->text, *face, textRect_);
    }
    if (button) {
        button->textureColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*button, button_);
    }
    Element* list = GetElement(2);
    Element* highlight = GetElement(3);
    if (!opened_ || !list || !highlight) return;
    for (Element* element : {list, highlight}) {
        element->textureColor.Blend(kStateNormal, elapsedTime);
        element->fontColor.Blend(kStateNormal, elapsedTime);
    }
    dialog_->DrawSprite(*list, dropdown_);
    rows_.Render(*dialog_, elapsedTime, *list, *highlight, dropdown_.left, dropdown_.right,
                 [this](int i) { return i == highlighted_; });
}

}  // namespace framework
