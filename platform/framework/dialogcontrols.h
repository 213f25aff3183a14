// The dialog's text and button controls: static text, push button, check
// box and radio button.
#pragma once

#include <string>
#include <string_view>

#include "platform/framework/dialog.h"

namespace framework {

// Text in element 0's font, format and colour. Statics take no mouse input,
// so a text laid over other controls never hides them from the mouse.
class Static : public Control {
public:
    // Longest text kept, in characters (code points).
    static constexpr std::size_t kMaxTextLength = 2599;

    explicit Static(Dialog* dialog) : Static(dialog, ControlType::Static) {}

    void Render(float elapsedTime) override;
    bool ContainsPoint(Point) const override { return false; }

    const std::string& GetText() const { return text_; }
    // Keeps the first kMaxTextLength characters of the UTF-8 text.
    void SetText(std::string_view text);

protected:
    Static(Dialog* dialog, ControlType type) : Control(dialog, type) {}

    std::string text_;
};

// A push button: element 0 is its face, element 1 a fill over it; the text
// is drawn with each. Clicked (event kButtonClicked) by a left-button
// release over the button after a press on it, by Space released while it
// has the focus, or by its hot key.
class Button : public Static {
public:
    explicit Button(Dialog* dialog) : Button(dialog, ControlType::Button) {}

    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    void OnHotkey() override;
    bool ContainsPoint(Point pt) const override { return Contains(boundingBox_, pt); }
    bool CanHaveFocus() const override { return Active(); }
    void OnFocusOut() override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void Render(float elapsedTime) override;

    bool IsPressed() const { return pressed_; }

protected:
    Button(Dialog* dialog, ControlType type) : Static(dialog, type) {}

    // The user's click: what a button does when pressed and released.
    virtual void OnClick();
    // Pressed by a left-button down (or double click) over the control;
    // a left-button up releases it and clicks when still over the control.
    bool TrackPress(const input::WindowMessage& message, Point pt);

    bool pressed_ = false;
};

// A check box: element 0 the box, element 1 the check mark drawn while
// checked; the text sits to the right of the box. A click toggles it and
// sends kCheckBoxChanged.
class CheckBox : public Button {
public:
    explicit CheckBox(Dialog* dialog) : CheckBox(dialog, ControlType::CheckBox) {}

    bool ContainsPoint(Point pt) const override;
    void UpdateRects() override;
    void Render(float elapsedTime) override;

    bool GetChecked() const { return checked_; }
    // Sets the state without an event.
    void SetChecked(bool checked) { checked_ = checked; }

protected:
    CheckBox(Dialog* dialog, ControlType type) : Button(dialog, type) {}

    void OnClick() override;

    bool checked_ = false;
    gfx::Rect buttonRect_;  // the box, a square at the left
    gfx::Rect textRect_;
};

// A radio button: like a check box, but a click checks it and unchecks the
// other radio buttons of its group; sends kRadioButtonChanged.
class RadioButton : public CheckBox {
public:
    explicit RadioButton(Dialog* dialog) : CheckBox(dialog, ControlType::RadioButton) {}

    void SetButtonGroup(unsigned group) { buttonGroup_ = group; }
    unsigned GetButtonGroup() const { return buttonGroup_; }
    // Sets the state without an event; checking clears the rest of the
    // group when `clearGroup`.
    void SetChecked(bool checked, bool clearGroup = true);

protected:
    void OnClick() override;

    unsigned buttonGroup_ = 0;
};

}  // namespace framework
