#include "Zandrift/app/luaglobals.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

namespace {

constexpr int kUnset = 777;

// A Lua state holding globals of every type, with two unrelated values on
// the stack that every accessor must leave in place.
class LuaGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L,
                                "num = 42.75 neg = -3.9 whole = 7 str = 'hello' numstr = '12' flag = true\n"
                                "tab = {10, 'two', 3.5, nil, 'five'}\n"
                                "nan = 0/0 huge = 1e300 tiny = -1e300 edge = 2147483647.5\n"),
                  0);
        lua_pushstring(L, "bottom");
        lua_pushnumber(L, 5);
    }

    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 2) << "an accessor left the stack unbalanced";
        EXPECT_STREQ(lua_tostring(L, 1), "bottom");
        lua_close(L);
    }

    int TypeOf(const char* name) {
        lua_getglobal(L, name);
        const int type = lua_type(L, -1);
        lua_pop(L, 1);
        return type;
    }

    bool Holds(const char* condition) {
        const std::string chunk = "return " + std::string(condition);
        EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
        const bool result = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return result;
    }

    lua_State* L = nullptr;
};

struct IntCase {
    const char* name;
    int found;
    int value;
};

TEST_F(LuaGlobalsTest, IntGetterTruncatesNumbersOnly) {
    const IntCase cases[] = {
        {"num", 1, 42},        {"neg", 1, -3},       {"whole", 1, 7},      {"nan", 1, 0},
        {"huge", 1, INT_MAX},  {"tiny", 1, INT_MIN}, {"edge", 1, INT_MAX}, {"str", 0, kUnset},
        {"numstr", 0, kUnset}, {"flag", 0, kUnset},  {"tab", 0, kUnset},   {"missing", 0, kUnset},
    };
    for (const IntCase& c : cases) {
        int value = kUnset;
        EXPECT_EQ(LuaGetGlobalInt(L, &value, c.name), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(lua_gettop(L), 2) << c.name;
    }
}

TEST_F(LuaGlobalsTest, FloatGetterTakesNumbersOnly) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        int found;
        float value;
    } cases[] = {
        {"num", 1, 42.75f}, {"huge", 1, infinity}, {"tiny", 1, -infinity}, {"numstr", 0, -1.0f},
        {"flag", 0, -1.0f}, {"tab", 0, -1.0f},     {"missing", 0, -1.0f},
    };
    for (const auto& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(LuaGetGlobalFloat(L, &value, c.name), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(lua_gettop(L), 2) << c.name;
    }
    float value = -1.0f;
    EXPECT_EQ(LuaGetGlobalFloat(L, &value, "nan"), 1);
    EXPECT_TRUE(std::isnan(value));
}

struct StringCase {
    const char* name;
    int found;
    const char* text;
};

TEST_F(LuaGlobalsTest, StringGetterTakesStringsAndNumbers) {
    const StringCase cases[] = {
        {"str", 1, "hello"}, {"numstr", 1, "12"}, {"num", 1, "42.75"},    {"whole", 1, "7"},
        {"flag", 0, "keep"}, {"tab", 0, "keep"},  {"missing", 0, "keep"},
    };
    for (const StringCase& c : cases) {
        char text[64] = "keep";
        EXPECT_EQ(LuaGetGlobalString(L, text, sizeof(text), c.name), c.found) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        EXPECT_EQ(lua_gettop(L), 2) << c.name;
    }
    // Reading a number as text must not turn the global itself into a string.
    EXPECT_EQ(TypeOf("num"), LUA_TNUMBER);
}

// The whole-text getter has no length limit: a message or path longer than
// any fixed buffer comes back entire, and only strings and numbers count.
TEST_F(LuaGlobalsTest, TheWholeTextGetterKeepsLongStrings) {
    const std::string longText = std::string(5000, 'x') + "\xc3\xa9.";
    LuaSetGlobalString(L, longText.c_str(), "message");
    EXPECT_EQ(LuaGetGlobalString(L, "message"), longText);
    EXPECT_EQ(LuaGetGlobalString(L, "num"), "42.75");
    EXPECT_EQ(TypeOf("num"), LUA_TNUMBER);
    EXPECT_EQ(LuaGetGlobalString(L, "flag"), "");
    EXPECT_EQ(LuaGetGlobalString(L, "missing"), "");
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(LuaGlobalsTest, StringCopiesStayWithinTheDestination) {
    LuaSetGlobalString(L, "hello world", "long");
    LuaSetGlobalString(L, "abcd\xc3\xa9", "accented");  // "abcd" and a two-byte letter

    char text[16];
    std::memset(text, 'Z', sizeof(text));
    EXPECT_EQ(LuaGetGlobalString(L, text, 6, "long"), 1);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(text[6], 'Z');

    EXPECT_EQ(LuaGetGlobalString(L, text, 6, "accented"), 1);
    EXPECT_STREQ(text, "abcd");  // the letter does not fit whole

    std::memset(text, 'Z', sizeof(text));
    EXPECT_EQ(LuaGetGlobalString(L, text, 0, "long"), 0);
    EXPECT_EQ(text[0], 'Z');

    ASSERT_EQ(luaL_dostring(L, "strings = {'a long table entry'}"), 0);
    EXPECT_EQ(LuaGetGlobalTableString(L, text, 7, "strings", 1), 1);
    EXPECT_STREQ(text, "a long");
    EXPECT_EQ(text[7], 'Z');
}

TEST_F(LuaGlobalsTest, TableElementGetters) {
    const IntCase ints[] = {
        {"tab", 1, 10}, {"tab", 0, kUnset}, {"tab", 1, 3}, {"tab", 0, kUnset}, {"tab", 0, kUnset},
    };
    for (int index = 1; index <= 5; ++index) {
        int value = kUnset;
        EXPECT_EQ(LuaGetGlobalTableInt(L, &value, "tab", index), ints[index - 1].found) << index;
        EXPECT_EQ(value, ints[index - 1].value) << index;
    }
    const StringCase strings[] = {
        {"tab", 1, "10"}, {"tab", 1, "two"}, {"tab", 1, "3.5"}, {"tab", 0, "keep"}, {"tab", 1, "five"},
    };
    for (int index = 1; index <= 5; ++index) {
        char text[32] = "keep";
        EXPECT_EQ(LuaGetGlobalTableString(L, text, sizeof(text), "tab", index), strings[index - 1].found)
            << index;
        EXPECT_STREQ(text, strings[index - 1].text) << index;
    }
    EXPECT_TRUE(Holds("type(tab[1]) == 'number'"));

    for (const char* notATable : {"num", "str", "missing"}) {
        int value = kUnset;
        char text[8] = "keep";
        EXPECT_EQ(LuaGetGlobalTableInt(L, &value, notATable, 1), 0) << notATable;
        EXPECT_EQ(LuaGetGlobalTableString(L, text, sizeof(text), notATable, 1), 0) << notATable;
        EXPECT_EQ(value, kUnset);
        EXPECT_STREQ(text, "keep");
    }
}

TEST_F(LuaGlobalsTest, SettersStoreLuaValues) {
    LuaSetGlobalString(L, "text", "s");
    LuaSetGlobalFloat(L, 2.5f, "f");
    LuaSetGlobalInt(L, -7, "i");
    EXPECT_TRUE(Holds("s == 'text' and f == 2.5 and i == -7"));

    LuaSetGlobalString(L, nullptr, "s");
    EXPECT_EQ(TypeOf("s"), LUA_TNIL);
}

TEST_F(LuaGlobalsTest, TableNumberSetter) {
    const int nine = 9;
    const int four = 4;
    LuaSetGlobalTableNumber(L, &nine, "tab", 2);
    LuaSetGlobalTableNumber(L, &four, "fresh", 3);  // a missing table is created
    LuaSetGlobalTableNumber(L, &nine, "num", 1);    // a number is not replaced by a table
    EXPECT_TRUE(Holds("tab[2] == 9 and tab[1] == 10 and fresh[3] == 4 and num == 42.75"));

    LuaSetGlobalTableNumber(L, nullptr, "tab", 1);
    LuaSetGlobalTableNumber(L, nullptr, "absent", 1);
    EXPECT_TRUE(Holds("tab[1] == nil and absent == nil"));
}

TEST_F(LuaGlobalsTest, RaisingMetamethodsDoNotEscape) {
    ASSERT_EQ(luaL_dostring(L,
                            "trap = setmetatable({}, {__index = function() error('trap') end,\n"
                            "                         __newindex = function() error('trap') end})\n"
                            "setmetatable(_G, {__index = function(_, k) error('no global ' .. k) end,\n"
                            "                  __newindex = function(_, k) error('read only ' .. k) end})\n"),
              0);
    int value = kUnset;
    float number = -1.0f;
    char text[8] = "keep";
    EXPECT_EQ(LuaGetGlobalInt(L, &value, "missing"), 0);
    EXPECT_EQ(LuaGetGlobalFloat(L, &number, "missing"), 0);
    EXPECT_EQ(LuaGetGlobalString(L, text, sizeof(text), "missing"), 0);
    EXPECT_EQ(LuaGetGlobalTableInt(L, &value, "trap", 1), 0);
    EXPECT_EQ(LuaGetGlobalTableString(L, text, sizeof(text), "trap", 1), 0);
    EXPECT_EQ(value, kUnset);
    EXPECT_STREQ(text, "keep");

    const int one = 1;
    LuaSetGlobalInt(L, 3, "added");
    LuaSetGlobalTableNumber(L, &one, "trap", 1);
    LuaSetGlobalTableNumber(L, &one, "made", 1);
    EXPECT_TRUE(Holds("rawget(_G, 'added') == 3 and rawget(trap, 1) == 1 and rawget(_G, 'made')[1] == 1"));
}

TEST_F(LuaGlobalsTest, NullArgumentsAreRejected) {
    int value = kUnset;
    char text[8] = "keep";
    EXPECT_EQ(LuaGetGlobalInt(nullptr, &value, "num"), 0);
    EXPECT_EQ(LuaGetGlobalInt(L, &value, nullptr), 0);
    EXPECT_EQ(LuaGetGlobalString(L, nullptr, 8, "str"), 0);
    EXPECT_EQ(LuaGetGlobalTableString(L, text, sizeof(text), nullptr, 1), 0);
    LuaSetGlobalInt(L, 1, nullptr);
    LuaSetGlobalTableNumber(L, &value, nullptr, 1);
    EXPECT_EQ(value, kUnset);
    EXPECT_STREQ(text, "keep");
}

}  // namespace
