#include <gtest/gtest.h>
#include <lua.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Neural/diagnostics.h"

namespace {

class LuaRunners : public testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    std::string GlobalString(const char* name) {
        lua_getglobal(L, name);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaRunners, SyntaxErrorIsReportedOnStandardErrorWithTheTextAsChunkName) {
    testing::internal::CaptureStderr();
    const int status = lua_dostring(L, "x = = 1");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, LUA_ERRSYNTAX);
    EXPECT_EQ(err.rfind("[string \"x = = 1\"]:1:", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRunners, RuntimeErrorGoesToAlertWhenTheScriptDefinesIt) {
    ASSERT_EQ(lua_dostring(L, "function _ALERT(m) alerted = m end"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua_dostring(L, "error('boom')"), LUA_ERRRUN);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(GlobalString("alerted").find("boom"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRunners, FailingAlertDoesNotRaiseAndFallsBackToStandardError) {
    ASSERT_EQ(lua_dostring(L, "function _ALERT(m) error('alert broke') end"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua_dostring(L, "error('first')"), LUA_ERRRUN);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("first"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRunners, NonStringErrorValuesAreNamedByType) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua_dostring(L, "error({})"), LUA_ERRRUN);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "(error object is a table value)\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua_dostring(L, "error(42, 0)"), LUA_ERRRUN);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "42\n");
}

TEST_F(LuaRunners, SuccessfulChunkLeavesItsResultsOnTheStack) {
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen("two.lua", "w"), std::fclose);
        ASSERT_TRUE(f);
        std::fputs("ran = true\nreturn 1, 'two'\n", f.get());
    }
    EXPECT_EQ(lua_dofile(L, "two.lua"), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1);
    EXPECT_STREQ(lua_tostring(L, 2), "two");
    lua_settop(L, 0);
    EXPECT_EQ(lua_dobuffer(L, "return 3", 8, "=buffer"), 0);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaRunners, FileNamesGoThroughThePathHelper) {
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen("Mixed.lua", "w"), std::fclose);
        ASSERT_TRUE(f);
        std::fputs("found = 'yes'\n", f.get());
    }
    EXPECT_EQ(lua_dofile(L, ".\\MIXED.LUA"), 0);
    EXPECT_EQ(GlobalString("found"), "yes");
}

TEST_F(LuaRunners, MissingFileGivesTheFileErrorStatus) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua_dofile(L, "no_such_script.lua"), LUA_ERRFILE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no_such_script.lua"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRunners, FoldersAndPipesAreNotScripts) {
    std::filesystem::create_directories("scripts.lua");
    ASSERT_EQ(mkfifo("pipe.lua", 0600), 0);  // opening it to read would wait for a writer
    for (const char* name : {"scripts.lua", "pipe.lua"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(lua_dofile(L, name), LUA_ERRFILE) << name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("cannot open ") + name),
                  std::string::npos);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaRunners, AHashLineIsSkippedAndStillCounted) {
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen("hash.lua", "w"), std::fclose);
        ASSERT_TRUE(f);
        std::fputs("#!/usr/bin/lua\nskipped = 1\nerror('line three')\n", f.get());
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua_dofile(L, "hash.lua"), LUA_ERRRUN);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("hash.lua:3: line three"), std::string::npos);
    EXPECT_EQ(GlobalString("skipped"), "1");
}

}  // namespace
