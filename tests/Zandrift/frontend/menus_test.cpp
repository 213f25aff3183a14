#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Zandrift/frontend/menus.h"
#include "menufixture.h"
#include "platform/core/paths.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "platform/gfx/imagefile.h"
#include "platform/input/messages.h"
#include "platform/math/scalar.h"
#include "textfit.h"

namespace {

using framework::ControlType;

std::set<int> ControlIds(const framework::Dialog& dialog) {
    std::set<int> ids;
    for (int i = 0; i < dialog.GetControlCount(); ++i)
        ids.insert(dialog.GetControlByIndex(i)->GetID());
    return ids;
}

// Each page holds exactly its controls; the GO, Back and camera-slider
// switches add theirs only where they belong.
TEST_F(MenuTest, EveryPageIsBuiltWithItsControls) {
    Lua("g_nNumBikes = 2; g_bPlayer = 0");
    const std::set<int> common = {8, 9, 10, 80, 3};
    const struct {
        int kind;
        std::set<int> own;
    } pages[] = {
        {0, {}},
        {1, {1, 34, 2, 120}},
        {2, {}},
        {3, {4, 5, 120, 6, 7, 18, 82, 11, 12}},
        {4, {4, 5, 13, 14, 18, 82, 31, 11, 12}},
        {5, {15, 16, 17, 18, 82, 11, 12}},
        {6, {30, 28, 29, 200, 201, 250, 251, 300, 301, 350, 351, 11, 12}},
        {7, {115, 113, 114, 100, 101, 102, 104, 106, 103, 105, 107, 108, 109, 110, 111, 112, 116, 11, 12}},
        {8, {26, 27, 25, 81, 23, 24, 35, 19, 20, 21, 22, 11, 12}},
    };
    for (const auto& page : pages) {
        app.CreateMenus(page.kind);
        std::set<int> expected = page.own;
        if (page.kind != 0) expected.insert(common.begin(), common.end());
        EXPECT_EQ(ControlIds(app.m_Dialog), expected) << "kind " << page.kind;
        EXPECT_EQ(app.m_nInterfaceKind, page.kind);
    }
}

TEST_F(MenuTest, PagesNameTheirButtonsAndControlTypes) {
    const struct {
        int kind, id;
        ControlType type;
        const char* text;
        int hotkey;
    } cases[] = {
        {3, 12, ControlType::Button, "Exit", 27},       {3, 11, ControlType::Button, "GO !", 13},
        {3, 6, ControlType::Button, "Next Bike", 37},   {3, 7, ControlType::Button, "Prev Bike", 39},
        {4, 13, ControlType::Button, "Next Biker", 37}, {4, 12, ControlType::Button, "Back", 27},
        {5, 16, ControlType::Button, "Next Track", 39}, {5, 17, ControlType::Button, "Prev Track", 37},
        {6, 11, ControlType::Button, "OK", 13},         {7, 11, ControlType::Button, "OK", 13},
        {8, 11, ControlType::Button, "OK", 13},         {7, 110, ControlType::CheckBox, "Yes !", 0},
        {6, 12, ControlType::Button, "Back", 27},       {7, 12, ControlType::Button, "Back", 27},
        {8, 12, ControlType::Button, "Back", 27},       {5, 12, ControlType::Button, "Back", 27},
        {3, 5, ControlType::VertSlider, "", 0},         {5, 15, ControlType::ListBox, "", 0},
        {8, 19, ControlType::ComboBox, "", 0},          {4, 31, ControlType::EditBox, "", 0},
    };
    for (const auto& c : cases) {
        app.CreateMenus(c.kind);
        const framework::Control* control = app.m_Dialog.GetControl(c.id, c.type);
        ASSERT_NE(control, nullptr) << c.kind << "/" << c.id;
        EXPECT_EQ(control->GetHotkey(), c.hotkey) << c.kind << "/" << c.id;
        if (c.text[0]) {
            EXPECT_EQ(app.m_Dialog.GetText(c.id), c.text) << c.kind << "/" << c.id;
        }
    }
}

// Controls sit at fractions of the window: a new window size moves them.
TEST_F(MenuTest, ResizingKeepsTheMenusLaidOut) {
    app.CreateMenus(8);
    const struct {
        int width, height;
        int buttonX, buttonY, buttonW, buttonH;  // "Details..." at (0.85, 0.6), 0.1 x 0.05
    } sizes[] = {
        {640, 480, 544, 288, 64, 24}, {1024, 768, 870, 460, 102, 38}, {1920, 1200, 1632, 720, 192, 60}};
    for (const auto& s : sizes) {
        app.LayoutMenus(s.width, s.height);
        const framework::Control* details = app.m_Dialog.GetControl(25);
        EXPECT_EQ(details->GetX(), s.buttonX);
        EXPECT_EQ(details->GetY(), s.buttonY);
        EXPECT_EQ(details->GetWidth(), s.buttonW);
        EXPECT_EQ(details->GetHeight(), s.buttonH);
        // The window's own size is the first screen size, and is selected.
        const framework::ComboBox* sizesBox = app.m_Dialog.GetComboBox(19);
        EXPECT_EQ(sizesBox->GetSelectedItem()->text,
                  std::to_string(s.width) + "x" + std::to_string(s.height));
        EXPECT_EQ(app.m_Dialog.GetLayoutWidth(), s.width);
    }
    // Page 1 keeps its pixel sizes, at their places while they fit the
    // window and moved inside it when they do not; the details rows follow
    // their row.
    app.CreateMenus(1);
    const struct {
        int width, height;
        int x, y;  // of the telemetry text, 200 x 64 at (0.8, 0.9)
    } race[] = {{1000, 1000, 800, 900}, {640, 480, 440, 416}, {100, 50, 0, 0}};
    for (const auto& r : race) {
        app.LayoutMenus(r.width, r.height);
        EXPECT_EQ(app.m_Dialog.GetControl(2)->GetWidth(), 200);
        EXPECT_EQ(app.m_Dialog.GetControl(2)->GetHeight(), 450);
        const framework::Control* telemetry = app.m_Dialog.GetControl(1);
        EXPECT_EQ(telemetry->GetX(), r.x) << r.width;
        EXPECT_EQ(telemetry->GetY(), r.y) << r.width;
        EXPECT_EQ(telemetry->GetWidth(), 200);
    }
    Lua("g_nNumBikes = 3");
    app.CreateMenus(6);
    app.LayoutMenus(1000, 1000);
    EXPECT_EQ(app.m_Dialog.GetControl(302)->GetX(), 530);
    EXPECT_EQ(app.m_Dialog.GetControl(302)->GetY(), 280);
}

// The usual sizes that fit the display, and the present size, each once in
// order; an unknown display (0 x 0) limits nothing.
TEST(MenuScreenSizes, TheChoicesFitTheDisplayAndHoldThePresentSizeOnce) {
    using Sizes = std::vector<std::pair<int, int>>;
    const Sizes small = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    const struct {
        int width, height, maxWidth, maxHeight;
        Sizes expected;
    } cases[] = {
        {1024, 768, 1280, 1024, small},
        {640, 480, 1280, 1024, small},
        {900, 700, 1280, 1024, {{640, 480}, {800, 600}, {900, 700}, {1024, 768}, {1280, 1024}}},
        {1920, 1200, 1280, 1024, {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1200}}},
        {800, 600, 1680, 1050, {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1680, 1050}}},
        {800, 600, 1024, 600, {{640, 480}, {800, 600}}},
        {800, 600, 0, 0, {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1680, 1050}, {1920, 1200}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenSizeChoices(c.width, c.height, c.maxWidth, c.maxHeight), c.expected)
            << c.width << "x" << c.height << " on " << c.maxWidth << "x" << c.maxHeight;
}

// The options page's box, laid out again at each window size, lists each
// size once with the window's own selected, and nothing larger than the
// display.
TEST_F(MenuTest, TheScreenSizeBoxListsEachSizeThatFitsTheDisplayOnce) {
    app.GetFramework().m_DisplaySize = {1280, 1024};
    app.CreateMenus(kMenuOptions);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1024, 768}, std::pair{1000, 700}}) {
        app.LayoutMenus(width, height);
        const framework::ComboBox* box = app.m_Dialog.GetComboBox(19);
        std::vector<std::string> items;
        for (int i = 0; i < box->GetNumItems(); ++i)
            items.push_back(box->GetItem(i)->text);
        const std::string present = std::to_string(width) + "x" + std::to_string(height);
        std::vector<std::string> expected = {"640x480", "800x600", "1024x768", "1280x1024"};
        if (width == 1000) expected.insert(expected.begin() + 2, present);
        EXPECT_EQ(items, expected) << present;
        EXPECT_EQ(box->GetSelectedItem()->text, present);
        EXPECT_EQ(box->GetSelectedData(), 1);
    }
}

class TrackPageTest : public MenuTest {
protected:
    void Tracks(const std::vector<std::string>& files) {
        for (const std::string& file : files)
            WriteFile("tracks/" + file, "x");
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        const framework::ListBox* list = app.m_Dialog.GetListBox(15);
        for (int i = 0; i < list->GetSize(); ++i)
            items.push_back(list->GetItem(i)->text);
        return items;
    }
};

TEST_F(TrackPageTest, TheWantedTrackIsSelectedAndNamed) {
    Tracks({"Alpha.tra", "beta.tra", "beta.dat", "gamma.tra", "gamma.dat"});
    const struct {
        const char* wanted;
        int index;
        const char* path;
    } cases[] = {
        {"nil", 0, "tracks/alpha.tra"}, {"-1", 1, "tracks/beta.tra"},  {"2", 2, "tracks/gamma.tra"},
        {"9", 2, "tracks/gamma.tra"},   {"-5", 0, "tracks/alpha.tra"},
    };
    for (const auto& c : cases) {
        Lua(std::string("g_nTrackMenuIndex = ") + c.wanted + "; g_pszTrackFilename = nil");
        app.CreateMenus(5);
        EXPECT_EQ(Items(),
                  (std::vector<std::string>{"alpha.tra", "beta.tra ...Ready", "gamma.tra ...Ready"}));
        EXPECT_EQ(Number("g_nTrackMenuIndex"), c.index) << c.wanted;
        EXPECT_EQ(String("g_pszTrackFilename"), c.path) << c.wanted;
        EXPECT_EQ(app.m_Dialog.GetText(8), FileStem(c.path)) << c.wanted;
    }
}

TEST_F(TrackPageTest, WithoutReadyTracksTheFirstIsTaken) {
    Tracks({"one.tra", "two.tra"});
    Lua("g_nTrackMenuIndex = -1");
    app.CreateMenus(5);
    EXPECT_EQ(Number("g_nTrackMenuIndex"), 0);
    EXPECT_EQ(String("g_pszTrackFilename"), "tracks/one.tra");
}

TEST_F(TrackPageTest, AnEmptyTracksFolderLeavesTheGlobalsAlone) {
    Lua("g_nTrackMenuIndex = 3; g_pszTrackFilename = 'tracks/kept.tra'");
    app.CreateMenus(5);
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Number("g_nTrackMenuIndex"), 3);
    EXPECT_EQ(String("g_pszTrackFilename"), "tracks/kept.tra");
    app.OnMenuEvent(0, 16, app.m_Dialog.GetControl(16));  // Next on an empty list: nothing
    EXPECT_EQ(String("g_pszTrackFilename"), "tracks/kept.tra");
}

TEST_F(TrackPageTest, TheChosenTracksPreviewIsLoaded) {
    Tracks({"hill.tra", "flat.tra"});
    gfx::Image image(64, 32);
    ASSERT_TRUE(gfx::SaveImageToFile("tracks/hill.bmp", image, gfx::ImageFileType::Bmp));
    Lua("g_nTrackMenuIndex = 1");
    app.CreateMenus(5);
    ASSERT_NE(app.m_pPreviewTexture, nullptr);
    EXPECT_EQ(app.m_nPreviewWidth, 64);
    EXPECT_EQ(app.m_nPreviewHeight, 32);
    app.OnMenuEvent(0, 17, app.m_Dialog.GetControl(17));  // Prev: flat.tra has no image
    EXPECT_EQ(String("g_pszTrackFilename"), "tracks/flat.tra");
    EXPECT_EQ(app.m_pPreviewTexture, nullptr);
}

// Before any choice (-1) the page preselects the scene's present track
// (the start script's default is long.tra), not the first ready one; a
// choice made earlier wins.
TEST_F(TrackPageTest, WithNoChoiceYetThePresentTrackIsPreselected) {
    Tracks({"fast.tra", "fast.dat", "long.tra", "short.tra", "short.dat"});
    const struct {
        const char* index;
        const char* present;
        const char* path;
    } cases[] = {
        {"-1", "'tracks/long.tra'", "tracks/long.tra"},
        {"-1", "'tracks/LONG.TRA'", "tracks/long.tra"},
        {"-1", "'tracks\\\\short.tra'", "tracks/short.tra"},
        {"-1", "'tracks/gone.tra'", "tracks/fast.tra"},
        {"-1", "nil", "tracks/fast.tra"},
        {"0", "'tracks/long.tra'", "tracks/fast.tra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.present);
        Lua(std::string("g_nTrackMenuIndex = ") + c.index + "; g_pszTrackFilename = " + c.present);
        app.CreateMenus(kMenuTrack);
        EXPECT_EQ(String("g_pszTrackFilename"), c.path);
        const framework::ListBox* list = app.m_Dialog.GetListBox(kMenuTrackList);
        EXPECT_EQ(Number("g_nTrackMenuIndex"), list->GetSelectedIndex());
        EXPECT_EQ(app.m_Dialog.GetText(kMenuTrackName), FileStem(c.path));
    }
}

// The preview belongs to the track page: every other page (the bike and
// rider pages the Back button leads to, the race) is drawn without it.
TEST_F(TrackPageTest, ThePreviewGoesWithTheTrackPage) {
    Tracks({"hill.tra"});
    ASSERT_TRUE(gfx::SaveImageToFile("tracks/hill.bmp", gfx::Image(64, 32), gfx::ImageFileType::Bmp));
    // The preview's shadow panel drawn by one overlay.
    const auto shadowPanels = [this] {
        device.ClearCalls();
        device.BeginScene();
        app.RenderMenuOverlay(0.01f);
        device.EndScene();
        int panels = 0;
        for (const DrawnRectangle& drawn : DrawnRectangles())
            panels += drawn.color == 0xDF7F7F7Fu ? 1 : 0;
        return panels;
    };
    const int kinds[] = {kMenuRider,      kMenuBike,      kMenuOptions,    kMenuDetails,
                         kMenuAdvancedAI, kInterfaceRace, kInterfaceEmpty, kInterfaceNone};
    for (const int kind : kinds) {
        app.CreateMenus(kMenuTrack);
        ASSERT_NE(app.m_pPreviewTexture, nullptr);
        EXPECT_EQ(shadowPanels(), 1);
        app.CreateMenus(kind);
        EXPECT_EQ(app.m_pPreviewTexture, nullptr) << kind;
        EXPECT_EQ(shadowPanels(), 0) << kind;
    }
}

// The details page with the most bikes: every control and every opened
// list stays inside the window, no two controls overlap, and each column
// head is centred over its column, at the usual window sizes.
TEST_F(MenuTest, TheFullDetailsPageFitsItsWindowWithHeadsOverTheirColumns) {
    WriteAIFile("ai/evolution_hills.nn", "e", 3);
    Lua("g_nNumBikes = 20; g_bPlayer = 1");
    app.CreateMenus(kMenuDetails);
    const auto inside = [](const gfx::Rect& r, int width, int height) {
        return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
    };
    const auto overlap = [](const gfx::Rect& a, const gfx::Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{640, 480}, std::pair{1920, 1200}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        app.LayoutMenus(width, height);
        std::vector<const framework::Control*> page = {app.m_Dialog.GetControl(kMenuGo),
                                                       app.m_Dialog.GetControl(kMenuBack)};
        for (int id : {30, 28, 29})
            page.push_back(app.m_Dialog.GetControl(id));
        for (int row = 0; row < kMenuMaxBikes; ++row)
            for (int base : {kMenuDetailsLabel, kMenuDetailsAI, kMenuDetailsBike, kMenuDetailsRider})
                page.push_back(app.m_Dialog.GetControl(base + row));
        for (std::size_t i = 0; i < page.size(); ++i) {
            ASSERT_NE(page[i], nullptr) << i;
            const gfx::Rect box = page[i]->GetBoundingBox();
            EXPECT_TRUE(inside(box, width, height)) << page[i]->GetID();
            for (std::size_t j = i + 1; j < page.size(); ++j)
                EXPECT_FALSE(overlap(box, page[j]->GetBoundingBox()))
                    << page[i]->GetID() << " and " << page[j]->GetID();
            if (page[i]->GetType() == ControlType::ComboBox) {
                const auto* box = static_cast<const framework::ComboBox*>(page[i]);
                EXPECT_TRUE(inside(box->DropdownRect(), width, height)) << page[i]->GetID();
            }
        }
        for (const auto& [head, column] : {std::pair{30, 251}, std::pair{28, 300}, std::pair{29, 350}}) {
            const gfx::Rect a = app.m_Dialog.GetControl(head)->GetBoundingBox();
            const gfx::Rect b = app.m_Dialog.GetControl(column)->GetBoundingBox();
            EXPECT_EQ(a.left, b.left) << head;
            EXPECT_EQ(a.right, b.right) << head;
        }
        // The AI column is the widest: its names are the longest.
        EXPECT_GT(app.m_Dialog.GetControl(251)->GetWidth(), app.m_Dialog.GetControl(300)->GetWidth());
    }
}

// The menus' texts measured as the dialog draws them.
class TextFitTest : public MenuTest {
protected:
    TextFitTest() : m_fit(app.m_Dialog) {}
    TextFit m_fit;
};

// Every page at 800 x 600 and at the smallest window the game allows, with
// the longest texts it puts there: no text is cut.
TEST_F(TextFitTest, EveryTextOfEveryPageFitsItsControlAndTheWindow) {
    WriteAIFile("ai/evolution_hills.nn", "e", 3);
    WriteFile("tracks/jumps.tra", "x");
    WriteFile("tracks/jumps.dat", "x");
    WriteFile("TrainingSet/training.sav", std::string(100 * 70000, 'x'));
    Lua("g_nNumBikes = 20; g_bPlayer = 0; g_pszTSFileName = 'TrainingSet/training.sav';"
        "g_pszPlayerName = 'Player'; g_pszAIFileName = 'ai/default.nn'");
    Lua(std::string("dofile('") + ZD_SOURCE_DIR +
        "/data/scripts/bikes.lua')");  // the bikes' and riders' names
    const struct {
        int id;
        const char* text;
    } raceTexts[] = {
        {1, "Rpm 13500 Gear 6\nSpeed 250 km/h.\n"},
        {kStaticSpeedFactor, " X 10.0\n"},
        {kStaticPaused, "PAUSED\n"},
    };
    // The Advanced AI page's longest lines.
    const char* const advancedAILines[] = {
        "ai/evolution_hills.nn cannot be optimized: its plug-in offers no weights (it evolves itself). "
        "Choose "
        "garace.nn or another network file.",
        "Rebuild All went through the folder tracks (6 tracks): without a side file (.dat) still, see the "
        "log: "
        "fast.tra, hills.tra, jumps.tra, long.tra, mixed.tra, short.tra.",
        "Left the genetic algorithm's race: every generation that ended saved its weights into "
        "ai/evolution_hills.nn; LapTimes/Results.txt holds the results."};
    for (const auto& [width, height] : {std::pair{kMenuMinWidth, kMenuMinHeight}, std::pair{800, 600},
                                        std::pair{1024, 768}, std::pair{1280, 1024}}) {
        for (int kind : {static_cast<int>(kInterfaceRace), +kMenuBike, +kMenuRider, +kMenuTrack,
                         +kMenuDetails, +kMenuAdvancedAI, +kMenuOptions}) {
            SCOPED_TRACE("page " + std::to_string(kind) + " at " + std::to_string(width) + "x" +
                         std::to_string(height));
            app.CreateMenus(kind);
            // The longest name of the shipped plug-ins (the test's folder has none).
            if (framework::ComboBox* plugins = app.m_Dialog.GetComboBox(107))
                plugins->AddItem("evolution.release.so", 1);
            if (kind == kInterfaceRace)
                for (const auto& [id, text] : raceTexts)
                    app.m_Dialog.SetText(id, text);
            app.LayoutMenus(width, height);
            EXPECT_EQ(m_fit.ClippedTexts(width, height), std::vector<std::string>{});
            EXPECT_EQ(m_fit.ClippedComboItems(width, height), std::vector<std::string>{});
            if (kind != kMenuAdvancedAI) continue;
            for (const char* line : advancedAILines) {
                app.m_Dialog.SetText(kMenuAdvancedAIMessage, line);
                EXPECT_EQ(m_fit.ClippedTexts(width, height), std::vector<std::string>{});
            }
        }
    }
}

// The loading screen's text, what the work behind it writes (its longest
// forms), stands whole above the progress bar (0.45 of the window's height
// down) on the interfaces whose scenes queue such work, at every window size
// the options offer.
TEST_F(TextFitTest, TheLoadingTextOfEachJobFitsAboveTheProgressBar) {
    const char* const jobTexts[] = {
        "Generating ai/menumade.nn\nfrom TrainingSet/training.sav (429761 samples)\n"
        "with evolution.release.so: Escape stops it",
        "Processing Training Set...\ntracks/jumps.tra",
        "Generating Shadow Data...\njumps Perimeter\n",
        "Training the motion predictor (100%).",
        "R BP SubIA 19 (123456,234567)\nai/Evolution_jumps.nn",
        "Recreate All Tracks...",
    };
    for (const auto& [width, height] : {std::pair{kMenuMinWidth, kMenuMinHeight}, std::pair{800, 600},
                                        std::pair{1024, 768}, std::pair{1280, 1024}}) {
        for (int kind : {+kInterfaceRace, +kInterfaceEmpty, +kMenuAdvancedAI}) {
            app.CreateMenus(kind);
            app.LayoutMenus(width, height);
            for (const char* text : jobTexts) {
                SCOPED_TRACE(std::string(text) + " on " + std::to_string(kind) + " at " +
                             std::to_string(width) + "x" + std::to_string(height));
                app.m_Dialog.SetText(kStaticLoading, text);
                for (const std::string& cut : m_fit.ClippedTexts(width, height))
                    EXPECT_EQ(cut.find(text), std::string::npos) << cut;
                EXPECT_LE(app.m_Dialog.GetControl(kStaticLoading)->GetBoundingBox().bottom,
                          height * 45 / 100);
            }
        }
    }
}

// The debug display (Left Ctrl + Left Shift + D) writes its lines on the
// race screen; switched on there, it stays off the menu pages.
TEST_F(MenuTest, TheDebugTextStaysOffTheMenuPages) {
    app.m_bDebugDisplay = 1;
    const struct {
        int kind;
        bool shown;
    } cases[] = {{kInterfaceRace, true},   {kInterfaceEmpty, true}, {kMenuBike, false},
                 {kMenuRider, false},      {kMenuTrack, false},     {kMenuDetails, false},
                 {kMenuAdvancedAI, false}, {kMenuOptions, false}};
    for (const auto& c : cases) {
        app.CreateMenus(c.kind);
        Frame(0.01f);
        const std::string overlay = app.m_Dialog.GetText(kStaticOverlay);
        EXPECT_EQ(overlay.find("Skinning using") != std::string::npos, c.shown) << c.kind << ": " << overlay;
    }
}

// The game's menu scene (its start script) with the staged models.
class MenuSceneTest : public AppTest {
protected:
    static void CopyMenuScene() {
        CopyFolders(ZD_STAGE_DIR, {"models", "skinning"});
        for (const char* script : {"zandrift.lua", "bikes.lua"}) {
            std::string text;
            ASSERT_TRUE(
                platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/scripts/" + script, text));
            WriteFile(std::string("scripts/") + script, text);
        }
    }
};

// The game's menu scene draws its showroom bike and rider on the bike and
// rider pages only: on the track page they would cover the preview, on the
// other pages the controls.
TEST_F(MenuSceneTest, TheShowroomStandsOnTheBikeAndRiderPagesOnly) {
    CopyMenuScene();
    if (HasFatalFailure()) return;
    Start("scripts/zandrift.lua");
    const auto drawn = [this] {
        int meshes = 0;
        for (int i = 0; i < app.m_pMesh.GetSize(); ++i)
            if (app.m_pMesh[i] && (app.m_pMesh[i]->GetFlags() & MeshFlags::kRender)) ++meshes;
        return meshes;
    };
    const struct {
        int page, meshes;  // a bike and a rider, or nothing
    } cases[] = {{kMenuBike, 2},    {kMenuTrack, 0},      {kMenuRider, 2}, {kMenuOptions, 0},
                 {kMenuDetails, 0}, {kMenuAdvancedAI, 0}, {kMenuBike, 2}};
    for (const auto& c : cases) {
        Lua("ShowPage(" + std::to_string(c.page) + ")");
        Frame(0.01f);
        EXPECT_EQ(app.m_nInterfaceKind, c.page);
        EXPECT_EQ(drawn(), c.meshes) << c.page;
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
}

// The Advanced AI page's GO buttons (bNext 2 after g_nTraining 2 or 3)
// start their scenes; its own GO and Back lead to the options page. Both
// get back the "Yes !" choice their button overwrote; the optimising hands the chosen AI file to the genetic
// algorithm's race. The page shows the message line, which leaving the page clears.
TEST_F(MenuSceneTest, TheAdvancedAIPagesGoButtonsStartTheirScenes) {
    CopyMenuScene();
    if (HasFatalFailure()) return;
    Start("scripts/zandrift.lua",
          "g_nMenuPage = 7 g_nTraining = 1 g_pszAdvancedAIMessage = 'Wrote ai/x.nn.'");
    EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), "Wrote ai/x.nn.");
    const struct {
        const char* press;
        const char* script;  // the scene started; null: none
        int page, training;
    } cases[] = {
        {"g_nTraining = 2 bNext = 2", "scripts/generateai.lua", 7, 1},
        {"g_nTraining = 3 g_pszGAAIFile = 'ai/tuned.nn' bNext = 2", "scripts/garace.lua", 7, 1},
        {"g_nTraining = 1 bNext = 1", nullptr, kMenuOptions, 1},
        {"g_nTraining = 0 bBack = 1", nullptr, kMenuOptions, 0},
    };
    for (const auto& c : cases) {
        Lua("ShowPage(7) g_pszAdvancedAIMessage = 'old' " + std::string(c.press));
        app.m_szScript = "scripts/zandrift.lua";
        Frame(0.01f);
        EXPECT_EQ(app.m_szScript, c.script ? c.script : "scripts/zandrift.lua") << c.press;
        EXPECT_EQ(app.m_nInterfaceKind, c.page) << c.press;
        EXPECT_EQ(Global("g_nTraining"), c.training) << c.press;
        EXPECT_EQ(GlobalText("g_pszAdvancedAIMessage"), "") << c.press;
        app.m_nRecreateCountdown = 0;
    }
    EXPECT_EQ(GlobalText("g_pszGAAIFile"), "ai/tuned.nn");
    EXPECT_EQ(Global("g_bGAFromMenu"), 1);
    // Back from the race (Escape), the page's line says what it left.
    Lua("g_nMenuPage = 7");
    app.RequestRecreate("scripts/zandrift.lua");
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.01f);
    EXPECT_EQ(app.m_nInterfaceKind, kMenuAdvancedAI);
    EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage),
              "Left the genetic algorithm's race: every generation that ended saved its weights into "
              "ai/tuned.nn; LapTimes/Results.txt holds the results.");
    EXPECT_EQ(Global("g_bGAFromMenu"), 0);
    // The bike page's Back, a function target too, ends the program as a close does.
    Lua("ShowPage(3) bBack = 1");
    Frame(0.01f);
    EXPECT_EQ(app.m_bQuit, 1);
    EXPECT_EQ(app.m_nExitStatus, 0);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
}

// The preview sits centred above the bottom tenth of the window, also when
// the image is wider than the window.
TEST(MenuPreview, ThePreviewIsCentredAboveTheBottomTenth) {
    const struct {
        int width, height, w, h;
        float x, y;
    } cases[] = {{640, 480, 64, 32, 288.5f, 400.5f}, {400, 300, 512, 256, -55.5f, 14.5f}};
    for (const auto& c : cases) {
        const auto [x, y] = PreviewOrigin(c.width, c.height, c.w, c.h);
        EXPECT_FLOAT_EQ(x, c.x) << c.width;
        EXPECT_FLOAT_EQ(y, c.y) << c.width;
    }
}

// The track page at every size the options offer, the smallest window in
// either direction, and a preview as the shipped tracks have it and one of
// the largest: the preview and its shadow keep off the list and the
// buttons and stay in the window; where the list is not in the way the
// preview stays centred.
TEST_F(TrackPageTest, ThePreviewKeepsOffTheListAndTheButtons) {
    app.CreateMenus(kMenuTrack);
    const auto overlap = [](float l, float t, float r, float b, const gfx::Rect& c) {
        return l < static_cast<float>(c.right) && static_cast<float>(c.left) < r &&
               t < static_cast<float>(c.bottom) && static_cast<float>(c.top) < b;
    };
    const std::pair<int, int> windows[] = {{640, 480},   {800, 600}, {1024, 768}, {1280, 1024}, {1680, 1050},
                                           {1920, 1200}, {700, 520}, {1100, 480}, {640, 1000}};
    int moved = 0;
    for (const auto& [width, height] : windows) {
        app.LayoutMenus(width, height);
        const gfx::Rect list = app.m_Dialog.GetControl(kMenuTrackList)->GetBoundingBox();
        for (int image : {256, 512}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(image));
            const SPreviewPlace p = PlacePreview(width, height, image, image, list);
            const float shadowX = kPreviewShadowX * static_cast<float>(width);
            const float shadowY = kPreviewShadowY * static_cast<float>(height);
            // The preview with its shadow.
            const float l = p.x - shadowX, t = p.y, r = p.x + p.w, b = p.y + p.h + shadowY;
            EXPECT_EQ(p.w, p.h);
            for (int id : {+kMenuTrackList, 16, 17, 18, 82, +kMenuGo, +kMenuBack})
                EXPECT_FALSE(overlap(l, t, r, b, app.m_Dialog.GetControl(id)->GetBoundingBox())) << id;
            const auto [x, y] = PreviewOrigin(width, height, image, image);
            if (!overlap(x - shadowX, y, x + static_cast<float>(image),
                         y + static_cast<float>(image) + shadowY, list)) {
                EXPECT_EQ(p.x, x);
                EXPECT_EQ(p.y, y);
                EXPECT_EQ(p.w, static_cast<float>(image));
                continue;
            }
            ++moved;
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(b, static_cast<float>(height));
        }
    }
    EXPECT_GE(moved, 3);
    // Without a list (an empty rectangle) the preview stays where it was,
    // also when it is larger than the window.
    const SPreviewPlace alone = PlacePreview(400, 300, 512, 512, {});
    EXPECT_EQ(alone.x, PreviewOrigin(400, 300, 512, 512).first);
    EXPECT_EQ(alone.w, 512.0f);
}

TEST_F(MenuTest, OnlyAIFilesOfVersionThreeCount) {
    WriteAIFile("ai/first.nn", "first", 3);
    WriteAIFile("ai/old.nn", "old", 2);
    WriteFile("ai/short.nn", "tiny");
    WriteAIFile("ai/second.nn", "second", 3);
    std::string name;
    EXPECT_EQ(IsValidNNFile("ai/first.nn", &name), 1);
    EXPECT_EQ(name, "first");
    EXPECT_EQ(IsValidNNFile("ai/missing.nn"), 0);
    const struct {
        int n;
        const char* file;
    } cases[] = {
        {1, "ai/first.nn"}, {2, "ai/second.nn"}, {0, "ai/first.nn"}, {3, "ai/first.nn"}, {-1, "ai/first.nn"}};
    for (const auto& c : cases)
        EXPECT_EQ(FindAIFile(c.n), c.file) << c.n;
}

TEST_F(MenuTest, NoAIFilesGiveNoName) {
    EXPECT_EQ(FindAIFile(1), "");
}

TEST_F(MenuTest, DetailsRowsPresetTheirChoices) {
    WriteAIFile("ai/a.nn", "a", 3);
    WriteAIFile("ai/b.nn", "b", 3);
    Lua("Bikes = {{name = 'Bike One'}, {name = 'Two'}}");
    Lua("g_nNumBikes = 3; g_bPlayer = 1; g_nAIMenuIndex = {1, 'ai/b.nn', 5};"
        "g_nBikeMenuIndex = {2, 3}; g_nBikerMenuIndex = {4}");
    app.CreateMenus(6);
    EXPECT_EQ(app.m_Dialog.GetControl(250)->GetType(), ControlType::Static);
    EXPECT_EQ(app.m_Dialog.GetText(250), "Human Player");
    EXPECT_EQ(app.m_Dialog.GetText(201), "Bike 2");
    const framework::ComboBox* ai = app.m_Dialog.GetComboBox(251);
    ASSERT_EQ(ai->GetNumItems(), 2);
    EXPECT_EQ(ai->GetSelectedItem()->text, "b.nn");
    // The preselection is written back as the file's position.
    EXPECT_EQ(Number("g_nAIMenuIndex[2]"), 2);
    const framework::ComboBox* bike = app.m_Dialog.GetComboBox(301);
    ASSERT_EQ(bike->GetNumItems(), 5);
    EXPECT_EQ(bike->GetItem(0)->text, "Bike One");
    EXPECT_EQ(bike->GetSelectedData(), 3);
    EXPECT_EQ(app.m_Dialog.GetComboBox(350)->GetSelectedData(), 4);

    Lua("g_nNumBikes = 0");
    app.CreateMenus(6);
    EXPECT_EQ(app.m_Dialog.GetControl(200), nullptr);
    EXPECT_NE(app.m_Dialog.GetControl(30), nullptr);
}

class DetailsChoiceTest : public MenuTest {
protected:
    // Opens the box's list and clicks its item `item` (one of the rows the
    // list shows from its top).
    void ChooseWithTheMouse(const framework::ComboBox& box, int item) {
        ClickAt(box.GetBoundingBox());
        ASSERT_TRUE(box.IsOpened());
        const framework::FontNode* font = app.m_Dialog.GetFont(box.GetElement(2)->fontIndex);
        ASSERT_NE(font, nullptr);
        const gfx::Rect list = box.DropdownRect();
        const int top = list.top + 4 + item * font->height;
        ASSERT_LE(top + font->height, list.bottom - 4);
        ClickAt({list.left, top, list.right, top + font->height});
        EXPECT_FALSE(box.IsOpened());
    }
};

// Twenty rows chosen with the mouse, lists opening downward and upward: OK
// and a new page show every row's choice, which the tables hold.
TEST_F(DetailsChoiceTest, TheDetailsPageKeepsEveryRowsChoice) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        WriteAIFile(std::string("ai/") + name + ".nn", name, 3);
    Lua("g_nNumBikes = 20; g_bPlayer = 0");
    const struct {
        int base;
        const char* table;
    } columns[] = {{kMenuDetailsAI, "g_nAIMenuIndex"},
                   {kMenuDetailsBike, "g_nBikeMenuIndex"},
                   {kMenuDetailsRider, "g_nBikerMenuIndex"}};
    int pass = 0;
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Lua("g_nAIMenuIndex = {}; g_nBikeMenuIndex = {}; g_nBikerMenuIndex = {}");
        app.CreateMenus(kMenuDetails);
        app.LayoutMenus(width, height);
        // Item 1, 2 or 3 (the first is preselected); the list shows them all.
        const auto wanted = [&](int row, int column) { return 1 + (row + column + pass) % 3; };
        bool upward = false;
        for (int row = 0; row < kMenuMaxBikes; ++row)
            for (int column = 0; column < 3; ++column) {
                const framework::ComboBox* box = app.m_Dialog.GetComboBox(columns[column].base + row);
                ASSERT_NE(box, nullptr);
                ChooseWithTheMouse(*box, wanted(row, column));
                upward |= box->DropdownRect().top < box->GetY();
            }
        EXPECT_TRUE(upward);
        Lua("bNext = 0");
        app.MsgProc(input::wm::kKeyDown, 13, 0, nullptr);
        EXPECT_EQ(Global("bNext"), 1);
        app.CreateMenus(kMenuDetails);
        for (int row = 0; row < kMenuMaxBikes; ++row)
            for (int column = 0; column < 3; ++column) {
                SCOPED_TRACE(row * 10 + column);
                const std::string element =
                    std::string(columns[column].table) + "[" + std::to_string(row + 1) + "]";
                EXPECT_EQ(Number(element.c_str()), wanted(row, column) + 1);
                EXPECT_EQ(app.m_Dialog.GetComboBox(columns[column].base + row)->GetSelectedIndex(),
                          wanted(row, column));
            }
        ++pass;
    }
}

// The page lists AI files by their lower-cased names; a saved choice names
// its file in whatever case it was written (older settings kept the case of
// the name on disk) and still finds it.
TEST_F(MenuTest, ASavedAIFileIsPreselectedWhateverTheCaseOfItsName) {
    WriteAIFile("ai/Alpha.nn", "a", 3);
    WriteAIFile("ai/BRAVO.nn", "b", 3);
    WriteAIFile("ai/charlie.nn", "c", 3);
    const struct {
        const char* saved;
        int position;
    } cases[] = {
        {"ai/Alpha.nn", 1},   {"ai/alpha.nn", 1},   {"AI/ALPHA.NN", 1},   {"ai/BRAVO.nn", 2},
        {"ai/Bravo.nn", 2},   {"ai/charlie.nn", 3}, {"ai/CHARLIE.NN", 3}, {"ai\\Charlie.nn", 3},
        {"ai/missing.nn", 1},  // a file no longer there: the first one
    };
    for (const auto& c : cases) {
        Lua(std::string("g_nNumBikes = 1; g_bPlayer = 0; g_nAIMenuIndex = {[[") + c.saved + "]]}");
        app.CreateMenus(kMenuDetails);
        const framework::ComboBox* ai = app.m_Dialog.GetComboBox(kMenuDetailsAI);
        ASSERT_EQ(ai->GetNumItems(), 3);
        EXPECT_EQ(ai->GetSelectedData(), c.position) << c.saved;
        EXPECT_EQ(Number("g_nAIMenuIndex[1]"), c.position) << c.saved;
    }
    EXPECT_EQ(app.m_Dialog.GetComboBox(kMenuDetailsAI)->GetItem(1)->text, "bravo.nn");
    EXPECT_EQ(FindAIFile(2), "ai/bravo.nn");  // the spelling the settings save
}

// Rebuilding the bike page gives back the camera globals it was built from.
TEST_F(MenuTest, RebuildingTheBikePageKeepsTheCamera) {
    for (int value = -100; value <= 100; ++value) {
        const double angle = value * 3.14159265358979 / 201.0;
        const double direction = (value / 2) / 25.0;
        Lua("g_vAngle = " + std::to_string(angle) + "; g_vDir = " + std::to_string(direction));
        app.CreateMenus(3);
        const double first = Global("g_vAngle");
        app.CreateMenus(3);
        EXPECT_FLOAT_EQ(Global("g_vAngle"), first) << value;
        EXPECT_NEAR(first, angle, 1e-5) << value;
        EXPECT_EQ(app.m_Dialog.GetSlider(4)->GetValue(), value / 2) << value;
    }
    EXPECT_EQ(app.m_Dialog.GetControl(4)->GetType(), ControlType::Slider);
}

}  // namespace
