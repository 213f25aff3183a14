// The application's menu dialog: the toolkit dialog with its own shared
// resources and device renderer, plus the by-identifier helpers the frame
// loop, the HUD and the bikes use to fill and show their static texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework/dialog.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogdevice.h"

// Held in a base class so that the resources outlive the dialog.
struct SMenuDialogResources {
    framework::DialogResourceManager m_Resources;
    framework::DeviceDialogRenderer m_Renderer;
};

class CMenuDialog : private SMenuDialogResources, public framework::Dialog {
public:
    CMenuDialog() {
        m_Resources.SetRenderer(&m_Renderer);
        Init(&m_Resources);
    }

    using framework::Dialog::AddStatic;
    using framework::Dialog::SetVisible;

    // A static text created at the top-left corner (the layout places it).
    void AddStatic(int id, std::string_view text = "") { AddStatic(id, text, 0, 0, 100, 50); }
    // The text of a static (or of a control derived from it: button, check
    // box, combo box). False when the dialog has no such control.
    bool SetText(int id, std::string_view text) {
        framework::Static* control = TextControl(id);
        if (!control) return false;
        control->SetText(text);
        return true;
    }
    std::string GetText(int id) const {
        const framework::Static* control = TextControl(id);
        return control ? control->GetText() : std::string();
    }
    void SetVisible(int id, bool visible) {
        if (framework::Control* control = GetControl(id)) control->SetVisible(visible);
    }
    bool IsVisible(int id) const {
        const framework::Control* control = GetControl(id);
        return control && control->GetVisible();
    }
    bool HasEditFocus() const { return IsEditBoxFocused(); }
    // True when a control took the message.
    int HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        return MsgProc({message, wParam, lParam}) ? 1 : 0;
    }
    void Render(float elapsedTime) { OnRender(elapsedTime); }

    // The renderer follows the graphics device's life.
    void OnCreateDevice(gfx::Device* device) { m_Renderer.OnCreateDevice(device, m_Resources); }
    void OnResetDevice() { m_Renderer.OnResetDevice(); }
    void OnLostDevice() { m_Renderer.OnLostDevice(); }
    void OnDestroyDevice() { m_Renderer.OnDestroyDevice(); }

private:
    framework::Static* TextControl(int id) const {
        framework::Control* control = GetControl(id);
        if (!control) return nullptr;
        switch (control->GetType()) {
            case framework::ControlType::Static:
            case framework::ControlType::Button:
            case framework::ControlType::CheckBox:
            case framework::ControlType::RadioButton:
            case framework::ControlType::ComboBox:
                return static_cast<framework::Static*>(control);
            default:
                return nullptr;
        }
    }
};
