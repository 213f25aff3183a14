// Item lists: the list box and the combo box. Both hold items of text and
// data, draw one row per item in their element's font and scroll with a
// ScrollBar of their own.
//
// Events: a selection the user makes sends kListBoxSelection or
// kComboBoxSelectionChanged; a double click on a list item sends
// kListBoxItemDblClk. ListBox::SelectItem counts as the user's choice and
// sends its event too; the combo box's setters and every AddItem send
// nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogscroll.h"

namespace framework {

struct ListItem {
    std::string text;
    std::intptr_t data = 0;
    bool selected = false;  // list boxes with multiple selection
};

// Items shown as rows inside a text rectangle, from the scroll bar's
// position on; the rows are as high as the owner's element's font.
class ItemRows {
public:
    ItemRows(const Control* owner, int element)
        : scrollBar(owner->GetDialog()), owner_(owner), element_(element) {}

    int Count() const { return static_cast<int>(items.size()); }
    ListItem* Get(int index);
    const ListItem* Get(int index) const;
    // Index of the first item with the text (exact) from `start` on, or
    // with the data; -1 when none.
    int FindText(std::string_view text, int start = 0) const;
    int FindData(std::intptr_t data) const;

    // Places the rows and the scroll bar (of `scrollBarRect`).
    void Layout(const gfx::Rect& rowArea, const gfx::Rect& scrollBarRect);
    // The page and range of the scroll bar after the items or fonts changed.
    void UpdateScrollRange();
    int RowHeight() const;
    // Rows that fit the area (at least one).
    int VisibleRows() const;
    int First() const { return scrollBar.GetTrackPos(); }
    // The item under `pt`; -1 outside the rows or past the last item.
    int ItemAt(Point pt) const;
    gfx::Rect RowRect(int index) const;
    // The item an arrow (one item), page (a page less one), Home or End key
    // leads to from `current`, inside the items; none for other keys or
    // without items.
    std::optional<int> KeyTarget(int key, int current) const;
    const gfx::Rect& Area() const { return area_; }
    // Draws the visible rows: text in `normal`, or, for the rows
    // `highlighted` picks, the `highlight` sprite from `left` to `right`
    // behind text in its font; then the scroll bar.
    template <class Highlighted>
    void Render(Dialog& dialog, float elapsedTime, const Element& normal, const Element& highlight, int left,
                int right, Highlighted highlighted);

    std::vector<ListItem> items;
    ScrollBar scrollBar;

private:
    const Control* owner_;
    int element_;
    gfx::Rect area_;
};

template <class Highlighted>
void ItemRows::Render(Dialog& dialog, float elapsedTime, const Element& normal, const Element& highlight,
                      int left, int right, Highlighted highlighted) {
    UpdateScrollRange();  // the font, and so the page, may have changed
    const int last = std::min(First() + VisibleRows(), Count());
    for (int i = First(); i < last; ++i) {
        const gfx::Rect row = RowRect(i);
        const std::string& text = items[static_cast<std::size_t>(i)].text;
        if (!highlighted(i)) {
            dialog.DrawText(text, normal, row);
            continue;
        }
        dialog.DrawSprite(highlight, {left, row.top, right, row.bottom});
        dialog.DrawText(text, highlight, row);
    }
    scrollBar.Render(elapsedTime);
}

// A list box: element 0 the box, element 1 the highlight behind selected
// rows. A click selects (in multiple-selection style Ctrl toggles and
// Shift selects a range), dragging with the button held follows the mouse,
// the wheel scrolls three rows a notch, and the arrow, page, Home and End
// keys move the selection.
class ListBox : public Control {
public:
    enum Style { kSingleSelection = 0, kMultiSelection = 1 };

    explicit ListBox(Dialog* dialog);

    void OnInit() override;
    void Refresh() override;
    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    bool CanHaveFocus() const override { return Active(); }
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    void SetStyle(Style style) { style_ = style; }
    Style GetStyle() const { return style_; }
    void SetScrollBarWidth(int width);
    void SetBorder(int border, int margin);

    int GetSize() const { return rows_.Count(); }
    void AddItem(std::string_view text, std::intptr_t data = 0);
    // Inserts before `index` (clamped to the items).
    void InsertItem(int index, std::string_view text, std::intptr_t data = 0);
    void RemoveItem(int index);
    void RemoveAllItems();
    ListItem* GetItem(int index) { return rows_.Get(index); }
    const ListItem* GetItem(int index) const { return rows_.Get(index); }
    // Single selection: the selected item (-1: none). Multiple selection:
    // the first selected item after `previousSelected`.
    int GetSelectedIndex(int previousSelected = -1) const;
    const ListItem* GetSelectedItem(int previousSelected = -1) const;
    // Selects the item at `index` clamped to the items, scrolls it into view
    // and sends kListBoxSelection as the user's choice. Nothing on an empty
    // list.
    void SelectItem(int index);
    const ScrollBar& GetScrollBar() const { return rows_.scrollBar; }

private:
    // A click or drag on item `index`; sends kListBoxSelection on a change.
    void ChooseItem(int index, std::uintptr_t keyFlags, bool dragging);
    std::vector<bool> SelectedFlags() const;
    // Only item `index` selected, anchoring a range, scrolled into view.
    void SelectOnly(int index);

    ItemRows rows_;
    Style style_ = kSingleSelection;
    int selected_ = -1;  // single selection; in multiple selection the last clicked
    int anchor_ = -1;    // start of a Shift range
    int scrollBarWidth_ = 16;
    int border_ = 6;
    int margin_ = 5;
    bool dragging_ = false;
    gfx::Rect selectionRect_;  // the box without the scroll bar
};

// A combo box: element 0 the face showing the selected item's text, element
// 1 the button at its right end, element 2 the drop-down list and element 3
// the highlight of the item under the mouse. A click opens or closes the
// list; a click on an item selects it and closes the list. The wheel moves
// the selection (or scrolls the open list); the arrow, page, Home and End
// keys move the selection, Space or F4 opens and closes the list. Enter
// and Escape close an open list and do nothing else; while the list is
// closed they are left to the dialog's hot keys.
class ComboBox : public Button {
public:
    explicit ComboBox(Dialog* dialog);

    void OnInit() override;
    void Refresh() override;
    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    void OnHotkey() override {}
    bool ContainsPoint(Point pt) const override;
    void OnFocusOut() override;
    // Disabling or hiding the box closes its list.
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    // Appends an item; the first item added to an empty box becomes the
    // selection (no event).
    void AddItem(std::string_view text, std::intptr_t data = 0);
    void RemoveItem(int index);
    void RemoveAllItems();
    int GetNumItems() const { return rows_.Count(); }
    ListItem* GetItem(int index) { return rows_.Get(index); }
    const ListItem* GetItem(int index) const { return rows_.Get(index); }
    bool ContainsItem(std::string_view text, int start = 0) const { return FindItem(text, start) >= 0; }
    int FindItem(std::string_view text, int start = 0) const { return rows_.FindText(text, start); }

    int GetSelectedIndex() const { return selected_; }
    const ListItem* GetSelectedItem() const { return GetItem(selected_); }
    // The selected item's data; 0 without a selection.
    std::intptr_t GetSelectedData() const;
    // Program selections: no event; false (selection kept) when there is
    // no such item.
    bool SetSelectedByIndex(int index);
    bool SetSelectedByText(std::string_view text);
    bool SetSelectedByData(std::intptr_t data);

    void SetDropHeight(int height);
    void SetScrollBarWidth(int width);
    bool IsOpened() const { return opened_; }
    // Below the box, or above it when the dialog ends too soon below.
    const gfx::Rect& DropdownRect() const { return dropdown_; }

private:
    void PlaceDropdown();
    void Open();
    // Closes the list; the focus goes when clicks leave none behind.
    void Close();
    // The user's choice: sends kComboBoxSelectionChanged on a change.
    void Choose(int index);

    ItemRows rows_;
    int selected_ = -1;
    int highlighted_ = -1;  // the open list's item under the mouse or keys
    bool opened_ = false;
    int dropHeight_ = 100;
    int scrollBarWidth_ = 16;
    gfx::Rect button_, textRect_, dropdown_;
};

}  // namespace framework
