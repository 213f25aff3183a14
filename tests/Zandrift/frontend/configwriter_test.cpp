#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Zandrift/frontend/configwriter.h"
#include "Zandrift/frontend/menus.h"
#include "menufixture.h"
#include "platform/framework/dialoglist.h"
#include "platform/input/messages.h"

namespace {

constexpr char kConfig[] = "scripts/config.lua";

class ConfigTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        platform::MakeDirectories("scripts");
        Lua("g_bSettingsRead = 1; g_nNumBikes = 6; g_nTrackMenuIndex = 2; g_pszPlayerName = 'Player';"
            "g_bPlayer = 1; g_nTraining = 0; g_pszTSFileName = 'TrainingSet/training.sav';"
            "g_nBikeMenuIndex = {}; g_nBikerMenuIndex = {}; g_nAIMenuIndex = {}"
            "for i = 1, 20 do g_nBikeMenuIndex[i] = i % 5 + 1; g_nBikerMenuIndex[i] = 5 - i % 5 end");
    }
    static std::string Read() {
        std::string text;
        platform::ReadFileBytes(kConfig, text);
        return text;
    }
};

// Runs the file in a fresh Lua state and calls its InitApp; returns the
// value of a Lua expression there as text.
class LoadedConfig {
public:
    LoadedConfig() : L(luaL_newstate()) {
        luaL_openlibs(L);
        ok = luaL_dofile(L, kConfig) == 0;
        if (ok) ok = luaL_dostring(L, "InitApp()") == 0;
    }
    ~LoadedConfig() { lua_close(L); }
    std::string operator()(const std::string& expression) {
        luaL_dostring(L, ("return tostring(" + expression + ")").c_str());
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return value;
    }
    lua_State* L;
    bool ok = false;
};

// The strong test: what is written runs as Lua and gives back every value,
// names with quotes, backslashes and line ends included.
TEST_F(ConfigTest, WrittenSettingsReloadEqual) {
    WriteAIFile("ai/a.nn", "a", 3);
    WriteAIFile("ai/b.nn", "b", 3);
    WriteAIFile("ai/c.nn", "c", 3);
    Lua(R"(g_pszPlayerName = 'Q"uote\\back\nline'; g_nAIMenuIndex[1] = 3; g_nAIMenuIndex[2] = 'ai/x"y.nn')");
    app.m_fSoundVolume = 0.5f;
    app.m_nSkinningMethod = 2;
    app.WriteConfig();
    LoadedConfig config;
    ASSERT_TRUE(config.ok) << Read();
    EXPECT_EQ(config("g_pszPlayerName"), "Q\"uote\\back\nline");
    EXPECT_EQ(config("g_nNumBikes"), "6");
    EXPECT_EQ(config("g_nTrackMenuIndex"), "2");
    EXPECT_EQ(config("g_vInitialSoundVolume"), "0.5");
    EXPECT_EQ(config("g_nSkinningMethod"), "2");
    EXPECT_EQ(config("g_nFullScreen"), "0");
    EXPECT_EQ(config("g_nInitialScreenWidth"), "640");
    EXPECT_EQ(config("g_nInitialScreenHeight"), "480");
    EXPECT_EQ(config("g_nAIMenuIndex[1]"), "ai/c.nn");  // the third valid file, by name
    EXPECT_EQ(config("g_nAIMenuIndex[2]"), "ai/x\"y.nn");
    EXPECT_EQ(config("g_nAIMenuIndex[3]"), "");  // missing elements are written empty
    EXPECT_EQ(config("#g_nAIMenuIndex"), "20");
    for (int i = 1; i <= 20; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        EXPECT_EQ(config("g_nBikeMenuIndex" + index), std::to_string(i % 5 + 1));
        EXPECT_EQ(config("g_nBikerMenuIndex" + index), std::to_string(5 - i % 5));
    }
}

// An AI file chosen for a rider on the details page is chosen there again
// after the settings are saved and run at the next start, whatever the case
// of the file's name.
TEST_F(ConfigTest, TheDetailsPagesAIChoiceSurvivesARestart) {
    WriteAIFile("ai/Alpha.nn", "a", 3);
    WriteAIFile("ai/BRAVO.nn", "b", 3);
    WriteAIFile("ai/charlie.nn", "c", 3);
    Lua("g_nNumBikes = 2; g_bPlayer = 1");
    const struct {
        int item;  // in search order
        const char* saved;
    } cases[] = {{0, "ai/alpha.nn"}, {1, "ai/bravo.nn"}, {2, "ai/charlie.nn"}};
    for (const auto& c : cases) {
        app.CreateMenus(kMenuDetails);
        framework::ComboBox* ai = app.m_Dialog.GetComboBox(kMenuDetailsAI + 1);
        ASSERT_NE(ai, nullptr);
        ai->SetSelectedByIndex(c.item);
        app.OnMenuEvent(0, ai->GetID(), ai);  // the rider's choice
        app.WriteConfig();
        EXPECT_EQ(LoadedConfig()("g_nAIMenuIndex[2]"), c.saved);

        Lua("g_nAIMenuIndex = nil; dofile('scripts/config.lua'); InitApp()");  // the next start
        app.CreateMenus(kMenuDetails);
        ai = app.m_Dialog.GetComboBox(kMenuDetailsAI + 1);
        EXPECT_EQ(ai->GetSelectedIndex(), c.item) << c.saved;
        EXPECT_EQ(Number("g_nAIMenuIndex[2]"), c.item + 1) << c.saved;
    }
}

// "Human Player ?" and the Advanced AI page's recording choice are saved
// with the training set's name. The GO buttons' modes (2 and 3) are one-shot
// actions, not choices: they come back as 0.
TEST_F(ConfigTest, ThePlayerAndRecordingChoicesReloadEqual) {
    const struct {
        const char* set;
        const char* player;
        const char* training;
    } cases[] = {
        {"g_bPlayer = 0; g_nTraining = 1", "0", "1"},
        {"g_bPlayer = 1; g_nTraining = 0", "1", "0"},
        {"g_bPlayer = 1; g_nTraining = 2", "1", "0"},
        {"g_bPlayer = 0; g_nTraining = 3", "0", "0"},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string set = "TrainingSet/set" + std::to_string(++number) + ".sav";
        Lua(std::string(c.set) + "; g_pszTSFileName = '" + set + "'");
        app.WriteConfig();
        LoadedConfig config;
        ASSERT_TRUE(config.ok) << Read();
        EXPECT_EQ(config("g_bPlayer"), c.player) << c.set;
        EXPECT_EQ(config("g_nTraining"), c.training) << c.set;
        EXPECT_EQ(config("g_pszTSFileName"), set) << c.set;
    }
}

// The Advanced AI page's other choices (the set to generate from, the
// plug-in, the AI file to generate, also none typed, and the AI file to
// optimise) come back at the next start; a run without them writes none.
TEST_F(ConfigTest, TheAdvancedAIPagesChoicesReloadEqual) {
    const struct {
        const char* global;
        const char* value;
    } choices[] = {{"g_pszGenerateTSFileName", "TrainingSet/big.sav"},
                   {"g_pszAIDllName", "ai/neural.release.so"},
                   {"g_pszAIFileName", ""},
                   {"g_pszGAAIFile", "ai/garace.nn"}};
    for (const auto& c : choices)
        Lua(std::string(c.global) + " = '" + c.value + "'");
    app.WriteConfig();
    {
        LoadedConfig config;
        ASSERT_TRUE(config.ok) << Read();
        for (const auto& c : choices)
            EXPECT_EQ(config(c.global), c.value) << c.global;
        EXPECT_EQ(config("g_pszTSFileName"), "TrainingSet/training.sav");
    }
    for (const auto& c : choices)
        Lua(std::string(c.global) + " = nil");
    app.WriteConfig();
    for (const auto& c : choices)
        EXPECT_EQ(Read().find(c.global), std::string::npos) << c.global;
}

TEST_F(ConfigTest, TheFileHasItsFixedLines) {
    SConfigValues values;
    values.fullScreen = 1;
    values.width = 800;
    values.height = 600;
    values.soundVolume = 0.25f;
    values.numBikes = 3;
    values.player = 1;
    values.playerName = "Ann";
    values.training = 1;
    values.trainingSet = "TrainingSet/mine.sav";
    values.bikes.fill(1);
    values.bikers.fill(2);
    const std::string text = FormatConfig(values);
    const std::string expected =
        "function InitApp()\n"
        "\tg_nFullScreen = 1;\t-- 0 no, 1 yes, 2 ask default no, 3 ask default yes \n"
        "\tg_nPaddle = 0;\t-- 0 no, 1 yes, 2 ask default no, 3 ask default yes \n"
        "\tg_nInitialScreenWidth = 800;\n"
        "\tg_nInitialScreenHeight = 600;\n"
        "\tg_vInitialSoundVolume = 0.250000;\n"
        "\tg_nNumBikes = 3;\n"
        "\tg_bPlayer = 1;\n"
        "\tg_pszPlayerName = \"Ann\";\n"
        "\tg_nTrackMenuIndex = 0;\n"
        "\tg_nSkinningMethod = 0;\n"
        "\tg_nTraining = 1;\n"
        "\tg_pszTSFileName = \"TrainingSet/mine.sav\";\n"
        "\tg_nAIMenuIndex = "
        "{\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
        "\"\"};\n"
        "\tg_nBikeMenuIndex = {1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1};\n"
        "\tg_nBikerMenuIndex = {2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2};\n"
        "end\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(LuaQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\010\\001\"");
}

// A missing menu value keeps the previous file as it was; so does a run
// that never read the saved settings (its menu values are some scene's
// defaults).
TEST_F(ConfigTest, IncompleteMenuGlobalsKeepTheOldFile) {
    const char* cases[] = {
        "g_nBikeMenuIndex[20] = nil", "g_nBikerMenuIndex = nil", "g_pszPlayerName = {}", "g_nNumBikes = nil",
        "g_nTrackMenuIndex = 'x'",    "g_bSettingsRead = nil",   "g_bSettingsRead = 0",  "g_bPlayer = nil",
        "g_nTraining = 'x'",          "g_pszTSFileName = {}",
    };
    for (const char* change : cases) {
        WriteFile(kConfig, "old");
        Lua(std::string(
                "local saved = {g_nBikeMenuIndex[20], g_nBikerMenuIndex, g_pszPlayerName, g_nNumBikes,"
                " g_nTrackMenuIndex, g_bSettingsRead, g_bPlayer, g_nTraining, g_pszTSFileName}; ") +
            change + "; _G.restore = saved");
        app.WriteConfig();
        EXPECT_EQ(Read(), "old") << change;
        Lua("g_nBikeMenuIndex[20], g_nBikerMenuIndex, g_pszPlayerName, g_nNumBikes, g_nTrackMenuIndex,"
            " g_bSettingsRead, g_bPlayer, g_nTraining, g_pszTSFileName = restore[1], restore[2], restore[3],"
            " restore[4], restore[5], restore[6], restore[7], restore[8], restore[9]");
    }
    app.WriteConfig();
    EXPECT_NE(Read(), "old");
}

TEST_F(ConfigTest, AnUnwritableFolderIsSkipped) {
    platform::MakeDirectories(std::string(kConfig) + "/blocked");  // a folder where the file should be
    app.WriteConfig();
    EXPECT_TRUE(platform::IsDirectory(kConfig));
    EXPECT_TRUE(boxes.Messages().empty());
}

// The game's start script: a saved file sets the values, a damaged one is
// reported and the defaults stay, a missing one is no error.
class StartScriptTest : public AppTest {
protected:
    void StartGame(const char* config, const char* commandLine = "") {
        CopyScripts();
        if (config) WriteFile(kConfig, config);
        Start("scripts/zandrift.lua", commandLine);
    }
    static void CopyScripts() {
        for (const char* script : {"zandrift.lua", "bikes.lua", "race.lua", "airace.lua", "scene.lua"})
            WriteFile(std::string("scripts/") + script,
                      ReadSource(std::string(ZD_SOURCE_DIR) + "/data/scripts/" + script));
    }
    static std::string ReadSource(const std::string& path) {
        std::string text;
        platform::ReadFileBytes(path, text);
        return text;
    }
};

TEST_F(StartScriptTest, SavedSettingsAreTakenAtStart) {
    StartGame("function InitApp() g_nNumBikes = 9; g_nInitialScreenWidth = 800 end\n");
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(Global("g_nNumBikes"), 9);
    EXPECT_EQ(app.m_nWidth, 800);
}

TEST_F(StartScriptTest, ADamagedSettingsFileIsReportedAndTheDefaultsStay) {
    StartGame("function InitApp() g_nNumBikes = 9 \n");  // no end
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("scripts/config.lua"), std::string::npos)
        << boxes.Messages()[0].text;
    EXPECT_EQ(Global("g_nNumBikes"), 4);
    EXPECT_EQ(app.m_nWidth, 1024);
}

// A settings file written before the Advanced AI page saved its other
// choices loads as it did; the page then starts from their defaults.
TEST_F(StartScriptTest, AnOlderSettingsFileLoads) {
    StartGame(
        "function InitApp()\n\tg_nNumBikes = 3;\n\tg_nTraining = 1;\n"
        "\tg_pszTSFileName = \"TrainingSet/mine.sav\";\nend\n");
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    EXPECT_EQ(Global("g_nNumBikes"), 3);
    EXPECT_EQ(GlobalText("g_pszTSFileName"), "TrainingSet/mine.sav");
    EXPECT_EQ(GlobalText("g_pszAIFileName"), "ai/default.nn");
    EXPECT_EQ(GlobalText("g_pszGenerateTSFileName"), "");
}

TEST_F(StartScriptTest, AFirstRunWithoutSettingsIsNoError) {
    StartGame(nullptr);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(Global("g_nNumBikes"), 4);
}

// Escape is the Back button of the options pages: it leaves the details
// and Advanced AI pages for the options page, and that one for the page it
// was opened from, as OK does.
TEST_F(StartScriptTest, EscapeLeavesEveryOptionsPage) {
    StartGame(nullptr);
    Frame(0.01f);
    const auto press = [&](int id) {
        app.OnMenuEvent(0, id, app.m_Dialog.GetControl(id));
        Frame(0.01f);
    };
    const auto escape = [&] {
        app.MsgProc(input::wm::kKeyDown, 27, 0, nullptr);
        Frame(0.01f);
    };
    press(kMenuGo);  // to the rider page
    ASSERT_EQ(app.m_nInterfaceKind, kMenuRider);
    const struct {
        int button;  // on the options page
        int page;
    } pages[] = {{25, kMenuDetails}, {81, kMenuAdvancedAI}};
    press(82);
    for (const auto& p : pages) {
        press(p.button);
        ASSERT_EQ(app.m_nInterfaceKind, p.page);
        escape();
        EXPECT_EQ(app.m_nInterfaceKind, kMenuOptions) << "from page " << p.page;
    }
    escape();
    EXPECT_EQ(app.m_nInterfaceKind, kMenuRider);
}

// The race scene started directly with a track that cannot be loaded goes
// to the menus: they read the saved settings then, show the saved choices
// (not the race scene's defaults: one bike, "Player") and save them again at
// exit.
class DirectRaceTest : public StartScriptTest {
protected:
    void StartRaceWithoutTrack(const char* config) {
        StartGame(config, "script=\"scripts/race.lua\" g_pszTrackFilename=\"tracks/nope.tra\"");
        for (int frame = 0; frame < 4 && app.m_nInterfaceKind != kMenuBike; ++frame)
            Frame(0.01f);
    }
};

TEST_F(DirectRaceTest, TheMenusThatComeBackStartFromTheSavedChoicesAndSaveThem) {
    StartRaceWithoutTrack(
        "function InitApp() g_nNumBikes = 6; g_pszPlayerName = 'Tester'; g_nBikeMenuIndex[2] = 3 end\n");
    ASSERT_EQ(app.m_nInterfaceKind, kMenuBike);
    ASSERT_EQ(boxes.Messages().size(), 1u);  // the track's report
    EXPECT_NE(boxes.Messages()[0].text.find("nope.tra"), std::string::npos) << boxes.Messages()[0].text;
    Lua("assert(g_nNumBikes == 6 and g_pszPlayerName == 'Tester' and g_nBikeMenuIndex[2] == 3)");
    app.WriteConfig();
    Lua("g_nNumBikes, g_pszPlayerName, g_nBikeMenuIndex = nil, nil, {}; dofile('scripts/config.lua'); "
        "InitApp()"
        "assert(g_nNumBikes == 6, g_nNumBikes) assert(g_pszPlayerName == 'Tester', g_pszPlayerName)"
        "assert(g_nBikeMenuIndex[2] == 3)");
}

// A damaged settings file read then is reported once, with the menus up on
// the race scene's values.
TEST_F(DirectRaceTest, ADamagedSettingsFileIsReportedOnceAndTheMenusStayUp) {
    StartRaceWithoutTrack("function InitApp() g_nNumBikes = 6 \n");  // no end
    ASSERT_EQ(app.m_nInterfaceKind, kMenuBike);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_NE(boxes.Messages()[1].text.find("scripts/config.lua"), std::string::npos)
        << boxes.Messages()[1].text;
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.01f);
    EXPECT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(Global("g_nNumBikes"), 1);
}

// The settings the game writes at exit are what the next start reads.
TEST_F(StartScriptTest, TheNextStartReadsWhatTheLastOneWrote) {
    StartGame(nullptr);
    Lua("g_nNumBikes = 11; g_pszPlayerName = 'Back\\\\slash'; g_nBikeMenuIndex[3] = 5");
    app.WriteConfig();
    Lua("g_nNumBikes = 1; g_pszPlayerName = 'x'; g_nBikeMenuIndex[3] = 1");
    app.InitApp("scripts/zandrift.lua", "");
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(Global("g_nNumBikes"), 11);
    lua_State* L = app.GetLua();
    lua_getglobal(L, "g_pszPlayerName");
    EXPECT_STREQ(lua_tostring(L, -1), "Back\\slash");
    lua_pop(L, 1);
}

// Whole runs of the game in one install folder, each with its own
// application object: the start with a command line, a frame of the menus,
// `during` (while the menus are up), then the exit, which saves the settings.
class SettingsRunTest : public StartScriptTest {
protected:
    void SetUp() override {
        StartScriptTest::SetUp();
        CopyScripts();
    }
    // The texts of the boxes the run showed.
    std::vector<std::string> RunGame(const char* commandLine = "",
                                     const std::function<void(CZandrift&)>& during = {}) {
        boxes.Clear();
        {
            CZandrift game;
            game.GetInput().Create(input::Keyboard::Source::Manual);
            game.m_Draw.Init(&game, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
            game.InitApp("scripts/zandrift.lua", commandLine);
            game.OnCreateDevice(&device);
            game.OnResetDevice();
            game.LoadingFrameMove(0, 0.01f);
            game.LoadingFrameRender(0, 0.01f);
            if (during) during(game);
            game.OnLostDevice();
            game.OnDestroyDevice();
        }
        std::vector<std::string> texts;
        for (const auto& box : boxes.Messages())
            texts.push_back(box.text);
        return texts;
    }
    static std::string ReadFile(const std::string& name) {
        std::string text;
        platform::ReadFileBytes(name, text);
        return text;
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    static std::string GlobalText(CZandrift& game, const char* name) {
        lua_State* L = game.GetLua();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "nil";
        lua_pop(L, 1);
        return value;
    }
};

// A settings file that fails to run is reported once and moved aside with
// its text, never over an older one; the run starts from the defaults and
// saves a settings file anew that the next run reads without a word. With
// no free name beside it, the file stays as it was and is not overwritten.
TEST_F(SettingsRunTest, ADamagedFilesTextSurvivesTheRun) {
    namespace fs = std::filesystem;
    const struct {
        const char* fault;
        const char* text;  // null: a folder with a file in it
        const char* report;
    } cases[] = {
        {"a doubled ;", "function InitApp()\n\tg_nNumBikes = 9;;\n\tg_pszPlayerName = \"Ann\";\nend\n",
         "unexpected symbol near ';'"},
        {"an error when run", "g_nNumBikes = 9\nlocal broken = nil + 1\n", "perform arithmetic"},
        {"an error in its InitApp",
         "function InitApp() g_nNumBikes = 9; g_pszPlayerName = 'Ann' .. nil end\n", "concatenate"},
        {"a folder", nullptr, "scripts/config.lua"},
    };
    std::vector<std::pair<std::string, const char*>> movedFiles;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        if (c.text) {
            WriteFile(kConfig, c.text);
        } else {
            fs::remove(kConfig);
            WriteFile(std::string(kConfig) + "/mine.lua", "g_nNumBikes = 9\n");
        }
        const std::string movedTo = std::string(kConfig) + ".damaged" +
                                    (movedFiles.empty() ? "" : "." + std::to_string(movedFiles.size() + 1));
        const std::vector<std::string> reports = RunGame();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(Has(reports[0], c.report)) << reports[0];
        EXPECT_TRUE(Has(reports[0], "The default settings are used. It was moved to " + movedTo + ";"))
            << reports[0];
        movedFiles.emplace_back(c.text ? movedTo : movedTo + "/mine.lua",
                                c.text ? c.text : "g_nNumBikes = 9\n");
        const std::string saved = ReadFile(kConfig);
        EXPECT_TRUE(Has(saved, "\tg_nNumBikes = 4;")) << saved;  // the defaults, saved anew
        EXPECT_TRUE(RunGame().empty());                          // read without a word
        EXPECT_EQ(ReadFile(kConfig), saved);
    }
    for (const auto& [name, text] : movedFiles)
        EXPECT_EQ(ReadFile(name), text) << name;

    for (std::size_t n = movedFiles.size() + 1; n <= 99; ++n)
        WriteFile(std::string(kConfig) + ".damaged." + std::to_string(n), "taken");
    WriteFile(kConfig, cases[0].text);
    const std::vector<std::string> reports = RunGame();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Has(reports[0], "could not be moved aside")) << reports[0];
    EXPECT_TRUE(Has(reports[0], "this run's settings are not saved")) << reports[0];
    EXPECT_EQ(ReadFile(kConfig), cases[0].text);
}

// "Human Player ?" and the recording choice of the Advanced AI page, given
// on one run's command line, are what the next run without them shows; a
// settings file of an older version without their lines still loads, and
// the choices then start from the defaults.
TEST_F(SettingsRunTest, ThePlayerAndRecordingChoicesOutliveARestart) {
    SConfigValues older;
    older.numBikes = 3;
    older.playerName = "Old";
    std::string olderText;
    std::istringstream lines(FormatConfig(older));
    for (std::string line; std::getline(lines, line);)
        if (!Has(line, "g_bPlayer") && !Has(line, "g_nTraining") && !Has(line, "g_pszTSFileName"))
            olderText += line + "\n";
    WriteFile(kConfig, olderText);
    const auto shows = [](const char* player, bool recording, const char* trainingSet) {
        return [=](CZandrift& game) {
            EXPECT_EQ(GlobalText(game, "g_nNumBikes"), "3");
            game.CreateMenus(kMenuOptions);
            ASSERT_NE(game.m_Dialog.GetStatic(26), nullptr);
            EXPECT_EQ(game.m_Dialog.GetStatic(26)->GetText(), std::string("Human Player ? ") + player);
            game.CreateMenus(kMenuAdvancedAI);
            ASSERT_NE(game.m_Dialog.GetCheckBox(110), nullptr);
            EXPECT_EQ(game.m_Dialog.GetCheckBox(110)->GetChecked(), recording);
            EXPECT_EQ(GlobalText(game, "g_pszTSFileName"), trainingSet);
        };
    };
    EXPECT_TRUE(RunGame("", shows("1", false, "TrainingSet/training.sav")).empty());
    EXPECT_TRUE(RunGame("g_bPlayer=0 g_nTraining=1 g_pszTSFileName=\"TrainingSet/mine.sav\"",
                        shows("0", true, "TrainingSet/mine.sav"))
                    .empty());
    EXPECT_TRUE(RunGame("", shows("0", true, "TrainingSet/mine.sav")).empty());
    EXPECT_TRUE(Has(ReadFile(kConfig), "\tg_bPlayer = 0;\n\tg_pszPlayerName = \"Old\";"))
        << ReadFile(kConfig);
}

// GO on the track page starts the race with the menus' choices; leaving
// the race comes back to the track page with every choice kept.
TEST_F(StartScriptTest, TheMenusStartTheRaceAndComeBackFromIt) {
    StartGame(nullptr);
    WriteFile("scripts/race.lua", R"(
        function InitApp() end
        function InitScene() races = (races or 0) + 1; raced = {g_nBike, g_nBiker, g_pszTrackFilename} end
        function UpdateScene(dt) zd.Recreate("scripts/zandrift.lua") end
        function PreRenderScene() end
        function RenderScene() end
    )");
    WriteFile("tracks/dune.tra", "x");
    const auto key = [&](int virtualKey) {
        app.MsgProc(input::wm::kKeyDown, virtualKey, 0, nullptr);
        Frame(0.01f);
    };
    Frame(0.01f);
    key(39);  // Prev Bike from the first: the last bike
    key(13);  // to the rider page
    key(37);  // Next Biker
    key(13);  // to the track page
    EXPECT_EQ(app.m_nInterfaceKind, 5);
    key(13);  // GO: the race
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.01f);
    EXPECT_EQ(Global("races"), 1);
    Lua("assert(raced[1] == 5 and raced[2] == 2 and raced[3] == 'tracks/dune.tra', table.concat(raced, ' "
        "'))");
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.01f);
    EXPECT_EQ(app.m_nInterfaceKind, 5);
    EXPECT_EQ(Global("g_nNumBikes"), 4);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
}

}  // namespace
