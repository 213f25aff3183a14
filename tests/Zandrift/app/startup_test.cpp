// The start-up pieces that need no window: the install folder, the command
// line's screensaver switch and unknown options, and the screensaver's
// generated command lines.
#include "Zandrift/app/startup.h"
#include "Neural/diagnostics.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets (or, with null, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST(StartupTest, InstallFolderFollowsDevDirAndTheEnvironment) {
    EXPECT_TRUE(HasDevDir("g_a=1 DevDir=1 g_b=2"));
    EXPECT_FALSE(HasDevDir("DevDir=0"));
    struct Case {
        bool devDir;
        const char* installEnv;
        const char* devEnv;
        std::string expected;
    };
    const std::string sourceData = std::string(ZD_SOURCE_DIR) + "/data";
    const Case cases[] = {
        {false, "/opt/zd", "/dev/zd", "/opt/zd"},
        {true, "/opt/zd", "/dev/zd", "/dev/zd"},
        {true, "/opt/zd", nullptr, sourceData},
        {true, nullptr, "", sourceData},
    };
    for (const Case& c : cases) {
        ScopedEnv install("ZANDRIFT_DIR", c.installEnv);
        ScopedEnv dev("ZANDRIFT_DEV_DIR", c.devEnv);
        EXPECT_EQ(SelectInstallFolder(c.devDir), c.expected)
            << c.devDir << " " << (c.installEnv ? c.installEnv : "-");
    }
    ScopedEnv install("ZANDRIFT_DIR", nullptr);
    EXPECT_FALSE(SelectInstallFolder(false).empty());  // the executable's folder
}

TEST(StartupTest, AFolderThatCannotBeEnteredLeavesTheCurrentFolder) {
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    std::string error;
    EXPECT_FALSE(EnterInstallFolder("no/such/folder", &error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos);
    EXPECT_FALSE(EnterInstallFolder("", &error));
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST(StartupTest, ScreenSaverSwitches) {
    struct Case {
        const char* arguments;
        int mode;
        std::uintptr_t window;
        const char* rest;
    };
    const Case cases[] = {
        {"/s", 3, 0, ""},
        {"-S g_a=1", 3, 0, "g_a=1"},
        {"  /S", 3, 0, ""},
        {"/p 1234", 2, 1234, ""},
        {"/l:1234 g_a=1", 2, 1234, "g_a=1"},
        {"/P1234", 2, 1234, ""},
        // Too large for the number: its largest value, not a wrapped one.
        {"/p 99999999999999999999999 g_a=1", 2, UINTPTR_MAX, "g_a=1"},
        {"/p 18446744073709551615", 2, UINTPTR_MAX, ""},
        {"/p 18446744073709551614", 2, UINTPTR_MAX - 1, ""},
        {"/c", 1, 0, ""},
        {"/c:77", 1, 77, ""},
        {"/x", 0, 0, "/x"},
        {"/silent", 0, 0, "/silent"},
        {"g_a=1 /s", 0, 0, "g_a=1 /s"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const SScreenSaverSwitch parsed = ParseScreenSaverCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << c.arguments;
        EXPECT_EQ(parsed.window, c.window) << c.arguments;
        EXPECT_EQ(parsed.rest, c.rest) << c.arguments;
    }
}

TEST(StartupTest, UnknownOptionsAreTakenOutOfTheLuaText) {
    struct Case {
        const char* text;
        const char* kept;
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"-bogus g_a=1 /x", "g_a=1", {"-bogus", "/x"}},
        {"s=\"-x /y\" g_n=-1", "s=\"-x /y\" g_n=-1", {}},
        {"x = -1 --comment", "x = -1", {"--comment"}},
        {"--help g_a=1 -- g_b=2", "g_a=1 g_b=2", {"--help", "--"}},
        {"script=\"a b.lua\"  -Q", "script=\"a b.lua\"", {"-Q"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> removed;
        EXPECT_EQ(RemoveUnknownOptions(c.text, &removed), c.kept) << c.text;
        EXPECT_EQ(removed, c.removed) << c.text;
    }
}

// Runs a command line as the application does (backslashes become slashes)
// and returns the global's string value.
std::string RunAndRead(std::string chunk, const char* global) {
    for (char& ch : chunk)
        if (ch == '\\') ch = '/';
    lua_State* L = luaL_newstate();
    EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0) << chunk << ": " << lua_tostring(L, -1);
    lua_getglobal(L, global);
    const char* value = lua_tostring(L, -1);
    const std::string result = value ? value : "(nil)";
    lua_close(L);
    return result;
}

TEST(StartupTest, ScreenSaverCommandLines) {
    SScreenSaverRace race;
    EXPECT_EQ(
        MakeScreenSaverRunCommandLine(race),
        "script=\"scripts/trackdb.lua\" g_bCollisionBetweenObjects=0 g_pszTrackFilename=\"tracks/long.tra\" "
        "g_bPlayer=0 g_nNumBikes=10 g_vInitialSoundVolume=0 g_bFastMotion=1 g_bMapMode=1 g_nFullScreen=1");
    race.fastMotion = 0, race.mapMode = 0, race.sound = 1, race.numBikes = 3;
    EXPECT_NE(
        MakeScreenSaverRunCommandLine(race).find("g_nNumBikes=3 g_vInitialSoundVolume=1 g_bFastMotion=0 "
                                                 "g_bMapMode=0"),
        std::string::npos);
    race.fastMotion = 1;
    EXPECT_NE(MakeScreenSaverRunCommandLine(race).find("g_bMapMode=1"), std::string::npos);
    EXPECT_EQ(MakeScreenSaverPreviewCommandLine(race),
              "script=\"scripts/screensaverpreview.lua\"g_vInitialSoundVolume=1 g_nFullScreen=0");
    EXPECT_EQ(RunAndRead(MakeScreenSaverPreviewCommandLine(race), "script"),
              "scripts/screensaverpreview.lua");

    // A track name with quotes or brackets still arrives whole, and the
    // settings after it are still set.
    for (const char* name : {"long.tra", "my \"best\".tra", "a]]b]=]c.tra", "sub\\dir.tra"}) {
        race.trackName = name;
        const std::string line = MakeScreenSaverRunCommandLine(race);
        std::string expected = std::string("tracks/") + name;
        for (char& ch : expected)
            if (ch == '\\') ch = '/';
        EXPECT_EQ(RunAndRead(line, "g_pszTrackFilename"), expected) << line;
        EXPECT_EQ(RunAndRead(line + " s=g_nFullScreen..\"\"", "s"), "1") << line;
    }
}

}  // namespace

// The network self-test logs its training and then the four cases, each
// close to the XOR it learned.
TEST(StartupTest, TheXorSelfTestLearnsAndLogsTheFourCases) {
    platform::srand(1);
    OpenLogFile("xor.log");
    TestXorNet();
    CloseLogFile();
    std::string log;
    ASSERT_TRUE(platform::ReadFileBytes("xor.log", log));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    const auto first = std::find(lines.begin(), lines.end(), "Training...");
    const auto done = std::find(lines.begin(), lines.end(), "Training done...");
    ASSERT_NE(first, lines.end());
    ASSERT_NE(done, lines.end());
    EXPECT_EQ(done - first - 1, 1000);  // every 100th of 100000 samples
    EXPECT_EQ(first[1].rfind("(0) ", 0), 0u) << first[1];
    ASSERT_GE(lines.end() - done, 5);
    for (int k = 0; k < 4; ++k) {
        int a = -1, b = -1, want = -1;
        float got = 0;
        ASSERT_EQ(
            std::sscanf(done[1 + k].c_str(), "%d XOR %d Equals %f (should be %d).", &a, &b, &got, &want), 4)
            << done[1 + k];
        EXPECT_EQ(a, k / 2);
        EXPECT_EQ(b, k % 2);
        EXPECT_EQ(want, a ^ b);
        EXPECT_NEAR(got, want, 0.1);
    }
}
