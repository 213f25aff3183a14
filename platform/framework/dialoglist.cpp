#include "platform/framework/dialoglist.h"

#include <algorithm>

#include "platform/input/keycodes.h"

namespace framework {

namespace vk = input::vk;

// ---- itemlist ---------------------------------------------------------------

namespace itemlist {

int FindText(const std::vector<ListItem>& items, std::string_view text, int start) {
    for (int i = std::max(start, 0); i < static_cast<int>(items.size()); ++i) {
        if (items[static_cast<std::size_t>(i)].text == text) return i;
    }
    return -1;
}

int FindData(const std::vector<ListItem>& items, std::intptr_t data) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].data == data) return static_cast<int>(i);
    }
    return -1;
}

int RowHeight(const Dialog& dialog, const Element* element) {
    const FontNode* font = element ? dialog.GetFont(element->fontIndex) : nullptr;
    return font && font->height > 0 ? font->height : 16;
}

int ItemAt(const gfx::Rect& textRect, int rowHeight, int firstRow, int count, Point pt) {
    if (!Contains(textRect, pt) || rowHeight <= 0) return -1;
    const int index = firstRow + (pt.y - textRect.top) / rowHeight;
    return index < count ? index : -1;
}

gfx::Rect RowRect(const gfx::Rect& textRect, int rowHeight, int row) {
    const int top = textRect.top + row * rowHeight;
    return {textRect.left, top, textRect.right, top + rowHeight};
}

}  // namespace itemlist

namespace {

bool IsPress(std::uint32_t message) {
    return message == input::wm::kLButtonDown || message == input::wm::kLButtonDblClk;
}

// The item a navigation key leads to from `current` in a list of `count`
// items with `page` rows visible; -1 for other keys.
int NavigationTarget(int key, int current, int count, int page) {
    switch (key) {
        case vk::kUp:
        case vk::kLeft:
            return current - 1;
        case vk::kDown:
        case vk::kRight:
            return current + 1;
        case vk::kPrior:
            return current - std::max(page - 1, 1);
        case vk::kNext:
            return current + std::max(page - 1, 1);
        case vk::kHome:
            return 0;
        case vk::kEnd:
            return count - 1;
        default:
            return -1 - count;  // never a valid item, even after clamping
    }
}

}  // namespace

// ---- ListBox ------------------------------------------------------------------

ListBox::ListBox(Dialog* dialog) : Control(dialog, ControlType::ListBox), scrollBar_(dialog) {}

void ListBox::OnInit() {
    dialog_->InitControl(&scrollBar_);
    UpdateRects();
}

void ListBox::UpdateRects() {
    Control::UpdateRects();
    selectionRect_ = boundingBox_;
    selectionRect_.right -= scrollBarWidth_;
    textRect_ = {selectionRect_.left + border_ + margin_, selectionRect_.top + border_,
                 selectionRect_.right - border_, selectionRect_.bottom - border_};
    scrollBar_.SetLocation(boundingBox_.right - scrollBarWidth_, boundingBox_.top);
    scrollBar_.SetSize(scrollBarWidth_, height_);
    UpdateScrollRange();
}

int ListBox::Rows() const {
    return std::max(textRect_.Height() / itemlist::RowHeight(*dialog_, GetElement(0)), 1);
}

void ListBox::UpdateScrollRange() {
    scrollBar_.SetPageSize(Rows());
    scrollBar_.SetTrackRange(0, GetSize());
}

void ListBox::SetScrollBarWidth(int width) {
    scrollBarWidth_ = width;
    UpdateRects();
}

void ListBox::SetBorder(int border, int margin) {
    border_ = border;
    margin_ = margin;
    UpdateRects();
}

void ListBox::AddItem(std::string_view text, std::intptr_t data) {
    InsertItem(GetSize(), text, data);
}

void ListBox::InsertItem(int index, std::string_view text, std::intptr_t data) {
    index = std::clamp(index, 0, GetSize());
    items_.insert(items_.begin() + index, ListItem{std::string(text), data, false});
    if (selected_ >= index) ++selected_;
    if (anchor_ >= index) ++anchor_;
    UpdateScrollRange();
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= GetSize()) return;
    items_.erase(items_.begin() + index);
    const auto shift = [index, this](int& i) {
        if (i > index || i >= GetSize()) --i;
    };
    shift(selected_);
    shift(anchor_);
    UpdateScrollRange();
}

void ListBox::RemoveAllItems() {
    items_.clear();
    selected_ = anchor_ = -1;
    UpdateScrollRange();
}

ListItem* ListBox::GetItem(int index) {
    if (index < 0 || index >= GetSize()) return nullptr;
    return &items_[static_cast<std::size_t>(index)];
}

const ListItem* ListBox::GetItem(int index) const {
    return const_cast<ListBox*>(this)->GetItem(index);
}

int ListBox::GetSelectedIndex(int previousSelected) const {
    if (style_ == kSingleSelection) return previousSelected < 0 ? selected_ : -1;
    for (int i = std::max(previousSelected + 1, 0); i < GetSize(); ++i) {
        if (items_[static_cast<std::size_t>(i)].selected) return i;
    }
    return -1;
}

const ListItem* ListBox::GetSelectedItem(int previousSelected) const {
    return GetItem(GetSelectedIndex(previousSelected));
}

std::vector<bool> ListBox::SelectedFlags() const {
    std::vector<bool> flags;
    for (const ListItem& item : items_)
        flags.push_back(item.selected);
    return flags;
}

void ListBox::SelectItem(int index) {
    if (items_.empty()) return;
    index = std::clamp(index, 0, GetSize() - 1);
    for (ListItem& item : items_)
        item.selected = false;
    items_[static_cast<std::size_t>(index)].selected = true;
    selected_ = anchor_ = index;
    scrollBar_.ShowItem(index);
    dialog_->SendEvent(event::kListBoxSelection, true, this);
}

void ListBox::ChooseItem(int index, std::uintptr_t keyFlags, bool dragging) {
    const int before = selected_;
    const std::vector<bool> flagsBefore = SelectedFlags();
    if (style_ == kMultiSelection && (keyFlags & input::mk::kControl) && !dragging) {
        ListItem& item = items_[static_cast<std::size_t>(index)];
        item.selected = !item.selected;
        anchor_ = index;
    } else if (style_ == kMultiSelection && ((keyFlags & input::mk::kShift) || dragging) && anchor_ >= 0) {
        const int low = std::min(anchor_, index), high = std::max(anchor_, index);
        for (int i = 0; i < GetSize(); ++i)
            items_[static_cast<std::size_t>(i)].selected = i >= low && i <= high;
    } else {
        for (ListItem& item : items_)
            item.selected = false;
        items_[static_cast<std::size_t>(index)].selected = true;
        anchor_ = index;
    }
    selected_ = index;
    scrollBar_.ShowItem(index);
    if (selected_ != before || SelectedFlags() != flagsBefore)
        dialog_->SendEvent(event::kListBoxSelection, true, this);
}

bool ListBox::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kKeyDown || items_.empty()) return false;
    const int target = NavigationTarget(static_cast<int>(message.wParam), selected_, GetSize(), Rows());
    if (target < -1) return false;
    ChooseItem(std::clamp(target, 0, GetSize() - 1), 0, false);
    return true;
}

bool ListBox::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    if (message.message == input::wm::kMouseWheel) {
        scrollBar_.Scroll(-3 * input::WheelDelta(message.wParam) / input::kWheelDelta);
        return true;
    }
    if (scrollBar_.HandleMouse(message, pt)) {
        if (IsPress(message.message) && !hasFocus_) dialog_->RequestFocus(this);
        if (message.message == input::wm::kLButtonUp && !dialog_->IsKeyboardInputEnabled()) dialog_->ClearFocus();
        return true;
    }
    const int rowHeight = itemlist::RowHeight(*dialog_, GetElement(0));
    const int first = scrollBar_.GetTrackPos();
    if (IsPress(message.message)) {
        if (!Contains(boundingBox_, pt)) return false;
        if (!hasFocus_) dialog_->RequestFocus(this);
        const int index = itemlist::ItemAt(textRect_, rowHeight, first, GetSize(), pt);
        if (index < 0) return true;
        dragging_ = true;
        ChooseItem(index, message.wParam, false);
        if (message.message == input::wm::kLButtonDblClk)
            dialog_->SendEvent(event::kListBoxItemDblClk, true, this);  // last: it may remove this control
        return true;
    }
    if (message.message == input::wm::kMouseMove && dragging_) {
        // Above or below the rows the list scrolls one row towards the mouse.
        if (pt.y < textRect_.top) scrollBar_.Scroll(-1);
        if (pt.y >= textRect_.bottom) scrollBar_.Scroll(1);
        const int firstNow = scrollBar_.GetTrackPos();
        const int row = std::clamp((pt.y - textRect_.top) / rowHeight, 0, Rows() - 1);
        const int index = std::min(firstNow + (pt.y < textRect_.top ? 0 : row), GetSize() - 1);
        if (index >= 0) ChooseItem(index, 0, true);
        return true;
    }
    if (message.message == input::wm::kLButtonUp && dragging_) {
        dragging_ = false;
        if (!dialog_->IsKeyboardInputEnabled()) dialog_->ClearFocus();
        return true;
    }
    return false;
}

void ListBox::Render(float elapsedTime) {
    Element* box = GetElement(0);
    Element* highlight = GetElement(1);
    if (!box || !highlight) return;
    const int state = StateFor(false);
    box->textureColor.Blend(state, elapsedTime);
    box->fontColor.Blend(state, elapsedTime);
    highlight->textureColor.Blend(state, elapsedTime);
    highlight->fontColor.Blend(state, elapsedTime);
    dialog_->DrawSprite(*box, boundingBox_);

    const int rowHeight = itemlist::RowHeight(*dialog_, box);
    const int first = scrollBar_.GetTrackPos();
    const int last = std::min(first + Rows(), GetSize());
    for (int i = first; i < last; ++i) {
        const gfx::Rect row = itemlist::RowRect(textRect_, rowHeight, i - first);
        const bool selected = style_ == kSingleSelection ? i == selected_ : items_[static_cast<std::size_t>(i)].selected;
        const std::string& text = items_[static_cast<std::size_t>(i)].text;
        if (!selected) {
            dialog_->DrawText(text, *box, row);
            continue;
        }
        dialog_->DrawSprite(*highlight, {selectionRect_.left, row.top, selectionRect_.right, row.bottom});
        dialog_->DrawText(text, *highlight, row);
    }
    scrollBar_.Render(elapsedTime);
}

}  // namespace framework
