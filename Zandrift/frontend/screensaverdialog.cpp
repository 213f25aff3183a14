#include "Zandrift/frontend/screensaverdialog.h"

#include <string>

#include "Zandrift/frontend/menus.h"
#include "platform/core/messages.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogdevice.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/framework.h"
#include "platform/input/keycodes.h"

namespace {

constexpr char kCaption[] = "Zandrift Screen Saver";

// Dialog units of the dialog's 8-point font to pixels.
int UnitsX(int units) {
    return units * 3 / 2;
}
int UnitsY(int units) {
    return units * 13 / 8;
}

// The dialog's own font, plain Arial of a small dialog's size. The toolkit
// rebuilds its fonts from time to time and forgets every other one then, so
// it is set again before each drawing.
constexpr int kDialogFont = 5;
void SetDialogFont(framework::Dialog& dialog) {
    if (dialog.GetFontRebuildTimer() > 6.0) dialog.RebuildFonts();
    dialog.SetFont(kDialogFont, "Arial", 12, 400, false);
}

// Every text of every control in the dialog's font.
void UseDialogFont(framework::Dialog& dialog) {
    for (int i = 0; i < dialog.GetControlCount(); ++i) {
        framework::Control* control = dialog.GetControlByIndex(i);
        for (int e = 0; e < control->ElementCount(); ++e)
            control->GetElement(e)->fontIndex = kDialogFont;
    }
}

struct SCheckBoxRow {
    int id;
    const char* text;
    int y;
    int CScreenSaverSettings::*value;
};
constexpr SCheckBoxRow kCheckBoxes[] = {
    {kSaverSound, "Sound", 47, &CScreenSaverSettings::m_bSound},
    {kSaverFastMotion, "Fast Motion", 57, &CScreenSaverSettings::m_bFastMotion},
    {kSaverMapMode, "Map Mode", 67, &CScreenSaverSettings::m_bMapMode},
};

framework::ComboBox* AddList(framework::Dialog& dialog, int id, int x, int y, int width) {
    framework::ComboBox* box = dialog.AddComboBox(id, UnitsX(x), UnitsY(y), UnitsX(width), UnitsY(11));
    box->SetDropHeight(UnitsY(52) - UnitsY(11));
    return box;
}

}  // namespace

void CreateScreenSaverDialog(framework::Dialog& dialog, const CScreenSaverSettings& settings) {
    dialog.AddButton(kSaverOk, "OK", UnitsX(129), UnitsY(7), UnitsX(50), UnitsY(14), input::vk::kReturn,
                     true);
    dialog.AddButton(kSaverCancel, "Cancel", UnitsX(129), UnitsY(24), UnitsX(50), UnitsY(14),
                     input::vk::kEscape);
    for (framework::Static* label :
         {dialog.AddStatic(kSaverBikesLabel, "Number of Bikes:", UnitsX(7), UnitsY(7), UnitsX(57), UnitsY(8)),
          dialog.AddStatic(kSaverTrackLabel, "Track:", UnitsX(7), UnitsY(25), UnitsX(25), UnitsY(8))})
        label->GetElement(0)->textFormat = gfx::DT_LEFT | gfx::DT_VCENTER;
    for (const SCheckBoxRow& row : kCheckBoxes)
        dialog.AddCheckBox(row.id, row.text, UnitsX(7), UnitsY(row.y), UnitsX(109), UnitsY(8),
                           settings.*row.value != 0);

    // As wide as the room left of the buttons allows: the list shows the
    // names with their " ...Ready" mark beside its scroll bar.
    framework::ComboBox* tracks = AddList(dialog, kSaverTrackList, 34, 25, 92);
    bool found = false;
    for (const STrackEntry& entry : ListTrackEntries()) {
        tracks->AddItem(entry.text);
        if (found || !entry.text.starts_with(settings.m_szTrackName)) continue;
        tracks->SetSelectedByIndex(tracks->GetNumItems() - 1);
        found = true;
    }
    // Added last, so its open list draws over the track list.
    framework::ComboBox* bikes = AddList(dialog, kSaverBikes, 68, 7, 48);
    for (int count = CScreenSaverSettings::kMinBikes; count <= CScreenSaverSettings::kMaxBikes; ++count)
        bikes->AddItem(std::to_string(count), count);
    bikes->SetSelectedByData(settings.m_nNumBikes);
    SetDialogFont(dialog);
    UseDialogFont(dialog);
}

void ApplyScreenSaverDialog(const framework::Dialog& dialog, CScreenSaverSettings& settings) {
    if (const framework::ComboBox* bikes = dialog.GetComboBox(kSaverBikes); bikes && bikes->GetSelectedItem())
        settings.m_nNumBikes = static_cast<int>(bikes->GetSelectedData());
    if (const framework::ComboBox* tracks = dialog.GetComboBox(kSaverTrackList))
        if (const framework::ListItem* item = tracks->GetSelectedItem())
            settings.m_szTrackName =
                TrackNameOfEntry(item->text).substr(0, CScreenSaverSettings::kMaxTrackName);
    for (const SCheckBoxRow& row : kCheckBoxes)
        if (const framework::CheckBox* box = dialog.GetCheckBox(row.id))
            settings.*row.value = box->GetChecked();
}

int RunScreenSaverDialog(CScreenSaverSettings& settings, framework::Options options) {
    // The window is made at the dialog's size from the start, so the window
    // system places it whole on the screen.
    options.width = kSaverDialogWidth;
    options.height = kSaverDialogHeight;
    options.fullscreen = false;
    framework::Framework window;
    window.Init(options, false);
    if (window.IsHeadless()) {
        platform::ShowMessage(kCaption, "The screensaver settings need a display to show their window on.");
        return 1;
    }
    framework::DialogResourceManager resources;
    framework::DeviceDialogRenderer renderer;
    resources.SetRenderer(&renderer);
    framework::Dialog dialog;
    dialog.Init(&resources);
    dialog.EnableKeyboardInput(true);
    CreateScreenSaverDialog(dialog, settings);

    bool accepted = false;
    dialog.SetCallback([&](std::uint32_t event, int id, framework::Control*, void*) {
        if (event != framework::event::kButtonClicked || (id != kSaverOk && id != kSaverCancel)) return;
        accepted = id == kSaverOk;
        window.Shutdown(0);
    });
    window.SetDeviceCreatedCallback(
        [&](gfx::Device& device) { return resources.OnCreateDevice(&device) ? gfx::kOk : gfx::kFail; });
    window.SetDeviceResetCallback(
        [&](gfx::Device&) { return resources.OnResetDevice() ? gfx::kOk : gfx::kFail; });
    window.SetDeviceLostCallback([&] { resources.OnLostDevice(); });
    window.SetDeviceDestroyedCallback([&] { resources.OnDestroyDevice(); });
    window.SetMessageCallback([&](const input::WindowMessage& message, bool* noFurtherProcessing) {
        *noFurtherProcessing = dialog.MsgProc(message);
        return std::intptr_t{0};
    });
    window.SetFrameRenderCallback([&](gfx::Device& device, double, float elapsed) {
        device.Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFFD4D0C8, 1.0f, 0);
        device.BeginScene();
        SetDialogFont(dialog);
        dialog.OnRender(elapsed);
        device.EndScene();
    });
    if (gfx::Failed(window.CreateWindow("Config")) ||
        gfx::Failed(window.CreateDevice(true, kSaverDialogWidth, kSaverDialogHeight)))
        return 1;
    window.MainLoop();
    if (!accepted) return 0;
    ApplyScreenSaverDialog(dialog, settings);
    if (settings.Save()) return 0;
    platform::ShowMessage(kCaption, "The screensaver settings could not be saved.");
    return 1;
}
