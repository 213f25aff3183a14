// The menu pages' event handler: every choice in the menus becomes a Lua
// global the scene scripts read (or a button flag they poll), or a change of
// the application's state.
#include <cmath>
#include <cstdio>
#include <string>

#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/trainingset.h"
#include "Zandrift/frontend/menus.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogedit.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "platform/math/scalar.h"

using framework::ControlType;

namespace {

// Buttons that only raise a flag for the scripts.
struct SFlagButton {
    int id;
    const char* global;
    int value;
};
constexpr SFlagButton kFlagButtons[] = {
    {11, "bNext", 1}, {12, "bBack", 1}, {82, "bOptions", 1}, {25, "bDetails", 1}, {81, "bAdvancedAI", 1}};

// Buttons that step element 1 of a choice table.
struct SStepButton {
    int id;
    const char* table;
    int step;
};
constexpr SStepButton kStepButtons[] = {{6, "g_nBikeMenuIndex", 1},
                                        {7, "g_nBikeMenuIndex", -1},
                                        {13, "g_nBikerMenuIndex", 1},
                                        {14, "g_nBikerMenuIndex", -1}};

// Combo-box rows of the details page and the table each one writes.
struct SRowColumn {
    int base;
    const char* table;
};
constexpr SRowColumn kRowColumns[] = {{kMenuDetailsAI, "g_nAIMenuIndex"},
                                      {kMenuDetailsBike, "g_nBikeMenuIndex"},
                                      {kMenuDetailsRider, "g_nBikerMenuIndex"}};

std::string ChosenText(const framework::Dialog& dialog, int id) {
    const framework::ComboBox* box = dialog.GetComboBox(id);
    const framework::ListItem* item = box ? box->GetSelectedItem() : nullptr;
    return item ? item->text : std::string();
}

std::string TypedStem(const framework::Dialog& dialog, int id) {
    const framework::EditBox* edit = dialog.GetEditBox(id);
    return edit ? FileStem(edit->GetText()) : std::string();
}

std::string Format(const char* format, int value) {
    char text[256];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The training-set file a typed name stands for; empty for an empty name.
std::string TrainingSetPath(const framework::Dialog& dialog) {
    const std::string stem = TypedStem(dialog, 103);
    return stem.empty() ? std::string() : "TrainingSet/" + stem + ".sav";
}

// What recording into the training set of the typed name does: append to
// the samples it has, or start a new file.
std::string RecordingInfo(const std::string& path) {
    if (path.empty()) return "Type the name of the training set to record.";
    const int samples = static_cast<int>(CountTrainingSamples(path));
    if (samples >= 1) {
        return Format(
            "File already exists.\nFile  contains approx %d samples.\n"
            "New samples will be appended at end of file.",
            samples);
    }
    return path + " is a new file.\nWith \"Yes !\" the human player's races are recorded into it.";
}

// What the training set chosen to generate an AI from holds.
std::string ChosenSetInfo(const std::string& chosen) {
    if (chosen.empty()) return "No training set yet: record one first (1.).";
    const int samples = static_cast<int>(CountTrainingSamples("TrainingSet/" + chosen));
    if (samples > 0) return Format("File contains approx %d samples.", samples);
    return "File contains no samples.";
}

// What stops the first GO from generating an AI file; null when nothing does.
const char* GenerateProblem(const std::string& trainingSet, const std::string& plugin,
                            const std::string& aiName) {
    if (trainingSet.empty()) return "No training set to generate an AI from: record one first (1.).";
    if (plugin.empty()) return "No AI plug-in to generate an AI with: the folder ai holds none.";
    if (aiName.empty()) return "Type the name of the AI file to generate.";
    return nullptr;
}

}  // namespace

void CZandrift::OnMenuEvent(std::uint32_t event, int id, framework::Control* control) {
    // Enter in a name box takes the typed name and then is the GO button's
    // hot key, as Enter is everywhere else on the page.
    if (event == framework::event::kEditBoxString) {
        OnMenuEvent(0, id, control);
        if (framework::Button* go = m_Dialog.GetButton(kMenuGo)) go->OnHotkey();
        return;
    }
    for (const SFlagButton& button : kFlagButtons)
        if (button.id == id) return LuaSetGlobalInt(m_pLua, button.value, button.global);
    for (const SStepButton& button : kStepButtons) {
        if (button.id != id) continue;
        int value = 0;
        LuaGetGlobalTableInt(m_pLua, &value, button.table, 1);
        value += button.step;
        return LuaSetGlobalTableNumber(m_pLua, &value, button.table, 1);
    }
    for (const SMenuChoiceList& list : kAdvancedAIChoiceLists) {
        if (list.id != id) continue;
        const std::string chosen = ChosenText(m_Dialog, id);
        if (!chosen.empty()) LuaSetGlobalString(m_pLua, (list.folder + chosen).c_str(), list.global);
        if (id == 105) m_Dialog.SetText(106, ChosenSetInfo(chosen));
        return;
    }
    for (const SRowColumn& column : kRowColumns) {
        if (id < column.base || id >= column.base + kMenuMaxBikes) continue;
        const int row = id - column.base;
        const framework::ComboBox* box = m_Dialog.GetComboBox(id);
        if (!box || !box->GetSelectedItem()) return;
        const int data = static_cast<int>(box->GetSelectedData());
        return LuaSetGlobalTableNumber(m_pLua, &data, column.table, row + 1);
    }
    switch (id) {
        case kMenuCameraDir:
            if (const framework::Slider* slider = m_Dialog.GetSlider(id))
                LuaSetGlobalFloat(m_pLua, static_cast<float>(slider->GetValue()) / 25.0f, "g_vDir");
            return;
        case kMenuCameraAngle:
            return OnCameraAngle();
        case kMenuTrackList:
        case 16:
        case 17:
            return OnTrackChoice(id);
        case 18:
            m_bQuit = 1;
            return;
        case 19: {
            int width = 0, height = 0;
            if (std::sscanf(ChosenText(m_Dialog, 19).c_str(), "%dx%d", &width, &height) == 2)
                GetFramework().SetWindowSize(width, height);
            return;
        }
        case 20:
            GetFramework().ToggleFullScreen();
            return;
        case 22:
            if (const framework::Slider* slider = m_Dialog.GetSlider(id))
                m_fSoundVolume = static_cast<float>(slider->GetValue()) / 100.0f;
            return;
        case 24:
        case 27: {
            const framework::Slider* slider = m_Dialog.GetSlider(id);
            if (!slider) return;
            const bool bikes = id == 24;
            LuaSetGlobalInt(m_pLua, slider->GetValue(), bikes ? "g_nNumBikes" : "g_bPlayer");
            m_Dialog.SetText(bikes ? 23 : 26,
                             Format(bikes ? "Number of Bikes %d" : "Human Player ? %d", slider->GetValue()));
            return;
        }
        case 31:
            if (const framework::EditBox* edit = m_Dialog.GetEditBox(id))
                LuaSetGlobalString(m_pLua, edit->GetText().c_str(), "g_pszPlayerName");
            return;
        case 103: {
            const std::string path = TrainingSetPath(m_Dialog);
            if (!path.empty()) LuaSetGlobalString(m_pLua, path.c_str(), "g_pszTSFileName");
            m_Dialog.SetText(104, RecordingInfo(path));
            return;
        }
        case 108: {
            // An empty box names no file: the first GO then asks for a name.
            const std::string stem = TypedStem(m_Dialog, 108);
            const std::string aiFile = stem.empty() ? std::string() : "ai/" + stem + ".nn";
            LuaSetGlobalString(m_pLua, aiFile.c_str(), "g_pszAIFileName");
            return;
        }
        case 110: {
            framework::CheckBox* box = m_Dialog.GetCheckBox(id);
            if (!box) return;
            const std::string path = TrainingSetPath(m_Dialog);
            if (!box->GetChecked()) return LuaSetGlobalInt(m_pLua, 0, "g_nTraining");
            if (path.empty()) {
                // Nothing to record into: the box stays clear.
                box->SetChecked(false);
                return ShowAdvancedAIMessage("Type the name of the training set to record first.");
            }
            LuaSetGlobalInt(m_pLua, 1, "g_nTraining");
            LuaSetGlobalString(m_pLua, path.c_str(), "g_pszTSFileName");
            return;
        }
        case 111:
            return OnGenerateAI();
        case 112:
            return OnOptimizeAI();
        case 115:
            return OnRebuildAll();
        default:
            return;
    }
}

// The first GO: the AI file typed in its box is to be generated from the
// chosen training set with the chosen plug-in (scripts/generateai.lua).
// The recording's training set stays as it is.
void CZandrift::OnGenerateAI() {
    const std::string trainingSet = ChosenText(m_Dialog, 105);
    const std::string plugin = ChosenText(m_Dialog, 107);
    const std::string aiName = TypedStem(m_Dialog, 108);
    if (const char* problem = GenerateProblem(trainingSet, plugin, aiName))
        return ShowAdvancedAIMessage(problem);
    LuaSetGlobalInt(m_pLua, 2, "g_nTraining");
    LuaSetGlobalString(m_pLua, ("ai/" + aiName + ".nn").c_str(), "g_pszAIFileName");
    LuaSetGlobalString(m_pLua, ("ai/" + plugin).c_str(), "g_pszAIDllName");
    LuaSetGlobalString(m_pLua, ("TrainingSet/" + trainingSet).c_str(), "g_pszGenerateTSFileName");
    LuaSetGlobalInt(m_pLua, 2, "bNext");
}

// The second GO: the chosen AI file is to be tuned in the genetic
// algorithm's race (scripts/garace.lua). A file the algorithm cannot tune is
// refused here, with the reason on the page, before any race is built.
void CZandrift::OnOptimizeAI() {
    const std::string chosen = ChosenText(m_Dialog, 109);
    if (chosen.empty()) return ShowAdvancedAIMessage("No AI file to optimize: generate one first (2.).");
    const std::string aiFile = "ai/" + chosen;
    LuaSetGlobalString(m_pLua, aiFile.c_str(), "g_pszGAAIFile");
    if (!m_BikeAIHelper.IsCreated()) m_BikeAIHelper.Create(this);
    const std::string problem = m_BikeAIHelper.CheckAIFileForGA(aiFile);
    if (!problem.empty()) return ShowAdvancedAIMessage(problem);
    LuaSetGlobalInt(m_pLua, 3, "g_nTraining");
    LuaSetGlobalInt(m_pLua, 2, "bNext");
}

// "Rebuild All" loads every track of the folder tracks behind the loading
// screen; the page that comes back afterwards says how it went
// (g_bRebuildAllRan tells it that a rebuild ran).
void CZandrift::OnRebuildAll() {
    if (ListTrackEntries().empty())
        return ShowAdvancedAIMessage("Rebuild All: there is no track in the folder tracks.");
    LuaSetGlobalString(m_pLua, nullptr, "g_pszAdvancedAIMessage");
    LuaSetGlobalInt(m_pLua, 1, "g_bRebuildAllRan");
    RecreateAllTracks();
}

void CZandrift::ShowAdvancedAIMessage(const std::string& line) {
    LuaSetGlobalString(m_pLua, line.c_str(), "g_pszAdvancedAIMessage");
    m_Dialog.SetText(kMenuAdvancedAIMessage, line);
}

// The vertical slider stores its value mirrored in its range; the angle
// comes from the value it shows. On the bike and rider pages the camera
// circles the display point at that angle.
void CZandrift::OnCameraAngle() {
    const framework::VertSlider* slider = m_Dialog.GetVertSlider(kMenuCameraAngle);
    if (!slider) return;
    const int shown = slider->GetMax() + slider->GetMin() - slider->GetValue();
    const float angle = static_cast<float>(shown) * math::kPi / 201.0f;
    if (m_nInterfaceKind == kMenuBike || m_nInterfaceKind == kMenuRider) {
        const math::Vec3 at{1000.0f, 1000.0f, 70.0f};
        const math::Vec3 eye{1000.0f, 1000.0f + 300.0f * std::cos(angle), 70.0f + 300.0f * std::sin(angle)};
        const math::Matrix view = math::MatrixLookAtRH(eye, at, math::Vec3{0.0f, 0.0f, 1.0f});
        if (const auto transform = math::MatrixInverse(view)) m_Camera.SetTransform(*transform);
    }
    LuaSetGlobalFloat(m_pLua, angle, "g_vAngle");
}

// The track list's choice, or the item after or before it for the Next and
// Prev buttons (the list clamps to its items).
void CZandrift::OnTrackChoice(int id) {
    framework::ListBox* list = m_Dialog.GetListBox(kMenuTrackList);
    if (!list || list->GetSize() == 0) return;
    if (id != kMenuTrackList) {
        // Selecting reports the new choice back here as a track-list event.
        list->SelectItem(list->GetSelectedIndex() + (id == 16 ? 1 : -1));
        return;
    }
    const framework::ListItem* item = list->GetSelectedItem();
    if (!item) return;
    UpdateTrackPreview(list->GetSelectedIndex(), "tracks/" + item->text);
}
