// The staged game in a real X window on a private Xvfb server whose window,
// or whose whole display, goes away under it while the menus show: what a
// failing window manager, a forced close from another client or a crashed
// X server leaves a game with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/Zandrift/frontend/xvfb/xvfbfixture.h"
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace xvfbtest {
namespace {

constexpr char kSettingsFile[] = "install/scripts/config.lua";

// Destroys the window from a connection of its own, as `xdotool
// windowclose` does.
void DestroyFromAnotherClient(const std::string& displayName, unsigned long window) {
    ::Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_NE(display, nullptr) << displayName;
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
}

long CountOf(const std::string& text, const std::string& part) {
    long count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

using WindowLossTest = FrontEndXvfbTest;

// The game ends as its close button ends it: the scene ends, the settings
// file is written (a first run has none yet), exit status 0, and neither
// Xlib's error report nor a heap fault comes from the errors of drawing
// into and destroying a window that is gone.
TEST_F(WindowLossTest, AWindowDestroyedByAnotherClientEndsTheGameAsAClose) {
    std::filesystem::remove(kSettingsFile);
    Start();
    ASSERT_FALSE(std::filesystem::exists(kSettingsFile));
    DestroyFromAnotherClient(m_server->Display(), m_driver->Window());
    const std::optional<int> code = m_game->WaitForExit(kPageSeconds);
    ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Diagnostics();
    EXPECT_EQ(*code, 0) << Diagnostics();
    EXPECT_TRUE(std::filesystem::exists(kSettingsFile)) << Diagnostics();
    const std::string output = m_game->Output();
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_NE(output.find("zandrift: done;"), std::string::npos) << output;
    EXPECT_NE(m_game->Log().find("was destroyed from outside"), std::string::npos) << m_game->Log();
}

// With message boxes on, the box about a settings file that cannot be run
// is a window of its own (shown from a copy of the game's process). Another
// client destroys it: the box counts as closed with its default answer,
// reported as a box without a display is, and the game goes on to its
// first page.
TEST_F(WindowLossTest, ASettingsBoxDestroyedByAnotherClientLetsTheGameGoOn) {
    // The command line runs before the start script reads the settings:
    // it damages them, once.
    const std::string damage =
        "if not g_bDamaged then g_bDamaged = 1; local f = io.open(\"scripts/config.lua\", \"w\"); "
        "f:write(\"this is not Lua ((\"); f:close() end";
    m_game = std::make_unique<GameRun>(
        m_server->Display(), std::vector<std::string>{damage},
        std::map<std::string, std::string>{{"ZANDRIFT_MESSAGE_BOXES", "1"}, {"ZANDRIFT_TRACE_RACE", "1"}});
    ASSERT_TRUE(m_game->IsStarted());
    ASSERT_TRUE(m_driver->WaitForWindow("LUA_ERRRUN", kStartSeconds)) << Diagnostics();
    DestroyFromAnotherClient(m_server->Display(), m_driver->Window());
    ASSERT_TRUE(m_driver->WaitForWindow("Zandrift", kStartSeconds)) << Diagnostics();
    Expect(kBike, kStartSeconds);
    EXPECT_NE(m_game->Output().find("[LUA_ERRRUN] scripts/config.lua:"), std::string::npos) << Diagnostics();
    m_driver->RequestClose();
    const std::optional<int> code = m_game->WaitForExit(kPageSeconds);
    ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Diagnostics();
    EXPECT_EQ(*code, 0) << Diagnostics();
}

// Without its X server nothing can be drawn or closed: the game ends at
// once with status 1 and one line that says why (not Xlib's report).
TEST_F(WindowLossTest, ALostDisplayEndsTheGameWithOneLineAndStatusOne) {
    Start();
    // The test's own connections go before the server does.
    m_driver.reset();
    m_server.reset();
    const std::optional<int> code = m_game->WaitForExit(kPageSeconds);
    ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Diagnostics();
    EXPECT_EQ(*code, 1) << Diagnostics();
    const std::string output = m_game->Output();
    EXPECT_EQ(CountOf(output, "the connection to the X server was lost\n"), 1) << output;
    EXPECT_EQ(output.find("XIO"), std::string::npos) << output;
}

}  // namespace
}  // namespace xvfbtest
