#include "Zandrift/app/luainclude.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include "platform/core/messages.h"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Files = std::vector<std::pair<std::string, std::string>>;

// Runs each test inside a fresh folder of its own (include names are relative
// to the working folder, as in the game) and writes the scripts there.
class ScriptFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        name += std::string(".") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        const fs::path folder = m_previous / "luainclude" / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }

    void TearDown() override { fs::current_path(m_previous); }

    static void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    static void WriteFiles(const Files& files) {
        for (const auto& [name, bytes] : files)
            WriteFile(name, bytes);
    }

    // The chunk a script makes, without running it.
    static std::string Preprocess(const Files& files) {
        WriteFiles(files);
        CLuaInclude include;
        EXPECT_EQ(include.Load(nullptr, files.front().first.c_str()), 0);
        return include.GetChunk();
    }

private:
    fs::path m_previous;
};

// Owns a Lua state whose _ALERT keeps the last reported error in the global
// `alert`.
class LuaScriptTest : public ScriptFolderTest {
protected:
    void SetUp() override {
        ScriptFolderTest::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L, "_ALERT = function(message) alert = message end"), 0);
    }

    void TearDown() override {
        lua_close(L);
        ScriptFolderTest::TearDown();
    }

    std::string Global(const char* name) {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "<nil>";
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
    platform::MessageRecorder m_recorder;
};

struct ChunkCase {
    const char* label;
    Files files;  // the first one is loaded
    const char* chunk;
};

void PrintTo(const ChunkCase& c, std::ostream* out) {
    *out << c.label;
}

class ChunkTextTest : public ScriptFolderTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkTextTest, BuildsTheExpectedChunk) {
    EXPECT_EQ(Preprocess(GetParam().files), GetParam().chunk);
}

INSTANTIATE_TEST_SUITE_P(
    SingleFile, ChunkTextTest,
    ::testing::Values(ChunkCase{"CodeThenLineComment",
                                {{"s.lua", "x = 1 -- note\ny = 2\n"}},
                                "x = 1     --s.lua(1)\ny = 2    --s.lua(2)\n"},
                      ChunkCase{"CommentOnlyLinesKeepTheirNumbers",
                                {{"s.lua", "-- head\n\nx = 1\n"}},
                                "    --s.lua(1)\n    --s.lua(2)\nx = 1    --s.lua(3)\n"},
                      ChunkCase{"MinusIsNoComment", {{"s.lua", "a = 5 - 3\n"}}, "a = 5 - 3    --s.lua(1)\n"},
                      ChunkCase{"LuaBlockCommentJoinsItsLines",
                                {{"s.lua", "a = 1 --[[ one\ntwo\nthree ]] b = 2\nc = 3\n"}},
                                "a = 1  b = 2    --s.lua(3)\nc = 3    --s.lua(4)\n"},
                      ChunkCase{"CBlockCommentJoinsItsLines",
                                {{"s.lua", "a /* x\ny */ b\nc\n"}},
                                "a  b    --s.lua(2)\nc    --s.lua(3)\n"},
                      ChunkCase{"SlashCommentCutsTheLine",
                                {{"s.lua", "a = 1 // c\nb = 2\n"}},
                                "a = 1     --s.lua(1)\nb = 2    --s.lua(2)\n"},
                      ChunkCase{"SlashesInAStringAreText",
                                {{"s.lua", "p = \"http://x\"\nq = 1\n"}},
                                "p = \"http://x\"    --s.lua(1)\nq = 1    --s.lua(2)\n"},
                      ChunkCase{"NoFinalNewline", {{"s.lua", "a = 1\nb = 2"}}, "a = 1    --s.lua(1)\nb = 2"},
                      ChunkCase{"EmptyFile", {{"s.lua", ""}}, ""},
                      ChunkCase{"UnclosedLuaBlockCommentRunsToTheEnd",
                                {{"s.lua", "a\n--[[ open\nb\n"}},
                                "a    --s.lua(1)\n"},
                      ChunkCase{"UnclosedCBlockCommentAtTheEnd", {{"s.lua", "x /* y"}}, "x "},
                      ChunkCase{"CrLfReadsAsLf",
                                {{"s.lua", "a = 1 -- c\r\n--[[ x\r\ny ]] b = 2\r\n"}},
                                "a = 1     --s.lua(1)\n b = 2    --s.lua(3)\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Comment and include patterns inside string literals are text; the
// comments around the strings still go.
INSTANTIATE_TEST_SUITE_P(
    Strings, ChunkTextTest,
    ::testing::Values(
        ChunkCase{"DoubleSlashInAMessage",
                  {{"s.lua", "zd.Msg(\"[a//b]\") // note\n"}},
                  "zd.Msg(\"[a//b]\")     --s.lua(1)\n"},
        ChunkCase{"BlockCommentOpenerInAPattern",
                  {{"s.lua", "t = \"tracks/*.tra\" -- c\nu = 1 /* d */\n"}},
                  "t = \"tracks/*.tra\"     --s.lua(1)\nu = 1     --s.lua(2)\n"},
        ChunkCase{"EscapedQuoteDoesNotEndTheString",
                  {{"s.lua", "a = 'it\\'s -- x' -- y\n"}},
                  "a = 'it\\'s -- x'     --s.lua(1)\n"},
        ChunkCase{"EscapedBackslashBeforeTheClosingQuote",
                  {{"s.lua", "a = \"c:\\\\\" -- n\nb = '--'\n"}},
                  "a = \"c:\\\\\"     --s.lua(1)\nb = '--'    --s.lua(2)\n"},
        ChunkCase{"OtherQuoteInsideAString",
                  {{"s.lua", "a = \"it's\" -- x\nb = '\"--\"'\n"}},
                  "a = \"it's\"     --s.lua(1)\nb = '\"--\"'    --s.lua(2)\n"},
        ChunkCase{"IncludeInAStringIsText",
                  {{"s.lua", "s = \"#include \\\"x.lua\\\"\"\n"}},
                  "s = \"#include \\\"x.lua\\\"\"    --s.lua(1)\n"},
        // The newlines inside a string are part of its value: no marker there.
        ChunkCase{"EscapedNewlineContinuesTheString",
                  {{"s.lua", "s = \"a\\\n// b\" -- c\nd\n"}},
                  "s = \"a\\\n// b\"     --s.lua(2)\nd    --s.lua(3)\n"},
        ChunkCase{"LongStringWithLevelsKeepsItsLines",
                  {{"s.lua", "s = [==[a]]--b\n/*c]==] x = 1 -- y\nz\n"}},
                  "s = [==[a]]--b\n/*c]==] x = 1     --s.lua(2)\nz    --s.lua(3)\n"},
        ChunkCase{"UnfinishedLongStringRunsToTheEnd", {{"s.lua", "s = [[a -- b\nc"}}, "s = [[a -- b\nc"},
        // Lua reports the unfinished string; the next line is read as code.
        ChunkCase{"UnfinishedQuoteEndsAtItsLine",
                  {{"s.lua", "s = \"abc -- x\ny = 1 -- z\n"}},
                  "s = \"abc -- x    --s.lua(1)\ny = 1     --s.lua(2)\n"},
        ChunkCase{"LongCommentWithLevels",
                  {{"s.lua", "a --[==[ x ]] \" \n y ]==] b\nc\n"}},
                  "a  b    --s.lua(2)\nc    --s.lua(3)\n"},
        ChunkCase{"QuoteInACommentStartsNoString",
                  {{"s.lua", "-- don't\na = 1 /* it's */\n"}},
                  "    --s.lua(1)\na = 1     --s.lua(2)\n"},
        ChunkCase{"IndexIsNoLongBracket",
                  {{"s.lua", "a = t[b[1]] -- c\nd = t[=1]\n"}},
                  "a = t[b[1]]     --s.lua(1)\nd = t[=1]    --s.lua(2)\n"}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Includes, ChunkTextTest,
    ::testing::Values(
        ChunkCase{"NestedIncludesMarkTheirOwnLines",
                  {{"main.lua", "a = 1\n#include \"inc.lua\"\nb = 2\n"},
                   {"inc.lua", "x = 1\n#include \"deep.lua\"\ny = 2\n"},
                   {"deep.lua", "d = 1\n"}},
                  "a = 1    --main.lua(1)\n"
                  "x = 1    --inc.lua(1)\n"
                  "d = 1    --deep.lua(1)\n"
                  "    --inc.lua(2)\n"
                  "y = 2    --inc.lua(3)\n"
                  "    --main.lua(2)\n"
                  "b = 2    --main.lua(3)\n"},
        ChunkCase{"IncludeAfterABlockCommentKeepsTheOuterCount",
                  {{"main.lua", "/* 1\n2\n3 */\n#include \"inc.lua\"\nb\n"}, {"inc.lua", "x\n"}},
                  "    --main.lua(3)\nx    --inc.lua(1)\n    --main.lua(4)\nb    --main.lua(5)\n"},
        ChunkCase{"NameWithoutBlankAndIncludedTwice",
                  {{"main.lua", "#include\"inc.lua\"\n#include \t \"inc.lua\"\n"}, {"inc.lua", "x\n"}},
                  "x    --inc.lua(1)\n    --main.lua(1)\nx    --inc.lua(1)\n    --main.lua(2)\n"},
        ChunkCase{"NameWithoutOpeningQuote",
                  {{"main.lua", "#include inc.lua\"\n"}, {"inc.lua", "x\n"}},
                  "x    --inc.lua(1)\n    --main.lua(1)\n"},
        ChunkCase{"IncludedFileWithoutFinalNewline",
                  {{"main.lua", "#include \"inc.lua\"\nb\n"}, {"inc.lua", "x = 1"}},
                  "x = 1    --main.lua(1)\nb    --main.lua(2)\n"},
        ChunkCase{"UnclosedNameAtTheEndOfTheFile",
                  {{"main.lua", "a\n#include \"inc.lua"}, {"inc.lua", "x\n"}},
                  "a    --main.lua(1)\nx    --inc.lua(1)\n"}),
    [](const auto& info) { return std::string(info.param.label); });

using ChunkBufferTest = ScriptFolderTest;

TEST_F(ChunkBufferTest, NewlineGetsTheMarkerOfTheLineItEnds) {
    CLuaInclude include;
    include.AppendChar('x', "p.lua", 0);
    include.AppendChar('\n', "p.lua", 7);
    include.AppendLineMarker("q.lua", 8);
    EXPECT_STREQ(include.GetChunk(), "x    --p.lua(7)\n    --q.lua(8)");
    EXPECT_EQ(include.GetCapacity(), 1024);
}

TEST_F(ChunkBufferTest, GrowsByDoublingAndKeepsTheText) {
    const std::string line(3000, 'a');
    const std::string chunk = Preprocess({{"s.lua", line + "\n"}});
    EXPECT_EQ(chunk, line + "    --s.lua(1)\n");

    CLuaInclude include;
    WriteFile("s.lua", line + "\n");
    ASSERT_EQ(include.Load(nullptr, "s.lua"), 0);
    EXPECT_EQ(include.GetCapacity(), 4096);  // 1024, 2048, 4096

    include.Grow(100);  // too small for the text: ignored
    EXPECT_EQ(include.GetCapacity(), 4096);
    include.Grow(5000);
    EXPECT_EQ(include.GetCapacity(), 5000);
    EXPECT_EQ(std::string(include.GetChunk()), chunk);

    include.ReleaseBuffer();
    EXPECT_EQ(include.GetCapacity(), 0);
    EXPECT_STREQ(include.GetChunk(), "");
}

TEST_F(ChunkBufferTest, MarkerLongerThanTheDoubledBufferStillFits) {
    const std::string name = std::string(3000, 'n') + ".lua";
    CLuaInclude include;
    include.AppendChar('\n', name.c_str(), 1);
    EXPECT_EQ(std::string(include.GetChunk()), "    --" + name + "(1)\n");
}

TEST_F(ChunkBufferTest, FileLengthRewindsToTheStart) {
    WriteFile("ten.txt", "0123456789");
    std::FILE* file = std::fopen("ten.txt", "rb");
    ASSERT_NE(file, nullptr);
    std::fgetc(file);
    std::fgetc(file);
    EXPECT_EQ(GetFileLengthAndRewind(file), 10);
    EXPECT_EQ(std::fgetc(file), '0');
    std::fclose(file);
    EXPECT_EQ(GetFileLengthAndRewind(nullptr), -1);

    fs::create_directories("folder");
    file = std::fopen("folder", "rb");  // the plain fopen accepts a folder
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetFileLengthAndRewind(file), -1);
    std::fclose(file);
}

struct ChunkLineCase {
    int line;
    const char* text;
};

// The text GetChunkLine gives for each chunk line number.
void ExpectChunkLines(CLuaInclude& include, std::initializer_list<ChunkLineCase> cases) {
    for (const ChunkLineCase& c : cases) {
        include.SetCurrentLine(c.line);
        EXPECT_STREQ(include.GetChunkLine(), c.text) << "line " << c.line;
    }
}

TEST_F(ChunkBufferTest, ChunkLineByNumber) {
    WriteFiles({{"s.lua", "a = 1\nb = 2\nc = 3\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(nullptr, "s.lua"), 0);
    ExpectChunkLines(include, {
                                  {0, "a = 1    --s.lua(1)"},
                                  {1, "a = 1    --s.lua(1)"},
                                  {2, "b = 2    --s.lua(2)"},
                                  {3, "c = 3    --s.lua(3)"},
                                  {4, ""},  // the empty text after the last newline
                                  {5, ""},
                                  {100000, ""},
                              });

    // Without a final newline the last line has no marker in the chunk; its
    // text still names its origin. There is nothing after it.
    WriteFiles({{"t.lua", "a\nlast"}});
    ASSERT_EQ(include.Load(nullptr, "t.lua"), 0);  // appends: no Lua state
    EXPECT_THAT(include.GetChunk(), EndsWith("\nlast"));
    include.SetCurrentLine(5);
    EXPECT_STREQ(include.GetChunkLine(), "last    --t.lua(2)");
    include.SetCurrentLine(6);
    EXPECT_STREQ(include.GetChunkLine(), "");
}

// A line ending inside a multi-line string carries no marker in the chunk
// (its newline belongs to the string's value); its text names its origin
// all the same, in the main script and in an include.
TEST_F(ChunkBufferTest, ALineEndingInsideAStringNamesItsOrigin) {
    WriteFiles({{"main.lua",
                 "a = 1\n"                 // 1
                 "f(tonumber([[\n"         // 2
                 "2]]))\n"                 // 3
                 "#include \"inc.lua\"\n"  // 4
                 "s = 'x\\\n"              // 5: an escaped newline in a quoted string
                 "y' b = [==[\n"           // 6
                 "\n"                      // 7
                 "]==]\n"},                // 8
                {"inc.lua", "g([[\n]]) -- c\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(nullptr, "main.lua"), 0);
    ExpectChunkLines(include, {
                                  {1, "a = 1    --main.lua(1)"},
                                  {2, "f(tonumber([[    --main.lua(2)"},
                                  {3, "2]]))    --main.lua(3)"},
                                  {4, "g([[    --inc.lua(1)"},
                                  {5, "]])     --inc.lua(2)"},
                                  {6, "    --main.lua(4)"},
                                  {7, "s = 'x\\    --main.lua(5)"},
                                  {8, "y' b = [==[    --main.lua(6)"},
                                  {9, "    --main.lua(7)"},
                                  {10, "]==]    --main.lua(8)"},
                                  {11, ""},
                              });
    // The chunk itself is what Lua reads: the strings keep their values.
    EXPECT_THAT(include.GetChunk(), HasSubstr("f(tonumber([[\n2]]))    --main.lua(3)\n"));

    // A new chunk forgets the origins of the last one.
    WriteFiles({{"plain.lua", "a = 1\nb = [[\n]]\n"}});
    lua_State* L = luaL_newstate();
    EXPECT_EQ(include.Load(L, "plain.lua"), 0);
    lua_close(L);
    ExpectChunkLines(include, {{2, "b = [[    --plain.lua(2)"}, {4, ""}, {7, ""}});
}

TEST_F(ChunkBufferTest, ChunkLineWithoutAChunkIsEmpty) {
    CLuaInclude include;
    include.SetCurrentLine(3);
    EXPECT_STREQ(include.GetChunkLine(), "");

    WriteFiles({{"s.lua", "a\nb\nc\n"}});
    ASSERT_EQ(include.Load(nullptr, "s.lua"), 0);
    include.ReleaseBuffer();
    EXPECT_STREQ(include.GetChunkLine(), "");
}

TEST_F(ChunkBufferTest, ChunkLineIsCutTo259Bytes) {
    const std::string line(400, 'x');
    WriteFiles({{"s.lua", "a\n" + line + "\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(nullptr, "s.lua"), 0);
    include.SetCurrentLine(2);
    EXPECT_EQ(std::string(include.GetChunkLine()), line.substr(0, 259));
}

using LoadTest = LuaScriptTest;

TEST_F(LoadTest, RunsTheChunkAndStartsANewOneEachTime) {
    WriteFiles({{"one.lua", "first = 1\n"}, {"two.lua", "second = 2 -- c\n"}});
    CLuaInclude include;
    include.SetCurrentLine(9);
    EXPECT_EQ(include.Load(L, "one.lua"), 0);
    EXPECT_EQ(include.GetCurrentLine(), 0);
    EXPECT_EQ(include.Load(L, "two.lua"), 0);
    EXPECT_STREQ(include.GetChunk(), "second = 2     --two.lua(1)\n");
    EXPECT_EQ(Global("first"), "1");
    EXPECT_EQ(Global("second"), "2");
    EXPECT_TRUE(m_recorder.Messages().empty());
}

TEST_F(LoadTest, StringsKeepTheirCommentLikeText) {
    WriteFiles({{"main.lua",
                 "a = \"[a//b]\" -- c\n"
                 "b = 'tracks/*.tra' /* d */\n"
                 "c = [==[x]]--y\n/*z]==] // e\n"
                 "d = 'it\\'s' .. \"--\"\n"}});
    CLuaInclude include;
    EXPECT_EQ(include.Load(L, "main.lua"), 0);
    EXPECT_EQ(Global("a"), "[a//b]");
    EXPECT_EQ(Global("b"), "tracks/*.tra");
    EXPECT_EQ(Global("c"), "x]]--y\n/*z");
    EXPECT_EQ(Global("d"), "it's--");
    EXPECT_TRUE(m_recorder.Messages().empty());
}

TEST_F(LoadTest, ReturnsTheLuaStatusOfAFailingChunk) {
    WriteFiles({{"syntax.lua", "x = = 1\n"}, {"runtime.lua", "error('boom')\n"}});
    CLuaInclude include;
    EXPECT_EQ(include.Load(L, "syntax.lua"), LUA_ERRSYNTAX);
    EXPECT_EQ(include.Load(L, "runtime.lua"), LUA_ERRRUN);
    EXPECT_THAT(Global("alert"), HasSubstr("boom"));
}

TEST_F(LoadTest, MissingFileShowsTheErrorBoxAndRunsNothing) {
    WriteFiles({{"main.lua", "before = 1\n#include \"inc.lua\"\n"},
                {"inc.lua", "inner = 1\n#include \"nope.lua\"\n"},
                {"good.lua", "good = 1\n"}});
    CLuaInclude include;
    EXPECT_EQ(include.Load(L, "main.lua"), -1);
    EXPECT_EQ(include.Load(L, "absent.lua"), -1);
    EXPECT_EQ(Global("before"), "<nil>");
    EXPECT_EQ(Global("inner"), "<nil>");

    const auto& boxes = m_recorder.Messages();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& [box, path] : {std::pair{boxes[0], "nope.lua"}, std::pair{boxes[1], "absent.lua"}}) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_THAT(box.text, StartsWith(std::string("File ") + path + " not found (luainclude: "));
        EXPECT_THAT(box.text, EndsWith(").\n"));
    }

    // The aborted loads leave nothing behind that disturbs the next one.
    EXPECT_EQ(include.Load(L, "good.lua"), 0);
    EXPECT_EQ(Global("good"), "1");
}

TEST_F(LoadTest, IncludingAFolderIsReportedLikeAMissingFile) {
    // A folder opened as a file once claimed a length of LONG_MAX, and the
    // allocation for it ended the program.
    fs::create_directories("scripts");
    for (const char* folder : {".", "/", "scripts", "SCRIPTS/"}) {
        SCOPED_TRACE(folder);
        m_recorder.Clear();
        WriteFile("main.lua", std::string("before = 1\n#include \"") + folder + "\"\n");
        CLuaInclude include;
        EXPECT_EQ(include.Load(L, "main.lua"), -1);
        EXPECT_EQ(include.Load(L, folder), -1);
        EXPECT_EQ(Global("before"), "<nil>");
        ASSERT_EQ(m_recorder.Messages().size(), 2u);
        for (const auto& box : m_recorder.Messages()) {
            EXPECT_EQ(box.caption, "Error");
            EXPECT_THAT(box.text, StartsWith(std::string("File ") + folder + " not found (luainclude: "));
        }
    }
}

struct CycleCase {
    const char* label;
    Files files;
    const char* message;
};

void PrintTo(const CycleCase& c, std::ostream* out) {
    *out << c.label;
}

class IncludeCycleTest : public LuaScriptTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(IncludeCycleTest, StopsWithAnErrorBox) {
    WriteFiles(GetParam().files);
    CLuaInclude include;
    EXPECT_EQ(include.Load(L, GetParam().files.front().first.c_str()), -1);
    EXPECT_EQ(Global("x"), "<nil>");
    ASSERT_EQ(m_recorder.Messages().size(), 1u);
    EXPECT_EQ(m_recorder.Messages()[0].caption, "Error");
    EXPECT_THAT(m_recorder.Messages()[0].text, StartsWith(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Cycles, IncludeCycleTest,
                         ::testing::Values(CycleCase{"SelfInclude",
                                                     {{"a.lua", "x = 1\n#include \"a.lua\"\n"}},
                                                     "Include cycle: a.lua -> a.lua ("},
                                           CycleCase{"SelfIncludeUnderAnotherSpelling",
                                                     {{"a.lua", "x = 1\n#include \"./a.lua\"\n"}},
                                                     "Include cycle: a.lua -> ./a.lua ("},
                                           CycleCase{"TwoFileCycle",
                                                     {{"a.lua", "x = 1\n#include \"b.lua\"\n"},
                                                      {"b.lua", "#include \"a.lua\"\n"}},
                                                     "Include cycle: a.lua -> b.lua -> a.lua ("}),
                         [](const auto& info) { return std::string(info.param.label); });

using MapErrorTest = LuaScriptTest;

TEST_F(MapErrorTest, RuntimeErrorNamesTheIncludedFileAndLine) {
    WriteFiles({{"main.lua", "a = 1\n#include \"inc.lua\"\nb = 2\n"},
                {"inc.lua", "x = 1\n\n-- note\nerror('boom')\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(L, "main.lua"), LUA_ERRRUN);
    const std::string message = Global("alert");
    EXPECT_STREQ(include.MapErrorMessage(message.c_str()), "error('boom')    --inc.lua(4): boom\n");
    EXPECT_EQ(include.GetCurrentLine(), 5);
}

struct FirstLineCase {
    const char* label;
    const char* script;
    const char* mapped;
};

TEST_F(MapErrorTest, LocationIsTakenAfterTheChunkName) {
    // Texts in the first line that look like a location must not be taken
    // for the one Lua appends after the chunk name.
    const FirstLineCase cases[] = {
        {"BracketColon", "local t = {{f = function() end}} t[1]:f()\nerror('bad')\n",
         "error('bad')    --s.lua(2): bad\n"},
        {"QuoteBracketColonNumber", "local s = \"q\\\"]:7: fake\"\nerror('real')\n",
         "error('real')    --s.lua(2): real\n"},
    };
    for (const FirstLineCase& c : cases) {
        WriteFile("s.lua", c.script);
        CLuaInclude include;
        ASSERT_EQ(include.Load(L, "s.lua"), LUA_ERRRUN) << c.label;
        const std::string message = Global("alert");
        EXPECT_STREQ(include.MapErrorMessage(message.c_str()), c.mapped) << c.label << ": " << message;
    }
}

TEST_F(MapErrorTest, AnErrorWhereAMultiLineStringOpensNamesItsLine) {
    WriteFiles({{"s.lua", "a = 1\nerror('bad ' .. [[\nnews]])\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(L, "s.lua"), LUA_ERRRUN);
    const std::string message = Global("alert");
    EXPECT_STREQ(include.MapErrorMessage(message.c_str()), "error('bad ' .. [[    --s.lua(2): bad news\n")
        << message;
}

TEST_F(MapErrorTest, OtherMessagesAreReturnedUnchanged) {
    WriteFiles({{"s.lua", "a = 1\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(L, "s.lua"), 0);
    for (const char* message : {"not enough memory", "t[1]: no line", "[string \"x\"]: no number", ""}) {
        EXPECT_EQ(include.MapErrorMessage(message), message);
    }
}

TEST_F(MapErrorTest, LongMessagesAreCut) {
    WriteFiles({{"s.lua", "a = 1\n"}});
    CLuaInclude include;
    ASSERT_EQ(include.Load(nullptr, "s.lua"), 0);
    const std::string message = "[string \"a...\"]:1: " + std::string(10000, 'w');
    const std::string mapped = include.MapErrorMessage(message.c_str());
    EXPECT_THAT(mapped, StartsWith("a = 1    --s.lua(1): www"));
    EXPECT_LT(mapped.size(), 4096u);
}

}  // namespace
