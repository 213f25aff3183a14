#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fixtures/temp_tree.h"

namespace platform {
namespace {

using zd_test::TempTree;

class SettingsTest : public testing::Test {
protected:
    TempTree tree;
};

TEST_F(SettingsTest, AnyTextRoundTripsThroughTheFile) {
    struct Case {
        std::string section;
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        {"Game", "nNumBikes", "4"},
        {"Game", "Password Delay", "30"},
        {"Game", "TrackName", "Dunes = hard"},
        {"Game", "Colour", "#ff8000"},
        {"Game", "Note", "; not a comment"},
        {"Game", "Padded", "  two spaces  "},
        {"Game", "Tabbed", "\tindented"},
        {"Game", "Quoted", "\"quoted\""},
        {"Game", "HalfQuoted", "\"open"},
        {"Game", "Lines", "line1\nline2\r\n"},
        {"Game", "Folder", "C:\\Games\\new\\"},
        {"Game", "PaddedFolder", " C:\\new\\ "},
        {"Game", "Empty", ""},
        {"Game", "odd=name", "1"},
        {"Game", "#hash", "2"},
        {"Game", ";semi", "3"},
        {"Game", "[bracket", "4"},
        {"Game", " spaced ", "5"},
        {"Game", "\"q", "6"},
        {"Game", "", "unnamed default"},
        {"", "Global", "top"},
        {"Software\\Zandrift", "x", "y"},
        {"Weird]Name", "x", "y"},
        {" Padded Section ", "x", "y"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "\xF0\x9F\x98\x80"},
    };
    SettingsStore written(tree.Path("settings.ini"));
    for (const Case& c : cases)
        written.SetString(c.section, c.name, c.value);
    ASSERT_TRUE(written.Save());
    const std::string file = tree.Read("settings.ini");

    SettingsStore read(tree.Path("settings.ini"));
    ASSERT_TRUE(read.Load());
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.section + "] " + c.name + "=" + c.value);
        EXPECT_EQ(read.GetString(c.section, c.name), c.value);
    }
    ASSERT_TRUE(read.Save());
    EXPECT_EQ(tree.Read("settings.ini"), file);
}

TEST_F(SettingsTest, ReadsHandWrittenFilesLikeTheRegistry) {
    tree.Write("settings.ini",
               "; comment\n"
               "# comment = not a value\n"
               "top = 1\n"
               "[Game]\r\n"
               "  nNumBikes = 4  \r\n"
               "Password Delay=30\n"
               "garbage line\n"
               "TrackName = #7 Dunes\n"
               "=orphan\n"
               "[ game ]\n"
               "NNUMBIKES=6\n"
               "[Unclosed\n"
               "key=value");
    SettingsStore store(tree.Path("settings.ini"));
    ASSERT_TRUE(store.Load());

    EXPECT_EQ(store.GetDword("", "TOP"), 1u);
    EXPECT_EQ(store.GetDword("GAME", "nnumbikes"), 6u);
    EXPECT_EQ(store.GetString("game", "password delay"), "30");
    EXPECT_EQ(store.GetString("Game", "TrackName"), "#7 Dunes");
    EXPECT_EQ(store.GetString("Game", "key"), "value");
    EXPECT_EQ(store.GetString("Game", "garbage line"), std::nullopt);
    EXPECT_EQ(store.GetString("Game", ""), std::nullopt);
    EXPECT_EQ(store.GetString("", "comment"), std::nullopt);
    EXPECT_EQ(store.GetString("Other", "key"), std::nullopt);

    // Names keep the spelling they were first given.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(tree.Read("settings.ini"),
              "top=1\n"
              "\n"
              "[Game]\n"
              "Password Delay=30\n"
              "TrackName=#7 Dunes\n"
              "key=value\n"
              "nNumBikes=6\n");
}

TEST_F(SettingsTest, DwordsAreUnsigned32BitDecimalOrHex) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"0x1F", 31u},
        {"0XfF", 255u},
        {"0xFFFFFFFF", 4294967295u},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"0x", std::nullopt},
        {"0x-1", std::nullopt},
        {"", std::nullopt},
        {"four", std::nullopt},
    };
    SettingsStore store(tree.Path("settings.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        store.SetString("Game", "n", c.text);
        EXPECT_EQ(store.GetDword("Game", "n"), c.value);
    }
    store.SetDword("Game", "n", 4294967295u);
    EXPECT_EQ(store.GetString("Game", "n"), "4294967295");
    EXPECT_EQ(store.GetDword("Game", "absent"), std::nullopt);
    EXPECT_EQ(store.GetDword("Absent", "n"), std::nullopt);
}

TEST_F(SettingsTest, LoadTreatsAMissingFileAsEmptyAndKeepsValuesOnFailure) {
    SettingsStore store(tree.Path("settings.ini"));
    store.SetDword("Game", "nNumBikes", 4);
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.GetDword("Game", "nNumBikes"), std::nullopt);

    tree.MakeDir("folder.ini");
    SettingsStore unreadable(tree.Path("folder.ini"));
    unreadable.SetDword("Game", "nNumBikes", 4);
    EXPECT_FALSE(unreadable.Load());
    EXPECT_EQ(unreadable.GetDword("Game", "nNumBikes"), 4u);
}

TEST_F(SettingsTest, SaveCreatesFoldersAndFailsWithoutHarm) {
    tree.MakeDir("config");
    SettingsStore store(tree.Path("Config/zandrift/settings.ini"));
    store.SetDword("Game", "nNumBikes", 4);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(tree.Entries(), std::vector<std::string>{"config"});
    EXPECT_EQ(tree.Read("config/zandrift/settings.ini"), "[Game]\nnNumBikes=4\n");

    tree.Write("blocked/settings.ini/keep.txt", "kept");
    SettingsStore blocked(tree.Path("blocked/settings.ini"));
    blocked.SetDword("Game", "nNumBikes", 4);
    EXPECT_FALSE(blocked.Save());
    EXPECT_EQ(tree.Read("blocked/settings.ini/keep.txt"), "kept");

    tree.Write("file", "x");
    SettingsStore underFile(tree.Path("file/settings.ini"));
    EXPECT_FALSE(underFile.Save());
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(m_old ? m_old->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const char* value) const {
        if (value != nullptr) {
            setenv(m_name.c_str(), value, 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

    std::string m_name;
    std::optional<std::string> m_old;
};

TEST(SettingsPathTest, UsesAnAbsoluteXdgConfigHomeElseHome) {
    struct Case {
        const char* configHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/cfg/dir", "/cfg/dir/zandrift/settings.ini"},
        {"relative/cfg", "/home/rider/.config/zandrift/settings.ini"},
        {"", "/home/rider/.config/zandrift/settings.ini"},
        {nullptr, "/home/rider/.config/zandrift/settings.ini"},
    };
    const ScopedEnv home("HOME", "/home/rider");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configHome ? c.configHome : "(unset)");
        const ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(SettingsStore::DefaultPath(), c.expected);
        EXPECT_EQ(SettingsStore().Path(), c.expected);
    }
}

}  // namespace
}  // namespace platform
