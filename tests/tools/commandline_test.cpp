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

// The values a parse of the test program's line gave.
struct SParsed {
    std::string dir;
    int laps = -1;
    unsigned int seed = 1;
    double within = -1;
    bool pilot = false;
    std::vector<std::string> words;
    bool operator==(const SParsed&) const = default;
};

// Options of every kind stand anywhere, before, between or after the plain
// words, and every value is checked: a missing one, a malformed one or one
// out of its range, an option given twice and an unknown option are refused
// with the reason and the usage on the standard error and status 2. The
// arguments themselves are left as they were.
TEST(OptionParser, TakesOptionsAnywhereAndChecksEveryValue) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> status;
        SParsed parsed;     // when the status is none
        const char* error;  // a part of the standard error when it is 2
    };
    const std::vector<std::string> plain = {"accept", "10", "long"};
    const Case cases[] = {
        // dir, laps, seed, within, pilot, words
        {{"accept", "10", "long"}, std::nullopt, {"", -1, 1, -1, false, plain}, ""},
        {{"accept", "10", "long", "--laps", "1"}, std::nullopt, {"", 1, 1, -1, false, plain}, ""},
        {{"--laps", "3", "accept", "--pilot", "10", "--seed", "7", "long"},
         std::nullopt,
         {"", 3, 7, -1, true, plain},
         ""},
        {{"accept", "--within", "2.5", "10", "long", "--dir", "-odd"},
         std::nullopt,
         {"-odd", -1, 1, 2.5, false, plain},
         ""},
        {{"--seed", "4294967295", "--laps", "0", "--within", "1e3"},
         std::nullopt,
         {"", 0, 4294967295u, 1000, false, {}},
         ""},
        {{"accept", "--within"}, 2, {}, "prog: --within takes a number of 0 to 1000\nusage: prog"},
        {{"--laps", "x", "10", "long"}, 2, {}, "--laps takes a whole number of 0 to 1000, not \"x\""},
        {{"--laps", "-1"}, 2, {}, "--laps takes a whole number of 0 to 1000, not \"-1\""},
        {{"--laps", "1001"}, 2, {}, "not \"1001\""},
        {{"--laps", "+1"}, 2, {}, "not \"+1\""},
        {{"--laps", "1.0"}, 2, {}, "not \"1.0\""},
        {{"--laps", "2 "}, 2, {}, "not \"2 \""},
        {{"--laps", ""}, 2, {}, "not \"\""},
        {{"--seed", "4294967296"}, 2, {}, "--seed takes a whole number of 0 to 4294967295, not"},
        {{"--seed", "99999999999999999999"}, 2, {}, "--seed takes a whole number of 0 to 4294967295, not"},
        {{"--within", "nan"}, 2, {}, "--within takes a number of 0 to 1000, not \"nan\""},
        {{"--within", "inf"}, 2, {}, "not \"inf\""},
        {{"--within", "1e999"}, 2, {}, "not \"1e999\""},
        {{"--within", "-0.5"}, 2, {}, "not \"-0.5\""},
        {{"--within", "0x10"}, 2, {}, "not \"0x10\""},
        {{"--dir"}, 2, {}, "--dir takes a folder\n"},
        {{"--pilot", "--pilot"}, 2, {}, "--pilot is given twice"},
        {{"--seed", "1", "10", "--seed", "2"}, 2, {}, "--seed is given twice"},
        {{"accept", "--lap", "1"}, 2, {}, "prog: unknown option --lap\nusage: prog"},
        {{"accept", "-"}, 2, {}, "unknown option -\n"},
        {{"accept", "--laps", "x", "--help"}, 2, {}, "not \"x\""},
        {{"accept", "--help", "--laps", "x"}, 0, {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> line = {"/bin/prog"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        CommandWords args(line);
        SParsed parsed;
        tools::COptionParser parser(kUsage);
        parser.Value("--dir", tools::Text(parsed.dir, "a folder"))
            .Value("--laps", tools::WholeNumber(parsed.laps, 0, 1000))
            .Value("--seed", tools::WholeNumber(parsed.seed, 0u, 4294967295u))
            .Value("--within", tools::Number(parsed.within, 0, 1000))
            .Flag("--pilot", parsed.pilot);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = parser.Parse(args.Count(), args.m_Pointers.data());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args.m_Words, line) << "the arguments are left as they were";
        if (!c.status) {
            parsed.words = parser.Words();
            EXPECT_EQ(parsed, c.parsed);
            EXPECT_EQ(out + error, "");
        } else if (*c.status == 2) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(kUsage), std::string::npos) << error;
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out, std::string(kUsage) + "\n");
        }
    }
}

// The plain words are read in order, each with its own type and range: the
// required ones must be there, and a word too many is refused unless the
// program reads the rest itself.
TEST(OptionParser, ReadsThePlainWordsInOrder) {
    struct Case {
        std::vector<std::string> words;
        std::size_t required;
        bool more;
        std::optional<int> status;
        const char* error;
    };
    const Case cases[] = {
        {{"run", "long", "10"}, 2, false, std::nullopt, ""},
        {{"run", "long"}, 1, false, std::nullopt, ""},
        {{"run"}, 0, false, std::nullopt, ""},
        {{"run", "long"}, 2, false, 2, "prog: SECONDS is missing\nusage: prog"},
        {{"run"}, 1, false, 2, "TRACK is missing"},
        {{"run", "long", "x"}, 1, false, 2, "SECONDS must be a number of 0.01 to 600, not \"x\""},
        {{"run", "long", "0"}, 1, false, 2, "SECONDS must be a number of 0.01 to 600, not \"0\""},
        {{"run", "long", "601"}, 1, false, 2, "not \"601\""},
        {{"run", "long", "10", "more"}, 2, false, 2, "one word too many: \"more\""},
        {{"run", "long", "10", "more", "words"}, 2, true, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> line = {"prog"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        CommandWords args(line);
        tools::COptionParser parser(kUsage);
        ASSERT_EQ(parser.Parse(args.Count(), args.m_Pointers.data()), std::nullopt);
        std::string track;
        double seconds = -1;
        testing::internal::CaptureStderr();
        const std::optional<int> status = parser.ReadWords(
            1, {{"TRACK", tools::Text(track, "a track")}, {"SECONDS", tools::Number(seconds, 0.01, 600)}},
            c.required, c.more);
        const std::string error = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(status, c.status);
        if (c.status) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(track, c.words.size() > 1 ? c.words[1] : "");
        EXPECT_EQ(seconds, c.words.size() > 2 ? 10.0 : -1.0);
    }
}

// A number is the whole word and within its bounds: "12abc" or "" is no 12
// and no 0, as atoi would have it; a whole number takes no fraction or
// exponent, a number nothing infinite or not a number.
TEST(OptionParser, NumbersAreWholeWordsWithinTheirBounds) {
    struct WholeCase {
        const char* word;
        std::optional<int> value;
    };
    const WholeCase whole[] = {
        {"1", 1},
        {"60", 60},
        {"1000", 1000},
        {"0", std::nullopt},
        {"1001", std::nullopt},
        {"-5", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e2", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const WholeCase& c : whole) {
        int value = -7;
        const std::string what = tools::WholeNumber(value, 1, 1000)(c.word);
        EXPECT_EQ(what.empty(), c.value.has_value()) << '"' << c.word << '"';
        EXPECT_EQ(value, c.value.value_or(-7)) << '"' << c.word << '"';
        if (!what.empty()) {
            EXPECT_EQ(what, "a whole number of 1 to 1000");
        }
    }
    struct NumberCase {
        const char* word;
        std::optional<double> value;
    };
    const NumberCase numbers[] = {
        {"30", 30.0},           {"0.5", 0.5},         {"0", 0.0},
        {"1e2", 100.0},         {"-1", std::nullopt}, {"nan", std::nullopt},
        {"1.5s", std::nullopt}, {"", std::nullopt},
    };
    for (const NumberCase& c : numbers) {
        double value = -7;
        const std::string what = tools::Number(value, 0, 100)(c.word);
        EXPECT_EQ(what.empty(), c.value.has_value()) << '"' << c.word << '"';
        EXPECT_EQ(value, c.value.value_or(-7)) << '"' << c.word << '"';
    }
}

// A whole command line read at once, as a bench program reads it: an
// output file required, a track and a number of laps that keep their
// defaults when not given, and --dir wherever it stands. A word missing,
// a word too many or a number that does not parse is refused, the first
// fault named with the word, its bounds and the usage.
TEST(OptionParser, ReadsAWholeCommandLine) {
    struct SLine {
        std::string dir;
        std::string output;
        std::string track = "tracks/long.tra";
        int laps = 1;
        bool operator==(const SLine&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<std::string> words;  // after the program's name
        std::optional<int> status;
        SLine read;         // when the status is none
        const char* error;  // the whole standard error when it is 2
    };
    const Case cases[] = {
        {"output alone", {"out.sav"}, std::nullopt, {"", "out.sav"}, ""},
        {"output, track and laps",
         {"out.sav", "tracks/short.tra", "6"},
         std::nullopt,
         {"", "out.sav", "tracks/short.tra", 6},
         ""},
        {"--dir between the words",
         {"out.sav", "--dir", "stage", "tracks/short.tra"},
         std::nullopt,
         {"stage", "out.sav", "tracks/short.tra"},
         ""},
        {"no output", {}, 2, {}, "rider: output.sav is missing\nusage: rider\n"},
        {"a word too many",
         {"out.sav", "tracks/short.tra", "6", "x"},
         2,
         {},
         "rider: one word too many: \"x\"\nusage: rider\n"},
        {"laps not a number",
         {"out.sav", "tracks/short.tra", "six"},
         2,
         {},
         "rider: laps must be a whole number of 1 to 1000, not \"six\"\nusage: rider\n"},
        {"no lap", {"out.sav", "tracks/short.tra", "0"}, 2, {}, "not \"0\""},
        {"--dir without its folder",
         {"out.sav", "--dir"},
         2,
         {},
         "rider: --dir takes a folder\nusage: rider\n"},
        {"--dir twice", {"--dir", "a", "out.sav", "--dir", "b"}, 2, {}, "rider: --dir is given twice\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words{"/bench/rider"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        CommandWords command(words);
        SLine read;
        tools::COptionParser line("usage: rider");
        line.Value("--dir", tools::Text(read.dir, "a folder"));
        testing::internal::CaptureStderr();
        const std::optional<int> status = line.Parse(command.Count(), command.m_Pointers.data(),
                                                     {{"output.sav", tools::Text(read.output, "a file")},
                                                      {"track", tools::Text(read.track, "a track file")},
                                                      {"laps", tools::WholeNumber(read.laps, 1, 1000)}},
                                                     1);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        if (c.status) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(read, c.read);
    }
}

}  // namespace
