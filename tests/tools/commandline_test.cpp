// The command-line reader of every tool and benchmark.
#include "tools/commandline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/commandwords.h"

namespace {

constexpr char kUsage[] = "usage: prog [--dir folder] [-track file] [--pilot] output";

// The values a parse of the test program's line gave.
struct SParsed {
    std::string dir;
    int laps = -1;
    unsigned int seed = 1;
    double within = -1;
    bool pilot = false;
    std::vector<std::string> words;
    std::string track = "";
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
        // An option's value is the word after it, whatever it looks like.
        {{"--dir", "-odd folder", "-track", "--pilot", "out"},
         std::nullopt,
         {"-odd folder", -1, 1, -1, false, {"out"}, "--pilot"},
         ""},
        {{"--pilot", "out"}, std::nullopt, {"", -1, 1, -1, true, {"out"}}, ""},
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
        {{"out", "--dir"}, 2, {}, "prog: --dir takes a folder\nusage: prog"},
        {{"--pilot", "--pilot"}, 2, {}, "--pilot is given twice"},
        {{"--seed", "1", "10", "--seed", "2"}, 2, {}, "--seed is given twice"},
        {{"accept", "--lap", "1"}, 2, {}, "prog: unknown option --lap\nusage: prog"},
        {{"accept", "-"}, 2, {}, "unknown option -\n"},
        {{"-"}, 2, {}, "prog: unknown option -\n"},
        {{"--hlep", "out"}, 2, {}, "prog: unknown option --hlep\nusage: prog"},
        {{"out", "-x"}, 2, {}, "prog: unknown option -x\n"},
        {{"out", "-5"}, 2, {}, "unknown option -5\n"},
        {{"--track", "tracks/long.tra"}, 2, {}, "unknown option --track\n"},
        {{"-dir", "a"}, 2, {}, "unknown option -dir\n"},
        {{"accept", "--laps", "x", "--help"}, 2, {}, "not \"x\""},
        {{"accept", "--help", "--laps", "x"}, 0, {}, ""},
        {{"--help"}, 0, {}, ""},
        {{"out", "-h"}, 0, {}, ""},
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
            .Flag("--pilot", parsed.pilot)
            .Value("-track", tools::Text(parsed.track, "a track file"));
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

// A program that takes a fixed number of names and no option, as the asset
// generators do: every name must be there and be no empty word, one too many
// is refused, and an option is refused before the names are counted.
TEST(OptionParser, ProgramsOfFixedNamesCheckTheirCount) {
    struct Case {
        std::vector<std::string> words;  // after the program's name
        std::optional<int> status;
        const char* shown;  // a part of the standard output (status 0) or error (status 2)
    };
    const Case cases[] = {
        {{"a", "b"}, std::nullopt, ""},
        {{}, 2, "make: <from> is missing\nusage: make"},
        {{"a"}, 2, "make: <to> is missing\nusage: make"},
        {{"a", "b", "c"}, 2, "make: one word too many: \"c\"\nusage: make"},
        {{"", "b"}, 2, "make: <from> must be a folder, not \"\"\nusage: make"},
        {{"a", "--b"}, 2, "make: unknown option --b\nusage: make"},
        {{"--b", "a", "b", "c"}, 2, "make: unknown option --b\n"},
        {{"--help"}, 0, "usage: make <from> <to>\n"},
        {{"a", "b", "c", "-h"}, 0, "usage: make <from> <to>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        std::vector<std::string> line = {"./make"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        CommandWords args(line);
        std::string from, to;
        tools::COptionParser parser("usage: make <from> <to>");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = parser.Parse(
            args.Count(), args.m_Pointers.data(),
            {{"<from>", tools::Text(from, "a folder")}, {"<to>", tools::Text(to, "a folder")}}, 2);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        if (!c.status) {
            EXPECT_EQ(out + error, "");
            EXPECT_EQ(from + " " + to, "a b");
            continue;
        }
        EXPECT_NE((*c.status == 2 ? error : out).find(c.shown), std::string::npos) << out << error;
        EXPECT_EQ(*c.status == 2 ? out : error, "");
    }
}

}  // namespace
