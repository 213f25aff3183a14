// The game in a real X window on a private Xvfb server, driven with
// synthetic pointer clicks and key presses: every menu page, a race and back,
// window resizes, the screen-size choice and the full-screen toggle. The
// controls are found from the layouts the game lists (ZANDRIFT_LIST_CONTROLS),
// so the clicks follow the layout code. Screenshots of the pages go to
// "shots/" in the test's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "xvfbfixture.h"

namespace {

using namespace xvfbtest;

// Every relatively placed control of `after` sits where `before` had it,
// scaled to the new window size; pixel-sized ones keep their size.
void ExpectScaledLayout(const PageLayout& before, const PageLayout& after) {
    ASSERT_EQ(before.kind, after.kind);
    ASSERT_GT(before.width, 0);
    const double sx = static_cast<double>(after.width) / before.width;
    const double sy = static_cast<double>(after.height) / before.height;
    EXPECT_EQ(before.controls.size(), after.controls.size());
    for (const auto& [id, old] : before.controls) {
        const auto it = after.controls.find(id);
        ASSERT_NE(it, after.controls.end()) << "control " << id;
        const ControlRect& now = it->second;
        EXPECT_NEAR(now.x, old.x * sx, 2.0) << "control " << id;
        EXPECT_NEAR(now.y, old.y * sy, 2.0) << "control " << id;
        const bool pixelSized = now.width == old.width && now.height == old.height;
        if (!pixelSized) {
            EXPECT_NEAR(now.width, old.width * sx, 2.0) << "control " << id;
            EXPECT_NEAR(now.height, old.height * sy, 2.0) << "control " << id;
        }
        if (now.visible) {
            EXPECT_LT(now.x, after.width) << "control " << id << " is outside the window";
            EXPECT_LT(now.y, after.height) << "control " << id << " is outside the window";
        }
    }
}

TEST_F(FrontEndXvfbTest, EveryPageIntoARaceAndBackOutThenQuit) {
    std::map<std::string, gfx::Image> shots;
    PageLayout page = Start();
    shots["1-bike"] = Shoot("1-bike");
    // The showroom shows the chosen bike: another one after "Next Bike".
    ClickControl(page, kNextBike);
    EXPECT_GT(DifferingFraction(shots["1-bike"], Shoot("1-next-bike", ChangedFrom(shots["1-bike"], 0.01))),
              0.01)
        << "Next Bike showed no other bike";
    m_driver->Key("Return");  // the GO button's hot key
    page = Expect(kRider);
    // The player's name takes typed text (the settings file shows it at the end).
    ClickControl(page, kPlayerName);
    for (const char* key : {"End", "z", "x"})
        m_driver->Key(key);
    // Each page's shot is taken once the window shows something else than
    // every page shot before it (all but `same`, the shots of this very
    // page): the game lists a page before it draws it, and a click may lead
    // on before a listed page was ever shown.
    const auto shootPage = [&](const std::string& name, const std::set<std::string>& same = {}) {
        std::vector<gfx::Image> others;
        for (const auto& [earlier, image] : shots)
            if (!same.contains(earlier)) others.push_back(image);
        shots[name] = Shoot(name, ChangedFromEach(std::move(others)));
    };
    shootPage("2-rider");
    page = Press(page, kGo, kTrack);
    shootPage("3-track");
    page = Press(page, kOptionsButton, kOptions);
    shootPage("4-options");
    page = Press(page, kDetailsButton, kDetails);
    shootPage("5-details");
    page = Press(page, kGo, kOptions);
    page = Press(page, kAdvancedAIButton, kAdvancedAI);
    shootPage("6-advanced-ai");
    page = Press(page, kGo, kOptions);
    page = Press(page, kGo, kTrack);  // options return to the page they were opened from

    // GO on the track page loads the race scene with the race interface.
    Press(page, kGo, kRace, kRaceSeconds);
    ASSERT_TRUE(WaitForTime(1.0));  // the race has run a while
    shootPage("7-race");
    page = HoldUntilPage("Escape", kTrack, kRaceSeconds);
    shootPage("8-track-after-race", {"3-track"});

    m_driver->Key("Escape");  // the Back button's hot key
    page = Expect(kRider);
    page = Press(page, kBack, kBike);
    ClickControl(page, kBack);  // "Exit" on the bike page
    ExpectCleanExit();
    const std::string settings = ReadText("install/scripts/config.lua");
    EXPECT_NE(settings.find("g_pszPlayerName = \"Playerzx\";"), std::string::npos) << settings;

    for (const auto& [name, image] : shots) {
        ASSERT_FALSE(image.Empty()) << name;
        EXPECT_GT(ColourCount(image), 8) << name << " is blank";
    }
    // Each page looks different from every other; the track page after the
    // race is the same page as before it.
    for (auto a = shots.begin(); a != shots.end(); ++a) {
        for (auto b = std::next(a); b != shots.end(); ++b) {
            if (a->first == "3-track" && b->first == "8-track-after-race") continue;
            EXPECT_GT(DifferingFraction(a->second, b->second), 0.002) << a->first << " and " << b->first;
        }
    }
}

TEST_F(FrontEndXvfbTest, ResizingTheWindowAndChoosingAScreenSizeKeepTheMenusLaidOut) {
    const PageLayout first = Start();
    ASSERT_EQ(first.width, 1024);
    ASSERT_EQ(first.height, 768);

    // A resize through the X server, as a user's drag of the window frame.
    m_driver->Resize(800, 600);
    PageLayout page = Expect(kBike, kPageSeconds, 800, 600);
    ExpectScaledLayout(first, page);
    page = Press(page, kOptionsButton, kOptions);
    EXPECT_EQ(page.width, 800);
    const PageLayout options = page;

    // The screen-size box lists the sizes from the smallest on: the one
    // before the present size is 640x480. Choosing it resizes the window and
    // lays the page out again.
    ClickControl(options, kScreenSize);
    m_driver->Key("Up");
    page = Expect(kOptions, kPageSeconds, 640, 480);
    ExpectScaledLayout(options, page);
    const xvfbtest::WindowGeometry geometry = m_driver->Geometry();
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 480);
    Shoot("options-640x480");

    // The list stays open after a key's choice: Escape closes it and stays
    // on the page. The largest size offered is the largest usual one that
    // fits the screen: 1280x1024 (not 1680x1050 nor 1920x1200), and the
    // window fits the screen.
    m_driver->Key("Escape");
    ClickControl(page, kScreenSize);
    m_driver->Key("End");
    const PageLayout largest = Expect(kOptions, kPageSeconds, 1280, 1024);
    const xvfbtest::WindowGeometry big = m_driver->Geometry();
    EXPECT_LE(big.x + big.width, kScreenWidth);
    EXPECT_LE(big.y + big.height, kScreenHeight);
    m_driver->Key("Escape");
    ClickControl(largest, kScreenSize);
    m_driver->Key("Home");
    page = Expect(kOptions, kPageSeconds, 640, 480);
    m_driver->Key("Escape");

    // The controls answer at their new places.
    page = Press(page, kGo, kBike);
    EXPECT_EQ(page.width, 640);
    page = Press(page, kGo, kRider);
    const PageLayout track = Press(page, kGo, kTrack);
    EXPECT_EQ(track.width, 640);

    // A resize during the race: the menus it returns to take the new size.
    Press(track, kGo, kRace, kRaceSeconds);
    ASSERT_TRUE(WaitForFrame("the race", [](const RaceFrame&) { return true; }));
    m_driver->Resize(900, 700);
    Expect(kRace, kPageSeconds, 900, 700);
    page = HoldUntilPage("Escape", kTrack, kRaceSeconds, 900, 700);
    ExpectScaledLayout(track, page);
    page = Press(page, kBack, kRider);
    page = Press(page, kBack, kBike);
    // Closing the window (a window manager's close box) ends the game.
    m_driver->RequestClose();
    ExpectCleanExit();
}

TEST_F(FrontEndXvfbTest, AltEnterAndTheOptionsButtonToggleFullScreenAndTheGameKeepsRunning) {
    const PageLayout first = Start();

    // Serves the window's full-screen requests until one of the kind arrives.
    const auto awaitRequest = [this](bool enter) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPageSeconds);
        do {
            const xvfbtest::FullScreenRequests requests = m_driver->ServeFullScreenRequests();
            if (enter ? requests.enter > 0 : requests.leave > 0) return true;
            Settle(0.05);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    };
    // The next layouts up to the one at the size: all of the same page.
    const auto awaitSize = [this](int kind, int width, int height) {
        std::optional<PageLayout> page;
        do {
            page = m_game->WaitForPage(GameRun::kAnyPage, kPageSeconds);
            if (!page) {
                ADD_FAILURE() << "no layout at " << width << "x" << height << "\n" << Diagnostics();
                return PageLayout{};
            }
            EXPECT_EQ(page->kind, kind) << "the toggle changed the page";
        } while (page->width != width || page->height != height);
        return *page;
    };

    // Alt+Enter is not the GO button's Enter: the bike page stays, laid out
    // over the whole screen.
    m_driver->Key("Return", true);
    ASSERT_TRUE(awaitRequest(true)) << "Alt+Enter asked for no full screen\n" << Diagnostics();
    const PageLayout full = awaitSize(kBike, kScreenWidth, kScreenHeight);
    ExpectScaledLayout(first, full);
    Shoot("bike-full-screen");

    PageLayout page = Press(full, kGo, kRider);
    EXPECT_EQ(page.width, kScreenWidth);
    // Also while the player's name box has the keyboard.
    ClickControl(page, kPlayerName);
    m_driver->Key("Return", true);
    ASSERT_TRUE(awaitRequest(false)) << "the second Alt+Enter did not leave full screen\n" << Diagnostics();
    page = awaitSize(kRider, 1024, 768);
    EXPECT_EQ(m_driver->Geometry().width, 1024);
    EXPECT_EQ(m_driver->Geometry().height, 768);

    // The options page's button does the same.
    const PageLayout options = Press(page, kOptionsButton, kOptions);
    ClickControl(options, kFullScreenButton);
    ASSERT_TRUE(awaitRequest(true)) << "the button asked for no full screen\n" << Diagnostics();
    page = awaitSize(kOptions, kScreenWidth, kScreenHeight);
    ExpectScaledLayout(options, page);
    ClickControl(page, kFullScreenButton);
    ASSERT_TRUE(awaitRequest(false)) << "the button did not leave full screen\n" << Diagnostics();
    page = awaitSize(kOptions, 1024, 768);

    page = Press(page, kGo, kRider);  // back where the options were opened
    page = Press(page, kBack, kBike);
    ClickControl(page, kBack);
    ExpectCleanExit();
}

// A window asked for smaller than the menus are laid out for grows to the
// smallest size they fit (640 x 480); the pages are laid out at that size.
TEST_F(FrontEndXvfbTest, ATooSmallWindowGrowsToTheSmallestSizeTheMenusFit) {
    Launch({"-width:320", "-height:240"});
    PageLayout page = Expect(kBike, kStartSeconds, 640, 480);
    EXPECT_EQ(m_driver->Geometry().width, 640);
    EXPECT_EQ(m_driver->Geometry().height, 480);
    const gfx::Image bike = Shoot("smallest-bike");
    page = Press(page, kOptionsButton, kOptions);
    EXPECT_EQ(page.width, 640);
    const gfx::Image options = Shoot("smallest-options", ChangedFrom(bike));
    page = Press(page, kDetailsButton, kDetails);
    Shoot("smallest-details", ChangedFrom(options));
    m_driver->Resize(800, 600);
    page = Expect(kDetails, kPageSeconds, 800, 600);
    page = Press(page, kGo, kOptions);
    Shoot("options-800x600");
    page = Press(page, kAdvancedAIButton, kAdvancedAI);
    Shoot("advanced-ai-800x600");
    m_driver->Key("Escape");
    Expect(kOptions);
    m_driver->RequestClose();
    ExpectCleanExit();
}

// The menus with the keys alone, as the README gives them: Escape is Back
// on every page (the options pages included, and in the player's name box),
// Enter is GO (also in the name box, which keeps the typed name).
TEST_F(FrontEndXvfbTest, EscapeAndEnterAreBackAndGoOnEveryPage) {
    PageLayout page = Start();
    page = Press(page, kOptionsButton, kOptions);
    page = Press(page, kDetailsButton, kDetails);
    Shoot("keys-details");
    m_driver->Key("Escape");
    page = Expect(kOptions);
    page = Press(page, kAdvancedAIButton, kAdvancedAI);
    Shoot("keys-advanced-ai");
    m_driver->Key("Escape");
    page = Expect(kOptions);
    m_driver->Key("Escape");  // back where the options were opened
    Expect(kBike);
    m_driver->Key("Return");
    page = Expect(kRider);
    ClickControl(page, kPlayerName);
    for (const char* key : {"End", "q"})
        m_driver->Key(key);
    m_driver->Key("Return");  // keeps the name and goes on
    Expect(kTrack);
    m_driver->Key("Escape");
    page = Expect(kRider);
    ClickControl(page, kPlayerName);
    m_driver->Key("Escape");  // also while typing
    Expect(kBike);
    m_driver->Key("Escape");  // Exit
    ExpectCleanExit();
    const std::string settings = ReadText("install/scripts/config.lua");
    EXPECT_NE(settings.find("g_pszPlayerName = \"Playerq\";"), std::string::npos) << settings;
}

// The saved choices outlive a race started directly on a track that cannot
// be loaded: the menus come back with them, and Escape (Exit on the bike
// page) saves them again, not the race scene's defaults.
TEST_F(FrontEndXvfbTest, ARaceStartedWithoutItsTrackKeepsTheSavedChoices) {
    Start({"g_nNumBikes=6", "g_pszPlayerName=\"Tester\""});
    m_driver->Key("Escape");
    ExpectCleanExit();
    const std::string saved = ReadText("install/scripts/config.lua");
    ASSERT_NE(saved.find("g_nNumBikes = 6;"), std::string::npos) << saved;

    Start({"script=\"scripts/race.lua\"", "g_pszTrackFilename=\"tracks/nope.tra\""});
    Shoot("menus-after-a-missing-track");
    m_driver->Key("Escape");
    ExpectCleanExit();
    const std::string settings = ReadText("install/scripts/config.lua");
    EXPECT_NE(settings.find("g_nNumBikes = 6;"), std::string::npos) << settings;
    EXPECT_NE(settings.find("g_pszPlayerName = \"Tester\";"), std::string::npos) << settings;
    EXPECT_NE(m_game->Output().find("nope.tra"), std::string::npos) << Diagnostics();
}

// A stop signal while a message box waits for a click (here the command
// line's, on a server that can draw it): the box closes with its default
// answer, which the game reports on its output, no box window stays behind,
// and the game ends as on a close request.
class StopSignalXvfbTest : public FrontEndXvfbTest, public testing::WithParamInterface<int> {};

TEST_P(StopSignalXvfbTest, ABoxOnScreenClosesAndTheGameEndsCleanly) {
    m_game = std::make_unique<GameRun>(m_server->Display(), std::vector<std::string>{"-width:-5"},
                                       std::map<std::string, std::string>{{"ZANDRIFT_MESSAGE_BOXES", "1"}});
    ASSERT_TRUE(m_driver->WaitForWindow("Command line", kStartSeconds)) << Diagnostics();
    m_game->Signal(GetParam());
    const std::optional<int> code = m_game->WaitForExit(kStartSeconds);
    ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Diagnostics();
    EXPECT_EQ(*code, 0) << Diagnostics();
    EXPECT_NE(m_game->Output().find("[Command line] These command-line options have a missing or bad value "
                                    "and are ignored:\n-width:-5"),
              std::string::npos)
        << Diagnostics();
    EXPECT_NE(m_game->Log().find("Exit code 0x0."), std::string::npos) << Diagnostics();
    EXPECT_FALSE(m_driver->WaitForWindow("Command line", 1)) << "the box stayed on the screen";
}

// The game has caught a stop signal before the AI plug-in opens a box (the
// command line sends the signal before the race's riders get their AI file,
// which does not exist): the plug-in's own copy of the message service sees
// the stop, answers headless and the game ends, with no box waiting for a
// click.
TEST_F(FrontEndXvfbTest, APlugInsBoxAfterAStopWaitsForNobody) {
    m_game = std::make_unique<GameRun>(
        m_server->Display(),
        std::vector<std::string>{
            "script=\"scripts/airace.lua\"", "g_pszAIFile=\"ai/missing.nn\"",
            "if not g_bStopSent then g_bStopSent = 1; io.popen(\"kill -TERM $PPID\"):close() end"},
        std::map<std::string, std::string>{{"ZANDRIFT_MESSAGE_BOXES", "1"}});
    const std::optional<int> code = m_game->WaitForExit(kStartSeconds);
    ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Diagnostics();
    EXPECT_NE(m_game->Output().find("[Error] File ai/missing.nn not found"), std::string::npos)
        << Diagnostics();
    EXPECT_FALSE(m_driver->WaitForWindow("Error", 1)) << "the plug-in's box stayed on the screen";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalXvfbTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
