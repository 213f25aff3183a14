#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "Zandrift/frontend/menus.h"
#include "menufixture.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogedit.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "platform/input/messages.h"

namespace {

class MenuEventTest : public MenuTest {
protected:
    void Event(int id) { app.OnMenuEvent(0, id, app.m_Dialog.GetControl(id)); }
    void Type(int id, const std::string& text) {
        app.m_Dialog.GetEditBox(id)->SetText(text);
        Event(id);
    }
};

// Buttons raise the flags the scripts poll; the Advanced AI page's own GO
// buttons raise bNext to 2 when their choices are complete.
TEST_F(MenuEventTest, ButtonsRaiseTheirFlags) {
    const struct {
        int kind, id;
        const char* global;
        double value;
    } cases[] = {{3, 11, "bNext", 1},    {3, 12, "bBack", 1},       {3, 82, "bOptions", 1},
                 {8, 25, "bDetails", 1}, {8, 81, "bAdvancedAI", 1}, {7, 11, "bNext", 1}};
    for (const auto& c : cases) {
        app.CreateMenus(c.kind);
        Lua(std::string(c.global) + " = 0");
        Event(c.id);
        EXPECT_EQ(Global(c.global), c.value) << c.id;
    }
    app.CreateMenus(3);
    Event(18);
    EXPECT_EQ(app.m_bQuit, 1);
}

// The hot keys reach the buttons through the window messages, on every
// menu page.
TEST_F(MenuEventTest, EnterAndEscapeAreTheGoAndBackHotKeys) {
    for (int kind : {kMenuBike, kMenuRider, kMenuTrack, kMenuDetails, kMenuAdvancedAI, kMenuOptions}) {
        app.CreateMenus(kind);
        for (const auto& [key, flag] : {std::pair{13, "bNext"}, std::pair{27, "bBack"}}) {
            Lua("bNext = 0; bBack = 0");
            bool noFurther = false;
            app.MsgProc(input::wm::kKeyDown, key, 0, &noFurther);
            EXPECT_EQ(Global(flag), 1) << "page " << kind << ", key " << key;
            EXPECT_TRUE(noFurther) << "page " << kind << ", key " << key;
        }
    }
}

// With a list of the details page open, Escape closes the list and stays
// on the page; the next Escape goes back.
TEST_F(MenuEventTest, EscapeOnAnOpenListClosesItBeforeGoingBack) {
    Lua("g_nNumBikes = 20; g_bPlayer = 0");
    app.CreateMenus(kMenuDetails);
    for (int id : {+kMenuDetailsBike, kMenuDetailsRider + 19, kMenuDetailsAI + 19}) {
        SCOPED_TRACE(id);
        const framework::ComboBox* box = app.m_Dialog.GetComboBox(id);
        ASSERT_NE(box, nullptr);
        ClickAt(box->GetBoundingBox());
        ASSERT_TRUE(box->IsOpened());
        Lua("bBack = 0");
        app.MsgProc(input::wm::kKeyDown, 27, 0, nullptr);
        EXPECT_FALSE(box->IsOpened());
        EXPECT_EQ(Global("bBack"), 0);
        app.MsgProc(input::wm::kKeyDown, 27, 0, nullptr);
        EXPECT_EQ(Global("bBack"), 1);
    }
}

// In a name box, Enter keeps the typed name and goes on as GO does, and
// Escape keeps it and goes back; the keys act once each.
TEST_F(MenuEventTest, EnterAndEscapeInANameBoxKeepTheNameAndActAsGoAndBack) {
    const struct {
        int kind, box;
        const char* global;
        const char* typed;
    } boxes[] = {{kMenuRider, 31, "g_pszPlayerName", "Ann"},
                 {kMenuAdvancedAI, 103, "g_pszTSFileName", "laps"},
                 {kMenuAdvancedAI, 108, "g_pszAIFileName", "tuned"}};
    for (const auto& b : boxes) {
        for (const auto& [key, flag] : {std::pair{13, "bNext"}, std::pair{27, "bBack"}}) {
            SCOPED_TRACE(std::to_string(b.box) + ", key " + std::to_string(key));
            app.CreateMenus(b.kind);
            framework::EditBox* box = app.m_Dialog.GetEditBox(b.box);
            box->SetText("");
            app.m_Dialog.RequestFocus(box);
            for (const char* c = b.typed; *c; ++c)
                app.MsgProc(input::wm::kChar, static_cast<unsigned char>(*c), 0, nullptr);
            Lua("bNext = 0; bBack = 0");
            app.MsgProc(input::wm::kKeyDown, key, 0, nullptr);
            app.MsgProc(input::wm::kChar, key, 0, nullptr);
            EXPECT_EQ(Global("bNext"), flag == std::string("bNext") ? 1 : 0);
            EXPECT_EQ(Global("bBack"), flag == std::string("bBack") ? 1 : 0);
            EXPECT_NE(String(b.global).find(b.typed), std::string::npos) << String(b.global);
        }
    }
}

TEST_F(MenuEventTest, NextAndPrevStepElementOneWithoutBounds) {
    app.CreateMenus(3);
    Lua("g_nBikeMenuIndex = nil; g_nBikerMenuIndex = {5}");
    Event(6);
    Event(6);
    EXPECT_EQ(Number("g_nBikeMenuIndex[1]"), 2);
    Event(7);
    Event(7);
    Event(7);
    EXPECT_EQ(Number("g_nBikeMenuIndex[1]"), -1);
    app.CreateMenus(4);
    Event(13);
    EXPECT_EQ(Number("g_nBikerMenuIndex[1]"), 6);
    Event(14);
    Event(14);
    EXPECT_EQ(Number("g_nBikerMenuIndex[1]"), 4);
}

// Every row writes its element, the last of twenty as the first.
TEST_F(MenuEventTest, DetailsRowsWriteTheirTablesOnEveryRow) {
    Lua("g_nNumBikes = 20; g_bPlayer = 0; g_nBikeMenuIndex = {}; g_nBikerMenuIndex = {}");
    app.CreateMenus(6);
    const struct {
        int id;
        const char* element;
    } cases[] = {{300, "g_nBikeMenuIndex[1]"},  {359, "g_nBikerMenuIndex[10]"},
                 {310, "g_nBikeMenuIndex[11]"}, {361, "g_nBikerMenuIndex[12]"},
                 {318, "g_nBikeMenuIndex[19]"}, {319, "g_nBikeMenuIndex[20]"},
                 {369, "g_nBikerMenuIndex[20]"}};
    for (const auto& c : cases) {
        framework::ComboBox* box = app.m_Dialog.GetComboBox(c.id);
        ASSERT_NE(box, nullptr) << c.id;
        box->SetSelectedByIndex(3);
        Event(c.id);
        EXPECT_EQ(Number(c.element), 4) << c.id;
    }
    // A combo box without items changes nothing (no AI files here).
    Lua("g_nAIMenuIndex = {7}");
    Event(250);
    EXPECT_EQ(Number("g_nAIMenuIndex[1]"), 7);
}

TEST_F(MenuEventTest, SlidersSetTheirGlobalsAndLabels) {
    app.CreateMenus(8);
    app.m_Dialog.GetSlider(22)->SetValue(53);
    Event(22);
    EXPECT_FLOAT_EQ(app.m_fSoundVolume, 0.53f);
    app.m_Dialog.GetSlider(24)->SetValue(7);
    Event(24);
    EXPECT_EQ(Global("g_nNumBikes"), 7);
    EXPECT_EQ(app.m_Dialog.GetText(23), "Number of Bikes 7");
    app.m_Dialog.GetSlider(27)->SetValue(0);
    Event(27);
    EXPECT_EQ(Global("g_bPlayer"), 0);
    EXPECT_EQ(app.m_Dialog.GetText(26), "Human Player ? 0");
    // Rebuilding presets the volume slider from the volume it set.
    app.CreateMenus(8);
    EXPECT_EQ(app.m_Dialog.GetSlider(22)->GetValue(), 53);
}

TEST_F(MenuEventTest, ScreenSizeAndFullScreen) {
    app.CreateMenus(8);
    framework::ComboBox* sizes = app.m_Dialog.GetComboBox(19);
    sizes->SetSelectedByText("800x600");
    Event(19);
    EXPECT_EQ(app.GetFramework().m_WindowSize, (std::array<int, 2>{800, 600}));
    app.GetFramework().m_WindowSize = {};
    sizes->GetItem(sizes->GetSelectedIndex())->text = "big";
    Event(19);
    EXPECT_EQ(app.GetFramework().m_WindowSize, (std::array<int, 2>{0, 0}));
    Event(20);
    EXPECT_EQ(app.GetFramework().m_nFullScreenToggles, 1);
}

// The camera slider's top end is its largest angle: the camera looks down
// from high above the display point.
TEST_F(MenuEventTest, TheCameraAngleSliderMirrorsItsValue) {
    app.CreateMenus(3);
    framework::VertSlider* slider = app.m_Dialog.GetVertSlider(5);
    slider->SetValue(slider->GetMin());
    Event(5);
    EXPECT_NEAR(Global("g_vAngle"), 100 * 3.14159265358979 / 201, 1e-5);
    const math::Matrix transform = app.m_Camera.GetTransform();
    EXPECT_NEAR(transform.m[3][2], 70 + 300 * std::sin(100 * 3.14159265358979 / 201), 0.1);
    EXPECT_NEAR(transform.m[3][0], 1000, 0.1);
    app.m_Dialog.GetSlider(4)->SetValue(-50);
    Event(4);
    EXPECT_FLOAT_EQ(static_cast<float>(Global("g_vDir")), -2.0f);
}

TEST_F(MenuEventTest, PlayerNameComesFromItsEditBox) {
    app.CreateMenus(4);
    Type(31, "Rider \"7\"");
    EXPECT_EQ(String("g_pszPlayerName"), "Rider \"7\"");
}

// A typed training-set name loses its folder and extension; existing files
// report their sample count.
TEST_F(MenuEventTest, TrainingSetNamesAndTheirSampleCounts) {
    WriteFile("TrainingSet/foo.sav", std::string(250, 'x'));
    app.CreateMenus(7);
    for (const char* typed : {"foo", "dir/foo.txt", "dir\\foo.sav"}) {
        Lua("g_pszTSFileName = nil");
        Type(103, typed);
        EXPECT_EQ(String("g_pszTSFileName"), "TrainingSet/foo.sav") << typed;
        EXPECT_NE(app.m_Dialog.GetText(104).find("approx 2 samples"), std::string::npos) << typed;
    }
    // A new name says the file will be made; an empty name names no file.
    // The information text is never left empty.
    Type(103, "new");
    EXPECT_EQ(String("g_pszTSFileName"), "TrainingSet/new.sav");
    EXPECT_EQ(app.m_Dialog.GetText(104).rfind("TrainingSet/new.sav is a new file.", 0), 0u)
        << app.m_Dialog.GetText(104);
    Type(103, "");
    EXPECT_EQ(String("g_pszTSFileName"), "TrainingSet/new.sav");
    EXPECT_EQ(app.m_Dialog.GetText(104), "Type the name of the training set to record.");

    framework::CheckBox* record = app.m_Dialog.GetCheckBox(110);
    Type(103, "bar");
    record->SetChecked(true);
    Event(110);
    EXPECT_EQ(Global("g_nTraining"), 1);
    record->SetChecked(false);
    Event(110);
    EXPECT_EQ(Global("g_nTraining"), 0);
}

// Both information texts of the Advanced AI page say something as soon as
// the page opens, whatever training sets there are.
TEST_F(MenuEventTest, TheAdvancedAIPagesInformationTextsAreFilledWhenItOpens) {
    const struct {
        const char* file;  // the training set present; none when empty
        int bytes;
        const char* recording;  // the start of text 104 (g_pszTSFileName is run.sav)
        const char* chosen;     // text 106
    } cases[] = {
        {"", 0, "TrainingSet/run.sav is a new file.", "No training set yet: record one first (1.)."},
        {"TrainingSet/run.sav", 1000, "File already exists.\nFile  contains approx 10 samples.",
         "File contains approx 10 samples."},
        {"TrainingSet/other.sav", 0, "TrainingSet/run.sav is a new file.", "File contains no samples."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all("TrainingSet");
        if (c.file[0]) WriteFile(c.file, std::string(static_cast<std::size_t>(c.bytes), 'x'));
        Lua("g_pszTSFileName = 'TrainingSet/run.sav'");
        app.CreateMenus(7);
        EXPECT_EQ(app.m_Dialog.GetText(104).rfind(c.recording, 0), 0u) << app.m_Dialog.GetText(104);
        EXPECT_EQ(app.m_Dialog.GetText(106), c.chosen);
    }
}

TEST_F(MenuEventTest, AdvancedAIGoButtonsNeedTheirChoices) {
    WriteAIFile("ai/best.nn", "best", 3);
    WriteFile("TrainingSet/run.sav", std::string(100, 'x'));
    app.CreateMenus(7);
    Lua("bNext = 0; g_nTraining = 0");
    // No plug-in is loaded: the first GO does nothing.
    Type(108, "mine.txt");
    Event(111);
    EXPECT_EQ(Global("bNext"), 0);
    app.m_Dialog.GetComboBox(107)->AddItem("plugin.so", 1);
    Event(111);
    EXPECT_EQ(Global("bNext"), 2);
    EXPECT_EQ(Global("g_nTraining"), 2);
    EXPECT_EQ(String("g_pszAIFileName"), "ai/mine.nn");
    EXPECT_EQ(String("g_pszAIDllName"), "ai/plugin.so");
    EXPECT_EQ(String("g_pszGenerateTSFileName"), "TrainingSet/run.sav");
}

// Every section of the Advanced AI page keeps its own choices: generating
// from another set leaves the set the races record into, optimising leaves
// the name of the AI file to generate, and the page built again shows each
// section as it was left.
TEST_F(MenuEventTest, EachSectionOfTheAdvancedAIPageKeepsItsOwnChoices) {
    WriteFile("TrainingSet/big.sav", std::string(1000, 'x'));
    WriteFile("TrainingSet/small.sav", std::string(100, 'x'));
    WriteAIFile("ai/best.nn", "best", 3);
    WriteAIFile("ai/other.nn", "other", 3);
    app.CreateMenus(7);
    Type(103, "mine");
    app.m_Dialog.GetCheckBox(110)->SetChecked(true);
    Event(110);
    app.m_Dialog.GetComboBox(105)->SetSelectedByText("big.sav");
    Event(105);
    app.m_Dialog.GetComboBox(107)->AddItem("plugin.so", 1);
    Event(107);
    Type(108, "fresh");
    app.m_Dialog.GetComboBox(109)->SetSelectedByText("other.nn");
    Event(109);
    Event(111);
    EXPECT_EQ(Global("bNext"), 2);
    EXPECT_EQ(String("g_pszTSFileName"), "TrainingSet/mine.sav");
    EXPECT_EQ(String("g_pszGenerateTSFileName"), "TrainingSet/big.sav");
    EXPECT_EQ(String("g_pszAIFileName"), "ai/fresh.nn");
    // The second GO refuses the file (no plug-in reads it here) and changes
    // no other section's choice.
    Event(112);
    EXPECT_EQ(String("g_pszAIFileName"), "ai/fresh.nn");
    EXPECT_EQ(String("g_pszGAAIFile"), "ai/other.nn");

    Lua("g_nTraining = 1");  // what the start script gives back after the action
    app.CreateMenus(7);
    EXPECT_EQ(app.m_Dialog.GetEditBox(103)->GetText(), "mine");
    EXPECT_TRUE(app.m_Dialog.GetCheckBox(110)->GetChecked());
    EXPECT_EQ(app.m_Dialog.GetComboBox(105)->GetSelectedItem()->text, "big.sav");
    EXPECT_EQ(app.m_Dialog.GetEditBox(108)->GetText(), "fresh");
    EXPECT_EQ(app.m_Dialog.GetComboBox(109)->GetSelectedItem()->text, "other.nn");
    EXPECT_EQ(app.m_Dialog.GetText(104).rfind("TrainingSet/mine.sav is a new file.", 0), 0u);
    EXPECT_EQ(app.m_Dialog.GetText(106), "File contains approx 10 samples.");
    // An emptied name box stays empty.
    Type(108, "");
    EXPECT_EQ(String("g_pszAIFileName"), "");
    app.CreateMenus(7);
    EXPECT_EQ(app.m_Dialog.GetEditBox(108)->GetText(), "");
}

// Every action of the Advanced AI page ends with its line on the page: what
// was done, or why nothing was. The line stays when the page is built again.
TEST_F(MenuEventTest, EveryAdvancedAIActionSaysWhyItDidNothing) {
    WriteAIFile("ai/best.nn", "best", 3);
    const struct {
        const char* setUp;  // Lua run before the page is built
        const char* name;   // typed into the AI name box
        bool plugin;        // a plug-in is listed
        int id;
        const char* line;
    } cases[] = {
        {"", "new", true, 111, "No training set to generate an AI from: record one first (1.)."},
        {"io.open('TrainingSet/run.sav', 'wb'):close()", "new", false, 111,
         "No AI plug-in to generate an AI with: the folder ai holds none."},
        {"", "", true, 111, "Type the name of the AI file to generate."},
        {"os.remove('ai/best.nn')", "", false, 112, "No AI file to optimize: generate one first (2.)."},
        {"", "", false, 115, "Rebuild All: there is no track in the folder tracks."},
    };
    platform::MakeDirectories("TrainingSet");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setUp) + " / " + std::to_string(c.id));
        Lua(std::string(c.setUp) + " g_pszAdvancedAIMessage = 'the last action' bNext = 0");
        app.CreateMenus(7);
        if (c.plugin) app.m_Dialog.GetComboBox(107)->AddItem("plugin.so", 1);
        Type(108, c.name);
        Event(c.id);
        EXPECT_EQ(Global("bNext"), 0);
        EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), c.line);
        app.CreateMenus(7);
        EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), c.line);
    }
    // An AI file no plug-in reads is refused with its name.
    WriteAIFile("ai/best.nn", "best", 3);
    app.CreateMenus(7);
    Event(112);
    EXPECT_EQ(Global("bNext"), 0);
    EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage),
              "ai/best.nn cannot be optimized: no AI plug-in reads its AI \"best\".");
    // "Yes !" with no name to record into stays clear and says why.
    Type(103, "");
    framework::CheckBox* record = app.m_Dialog.GetCheckBox(110);
    record->SetChecked(true);
    Event(110);
    EXPECT_FALSE(record->GetChecked());
    EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage),
              "Type the name of the training set to record first.");
}

// "Rebuild All" rebuilds the dialog from inside the button's own event; the
// page that comes back when every track has been through it says how it
// went.
TEST_F(MenuEventTest, RebuildAllReplacesThePageFromItsOwnClickAndSaysHowItWent) {
    WriteFile("tracks/a.tra", "x");
    WriteFile("tracks/b.tra", "x");
    WriteFile("tracks/b.dat", "x");
    app.CreateMenus(7);
    const framework::Control* button = app.m_Dialog.GetControl(115);
    const gfx::Rect box = button->GetBoundingBox();
    const std::intptr_t at = input::MakeMouseLParam((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    bool noFurther = false;
    app.MsgProc(input::wm::kLButtonDown, 1, at, &noFurther);
    app.MsgProc(input::wm::kLButtonUp, 0, at, &noFurther);
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceEmpty);
    EXPECT_EQ(app.m_Dialog.GetText(9), "Recreate All Tracks...");
    for (int frame = 0; frame < 20 && app.m_nInterfaceKind != kMenuAdvancedAI; ++frame)
        Frame(0.01f);
    ASSERT_EQ(app.m_nInterfaceKind, kMenuAdvancedAI);
    const std::string line =
        "Rebuild All went through the folder tracks (2 tracks): without a side file (.dat) still, see the "
        "log: "
        "a.tra.";
    EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), line);
    app.CreateMenus(7);  // as the start script shows the page again
    EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), line);
}

}  // namespace
