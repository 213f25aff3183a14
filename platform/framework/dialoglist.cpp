#include "platform/framework/dialoglist.h"

#include <algorithm>

#include "platform/input/keycodes.h"

namespace framework {

namespace vk = input::vk;

// ---- ItemRows ---------------------------------------------------------------

ListItem* ItemRows::Get(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

const ListItem* ItemRows::Get(int index) const {
    return const_cast<ItemRows*>(this)->Get(index);
}

int ItemRows::FindText(std::string_view text, int start) const {
    for (int i = std::max(start, 0); i < Count(); ++i) {
        if (items[static_cast<std::size_t>(i)].text == text) return i;
    }
    return -1;
}

int ItemRows::FindData(std::intptr_t data) const {
    for (int i = 0; i < Count(); ++i) {
        if (items[static_cast<std::size_t>(i)].data == data) return i;
    }
    return -1;
}

void ItemRows::Layout(const gfx::Rect& rowArea, const gfx::Rect& scrollBarRect) {
    area_ = rowArea;
    scrollBar.SetLocation(scrollBarRect.left, scrollBarRect.top);
    scrollBar.SetSize(scrollBarRect.Width(), scrollBarRect.Height());
    UpdateScrollRange();
}

void ItemRows::UpdateScrollRange() {
    scrollBar.SetPageSize(VisibleRows());
    scrollBar.SetTrackRange(0, Count());
}

int ItemRows::RowHeight() const {
    const Element* element = owner_->GetElement(element_);
    const FontNode* font = element ? owner_->GetDialog()->GetFont(element->fontIndex) : nullptr;
    return font && font->height > 0 ? font->height : 16;
}

int ItemRows::VisibleRows() const {
    return std::max(area_.Height() / RowHeight(), 1);
}

int ItemRows::ItemAt(Point pt) const {
    if (!Contains(area_, pt)) return -1;
    const int index = First() + (pt.y - area_.top) / RowHeight();
    return index < Count() ? index : -1;
}

std::optional<int> ItemRows::KeyTarget(int key, int current) const {
    if (items.empty()) return std::nullopt;
    const int page = std::max(VisibleRows() - 1, 1);
    int target = 0;
    switch (key) {
        case vk::kUp:
        case vk::kLeft:
            target = current - 1;
            break;
        case vk::kDown:
        case vk::kRight:
            target = current + 1;
            break;
        case vk::kPrior:
            target = current - page;
            break;
        case vk::kNext:
            target = current + page;
            break;
        case vk::kHome:
            target = 0;
            break;
        case vk::kEnd:
            target = Count() - 1;
            break;
        default:
            return std::nullopt;
    }
    return std::clamp(target, 0, Count() - 1);
}

gfx::Rect ItemRows::RowRect(int index) const {
    const int top = area_.top + (index - First()) * RowHeight();
    return {area_.left, top, area_.right, top + RowHeight()};
}

// ---- ListBox ------------------------------------------------------------------

ListBox::ListBox(Dialog* dialog) : Control(dialog, ControlType::ListBox), rows_(this, 0) {}

void ListBox::OnInit() {
    dialog_->InitControl(&rows_.scrollBar);
    UpdateRects();
}

void ListBox::Refresh() {
    Control::Refresh();
    rows_.scrollBar.Refresh();
    dragging_ = false;
}

void ListBox::UpdateRects() {
    Control::UpdateRects();
    selectionRect_ = boundingBox_;
    selectionRect_.right -= scrollBarWidth_;
    rows_.Layout({selectionRect_.left + border_ + margin_, selectionRect_.top + border_,
                  selectionRect_.right - border_, selectionRect_.bottom - border_},
                 {selectionRect_.right, boundingBox_.top, boundingBox_.right, boundingBox_.bottom});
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
    rows_.items.insert(rows_.items.begin() + index, ListItem{std::string(text), data, false});
    if (selected_ >= index) ++selected_;
    if (anchor_ >= index) ++anchor_;
    rows_.UpdateScrollRange();
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= GetSize()) return;
    rows_.items.erase(rows_.items.begin() + index);
    const auto shift = [index, this](int& i) {
        if (i > index || i >= GetSize()) --i;
    };
    shift(selected_);
    shift(anchor_);
    rows_.UpdateScrollRange();
}

void ListBox::RemoveAllItems() {
    rows_.items.clear();
    selected_ = anchor_ = -1;
    rows_.UpdateScrollRange();
}

int ListBox::GetSelectedIndex(int previousSelected) const {
    if (style_ == kSingleSelection) return previousSelected < 0 ? selected_ : -1;
    for (int i = std::max(previousSelected + 1, 0); i < GetSize(); ++i) {
        if (rows_.items[static_cast<std::size_t>(i)].selected) return i;
    }
    return -1;
}

const ListItem* ListBox::GetSelectedItem(int previousSelected) const {
    return GetItem(GetSelectedIndex(previousSelected));
}

std::vector<bool> ListBox::SelectedFlags() const {
    std::vector<bool> flags;
    for (const ListItem& item : rows_.items)
        flags.push_back(item.selected);
    return flags;
}

void ListBox::SelectOnly(int index) {
    for (ListItem& item : rows_.items)
        item.selected = false;
    rows_.items[static_cast<std::size_t>(index)].selected = true;
    selected_ = anchor_ = index;
    rows_.scrollBar.ShowItem(index);
}

void ListBox::SelectItem(int index) {
    if (rows_.items.empty()) return;
    SelectOnly(std::clamp(index, 0, GetSize() - 1));
    dialog_->SendEvent(event::kListBoxSelection, true, this);
}

void ListBox::ChooseItem(int index, std::uintptr_t keyFlags, bool dragging) {
    const int before = selected_;
    const std::vector<bool> flagsBefore = SelectedFlags();
    if (style_ == kMultiSelection && (keyFlags & input::mk::kControl) && !dragging) {
        ListItem& item = rows_.items[static_cast<std::size_t>(index)];
        item.selected = !item.selected;
        selected_ = anchor_ = index;
    } else if (style_ == kMultiSelection && ((keyFlags & input::mk::kShift) || dragging) && anchor_ >= 0) {
        const int low = std::min(anchor_, index), high = std::max(anchor_, index);
        for (int i = 0; i < GetSize(); ++i)
            rows_.items[static_cast<std::size_t>(i)].selected = i >= low && i <= high;
        selected_ = index;
    } else {
        SelectOnly(index);
    }
    rows_.scrollBar.ShowItem(index);
    if (selected_ != before || SelectedFlags() != flagsBefore)
        dialog_->SendEvent(event::kListBoxSelection, true, this);
}

bool ListBox::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kKeyDown) return false;
    const std::optional<int> target = rows_.KeyTarget(static_cast<int>(message.wParam), selected_);
    if (!target) return false;
    ChooseItem(*target, 0, false);
    return true;
}

bool ListBox::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    ScrollBar& scrollBar = rows_.scrollBar;
    if (message.message == input::wm::kMouseWheel) {
        scrollBar.Scroll(-3 * input::WheelDelta(message.wParam) / input::kWheelDelta);
        return true;
    }
    if (scrollBar.HandleMouse(message, pt)) {
        if (IsLeftPress(message.message) && !hasFocus_) dialog_->RequestFocus(this);
        if (message.message == input::wm::kLButtonUp) ReleaseFocusAfterClick();
        return true;
    }
    if (IsLeftPress(message.message)) {
        if (!Contains(boundingBox_, pt)) return false;
        if (!hasFocus_) dialog_->RequestFocus(this);
        const int index = rows_.ItemAt(pt);
        if (index < 0) return true;
        dragging_ = true;
        ChooseItem(index, message.wParam, false);
        if (message.message == input::wm::kLButtonDblClk)
            dialog_->SendEvent(event::kListBoxItemDblClk, true, this);  // last: it may remove this control
        return true;
    }
    if (message.message == input::wm::kMouseMove && dragging_) {
        // Above or below the rows the list scrolls one row towards the mouse.
        const gfx::Rect& area = rows_.Area();
        if (pt.y < area.top) scrollBar.Scroll(-1);
        if (pt.y >= area.bottom) scrollBar.Scroll(1);
        const int row = std::clamp((pt.y - area.top) / rows_.RowHeight(), 0, rows_.VisibleRows() - 1);
        const int index = std::min(rows_.First() + row, GetSize() - 1);
        if (index >= 0) ChooseItem(index, 0, true);
        return true;
    }
    if (message.message == input::wm::kLButtonUp && dragging_) {
        dragging_ = false;
        ReleaseFocusAfterClick();
        return true;
    }
    return false;
}

void ListBox::Render(float elapsedTime) {
    Element* box = GetElement(0);
    Element* highlight = GetElement(1);
    if (!box || !highlight) return;
    const int state = StateFor(false);
    for (Element* element : {box, highlight}) {
        element->textureColor.Blend(state, elapsedTime);
        element->fontColor.Blend(state, elapsedTime);
    }
    dialog_->DrawSprite(*box, boundingBox_);
    rows_.Render(*dialog_, elapsedTime, *box, *highlight, selectionRect_.left, selectionRect_.right,
                 [this](int i) {
                     return style_ == kSingleSelection ? i == selected_
                                                       : rows_.items[static_cast<std::size_t>(i)].selected;
                 });
}

}  // namespace framework
