#include "platform/framework/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogedit.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "platform/gfx/color.h"
#include "platform/input/keycodes.h"

namespace framework {

namespace {

bool IsKeyMessage(std::uint32_t message) {
    return message == input::wm::kKeyDown || message == input::wm::kKeyUp ||
           message == input::wm::kSysKeyDown || message == input::wm::kSysKeyUp;
}

bool IsMouseMessage(std::uint32_t message) {
    return message >= input::wm::kMouseMove && message <= input::wm::kMouseWheel;
}

bool IsShiftKey(std::uintptr_t key) {
    return key == input::vk::kShift || key == input::vk::kLShift || key == input::vk::kRShift;
}

}  // namespace

// ---- BlendColor ---------------------------------------------------------

void BlendColor::Init(std::uint32_t defaultColour, std::uint32_t disabledColour, std::uint32_t hiddenColour) {
    states.fill(defaultColour);
    states[kStateDisabled] = disabledColour;
    states[kStateHidden] = hiddenColour;
    SetCurrent(kStateHidden);
}

namespace {

std::array<float, 4> Components(std::uint32_t argb) {
    return {gfx::FloatFromByte(gfx::AlphaOf(argb)), gfx::FloatFromByte(gfx::RedOf(argb)),
            gfx::FloatFromByte(gfx::GreenOf(argb)), gfx::FloatFromByte(gfx::BlueOf(argb))};
}

}  // namespace

void BlendColor::Blend(int state, float elapsedTime, float rate) {
    const float amount = rate <= 0.0f ? 1.0f : 1.0f - std::pow(rate, 30.0f * elapsedTime);
    const std::array<float, 4> target = Components(states[static_cast<std::size_t>(state)]);
    if (amount >= 1.0f) {
        current_ = target;
        return;
    }
    for (std::size_t i = 0; i < 4; ++i)
        current_[i] += (target[i] - current_[i]) * amount;
}

void BlendColor::SetCurrent(int state) {
    current_ = Components(states[static_cast<std::size_t>(state)]);
}

std::uint32_t BlendColor::Current() const {
    return gfx::PackFloatARGB(current_[0], current_[1], current_[2], current_[3]);
}

// ---- Element ------------------------------------------------------------

void Element::SetTexture(int texture, const gfx::Rect& rect, std::uint32_t defaultColour) {
    textureIndex = texture;
    textureRect = rect;
    textureColor.Init(defaultColour);
}

void Element::SetFont(int font, std::uint32_t defaultColour, std::uint32_t format) {
    fontIndex = font;
    textFormat = format;
    fontColor.Init(defaultColour);
}

void Element::Refresh() {
    textureColor.SetCurrent(kStateHidden);
    fontColor.SetCurrent(kStateHidden);
}

// ---- Control ------------------------------------------------------------

Control::Control(Dialog* dialog, ControlType type) : dialog_(dialog), type_(type) {}

void Control::Refresh() {
    mouseOver_ = false;
    hasFocus_ = false;
    for (Element& element : elements_)
        element.Refresh();
}

void Control::SetTextColor(std::uint32_t colour) {
    if (Element* element = GetElement(0)) element->fontColor.states[kStateNormal] = colour;
}

void Control::UpdateRects() {
    boundingBox_ = {x_, y_, x_ + width_, y_ + height_};
}

void Control::SetLocation(int x, int y) {
    x_ = x;
    y_ = y;
    UpdateRects();
}

void Control::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    UpdateRects();
}

void Control::SetRelativeLocation(float fx, float fy) {
    if (!dialog_) return;
    SetLocation(static_cast<int>(static_cast<float>(dialog_->GetLayoutWidth()) * fx),
                static_cast<int>(static_cast<float>(dialog_->GetLayoutHeight()) * fy));
}

void Control::SetRelativeSize(float fw, float fh) {
    if (!dialog_) return;
    SetSize(static_cast<int>(static_cast<float>(dialog_->GetLayoutWidth()) * fw),
            static_cast<int>(static_cast<float>(dialog_->GetLayoutHeight()) * fh));
}

Element* Control::GetElement(int index) {
    if (index < 0 || index >= ElementCount()) return nullptr;
    return &elements_[static_cast<std::size_t>(index)];
}

const Element* Control::GetElement(int index) const {
    return const_cast<Control*>(this)->GetElement(index);
}

void Control::SetElement(int index, const Element& element) {
    if (index < 0) return;
    if (index >= ElementCount()) elements_.resize(static_cast<std::size_t>(index) + 1);
    elements_[static_cast<std::size_t>(index)] = element;
}

void Control::ReleaseFocusAfterClick() {
    if (dialog_ && !dialog_->IsKeyboardInputEnabled()) dialog_->ClearFocus();
}

int Control::StateFor(bool pressed) const {
    if (!visible_) return kStateHidden;
    if (!enabled_) return kStateDisabled;
    if (pressed) return kStatePressed;
    if (mouseOver_) return kStateMouseOver;
    if (hasFocus_) return kStateFocus;
    return kStateNormal;
}

// ---- Dialog: set-up and controls ----------------------------------------

Dialog::Dialog() {
    InitDefaultElements();
}

Dialog::~Dialog() {
    if (manager_ && GetFocusedControl()) manager_->focus_ = nullptr;
}

void Dialog::Init(DialogResourceManager* manager) {
    manager_ = manager;
    refreshGeneration_ = manager ? manager->RefreshGeneration() : 0;
    InitDefaultElements();
}

namespace {

// Id, place and default flag of a new control.
template <class T>
std::unique_ptr<T> MakePlaced(Dialog* dialog, int id, int x, int y, int width, int height, bool isDefault) {
    auto control = std::make_unique<T>(dialog);
    control->SetID(id);
    control->SetLocation(x, y);
    control->SetSize(width, height);
    control->SetDefault(isDefault);
    return control;
}

// The same with text and hot key.
template <class T>
std::unique_ptr<T> MakeControl(Dialog* dialog, int id, std::string_view text, int x, int y, int width,
                               int height, int hotkey, bool isDefault) {
    auto control = MakePlaced<T>(dialog, id, x, y, width, height, isDefault);
    control->SetText(text);
    control->SetHotkey(hotkey);
    return control;
}

}  // namespace

Static* Dialog::AddStatic(int id, std::string_view text, int x, int y, int width, int height,
                          bool isDefault) {
    return AddControl(MakeControl<Static>(this, id, text, x, y, width, height, 0, isDefault));
}

Button* Dialog::AddButton(int id, std::string_view text, int x, int y, int width, int height, int hotkey,
                          bool isDefault) {
    return AddControl(MakeControl<Button>(this, id, text, x, y, width, height, hotkey, isDefault));
}

CheckBox* Dialog::AddCheckBox(int id, std::string_view text, int x, int y, int width, int height,
                              bool checked, int hotkey, bool isDefault) {
    auto control = MakeControl<CheckBox>(this, id, text, x, y, width, height, hotkey, isDefault);
    control->SetChecked(checked);
    return AddControl(std::move(control));
}

RadioButton* Dialog::AddRadioButton(int id, unsigned buttonGroup, std::string_view text, int x, int y,
                                    int width, int height, bool checked, int hotkey, bool isDefault) {
    auto control = MakeControl<RadioButton>(this, id, text, x, y, width, height, hotkey, isDefault);
    control->SetButtonGroup(buttonGroup);
    RadioButton* raw = AddControl(std::move(control));
    raw->SetChecked(checked);  // after adding, so checking clears the group
    return raw;
}

ComboBox* Dialog::AddComboBox(int id, int x, int y, int width, int height, int hotkey, bool isDefault) {
    auto control = MakePlaced<ComboBox>(this, id, x, y, width, height, isDefault);
    control->SetHotkey(hotkey);
    return AddControl(std::move(control));
}

Slider* Dialog::AddSlider(int id, int x, int y, int width, int height, int minimum, int maximum, int value,
                          bool isDefault) {
    auto control = MakePlaced<Slider>(this, id, x, y, width, height, isDefault);
    control->SetRange(minimum, maximum);
    control->SetValue(value);
    return AddControl(std::move(control));
}

VertSlider* Dialog::AddVertSlider(int id, int x, int y, int width, int height, int minimum, int maximum,
                                  int value, bool isDefault) {
    auto control = MakePlaced<VertSlider>(this, id, x, y, width, height, isDefault);
    control->SetRange(minimum, maximum);
    control->SetValue(maximum + minimum - value);
    return AddControl(std::move(control));
}

EditBox* Dialog::AddEditBox(int id, std::string_view text, int x, int y, int width, int height,
                            bool isDefault) {
    auto control = MakePlaced<EditBox>(this, id, x, y, width, height, isDefault);
    control->SetText(text);
    return AddControl(std::move(control));
}

ListBox* Dialog::AddListBox(int id, int x, int y, int width, int height, int style) {
    auto control = MakePlaced<ListBox>(this, id, x, y, width, height, false);
    control->SetStyle(style == ListBox::kMultiSelection ? ListBox::kMultiSelection
                                                        : ListBox::kSingleSelection);
    return AddControl(std::move(control));
}

void Dialog::AdoptControl(std::unique_ptr<Control> control) {
    InitControl(control.get());
    controls_.push_back(std::move(control));
}

void Dialog::InitControl(Control* control) {
    for (const ElementHolder& holder : defaultElements_) {
        if (holder.type == control->GetType()) control->SetElement(holder.index, holder.element);
    }
    control->OnInit();
}

Control* Dialog::GetControl(int id) const {
    for (const auto& control : controls_) {
        if (control->GetID() == id) return control.get();
    }
    return nullptr;
}

Control* Dialog::GetControl(int id, ControlType type) const {
    for (const auto& control : controls_) {
        if (control->GetID() == id && control->GetType() == type) return control.get();
    }
    return nullptr;
}

Static* Dialog::GetStatic(int id) const {
    return FindControl<Static>(id, ControlType::Static);
}
Button* Dialog::GetButton(int id) const {
    return FindControl<Button>(id, ControlType::Button);
}
CheckBox* Dialog::GetCheckBox(int id) const {
    return FindControl<CheckBox>(id, ControlType::CheckBox);
}
RadioButton* Dialog::GetRadioButton(int id) const {
    return FindControl<RadioButton>(id, ControlType::RadioButton);
}

ComboBox* Dialog::GetComboBox(int id) const {
    return FindControl<ComboBox>(id, ControlType::ComboBox);
}
Slider* Dialog::GetSlider(int id) const {
    return FindControl<Slider>(id, ControlType::Slider);
}
VertSlider* Dialog::GetVertSlider(int id) const {
    return FindControl<VertSlider>(id, ControlType::VertSlider);
}
EditBox* Dialog::GetEditBox(int id) const {
    return FindControl<EditBox>(id, ControlType::EditBox);
}
ListBox* Dialog::GetListBox(int id) const {
    return FindControl<ListBox>(id, ControlType::ListBox);
}

Control* Dialog::GetControlByIndex(int index) const {
    if (index < 0 || index >= GetControlCount()) return nullptr;
    return controls_[static_cast<std::size_t>(index)].get();
}

std::string ListControls(const Dialog& dialog) {
    std::string text;
    for (int i = 0; i < dialog.GetControlCount(); ++i) {
        const Control* control = dialog.GetControlByIndex(i);
        char line[128];
        std::snprintf(line, sizeof line, "control %d %d %d %d %d %d %d\n", control->GetID(),
                      static_cast<int>(control->GetType()), dialog.GetX() + control->GetX(),
                      dialog.GetY() + control->GetY(), control->GetWidth(), control->GetHeight(),
                      control->GetVisible() ? 1 : 0);
        text += line;
    }
    return text;
}

Control* Dialog::GetControlAtPoint(Point pt) const {
    // Later controls are drawn over earlier ones, so they are hit first.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control* control = it->get();
        if (control->GetEnabled() && control->GetVisible() && control->ContainsPoint(pt)) return control;
    }
    return nullptr;
}

void Dialog::SetControlEnabled(int id, bool enabled) {
    if (Control* control = GetControl(id)) control->SetEnabled(enabled);
}

bool Dialog::GetControlEnabled(int id) const {
    const Control* control = GetControl(id);
    return control && control->GetEnabled();
}

void Dialog::ClearRadioButtonGroup(unsigned buttonGroup) {
    for (const auto& control : controls_) {
        if (control->GetType() != ControlType::RadioButton) continue;
        auto* radio = static_cast<RadioButton*>(control.get());
        if (radio->GetButtonGroup() == buttonGroup) radio->SetChecked(false, false);
    }
}

void Dialog::Forget(Control* control) {
    if (mouseOver_ == control) mouseOver_ = nullptr;
    if (manager_ && manager_->focus_ == control) manager_->focus_ = nullptr;
}

void Dialog::RemoveControl(int id) {
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [id](const std::unique_ptr<Control>& control) { return control->GetID() == id; });
    if (it == controls_.end()) return;
    Forget(it->get());
    if (dispatchDepth_ > 0) removed_.push_back(std::move(*it));
    controls_.erase(it);
}

void Dialog::RemoveAllControls() {
    for (auto& control : controls_) {
        Forget(control.get());
        if (dispatchDepth_ > 0) removed_.push_back(std::move(control));
    }
    controls_.clear();
}

void Dialog::ReleaseRemoved() {
    removed_.clear();
}

// ---- Dialog: events and focus --------------------------------------------

void Dialog::SetCallback(DialogCallback callback, void* userContext) {
    callback_ = std::move(callback);
    userContext_ = userContext;
}

void Dialog::SendEvent(std::uint32_t event, bool triggeredByUser, Control* control) {
    if (!callback_) return;
    if (!triggeredByUser && !nonUserEvents_) return;
    DispatchGuard guard(*this);
    // A copy: the callback may replace itself (a page rebuilt from its event).
    DialogCallback callback = callback_;
    callback(event, control ? control->GetID() : 0, control, userContext_);
}

void Dialog::RequestFocus(Control* control) {
    if (!manager_ || !control) return;
    Control*& focus = manager_->focus_;
    if (focus == control || !control->CanHaveFocus()) return;
    if (focus) focus->OnFocusOut();
    control->OnFocusIn();
    focus = control;
}

void Dialog::ClearFocus() {
    if (!manager_ || !manager_->focus_) return;
    manager_->focus_->OnFocusOut();
    manager_->focus_ = nullptr;
}

void Dialog::FocusDefaultControl() {
    for (const auto& control : controls_) {
        if (!control->IsDefault()) continue;
        ClearFocus();
        RequestFocus(control.get());
        return;
    }
}

Control* Dialog::GetFocusedControl() const {
    if (!manager_ || !manager_->focus_ || manager_->focus_->GetDialog() != this) return nullptr;
    return manager_->focus_;
}

bool Dialog::IsEditBoxFocused() const {
    const Control* focus = GetFocusedControl();
    return focus && focus->GetEnabled() && focus->GetType() == ControlType::EditBox;
}

bool Dialog::OnCycleFocus(bool forward) {
    const int count = GetControlCount();
    if (count == 0) return false;
    Control* focus = GetFocusedControl();
    int start = forward ? -1 : count;
    for (int i = 0; focus && i < count; ++i) {
        if (controls_[static_cast<std::size_t>(i)].get() == focus) start = i;
    }
    for (int step = 1; step <= count; ++step) {
        const int i = ((start + (forward ? step : -step)) % count + count) % count;
        Control* control = controls_[static_cast<std::size_t>(i)].get();
        if (!control->CanHaveFocus()) continue;
        RequestFocus(control);
        return true;
    }
    return false;
}

void Dialog::Refresh() {
    if (Control* focus = GetFocusedControl()) {
        focus->OnFocusOut();
        manager_->focus_ = nullptr;
    }
    if (mouseOver_) mouseOver_->OnMouseLeave();
    mouseOver_ = nullptr;
    for (const auto& control : controls_)
        control->Refresh();
    if (keyboardInput_) FocusDefaultControl();
}

// ---- Dialog: messages ------------------------------------------------------

bool Dialog::MsgProc(const input::WindowMessage& message) {
    if (dispatchDepth_ == 0) ReleaseRemoved();
    DispatchGuard guard(*this);
    TrackModifiers(message);
    if (!visible_) return false;

    // The focused control sees every message first.
    Control* focus = GetFocusedControl();
    if (focus && focus->GetEnabled() && focus->GetVisible() && focus->MsgProc(message)) return true;

    if (IsKeyMessage(message.message)) return HandleKeyMessage(message);
    if (IsMouseMessage(message.message) && mouseInput_) return HandleMouseMessage(message);
    return false;
}

void Dialog::TrackModifiers(const input::WindowMessage& message) {
    if (!manager_ || !IsShiftKey(message.wParam)) return;
    if (message.message == input::wm::kKeyDown || message.message == input::wm::kSysKeyDown) {
        manager_->shiftDown_ = true;
    } else if (message.message == input::wm::kKeyUp || message.message == input::wm::kSysKeyUp) {
        manager_->shiftDown_ = false;
    }
}

bool Dialog::HandleKeyMessage(const input::WindowMessage& message) {
    Control* focus = GetFocusedControl();
    if (focus && focus->GetEnabled() && focus->GetVisible() && focus->HandleKeyboard(message)) return true;

    if (message.message != input::wm::kKeyDown) return false;
    const int key = static_cast<int>(message.wParam);
    // Hot keys do not act while the user types into an edit box (which may
    // have given up the focus on this key).
    focus = GetFocusedControl();
    const bool typing = focus && focus->GetType() == ControlType::EditBox;
    if (!typing && HandleHotkey(key)) return true;

    if (!keyboardInput_) return false;
    switch (key) {
        case input::vk::kRight:
        case input::vk::kDown:
            return focus && OnCycleFocus(true);
        case input::vk::kLeft:
        case input::vk::kUp:
            return focus && OnCycleFocus(false);
        case input::vk::kTab:
            return OnCycleFocus(!(manager_ && manager_->ShiftDown()));
        default:
            return false;
    }
}

bool Dialog::HandleHotkey(int virtualKey) {
    if (virtualKey == 0) return false;
    for (const auto& control : controls_) {
        if (control->GetHotkey() != virtualKey || !control->GetEnabled() || !control->GetVisible()) continue;
        control->OnHotkey();
        return true;
    }
    return false;
}

bool Dialog::HandleMouseMessage(const input::WindowMessage& message) {
    const Point pt{input::MouseX(message.lParam) - x_, input::MouseY(message.lParam) - ControlOriginY()};

    // The focused control first: it keeps the mouse while a button on it is
    // held, wherever the mouse goes.
    Control* focus = GetFocusedControl();
    if (focus && focus->GetEnabled() && focus->GetVisible() && focus->HandleMouse(message, pt)) return true;

    if (Control* control = GetControlAtPoint(pt)) {
        if (control->HandleMouse(message, pt)) return true;
    } else if (message.message == input::wm::kLButtonDown && focus) {
        ClearFocus();  // a click on no control takes the focus away
    }
    if (message.message == input::wm::kMouseMove) OnMouseMove(pt);
    return false;
}

void Dialog::OnMouseMove(Point pt) {
    Control* control = GetControlAtPoint(pt);
    if (control == mouseOver_) return;
    if (mouseOver_) mouseOver_->OnMouseLeave();
    mouseOver_ = control;
    if (control) control->OnMouseEnter();
}

// ---- Dialog: look -----------------------------------------------------------

void Dialog::SetBackgroundColors(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomLeft,
                                 std::uint32_t bottomRight) {
    background_ = {topLeft, topRight, bottomLeft, bottomRight};
}

namespace {

// Stores `node` at `index` of a dialog's index list, padding with -1.
void StoreIndex(std::vector<int>& list, int index, int node) {
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= list.size()) list.resize(static_cast<std::size_t>(index) + 1, -1);
    list[static_cast<std::size_t>(index)] = node;
}

int LookUpIndex(const std::vector<int>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return -1;
    return list[static_cast<std::size_t>(index)];
}

}  // namespace

void Dialog::SetFont(int index, std::string_view faceName, int height, int weight, bool italic) {
    if (!manager_) return;
    StoreIndex(fonts_, index, manager_->AddFont(faceName, height, weight, italic));
}

int Dialog::GetFontNodeIndex(int index) const {
    if (!manager_) return -1;
    int node = LookUpIndex(fonts_, index);
    if (!manager_->GetFontNode(node)) node = LookUpIndex(fonts_, 0);
    return manager_->GetFontNode(node) ? node : -1;
}

const FontNode* Dialog::GetFont(int index) const {
    return manager_ ? manager_->GetFontNode(GetFontNodeIndex(index)) : nullptr;
}

void Dialog::SetTexture(int index, std::string_view fileName) {
    if (!manager_) return;
    StoreIndex(textures_, index, manager_->AddTexture(fileName));
}

int Dialog::GetTextureNodeIndex(int index) const {
    if (!manager_) return -1;
    const int node = LookUpIndex(textures_, index);
    return manager_->GetTextureNode(node) ? node : -1;
}

const TextureNode* Dialog::GetTexture(int index) const {
    return manager_ ? manager_->GetTextureNode(GetTextureNodeIndex(index)) : nullptr;
}

void Dialog::RebuildFonts() {
    if (!manager_) return;
    fonts_.clear();
    manager_->OnLostDevice(true);
    manager_->OnDestroyDevice(true);
    manager_->ClearFontCache();
    // New nodes are created at once while a device is set.
    static constexpr int kHeights[] = {15, 20, 30, 40, 15};
    for (int i = 0; i < 5; ++i)
        SetFont(i, "Arial", kHeights[i], 700, true);
    manager_->OnResetDevice(true);
    fontRebuildTimer_ = 0.0;
}

void Dialog::SetDefaultElement(ControlType type, int index, const Element& element) {
    for (ElementHolder& holder : defaultElements_) {
        if (holder.type == type && holder.index == index) {
            holder.element = element;
            return;
        }
    }
    defaultElements_.push_back({type, index, element});
}

const Element* Dialog::GetDefaultElement(ControlType type, int index) const {
    for (const ElementHolder& holder : defaultElements_) {
        if (holder.type == type && holder.index == index) return &holder.element;
    }
    return nullptr;
}

// ---- Dialog: drawing ----------------------------------------------------------

gfx::Rect Dialog::ToScreen(const gfx::Rect& rect) const {
    return Offset(rect, x_, ControlOriginY());
}

void Dialog::OnRender(float elapsedTime) {
    if (dispatchDepth_ == 0) ReleaseRemoved();
    if (manager_ && refreshGeneration_ != manager_->RefreshGeneration()) {
        refreshGeneration_ = manager_->RefreshGeneration();
        Refresh();
    }
    if (fontRebuildTimer_ > 6.0) RebuildFonts();
    fontRebuildTimer_ += elapsedTime;

    DialogRenderer* renderer = manager_ ? manager_->Renderer() : nullptr;
    if (!visible_ || !renderer) return;
    renderer->Begin();
    const bool hasBackground = std::any_of(background_.begin(), background_.end(),
                                           [](std::uint32_t colour) { return gfx::AlphaOf(colour) != 0; });
    if (hasBackground) renderer->DrawRect({x_, y_, x_ + width_, y_ + height_}, background_);
    if (caption_) {
        // The caption bar lies just above the controls' origin.
        gfx::Rect bar{0, -captionHeight_, width_, 0};
        DrawSprite(captionElement_, bar);
        bar.left += 5;
        DrawText(captionText_, captionElement_, bar, true);
    }
    Control* focus = GetFocusedControl();
    for (const auto& control : controls_) {
        if (control.get() != focus && control->GetVisible()) control->Render(elapsedTime);
    }
    if (focus && focus->GetVisible()) focus->Render(elapsedTime);
    renderer->End();
}

void Dialog::DrawSprite(const Element& element, const gfx::Rect& rect) {
    DialogRenderer* renderer = manager_ ? manager_->Renderer() : nullptr;
    const std::uint32_t colour = element.textureColor.Current();
    if (!renderer || gfx::AlphaOf(colour) == 0) return;
    if (element.textureRect.Width() <= 0 || element.textureRect.Height() <= 0) return;
    const int texture = GetTextureNodeIndex(element.textureIndex);
    if (texture < 0) return;
    renderer->DrawSprite(texture, element.textureRect, ToScreen(rect), colour);
}

void Dialog::DrawRect(const gfx::Rect& rect, std::uint32_t colour) {
    DialogRenderer* renderer = manager_ ? manager_->Renderer() : nullptr;
    if (!renderer || gfx::AlphaOf(colour) == 0) return;
    renderer->DrawRect(ToScreen(rect), {colour, colour, colour, colour});
}

void Dialog::DrawText(std::string_view text, const Element& element, const gfx::Rect& rect, bool shadow) {
    DialogRenderer* renderer = manager_ ? manager_->Renderer() : nullptr;
    const std::uint32_t colour = element.fontColor.Current();
    if (!renderer || text.empty() || gfx::AlphaOf(colour) == 0) return;
    const int font = GetFontNodeIndex(element.fontIndex);
    if (font < 0) return;
    const gfx::Rect screen = ToScreen(rect);
    if (shadow)
        renderer->DrawText(font, text, Offset(screen, 1, 1), element.textFormat, colour & 0xFF000000u);
    renderer->DrawText(font, text, screen, element.textFormat, colour);
}

int Dialog::CalcTextRect(std::string_view text, const Element& element, gfx::Rect& rect) {
    DialogRenderer* renderer = manager_ ? manager_->Renderer() : nullptr;
    const int font = GetFontNodeIndex(element.fontIndex);
    if (!renderer || font < 0) return 0;
    gfx::Rect screen = ToScreen(rect);
    const int height = renderer->CalcTextRect(font, text, screen, element.textFormat);
    rect.right = rect.left + screen.Width();
    rect.bottom = rect.top + screen.Height();
    return height;
}

}  // namespace framework
