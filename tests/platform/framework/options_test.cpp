#include "platform/framework/options.h"

#include <gtest/gtest.h>

namespace {

using framework::ParseOptions;

TEST(Options, FrameworkOptionsAreTakenAndTheRestKeptInOrder) {
    const auto options = ParseOptions(
        "g_nNumBikes=4 -Windowed -width:800 /HEIGHT:600 script=\"scripts/a b.lua\" -constantframetime:0.01 "
        "-quitafterframe:500 -noerrormsgboxes -forcehal -adapter:1 -headless DevDir=1");
    EXPECT_TRUE(options.windowed);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.noErrorMessageBoxes);
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
    EXPECT_FLOAT_EQ(options.constantFrameTime.value_or(0), 0.01f);
    EXPECT_EQ(options.quitAfterFrame, 500);
    EXPECT_EQ(options.adapter, 1);
    EXPECT_FALSE(options.startX.has_value());
    EXPECT_EQ(options.remaining, "g_nNumBikes=4 script=\"scripts/a b.lua\" DevDir=1");
    EXPECT_TRUE(options.problems.empty());
}

// Missing, malformed and out-of-range values are problems; 0 frames (no
// limit), a window left of the screen's edge and the largest side are not.
TEST(Options, BadValuesAreReportedAndUnknownSwitchesStayForTheGame) {
    struct Case {
        const char* line;
        const char* problem;
        const char* remaining;
    };
    const Case cases[] = {
        {"-width:abc", "-width:abc", ""},
        {"-height", "-height", ""},
        {"-width:800x", "-width:800x", ""},
        {"-constantframetime:-1", "-constantframetime:-1", ""},
        {"-constantframetime:0", "-constantframetime:0", ""},
        {"-width:-5", "-width:-5", ""},
        {"-height:0", "-height:0", ""},
        {"-quitafterframe:-1", "-quitafterframe:-1", ""},
        {"-adapter:-2", "-adapter:-2", ""},
        // Larger than any back buffer the device is asked for: says why.
        {"-width:100000", "-width:100000 (the graphics device draws at most 16384 pixels a side)", ""},
        {"-height:16385", "-height:16385 (the graphics device draws at most 16384 pixels a side)", ""},
        {"-width:99999999999", "-width:99999999999", ""},
        {"-width:16384", nullptr, ""},
        {"-quitafterframe:0", nullptr, ""},
        {"-startx:-200", nullptr, ""},
        {"/s", nullptr, "/s"},
        {"/p 1234", nullptr, "/p 1234"},
        {"-bogus:1 x=1", nullptr, "-bogus:1 x=1"},
        {"msg=\"-windowed\"", nullptr, "msg=\"-windowed\""},
    };
    for (const Case& c : cases) {
        const auto options = ParseOptions(c.line);
        if (c.problem) {
            ASSERT_EQ(options.problems.size(), 1u) << c.line;
            EXPECT_EQ(options.problems[0], c.problem);
            // A refused value is not taken.
            EXPECT_FALSE(options.width || options.height || options.quitAfterFrame || options.adapter ||
                         options.constantFrameTime)
                << c.line;
        } else {
            EXPECT_TRUE(options.problems.empty()) << c.line;
        }
        EXPECT_EQ(options.remaining, c.remaining) << c.line;
        EXPECT_FALSE(options.windowed) << c.line;
    }
}

TEST(Options, ArgumentsAreJoinedUnchanged) {
    const char* argv[] = {"zandrift", "script=\"scripts/x.lua\"", "-windowed"};
    EXPECT_EQ(framework::JoinArguments(3, argv), "script=\"scripts/x.lua\" -windowed");
    EXPECT_EQ(framework::JoinArguments(1, argv), "");
}

}  // namespace
