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

#include <cstdint>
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

// Rows of items inside a text rectangle, from a first visible row on.
namespace itemlist {
// Index of the first item with the text (exact) or data from `start` on; -1
// when none.
int FindText(const std::vector<ListItem>& items, std::string_view text, int start = 0);
int FindData(const std::vector<ListItem>& items, std::intptr_t data);
// The row height of an element: its font's height, 16 without a font.
int RowHeight(const Dialog& dialog, const Element* element);
// The item under `pt`; -1 outside the rows or past the last item.
int ItemAt(const gfx::Rect& textRect, int rowHeight, int firstRow, int count, Point pt);
gfx::Rect RowRect(const gfx::Rect& textRect, int rowHeight, int row);
}  // namespace itemlist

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
    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    bool CanHaveFocus() const override { return Active(); }
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    void SetStyle(Style style) { style_ = style; }
    Style GetStyle() const { return style_; }
    void SetScrollBarWidth(int width);
    void SetBorder(int border, int margin);

    int GetSize() const { return static_cast<int>(items_.size()); }
    void AddItem(std::string_view text, std::intptr_t data = 0);
    // Inserts before `index` (clamped to the items).
    void InsertItem(int index, std::string_view text, std::intptr_t data = 0);
    void RemoveItem(int index);
    void RemoveAllItems();
    ListItem* GetItem(int index);
    const ListItem* GetItem(int index) const;
    // Single selection: the selected item (-1: none). Multiple selection:
    // the first selected item after `previousSelected`.
    int GetSelectedIndex(int previousSelected = -1) const;
    const ListItem* GetSelectedItem(int previousSelected = -1) const;
    // Selects the item at `index` clamped to the items, scrolls it into view
    // and sends kListBoxSelection as the user's choice. Nothing on an empty
    // list.
    void SelectItem(int index);
    const ScrollBar& GetScrollBar() const { return scrollBar_; }

private:
    int Rows() const;
    void UpdateScrollRange();
    // A click or drag on item `index`; sends kListBoxSelection on a change.
    void ChooseItem(int index, std::uintptr_t keyFlags, bool dragging);
    std::vector<bool> SelectedFlags() const;

    ScrollBar scrollBar_;
    std::vector<ListItem> items_;
    Style style_ = kSingleSelection;
    int selected_ = -1;  // single selection; in multiple selection the last clicked
    int anchor_ = -1;    // start of a Shift range
    int scrollBarWidth_ = 16;
    int border_ = 6;
    int margin_ = 5;
    bool dragging_ = false;
    gfx::Rect selectionRect_;  // the box without the scroll bar
    gfx::Rect textRect_;
};

// A combo box: element 0 the face showing the selected item's text, element
// 1 the button at its right end, element 2 the drop-down list and element 3
// the highlight of the item under the mouse. A click opens or closes the
// list; a click on an item selects it and closes the list. The wheel moves
// the selection (or scrolls the open list); the arrow keys, Home and End
// move the selection, Space or F4 opens and closes the list. Enter and
// Escape only close it and are left to the dialog's hot keys.
class ComboBox : public Button {
public:
    explicit ComboBox(Dialog* dialog);

    void OnInit() override;
    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    void OnHotkey() override {}
    bool ContainsPoint(Point pt) const override;
    void OnFocusOut() override;
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    // Appends an item; the first item added to an empty box becomes the
    // selection (no event).
    void AddItem(std::string_view text, std::intptr_t data = 0);
    void RemoveItem(int index);
    void RemoveAllItems();
    int GetNumItems() const { return static_cast<int>(items_.size()); }
    ListItem* GetItem(int index);
    const ListItem* GetItem(int index) const;
    bool ContainsItem(std::string_view text, int start = 0) const { return FindItem(text, start) >= 0; }
    int FindItem(std::string_view text, int start = 0) const { return itemlist::FindText(items_, text, start); }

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
    const gfx::Rect& DropdownRect() const { return dropdown_; }

private:
    int Rows() const;
    void UpdateScrollRange();
    void Open();
    // Closes the list; the focus goes when clicks leave none behind.
    void Close();
    // The user's choice: sends kComboBoxSelectionChanged on a change.
    void Choose(int index);

    ScrollBar scrollBar_;
    std::vector<ListItem> items_;
    int selected_ = -1;
    int highlighted_ = -1;  // the open list's item under the mouse or keys
    bool opened_ = false;
    int dropHeight_ = 100;
    int scrollBarWidth_ = 16;
    gfx::Rect button_, textRect_, dropdown_, dropdownText_;
};

}  // namespace framework
