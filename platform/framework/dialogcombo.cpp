#include <algorithm>

#include "platform/framework/dialoglist.h"
#include "platform/input/keycodes.h"

namespace framework {

namespace {

namespace vk = input::vk;

bool IsPress(std::uint32_t message) {
    return message == input::wm::kLButtonDown || message == input::wm::kLButtonDblClk;
}

// Rows of the drop-down are inset this far from its edges.
constexpr int kDropdownMargin = 4;

}  // namespace

ComboBox::ComboBox(Dialog* dialog) : Button(dialog, ControlType::ComboBox), scrollBar_(dialog) {}

void ComboBox::OnInit() {
    dialog_->InitControl(&scrollBar_);
    UpdateRects();
}

void ComboBox::UpdateRects() {
    Button::UpdateRects();
    button_ = {boundingBox_.right - boundingBox_.Height(), boundingBox_.top, boundingBox_.right,
               boundingBox_.bottom};
    textRect_ = {boundingBox_.left, boundingBox_.top, button_.left, boundingBox_.bottom};
    dropdown_ = {textRect_.left, textRect_.bottom, textRect_.right - scrollBarWidth_,
                 textRect_.bottom + dropHeight_};
    dropdownText_ = {dropdown_.left + kDropdownMargin, dropdown_.top + kDropdownMargin,
                     dropdown_.right - kDropdownMargin, dropdown_.bottom - kDropdownMargin};
    scrollBar_.SetLocation(dropdown_.right, dropdown_.top);
    scrollBar_.SetSize(scrollBarWidth_, dropHeight_);
    UpdateScrollRange();
}

int ComboBox::Rows() const {
    return std::max(dropdownText_.Height() / itemlist::RowHeight(*dialog_, GetElement(2)), 1);
}

void ComboBox::UpdateScrollRange() {
    scrollBar_.SetPageSize(Rows());
    scrollBar_.SetTrackRange(0, GetNumItems());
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
    items_.push_back(ListItem{std::string(text), data, false});
    if (items_.size() == 1) selected_ = 0;
    UpdateScrollRange();
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= GetNumItems()) return;
    items_.erase(items_.begin() + index);
    if (selected_ > index || selected_ >= GetNumItems()) --selected_;
    highlighted_ = selected_;
    UpdateScrollRange();
}

void ComboBox::RemoveAllItems() {
    items_.clear();
    selected_ = highlighted_ = -1;
    UpdateScrollRange();
}

ListItem* ComboBox::GetItem(int index) {
    if (index < 0 || index >= GetNumItems()) return nullptr;
    return &items_[static_cast<std::size_t>(index)];
}

const ListItem* ComboBox::GetItem(int index) const {
    return const_cast<ComboBox*>(this)->GetItem(index);
}

std::intptr_t ComboBox::GetSelectedData() const {
    const ListItem* item = GetSelectedItem();
    return item ? item->data : 0;
}

bool ComboBox::SetSelectedByIndex(int index) {
    if (index < 0 || index >= GetNumItems()) return false;
    selected_ = highlighted_ = index;
    scrollBar_.ShowItem(index);
    return true;
}

bool ComboBox::SetSelectedByText(std::string_view text) {
    return SetSelectedByIndex(itemlist::FindText(items_, text));
}

bool ComboBox::SetSelectedByData(std::intptr_t data) {
    return SetSelectedByIndex(itemlist::FindData(items_, data));
}

// ---- Input ------------------------------------------------------------------

void ComboBox::Open() {
    opened_ = true;
    highlighted_ = selected_;
    scrollBar_.ShowItem(std::max(selected_, 0));
    if (!hasFocus_) dialog_->RequestFocus(this);
}

void ComboBox::Close() {
    opened_ = false;
    if (hasFocus_ && !dialog_->IsKeyboardInputEnabled()) dialog_->ClearFocus();
}

void ComboBox::OnFocusOut() {
    Button::OnFocusOut();
    opened_ = false;
}

void ComboBox::Choose(int index) {
    if (items_.empty()) return;
    index = std::clamp(index, 0, GetNumItems() - 1);
    highlighted_ = index;
    if (opened_) scrollBar_.ShowItem(index);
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
            if (opened_) Close();
            return false;  // the dialog's hot keys act on them
        case vk::kUp:
        case vk::kLeft:
            Choose(selected_ - 1);
            return true;
        case vk::kDown:
        case vk::kRight:
            Choose(selected_ + 1);
            return true;
        case vk::kHome:
            Choose(0);
            return true;
        case vk::kEnd:
            Choose(GetNumItems() - 1);
            return true;
        default:
            return false;
    }
}

bool ComboBox::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    if (message.message == input::wm::kMouseWheel) {
        const int notches = input::WheelDelta(message.wParam) / input::kWheelDelta;
        if (opened_) {
            scrollBar_.Scroll(-notches);
        } else {
            Choose(selected_ - notches);
        }
        return true;
    }
    if (opened_ && scrollBar_.HandleMouse(message, pt)) return true;

    const int rowHeight = itemlist::RowHeight(*dialog_, GetElement(2));
    const int item = opened_ ? itemlist::ItemAt(dropdownText_, rowHeight, scrollBar_.GetTrackPos(), GetNumItems(), pt)
                             : -1;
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
            return IsPress(message.message);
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
    const int rowHeight = itemlist::RowHeight(*dialog_, list);
    const int first = scrollBar_.GetTrackPos();
    const int last = std::min(first + Rows(), GetNumItems());
    for (int i = first; i < last; ++i) {
        const gfx::Rect row = itemlist::RowRect(dropdownText_, rowHeight, i - first);
        const std::string& text = items_[static_cast<std::size_t>(i)].text;
        if (i != highlighted_) {
            dialog_->DrawText(text, *list, row);
            continue;
        }
        dialog_->DrawSprite(*highlight, {dropdown_.left, row.top, dropdown_.right, row.bottom});
        dialog_->DrawText(text, *highlight, row);
    }
    scrollBar_.Render(elapsedTime);
}

}  // namespace framework
