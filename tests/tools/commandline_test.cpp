// The option check every tool and benchmark runs before it reads its
// command line.
#include "tools/commandline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/commandwords.h"

namespace {

constexpr char kUsage[] = "usage: prog [--dir folder] [-track file] [--pilot] output";

// Known options, with their values, pass whatever their value looks like;
// help is printed on the standard output with status 0; any other word
// starting with '-' (a lone '-' too) gets the usage on the standard error
// and status 2, and a plain word is the program's to read.
TEST(CommandLine, UnknownOptionsGetTheUsageAndStatus2) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> status;
        const char* out;  // a part of the standard output, or of the error when the status is 2
    };
    const Case cases[] = {
        {{"prog", "out.sav", "tracks/long.tra", "6"}, std::nullopt, ""},
        {{"prog", "--dir", "-odd folder", "-track", "--pilot", "out"}, std::nullopt, ""},
        {{"prog", "--pilot", "out"}, std::nullopt, ""},
        {{"prog", "out", "--dir"}, std::nullopt, ""},  // the program reports the missing value
        {{"prog", "--help"}, 0, kUsage},
        {{"prog", "out", "-h"}, 0, kUsage},
        {{"/usr/bin/prog", "--hlep", "out"}, 2, "prog: unknown option --hlep\nusage: prog"},
        {{"prog", "out", "-x"}, 2, "prog: unknown option -x\n"},
        {{"prog", "-"}, 2, "prog: unknown option -\n"},
        {{"prog", "out", "-5"}, 2, "unknown option -5"},
        {{"prog", "--track", "tracks/long.tra"}, 2, "unknown option --track"},
    };
    for (const Case& c : cases) {
        CommandWords args(c.words);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = tools::CheckOptions(
            args.Count(), args.m_Pointers.data(), kUsage, {{"--dir", true}, {"-track", true}, {"--pilot"}});
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(c.words[1]);
        EXPECT_EQ(status, c.status);
        const std::string& shown = c.status == 2 ? error : out;
        EXPECT_NE(shown.find(c.out), std::string::npos) << shown;
        if (c.status == 2) {
            EXPECT_NE(error.find(kUsage), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
        if (!c.status) {
            EXPECT_EQ(out, "");
        }
    }
}

// A program that takes a fixed number of names gets the usage and status 2
// for any other number, and for an option.
TEST(CommandLine, ProgramsOfFixedNamesCheckTheirCount) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> status;
    };
    const Case cases[] = {
        {{"make", "a", "b"}, std::nullopt}, {{"make", "a"}, 2},      {{"make", "a", "b", "c"}, 2},
        {{"make", "a", "--b"}, 2},          {{"make", "--help"}, 0},
    };
    for (const Case& c : cases) {
        CommandWords args(c.words);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = tools::CheckNames(args.Count(), args.m_Pointers.data(), kUsage, 2);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.words.size();
        if (c.status) {
            EXPECT_NE((*c.status == 2 ? error : out).find(kUsage), std::string::npos);
        }
    }
}

}  // namespace
