#include "Neural/diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/core/messages.h"
#include "platform/math/types.h"

namespace {

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string g_fatalText;
void CatchFatal(const char* text) {
    g_fatalText = text;
}

class FatalCatcher : public testing::Test {
protected:
    void SetUp() override {
        g_fatalText.clear();
        SetFatalHandler(CatchFatal);
    }
    void TearDown() override { SetFatalHandler(nullptr); }
    platform::MessageRecorder recorder;
};

TEST_F(FatalCatcher, AssertFailedShowsFileLineAndExpression) {
    AssertFailed("nCount > 0", "bike.cpp", 42);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].caption, "Assertion failure");
    EXPECT_EQ(recorder.Messages()[0].text, "bike.cpp(42) : error : Assertion failed (nCount > 0)\n");
    EXPECT_EQ(g_fatalText, recorder.Messages()[0].text);
}

TEST_F(FatalCatcher, ExpressionFailedShowsTheResultInLowerCaseHex) {
    ExpressionFailed("pDevice->Clear()", "render.cpp", 7, static_cast<int>(0x8876086Cu));
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].caption, "Assertion failure");
    EXPECT_EQ(recorder.Messages()[0].text,
              "render.cpp(7) : error : expression failed (pDevice->Clear())\n(8876086c)\n");
}

TEST_F(FatalCatcher, AssertMacroReportsOnlyFailures) {
    int calls = 0;
    ASSERT(++calls == 1);
    EXPECT_TRUE(recorder.Messages().empty());
    ASSERT(calls == 2);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_NE(recorder.Messages()[0].text.find("(calls == 2)"), std::string::npos);
}

TEST(DiagnosticsDeathTest, AssertFailedFlushesTheLogAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::remove("fatal.log");
    EXPECT_EXIT(
        {
            platform::SetMessageMode(platform::MessageMode::Headless);
            OpenLogFile("fatal.log");
            DebugTrace("last words %d\n", 1);
            AssertFailed("false", "x.cpp", 1);
        },
        testing::KilledBySignal(SIGTRAP), "Assertion failure");
    const std::string log = ReadFile("fatal.log");
    EXPECT_NE(log.find("last words 1\n"), std::string::npos);
    EXPECT_NE(log.find("x.cpp(1) : error : Assertion failed (false)"), std::string::npos);
}

TEST(Diagnostics, DebugTraceWritesVerbatimOnlyWhileTheLogIsOpen) {
    EXPECT_EQ(CloseLogFile(), 0);  // nothing open
    DebugTrace("before %d\n", 1);
    OpenLogFile("trace.log");
    DebugTrace("value %d%%\n", 5);
    DebugTrace("%s", "100% verbatim\n");
    EXPECT_EQ(CloseLogFile(), 0);
    DebugTrace("after\n");
    EXPECT_EQ(ReadFile("trace.log"), "value 5%\n100% verbatim\n");
}

TEST(Diagnostics, ReopeningTheLogTruncatesIt) {
    OpenLogFile("reopen.log");
    DebugTrace("first run\n");
    OpenLogFile("reopen.log");
    DebugTrace("second run\n");
    CloseLogFile();
    EXPECT_EQ(ReadFile("reopen.log"), "second run\n");
}

TEST(Diagnostics, LogThatCannotBeOpenedStaysClosed) {
    OpenLogFile("no/such/folder/x.log");
    DebugTrace("dropped\n");
    EXPECT_EQ(CloseLogFile(), 0);
}

TEST(Diagnostics, MessageBoxfFormatsIntoABoxCaptionedMsg) {
    platform::MessageRecorder recorder;
    MessageBoxf("Function %s missing in DLL (%s).\n", "CreateAI", "ai/x.release.so");
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].caption, "Msg");
    EXPECT_EQ(recorder.Messages()[0].text, "Function CreateAI missing in DLL (ai/x.release.so).\n");
}

TEST(Diagnostics, FormatStringCutsLongTextsAtACharacterBoundary) {
    char buffer[8];
    EXPECT_EQ(FormatString(buffer, sizeof buffer, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");

    EXPECT_EQ(FormatString(buffer, sizeof buffer, "%s", "abcdefghij"), 7);
    EXPECT_STREQ(buffer, "abcdefg");

    // "abcde" + U+00E9 (two bytes) + "x": the cut falls inside the two-byte
    // sequence after "abcdef"... so the partial sequence is dropped.
    EXPECT_EQ(FormatString(buffer, sizeof buffer, "%s", "abcdef\xC3\xA9x"), 6);
    EXPECT_STREQ(buffer, "abcdef");

    char guard[4] = {'z', 'z', 'z', 'z'};
    EXPECT_EQ(FormatString(guard, 0, "%s", "abc"), 0);
    EXPECT_EQ(guard[0], 'z');
}

TEST(Diagnostics, VersionResourceGivesTheQuotedText) {
    EXPECT_STREQ(GetResourceQuotedString(nullptr, 10), "964");
    EXPECT_STREQ(GetResourceQuotedString(nullptr, 11), "");
}

TEST(Diagnostics, GetFileLengthKeepsThePosition) {
    {
        std::FILE* f = std::fopen("length.bin", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("0123456789", f);
        std::fclose(f);
    }
    std::FILE* f = std::fopen("length.bin", "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 3, SEEK_SET);
    EXPECT_EQ(GetFileLength(f), 10);
    EXPECT_EQ(std::ftell(f), 3);
    EXPECT_EQ(std::fgetc(f), '3');
    std::fclose(f);

    // A folder opens with the plain fopen, but has no length to give.
    std::filesystem::create_directories("lengths");
    f = std::fopen("lengths", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetFileLength(f), -1);
    std::fclose(f);
}

TEST(Diagnostics, IsValidPointerChecksMappings) {
    char stackBuffer[64] = {};
    static const char kReadOnly[] = "constant text in a read-only segment";
    EXPECT_EQ(IsValidPointer(nullptr, 4, 0), 0);
    EXPECT_EQ(IsValidPointer(stackBuffer, sizeof stackBuffer, 1), 1);
    EXPECT_EQ(IsValidPointer(kReadOnly, sizeof kReadOnly, 0), 1);
    EXPECT_EQ(IsValidPointer(kReadOnly, sizeof kReadOnly, 1), 0);
    EXPECT_EQ(IsValidPointer(reinterpret_cast<const void*>(16), 4, 0), 0);
}

TEST(Diagnostics, MinMaxAndClampFollowTheirTieAndNanRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MinInt(-3, 2), -3);
    EXPECT_EQ(MinUnsigned(0xFFFFFFFFu, 1u), 1u);  // unsigned comparison
    EXPECT_EQ(MinFloat(1, 2), 1);
    EXPECT_EQ(MaxFloat(1, 2), 2);
    EXPECT_TRUE(std::signbit(MaxFloat(0.0f, -0.0f)));  // equal: the second argument
    EXPECT_FALSE(std::signbit(MinFloat(-0.0f, 0.0f)));
    EXPECT_EQ(MinFloat(nan, 4), 4);
    EXPECT_TRUE(std::isnan(MinFloat(4, nan)));
    EXPECT_EQ(MaxFloat(nan, 4), 4);
    EXPECT_TRUE(std::isnan(MaxFloat(4, nan)));

    EXPECT_EQ(ClampFloat(5, 1, 3), 5);  // crossed bounds: the lower bound wins
    EXPECT_EQ(ClampFloat(0, 7, 3), 3);
    EXPECT_EQ(ClampFloat(0, 2, 3), 2);
    EXPECT_TRUE(std::isnan(ClampFloat(0, nan, 1)));
    float value = 1;
    Clamp(&value, 5, 3);  // lower bound first, then the upper one
    EXPECT_EQ(value, 3);
    value = -2;
    Clamp(&value, -1, 1);
    EXPECT_EQ(value, -1);

    EXPECT_EQ(Sign(-2), -1);
    EXPECT_EQ(Sign(0.0f), 1);
    EXPECT_EQ(Sign(-0.0f), 1);
    EXPECT_EQ(Sign(nan), 1);
}

TEST(Diagnostics, UnitVectorsAndRotationMatrices) {
    EXPECT_EQ(IsUnitVector({0.99f, 0, 0}), 0);
    EXPECT_EQ(IsUnitVector({1.01f, 0, 0}), 0);
    EXPECT_EQ(IsUnitVector({0.995f, 0, 0}), 1);
    EXPECT_EQ(IsUnitVector({0.6f, 0.8f, 0}), 1);

    math::Matrix rotation;  // identity
    EXPECT_EQ(IsRotationMatrix(rotation), 1);
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    rotation[0][0] = c;
    rotation[0][1] = s;
    rotation[1][0] = -s;
    rotation[1][1] = c;
    EXPECT_EQ(IsRotationMatrix(rotation), 1);

    math::Matrix mirror;
    mirror[2][2] = -1;  // unit rows, determinant -1
    EXPECT_EQ(IsRotationMatrix(mirror), 0);

    math::Matrix scaled;
    scaled[2][2] = 2;
    EXPECT_EQ(IsRotationMatrix(scaled), 0);
}

}  // namespace
