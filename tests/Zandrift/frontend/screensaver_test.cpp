// The screensaver without a display: its settings in the settings file, the
// close rules of the full-screen run, the title text on the extra displays
// (fake windows) and the settings dialog's contents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Zandrift/frontend/screensaver.h"
#include "Zandrift/frontend/screensaverdialog.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/core/settings.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/window.h"
#include "textfit.h"

namespace {

namespace fs = std::filesystem;

// Points the settings file into the test's folder.
class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv("XDG_CONFIG_HOME", fs::absolute("config").c_str(), 1);
    }
    void TearDown() override {
        if (m_hadOld) {
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    static void WriteSettings(const std::string& text) {
        ASSERT_TRUE(platform::MakeDirectories("config/zandrift"));
        ASSERT_TRUE(platform::WriteFileAtomic("config/zandrift/settings.ini", text));
    }
    static std::string ReadSettings() {
        std::string text;
        platform::ReadFileBytes("config/zandrift/settings.ini", text);
        return text;
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

void ExpectDefaults(const CScreenSaverSettings& s) {
    EXPECT_EQ(s.m_nPasswordDelay, 15);
    EXPECT_EQ(s.m_nMouseThreshold, 50);
    EXPECT_EQ(s.m_nNumBikes, 10);
    EXPECT_EQ(s.m_szTrackName, "long.tra");
    EXPECT_EQ(s.m_bSound, 0);
    EXPECT_EQ(s.m_bFastMotion, 1);
    EXPECT_EQ(s.m_bMapMode, 1);
}

TEST_F(SettingsFileTest, NoFileOrADamagedOneLeavesTheDefaults) {
    {
        CScreenSaverSettings settings;
        EXPECT_TRUE(settings.Load());
        ExpectDefaults(settings);
    }
    WriteSettings(
        "\x01\xff garbage\n[Screen Saver\nnNumBikes\n[Screen Saver]\nnNumBikes=lots\nbSound=-3x\n"
        "bMapMode=\nTrackName=\nMouse Threshold=7\n");
    CScreenSaverSettings settings;
    EXPECT_TRUE(settings.Load());
    ExpectDefaults(settings);
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadKeepsTheDefaultsAndIsNotOverwritten) {
    ASSERT_TRUE(platform::MakeDirectories("config/zandrift/settings.ini"));  // a folder in its place
    CScreenSaverSettings settings;
    EXPECT_FALSE(settings.Load());
    ExpectDefaults(settings);
    settings.m_nNumBikes = 3;
    EXPECT_FALSE(settings.Save());
    EXPECT_TRUE(fs::is_directory("config/zandrift/settings.ini"));
}

TEST_F(SettingsFileTest, SavedValuesReadBackAndOtherValuesOfTheFileStay) {
    WriteSettings(
        "[Banner]\nGameAddress=http://127.0.0.1/x\n[System Screen Saver]\nMouse Threshold=7\n"
        "Password Delay=30\n");
    CScreenSaverSettings written;
    written.m_nNumBikes = 17;
    written.m_szTrackName = "my track \"1\".tra";
    written.m_bSound = 1;
    written.m_bFastMotion = 0;
    written.m_bMapMode = 0;
    ASSERT_TRUE(written.Save());

    CScreenSaverSettings read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.m_nNumBikes, 17);
    EXPECT_EQ(read.m_szTrackName, "my track \"1\".tra");
    EXPECT_EQ(read.m_bSound, 1);
    EXPECT_EQ(read.m_bFastMotion, 0);
    EXPECT_EQ(read.m_bMapMode, 0);
    EXPECT_EQ(read.m_nMouseThreshold, 7);
    EXPECT_EQ(read.m_nPasswordDelay, 30);
    EXPECT_NE(ReadSettings().find("GameAddress=http://127.0.0.1/x"), std::string::npos) << ReadSettings();
}

TEST(ScreenSaverSettingsTest, StoredValuesAreKeptWithinTheirLimits) {
    struct Case {
        const char* bikes;
        int expected;
    };
    for (const Case& c :
         {Case{"0", 1}, Case{"1", 1}, Case{"20", 20}, Case{"21", 20}, Case{"4294967295", 20}}) {
        platform::SettingsStore store("unused.ini");
        store.SetString(CScreenSaverSettings::kSettingsSection, "nNumBikes", c.bikes);
        CScreenSaverSettings settings;
        settings.Read(store);
        EXPECT_EQ(settings.m_nNumBikes, c.expected) << c.bikes;
    }
    platform::SettingsStore store("unused.ini");
    store.SetString(CScreenSaverSettings::kSettingsSection, "TrackName", std::string(600, 'a'));
    CScreenSaverSettings settings;
    settings.Read(store);
    EXPECT_EQ(settings.m_szTrackName, std::string(CScreenSaverSettings::kMaxTrackName, 'a'));
}

TEST(ScreenSaverSettingsTest, SystemValuesFallBackToTheirDefaultsWhenMissing) {
    platform::SettingsStore store("unused.ini");
    CScreenSaverSettings settings;
    settings.m_nMouseThreshold = 3;
    settings.m_nPasswordDelay = 4;
    settings.ReadSystemSettings(store);
    EXPECT_EQ(settings.m_nMouseThreshold, 50);
    EXPECT_EQ(settings.m_nPasswordDelay, 15);
    store.SetDword(CScreenSaverSettings::kSystemSection, "Mouse Threshold", 12);
    settings.ReadSystemSettings(store);
    EXPECT_EQ(settings.m_nMouseThreshold, 12);
    EXPECT_EQ(settings.m_nPasswordDelay, 15);
}

// ---- Close rules ---------------------------------------------------------------

input::WindowMessage Message(std::uint32_t message, std::uintptr_t wParam = 0) {
    return {message, wParam, 0};
}

TEST(ScreenSaverCloseTest, TheRunClosesOnMouseButtonsAndMovesBeyondTheThreshold) {
    struct Case {
        const char* name;
        int mode;
        std::uint32_t message;
        int x, y;
        int closes;
    };
    const Case cases[] = {
        {"exactly the threshold right", CScreenSaverSettings::kFullScreen, input::wm::kMouseMove, 150, 100,
         0},
        {"one more right", CScreenSaverSettings::kFullScreen, input::wm::kMouseMove, 151, 100, 1},
        {"exactly the threshold up", CScreenSaverSettings::kFullScreen, input::wm::kMouseMove, 100, 50, 0},
        {"one more up", CScreenSaverSettings::kFullScreen, input::wm::kMouseMove, 100, 49, 1},
        {"one more left", CScreenSaverSettings::kFullScreen, input::wm::kMouseMove, 49, 100, 1},
        {"one more down", CScreenSaverSettings::kFullScreen, input::wm::kMouseMove, 100, 151, 1},
        {"left button", CScreenSaverSettings::kFullScreen, input::wm::kLButtonDown, 100, 100, 1},
        {"right button up", CScreenSaverSettings::kFullScreen, input::wm::kRButtonUp, 100, 100, 1},
        {"middle button", CScreenSaverSettings::kFullScreen, input::wm::kMButtonDown, 100, 100, 1},
        {"wheel", CScreenSaverSettings::kFullScreen, input::wm::kMouseWheel, 100, 100, 1},
        {"a key message (the keyboard decides)", CScreenSaverSettings::kFullScreen, input::wm::kKeyDown, 100,
         100, 0},
        {"preview: far move", CScreenSaverSettings::kPreview, input::wm::kMouseMove, 900, 900, 0},
        {"preview: button", CScreenSaverSettings::kPreview, input::wm::kLButtonDown, 100, 100, 0},
        {"game: button", CScreenSaverSettings::kGame, input::wm::kLButtonDown, 100, 100, 0},
    };
    for (const Case& c : cases) {
        CScreenSaverSettings settings;
        settings.m_nMode = c.mode;
        settings.m_nCursorStartX = 100;
        settings.m_nCursorStartY = 100;
        settings.HandleMessage(Message(c.message), c.x, c.y);
        EXPECT_EQ(settings.m_bCloseRequested, c.closes) << c.name;
    }
}

TEST(ScreenSaverCloseTest, ActivationClosesOnLossAndClearsOnGainOnceTheWindowWasActive) {
    for (const int mode : {CScreenSaverSettings::kPreview, CScreenSaverSettings::kFullScreen}) {
        CScreenSaverSettings settings;
        settings.m_nMode = mode;
        settings.HandleMessage(Message(framework::wm::kActivate, framework::kInactive), 0, 0);
        EXPECT_EQ(settings.m_bCloseRequested, 0) << "a loss before the first activation, mode " << mode;
        settings.HandleMessage(Message(framework::wm::kActivateApp, 1), 0, 0);
        settings.HandleMessage(Message(framework::wm::kActivate, framework::kInactive), 0, 0);
        EXPECT_EQ(settings.m_bCloseRequested, 1) << mode;
        settings.HandleMessage(Message(framework::wm::kActivate, framework::kActive), 0, 0);
        EXPECT_EQ(settings.m_bCloseRequested, 0) << mode;
    }
}

// ---- Extra displays ------------------------------------------------------------

struct SDrawn {
    int window;
    int x, y;
};

class CFakeMonitor final : public CMonitorSurface {
public:
    CFakeMonitor(int index, int width, int height, std::vector<SDrawn>* drawn)
        : m_index(index), m_width(width), m_height(height), m_drawn(drawn) {}
    int WindowWidth() const override { return m_width; }
    int WindowHeight() const override { return m_height; }
    void DrawTitle(int x, int y) override { m_drawn->push_back({m_index, x, y}); }
    void Repaint() override { m_drawn->push_back({m_index, -1, -1}); }

private:
    int m_index, m_width, m_height;
    std::vector<SDrawn>* m_drawn;
};

class ScreenSaverRunTest : public testing::Test {
protected:
    void SetUp() override {
        SScreenSaverSystem system;
        system.createMonitorWindows = [this] {
            ++m_created;
            std::vector<std::unique_ptr<CMonitorSurface>> windows;
            for (std::size_t i = 0; i < m_sizes.size(); ++i)
                windows.push_back(std::make_unique<CFakeMonitor>(static_cast<int>(i), m_sizes[i].first,
                                                                 m_sizes[i].second, &m_drawn));
            return windows;
        };
        system.moveCursor = [](int x, int y, int* placedX, int* placedY) {
            EXPECT_EQ(x, 5000);
            EXPECT_EQ(y, 5000);
            *placedX = 1279;
            *placedY = 1023;
        };
        system.postClose = [this] { ++m_closes; };
        m_settings.m_nMode = CScreenSaverSettings::kFullScreen;
        m_settings.SetSystem(std::move(system));
    }

    CScreenSaverSettings m_settings;
    std::vector<std::pair<int, int>> m_sizes;
    std::vector<SDrawn> m_drawn;
    int m_created = 0;
    int m_closes = 0;
};

TEST_F(ScreenSaverRunTest, TheTitleMovesOnlyEveryTenSecondsWithinEachDisplay) {
    m_sizes = {{1024, 768}, {50, 8}};  // the second narrower than 104 pixels
    platform::srand(1);
    m_settings.CreateWindows();
    EXPECT_EQ(m_settings.m_nCursorStartX, 1279);
    EXPECT_EQ(m_settings.m_nCursorStartY, 1023);
    ASSERT_EQ(m_settings.m_MonitorWindows.size(), 2u);
    EXPECT_TRUE(m_drawn.empty());

    for (int frame = 0; frame < 80; ++frame)
        m_settings.Update(0.125f);  // exact in binary: ten seconds to the bit
    EXPECT_TRUE(m_drawn.empty()) << "exactly ten seconds";
    m_settings.Update(0.25f);
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_FLOAT_EQ(m_settings.m_fTextTimer, 0.25f);
    for (int round = 0; round < 50; ++round)
        m_settings.Update(10.5f);
    ASSERT_EQ(m_drawn.size(), 102u);
    for (const SDrawn& drawn : m_drawn) {
        if (drawn.window == 0) {
            EXPECT_GE(drawn.x, 0);
            EXPECT_LT(drawn.x, (1024 - 100) / 4);
            EXPECT_LT(drawn.y, (768 - 10) / 4);
        } else {
            EXPECT_EQ(drawn.x, 0);
            EXPECT_EQ(drawn.y, 0);
        }
    }
}

TEST_F(ScreenSaverRunTest, CreatingAgainReplacesTheWindowsAndOneDisplayGetsNone) {
    m_settings.CreateWindows();
    EXPECT_TRUE(m_settings.m_MonitorWindows.empty());
    m_sizes = {{640, 480}};
    m_settings.CreateWindows();
    m_settings.CreateWindows();
    EXPECT_EQ(m_created, 3);
    EXPECT_EQ(m_settings.m_MonitorWindows.size(), 1u);
    m_settings.RepaintWindows();
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_EQ(m_drawn[0].x, -1) << "a repaint, not a new place";
    m_settings.DestroyWindows();
    EXPECT_TRUE(m_settings.m_MonitorWindows.empty());
}

TEST_F(ScreenSaverRunTest, ACloseRequestAsksTheWindowToCloseEveryFrame) {
    m_settings.Update(0.01f);
    EXPECT_EQ(m_closes, 0);
    m_settings.RequestClose();
    for (int frame = 0; frame < 3; ++frame)
        m_settings.Update(0.01f);
    EXPECT_EQ(m_closes, 3);
}

// ---- The settings dialog -----------------------------------------------------------

class ScreenSaverDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::MakeDirectories("tracks"));
        for (const char* file : {"long.tra", "long.dat", "short.tra", "Hills.TRA", "longer.tra", "notes.txt"})
            ASSERT_TRUE(platform::WriteFileAtomic(std::string("tracks/") + file, "x"));
        m_Dialog.Init(&m_Resources);
    }
    std::vector<std::string> TrackEntries() const {
        std::vector<std::string> entries;
        const framework::ComboBox* list = m_Dialog.GetComboBox(kSaverTrackList);
        for (int i = 0; list && i < list->GetNumItems(); ++i)
            entries.push_back(list->GetItem(i)->text);
        return entries;
    }
    std::string SelectedTrack() const {
        const framework::ListItem* item = m_Dialog.GetComboBox(kSaverTrackList)->GetSelectedItem();
        return item ? item->text : "";
    }

    framework::DialogResourceManager m_Resources;
    framework::Dialog m_Dialog;
};

TEST_F(ScreenSaverDialogTest, ShowsTheTracksAndTheSettings) {
    CScreenSaverSettings settings;
    settings.m_nNumBikes = 7;
    settings.m_bSound = 1;
    settings.m_bFastMotion = 0;
    CreateScreenSaverDialog(m_Dialog, settings);
    EXPECT_EQ(TrackEntries(),
              (std::vector<std::string>{"hills.tra", "long.tra ...Ready", "longer.tra", "short.tra"}));
    EXPECT_EQ(SelectedTrack(), "long.tra ...Ready");
    const framework::ComboBox* bikes = m_Dialog.GetComboBox(kSaverBikes);
    ASSERT_EQ(bikes->GetNumItems(), 20);
    EXPECT_EQ(bikes->GetItem(0)->text, "1");
    EXPECT_EQ(bikes->GetItem(19)->text, "20");
    EXPECT_EQ(bikes->GetSelectedItem()->text, "7");
    EXPECT_TRUE(m_Dialog.GetCheckBox(kSaverSound)->GetChecked());
    EXPECT_FALSE(m_Dialog.GetCheckBox(kSaverFastMotion)->GetChecked());
    EXPECT_TRUE(m_Dialog.GetCheckBox(kSaverMapMode)->GetChecked());
    EXPECT_EQ(m_Dialog.GetButton(kSaverOk)->GetText(), "OK");
    EXPECT_EQ(m_Dialog.GetButton(kSaverCancel)->GetText(), "Cancel");
}

TEST_F(ScreenSaverDialogTest, OkTakesTheChoicesAndCutsTheReadyMark) {
    CScreenSaverSettings settings;
    settings.m_szTrackName = "short.tra";
    CreateScreenSaverDialog(m_Dialog, settings);
    EXPECT_EQ(SelectedTrack(), "short.tra");
    m_Dialog.GetComboBox(kSaverTrackList)->SetSelectedByText("long.tra ...Ready");
    m_Dialog.GetComboBox(kSaverBikes)->SetSelectedByText("20");
    m_Dialog.GetCheckBox(kSaverSound)->SetChecked(true);
    m_Dialog.GetCheckBox(kSaverMapMode)->SetChecked(false);
    ApplyScreenSaverDialog(m_Dialog, settings);
    EXPECT_EQ(settings.m_szTrackName, "long.tra");
    EXPECT_EQ(settings.m_nNumBikes, 20);
    EXPECT_EQ(settings.m_bSound, 1);
    EXPECT_EQ(settings.m_bFastMotion, 1);
    EXPECT_EQ(settings.m_bMapMode, 0);
}

// Every text of the dialog shows whole in its window, the track list's
// items with their ready mark included.
TEST_F(ScreenSaverDialogTest, EveryTextFitsItsControl) {
    for (const char* file : {"jumps.tra", "jumps.dat", "mixed.tra", "mixed.dat"})
        ASSERT_TRUE(platform::WriteFileAtomic(std::string("tracks/") + file, "x"));
    CreateScreenSaverDialog(m_Dialog, CScreenSaverSettings());
    m_Dialog.SetSize(kSaverDialogWidth, kSaverDialogHeight);
    TextFit fit(m_Dialog);
    EXPECT_EQ(fit.ClippedTexts(kSaverDialogWidth, kSaverDialogHeight), std::vector<std::string>{});
    EXPECT_EQ(fit.ClippedComboItems(kSaverDialogWidth, kSaverDialogHeight), std::vector<std::string>{});
}

TEST_F(ScreenSaverDialogTest, WithoutTracksOkKeepsTheTrackName) {
    fs::remove_all("tracks");
    CScreenSaverSettings settings;
    settings.m_szTrackName = "gone.tra";
    CreateScreenSaverDialog(m_Dialog, settings);
    EXPECT_TRUE(TrackEntries().empty());
    ApplyScreenSaverDialog(m_Dialog, settings);
    EXPECT_EQ(settings.m_szTrackName, "gone.tra");
    EXPECT_EQ(settings.m_nNumBikes, 10);
}

}  // namespace
