// The dialog toolkit: a dialog holds controls (static texts, buttons, check
// boxes, radio buttons, ...) at positions relative to its top-left corner,
// routes window messages to them (focused control first, then hot keys, then
// the control under the mouse), draws them with the shared resources of a
// DialogResourceManager through its DialogRenderer, and reports what the
// user does as events to one callback: (event, control id, control, user
// context).
//
// Look: every control draws a list of elements. An element names a part of
// a dialog texture and a font, with a colour per control state for each;
// the colours drawn fade towards the state's colour over time. A dialog
// keeps default elements per control type that new controls copy
// (dialogdefaults.cpp holds the default layout of the control texture).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/dialogrenderer.h"
#include "platform/framework/dialogresources.h"
#include "platform/gfx/font.h"
#include "platform/input/messages.h"

namespace framework {

class Dialog;
class Static;
class Button;
class CheckBox;
class RadioButton;
class ComboBox;
class Slider;
class VertSlider;
class EditBox;
class ListBox;

// Control type numbers (as the program's data knows them).
enum class ControlType : int {
    Button = 0,
    Static = 1,
    CheckBox = 2,
    RadioButton = 3,
    ComboBox = 4,
    Slider = 5,
    VertSlider = 6,
    EditBox = 7,
    ListBox = 8,
    ScrollBar = 9,
};

// Control states, each with its own element colours.
enum ControlState : int {
    kStateNormal = 0,
    kStateDisabled,
    kStateHidden,
    kStateFocus,
    kStateMouseOver,
    kStatePressed,
    kStateCount
};

// Event numbers passed to the dialog callback.
namespace event {
inline constexpr std::uint32_t kButtonClicked = 0x0101;
inline constexpr std::uint32_t kComboBoxSelectionChanged = 0x0201;
inline constexpr std::uint32_t kRadioButtonChanged = 0x0301;
inline constexpr std::uint32_t kCheckBoxChanged = 0x0401;
inline constexpr std::uint32_t kSliderValueChanged = 0x0501;
inline constexpr std::uint32_t kEditBoxString = 0x0601;  // Enter pressed in an edit box
inline constexpr std::uint32_t kEditBoxChange = 0x0602;
inline constexpr std::uint32_t kListBoxItemDblClk = 0x0701;
inline constexpr std::uint32_t kListBoxSelection = 0x0702;
inline constexpr std::uint32_t kListBoxSelectionEnd = 0x0703;
}  // namespace event

// Name of texture 0 of every dialog, the control texture.
inline constexpr const char* kControlTextureName = "UI\\DXUTControls7.png";

struct Point {
    int x = 0;
    int y = 0;
};

inline bool Contains(const gfx::Rect& rect, Point pt) {
    return pt.x >= rect.left && pt.x < rect.right && pt.y >= rect.top && pt.y < rect.bottom;
}
// A left-button press: down or double click.
inline bool IsLeftPress(std::uint32_t message) {
    return message == input::wm::kLButtonDown || message == input::wm::kLButtonDblClk;
}
inline gfx::Rect Offset(gfx::Rect rect, int dx, int dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// A colour per control state and the colour drawn now, which moves towards
// a state's colour by Blend.
class BlendColor {
public:
    // Every state `defaultColour`, except disabled and hidden; the colour
    // drawn starts at the hidden one.
    void Init(std::uint32_t defaultColour, std::uint32_t disabledColour = 0xC8808080u,
              std::uint32_t hiddenColour = 0);
    // Moves the current colour towards the state's colour: by the fraction
    // 1 - rate^(30 x elapsed), so a rate of 0 jumps there at once.
    void Blend(int state, float elapsedTime, float rate = 0.7f);
    // The current colour jumps to the state's colour.
    void SetCurrent(int state);

    std::uint32_t Current() const;
    std::array<std::uint32_t, kStateCount> states{};

private:
    std::array<float, 4> current_{};  // a, r, g, b in 0..1
};

struct Element {
    int textureIndex = 0;  // the dialog's texture index
    int fontIndex = 0;     // the dialog's font index
    std::uint32_t textFormat = gfx::DT_CENTER | gfx::DT_VCENTER;
    gfx::Rect textureRect;  // texture pixels; empty: no sprite
    BlendColor textureColor;
    BlendColor fontColor;

    void SetTexture(int texture, const gfx::Rect& rect, std::uint32_t defaultColour = 0xFFFFFFFFu);
    void SetFont(int font, std::uint32_t defaultColour = 0xFFFFFFFFu,
                 std::uint32_t format = gfx::DT_CENTER | gfx::DT_VCENTER);
    // Both colours jump back to their hidden colour (controls fade in).
    void Refresh();
};

// The base of every control: identity, place and size (dialog coordinates),
// enabled and visible flags, hot key, focus and mouse-over, and its
// elements. The dialog hands it messages and asks it to draw itself.
class Control {
public:
    explicit Control(Dialog* dialog, ControlType type);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual void OnInit() {}
    virtual void Refresh();
    virtual void Render(float /*elapsedTime*/) {}

    // Messages the dialog hands over: any message (first), keys, and mouse
    // messages with the point in dialog coordinates. True when handled.
    virtual bool MsgProc(const input::WindowMessage& /*message*/) { return false; }
    virtual bool HandleKeyboard(const input::WindowMessage& /*message*/) { return false; }
    virtual bool HandleMouse(const input::WindowMessage& /*message*/, Point /*pt*/) { return false; }

    virtual bool CanHaveFocus() const { return false; }
    virtual void OnFocusIn() { hasFocus_ = true; }
    virtual void OnFocusOut() { hasFocus_ = false; }
    virtual void OnMouseEnter() { mouseOver_ = true; }
    virtual void OnMouseLeave() { mouseOver_ = false; }
    virtual void OnHotkey() {}
    // Whether the mouse at `pt` (dialog coordinates) is over the control.
    virtual bool ContainsPoint(Point pt) const { return Contains(boundingBox_, pt); }

    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
    virtual bool GetEnabled() const { return enabled_; }
    virtual void SetVisible(bool visible) { visible_ = visible; }
    virtual bool GetVisible() const { return visible_; }
    // The normal-state font colour of element 0.
    virtual void SetTextColor(std::uint32_t colour);
    virtual void UpdateRects();

    ControlType GetType() const { return type_; }
    int GetID() const { return id_; }
    void SetID(int id) { id_ = id; }
    Dialog* GetDialog() const { return dialog_; }

    void SetLocation(int x, int y);
    void SetSize(int width, int height);
    // Position and size as fractions of the dialog's layout size, truncated.
    void SetRelativeLocation(float fx, float fy);
    void SetRelativeSize(float fw, float fh);
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    const gfx::Rect& GetBoundingBox() const { return boundingBox_; }

    // Virtual-key code that clicks the control; 0: none.
    void SetHotkey(int virtualKey) { hotkey_ = virtualKey; }
    int GetHotkey() const { return hotkey_; }
    void SetDefault(bool isDefault) { isDefault_ = isDefault; }
    bool IsDefault() const { return isDefault_; }
    bool HasFocus() const { return hasFocus_; }
    bool IsMouseOver() const { return mouseOver_; }
    void SetUserData(void* data) { userData_ = data; }
    void* GetUserData() const { return userData_; }

    // nullptr when the control has no such element.
    Element* GetElement(int index);
    const Element* GetElement(int index) const;
    void SetElement(int index, const Element& element);
    int ElementCount() const { return static_cast<int>(elements_.size()); }

protected:
    // The state the control's colours move towards: hidden, disabled,
    // pressed (when `pressed`), mouse-over, focus or normal, in that order of
    // precedence.
    int StateFor(bool pressed) const;
    // Whether the control takes input at all: enabled and visible.
    bool Active() const { return enabled_ && visible_; }
    // After a click the focus goes again unless the dialog takes keyboard
    // input (then the clicked control keeps it).
    void ReleaseFocusAfterClick();

    Dialog* dialog_;
    ControlType type_;
    int id_ = 0;
    int hotkey_ = 0;
    bool isDefault_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool mouseOver_ = false;
    bool hasFocus_ = false;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    gfx::Rect boundingBox_;
    void* userData_ = nullptr;
    std::vector<Element> elements_;
};

using DialogCallback =
    std::function<void(std::uint32_t event, int controlId, Control* control, void* userContext)>;

class Dialog {
public:
    Dialog();
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Binds the dialog to the shared resources (which must outlive it) and
    // sets the default elements, texture 0 and font 0.
    void Init(DialogResourceManager* manager);
    DialogResourceManager* GetManager() const { return manager_; }

    // A window message; true when a control of this dialog took it (the
    // caller then stops processing it).
    bool MsgProc(const input::WindowMessage& message);
    // Draws the dialog: background, caption, the controls in order and the
    // focused control last. Also rebuilds the fonts every 6 seconds of
    // drawing.
    void OnRender(float elapsedTime);

    // ---- Controls -------------------------------------------------------
    Static* AddStatic(int id, std::string_view text, int x, int y, int width, int height,
                      bool isDefault = false);
    Button* AddButton(int id, std::string_view text, int x, int y, int width, int height, int hotkey = 0,
                      bool isDefault = false);
    CheckBox* AddCheckBox(int id, std::string_view text, int x, int y, int width, int height,
                          bool checked = false, int hotkey = 0, bool isDefault = false);
    RadioButton* AddRadioButton(int id, unsigned buttonGroup, std::string_view text, int x, int y, int width,
                                int height, bool checked = false, int hotkey = 0, bool isDefault = false);
    ComboBox* AddComboBox(int id, int x, int y, int width, int height, int hotkey = 0,
                          bool isDefault = false);
    Slider* AddSlider(int id, int x, int y, int width, int height, int minimum = 0, int maximum = 100,
                      int value = 50, bool isDefault = false);
    // Stores maximum + minimum - value: the slider's top end holds the
    // given maximum. No event.
    VertSlider* AddVertSlider(int id, int x, int y, int width, int height, int minimum, int maximum,
                              int value, bool isDefault = false);
    EditBox* AddEditBox(int id, std::string_view text, int x, int y, int width, int height,
                        bool isDefault = false);
    // `style`: ListBox::kSingleSelection or kMultiSelection.
    ListBox* AddListBox(int id, int x, int y, int width, int height, int style = 0);
    // Adds a control made elsewhere: copies its type's default elements into
    // it and runs its OnInit. Returns the control.
    template <class T>
    T* AddControl(std::unique_ptr<T> control) {
        T* raw = control.get();
        AdoptControl(std::move(control));
        return raw;
    }
    // Gives the control its type's default elements and runs its OnInit.
    void InitControl(Control* control);

    // The first control with the id (and type); nullptr when none.
    Control* GetControl(int id) const;
    Control* GetControl(int id, ControlType type) const;
    Static* GetStatic(int id) const;
    Button* GetButton(int id) const;
    CheckBox* GetCheckBox(int id) const;
    RadioButton* GetRadioButton(int id) const;
    ComboBox* GetComboBox(int id) const;
    Slider* GetSlider(int id) const;
    VertSlider* GetVertSlider(int id) const;
    EditBox* GetEditBox(int id) const;
    ListBox* GetListBox(int id) const;
    int GetControlCount() const { return static_cast<int>(controls_.size()); }
    Control* GetControlByIndex(int index) const;
    // The topmost enabled, visible control that contains the point (dialog
    // coordinates).
    Control* GetControlAtPoint(Point pt) const;

    void SetControlEnabled(int id, bool enabled);
    bool GetControlEnabled(int id) const;
    // Unchecks every radio button of the group (without events).
    void ClearRadioButtonGroup(unsigned buttonGroup);

    // Removing is safe from inside an event: a control removed while the
    // dialog is handling a message or sending an event is kept alive until
    // the dialog next starts handling a message or drawing.
    void RemoveControl(int id);
    void RemoveAllControls();

    // ---- Events and focus ----------------------------------------------
    void SetCallback(DialogCallback callback, void* userContext = nullptr);
    // Whether events not triggered by the user reach the callback (off).
    void EnableNonUserEvents(bool enable) { nonUserEvents_ = enable; }
    void SendEvent(std::uint32_t event, bool triggeredByUser, Control* control);

    void RequestFocus(Control* control);
    void ClearFocus();
    // Gives the focus to the first default control of the dialog.
    void FocusDefaultControl();
    // The focused control when it belongs to this dialog.
    Control* GetFocusedControl() const;
    // True when this dialog's focused control is an enabled edit box.
    bool IsEditBoxFocused() const;

    // Keyboard input: Tab and the arrow keys move the focus, and a clicked
    // control keeps it. Off by default: then a click leaves no focus behind,
    // and keys reach the focused control and the hot keys only.
    void EnableKeyboardInput(bool enable) { keyboardInput_ = enable; }
    bool IsKeyboardInputEnabled() const { return keyboardInput_; }
    void EnableMouseInput(bool enable) { mouseInput_ = enable; }

    // Resets every control's look, the mouse-over and focus (then focuses
    // the default control when keyboard input is on).
    void Refresh();

    // ---- Look and place --------------------------------------------------
    void SetLocation(int x, int y) { x_ = x, y_ = y; }
    void SetSize(int width, int height) { width_ = width, height_ = height; }
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The size SetRelativeLocation/SetRelativeSize of the controls scale.
    void SetLayoutSize(int width, int height) { layoutWidth_ = width, layoutHeight_ = height; }
    int GetLayoutWidth() const { return layoutWidth_; }
    int GetLayoutHeight() const { return layoutHeight_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool GetVisible() const { return visible_; }

    // Background: an untextured rectangle over the whole dialog with a
    // colour per corner; nothing is drawn while all four are transparent.
    void SetBackgroundColors(std::uint32_t colour) { SetBackgroundColors(colour, colour, colour, colour); }
    void SetBackgroundColors(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomLeft,
                             std::uint32_t bottomRight);
    // Caption: a bar of the caption height along the dialog's top edge; the
    // controls then start below it.
    void EnableCaption(bool enable) { caption_ = enable; }
    void SetCaptionText(std::string_view text) { captionText_ = text; }
    void SetCaptionHeight(int height) { captionHeight_ = height; }
    int GetCaptionHeight() const { return captionHeight_; }
    Element& CaptionElement() { return captionElement_; }

    // Dialog font `index` becomes the manager's matching font (the font
    // list is padded with -1 up to the index).
    void SetFont(int index, std::string_view faceName, int height, int weight, bool italic);
    // The manager's font node of dialog font `index`; falls back to font 0
    // when that font is unset; nullptr when neither exists.
    const FontNode* GetFont(int index) const;
    int GetFontNodeIndex(int index) const;
    void SetTexture(int index, std::string_view fileName);
    const TextureNode* GetTexture(int index) const;
    int GetTextureNodeIndex(int index) const;

    // Dialog fonts 0 to 4 become bold italic Arial of heights 15, 20, 30,
    // 40 and 15; every font of the manager is created again.
    void RebuildFonts();
    double GetFontRebuildTimer() const { return fontRebuildTimer_; }

    void SetDefaultElement(ControlType type, int index, const Element& element);
    // nullptr when the type has no such default element.
    const Element* GetDefaultElement(ControlType type, int index) const;
    // The default look: texture 0, font 0 and every control type's default
    // elements.
    void InitDefaultElements();

    // ---- Drawing for the controls (dialog coordinates) ----------------
    void DrawSprite(const Element& element, const gfx::Rect& rect);
    void DrawRect(const gfx::Rect& rect, std::uint32_t colour);
    // With `shadow`, a black copy (with the text's alpha) one pixel down and
    // right goes first.
    void DrawText(std::string_view text, const Element& element, const gfx::Rect& rect, bool shadow = false);
    int CalcTextRect(std::string_view text, const Element& element, gfx::Rect& rect);

private:
    struct ElementHolder {
        ControlType type;
        int index;
        Element element;
    };
    // Keeps removed controls alive while a message or event is handled.
    class DispatchGuard {
    public:
        explicit DispatchGuard(Dialog& dialog) : dialog_(dialog) { ++dialog_.dispatchDepth_; }
        ~DispatchGuard() { --dialog_.dispatchDepth_; }
        DispatchGuard(const DispatchGuard&) = delete;
        DispatchGuard& operator=(const DispatchGuard&) = delete;

    private:
        Dialog& dialog_;
    };

    void AdoptControl(std::unique_ptr<Control> control);
    template <class T>
    T* FindControl(int id, ControlType type) const {
        return static_cast<T*>(GetControl(id, type));
    }
    void Forget(Control* control);
    void ReleaseRemoved();
    bool HandleKeyMessage(const input::WindowMessage& message);
    bool HandleMouseMessage(const input::WindowMessage& message);
    bool HandleHotkey(int virtualKey);
    void OnMouseMove(Point pt);
    bool OnCycleFocus(bool forward);
    void TrackModifiers(const input::WindowMessage& message);
    // Dialog coordinates to screen pixels.
    gfx::Rect ToScreen(const gfx::Rect& rect) const;
    int ControlOriginY() const { return y_ + (caption_ ? captionHeight_ : 0); }

    DialogResourceManager* manager_ = nullptr;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Control>> removed_;
    std::vector<ElementHolder> defaultElements_;
    std::vector<int> fonts_;     // dialog font index -> manager font node
    std::vector<int> textures_;  // dialog texture index -> manager texture node
    Control* mouseOver_ = nullptr;
    DialogCallback callback_;
    void* userContext_ = nullptr;
    int dispatchDepth_ = 0;
    unsigned refreshGeneration_ = 0;
    bool nonUserEvents_ = false;
    bool keyboardInput_ = false;
    bool mouseInput_ = true;
    bool visible_ = true;
    bool caption_ = false;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    int layoutWidth_ = 1, layoutHeight_ = 1;
    int captionHeight_ = 18;
    std::string captionText_;
    Element captionElement_;
    CornerColours background_{};
    double fontRebuildTimer_ = 0.0;
};

// One line per control of the dialog, in the order they were added:
// "control <id> <type number> <x> <y> <width> <height> <visible 0/1>", the
// rectangle in client-area pixels. Lets a tester or a test driver find the
// controls of a real window.
std::string ListControls(const Dialog& dialog);

}  // namespace framework
