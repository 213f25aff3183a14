// A single-line edit box. Elements: 0 the text area, 1 to 8 the frame
// around it (top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right). The text is UTF-8 and is only ever cut, edited or measured
// at character boundaries; the caret and the selection are byte offsets of
// such boundaries.
//
// Typing (character messages) inserts over the selection; Backspace and
// Delete remove; the arrows, Home and End move the caret, with Shift they
// extend the selection; Ctrl+A selects all, Ctrl+C, Ctrl+X and Ctrl+V copy,
// cut and paste (the system clipboard when there is one). A click places
// the caret, dragging selects, a double click selects everything. Text
// wider than the box scrolls sideways to keep the caret in view.
//
// Events: every change the user makes sends kEditBoxChange; Enter sends
// kEditBoxString. SetText sends nothing. Clicks keep the focus; Escape gives
// it up and goes on to the dialog's hot keys.
#pragma once

#include <string>
#include <string_view>

#include "platform/framework/dialog.h"

namespace framework {

class EditBox : public Control {
public:
    static constexpr std::size_t kDefaultMaxLength = 256;

    explicit EditBox(Dialog* dialog) : Control(dialog, ControlType::EditBox) {}

    bool MsgProc(const input::WindowMessage& message) override;
    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    bool CanHaveFocus() const override { return Active(); }
    void OnFocusIn() override;
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    const std::string& GetText() const { return text_; }
    // Keeps the first GetMaxLength() characters of one line; the caret goes
    // to the end, everything selected when `selectAll`. No event.
    void SetText(std::string_view text, bool selectAll = false);
    std::string GetSelectedText() const;
    // Longest text in characters.
    void SetMaxLength(std::size_t characters);
    std::size_t GetMaxLength() const { return maxLength_; }
    std::size_t GetCaret() const { return caret_; }
    std::size_t GetSelectionStart() const { return selectionStart_; }
    // The byte offset of the first character shown.
    std::size_t GetFirstVisible() const { return firstVisible_; }

    void SetBorderWidth(int border);
    void SetSpacing(int spacing);
    void SetTextColor(std::uint32_t colour) override { textColour_ = colour; }
    void SetSelectedTextColor(std::uint32_t colour) { selectedTextColour_ = colour; }
    void SetSelectedBackColor(std::uint32_t colour) { selectedBackColour_ = colour; }
    void SetCaretColor(std::uint32_t colour) { caretColour_ = colour; }

private:
    // Caret to `pos`; the selection collapses onto it unless `extend`.
    void PlaceCaret(std::size_t pos, bool extend);
    void ScrollToCaret();
    bool HasSelection() const { return caret_ != selectionStart_; }
    // Removes the selection; true when there was one.
    bool DeleteSelection();
    // Replaces the selection with `text`, cut to fit the length limit.
    void Insert(std::string_view text);
    void EraseCharacter(bool forward);
    void Copy() const;
    void Paste();
    void Changed();
    // Width in pixels of the text between two byte offsets.
    int TextWidth(std::size_t from, std::size_t to);
    // The character boundary nearest to x (dialog coordinates).
    std::size_t PosAtX(int x);
    bool ShiftHeld() const;

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t selectionStart_ = 0;
    std::size_t firstVisible_ = 0;
    std::size_t maxLength_ = kDefaultMaxLength;
    int border_ = 5;
    int spacing_ = 4;
    bool dragging_ = false;
    float caretTime_ = 0.0f;  // since the caret last moved; it blinks every half second
    std::uint32_t textColour_ = 0xFF101010u;
    std::uint32_t selectedTextColour_ = 0xFFFFFFFFu;
    std::uint32_t selectedBackColour_ = 0xFF285AA0u;
    std::uint32_t caretColour_ = 0xFF000000u;
    gfx::Rect textRect_;  // the text area inside the frame
    gfx::Rect textArea_;  // where text is drawn: the text area less the spacing
    gfx::Rect frame_[8];
};

}  // namespace framework
