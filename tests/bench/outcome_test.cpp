// How the bench programs read their words and end: the strict numbers and
// word counts (a usage error before any work), and the checks against a
// run's goals that decide its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/arguments.h"
#include "bench/outcome.h"
#include "tests/support/commandwords.h"

namespace {

// A number is the whole word and within its bounds; "12abc" or "" is no 12
// and no 0, as atoi would have it.
TEST(BenchArguments, NumbersAreWholeWordsWithinTheirBounds) {
    struct Case {
        const char* word;
        std::optional<int> value;
    };
    const Case cases[] = {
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
    for (const Case& c : cases)
        EXPECT_EQ(bench::ParseNumber(std::string_view(c.word), 1, 1000), c.value) << '"' << c.word << '"';
    struct SecondsCase {
        const char* word;
        std::optional<double> value;
    };
    const SecondsCase seconds[] = {
        {"30", 30.0},         {"0.5", 0.5},          {"0", 0.0},
        {"-1", std::nullopt}, {"nan", std::nullopt}, {"1.5s", std::nullopt},
    };
    for (const SecondsCase& c : seconds)
        EXPECT_EQ(bench::ParseNumber(std::string_view(c.word), 0.0, 100.0), c.value) << '"' << c.word << '"';
}

// The words a program reads: the numbers it asks for (a fallback where the
// command line ends), and a usage error for a word missing, a word too many
// or a number that does not parse; the first fault is the one reported.
TEST(BenchArguments, WordsAndTheirFaults) {
    struct Case {
        const char* what;
        std::vector<std::string> words;  // after the program's name
        bool fits;
        int laps;
    };
    const Case cases[] = {
        {"output alone", {"out.sav"}, true, 1},
        {"output, track and laps", {"out.sav", "tracks/short.tra", "6"}, true, 6},
        {"no output", {}, false, 1},
        {"a word too many", {"out.sav", "tracks/short.tra", "6", "x"}, false, 6},
        {"laps not a number", {"out.sav", "tracks/short.tra", "six"}, false, 1},
        {"no lap", {"out.sav", "tracks/short.tra", "0"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words{"rider_trainingset"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        CommandWords command(words);
        bench::CArguments args(command.Count(), command.m_Pointers.data(), "usage: rider_trainingset ...");
        args.Expect(1, 3);
        EXPECT_EQ(args.Number(3, "laps", 1, 1000, 1), c.laps);
        testing::internal::CaptureStderr();
        EXPECT_EQ(args.Fits(), c.fits);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.empty(), c.fits) << error;
        if (!c.fits) {
            EXPECT_NE(error.find("usage: rider_trainingset"), std::string::npos) << error;
        }
        EXPECT_EQ(args.Word(1, "none"), c.words.empty() ? "none" : c.words[0]);
    }
}

TEST(BenchArguments, AFaultNamesTheWordAndItsBounds) {
    CommandWords command({"soak", "sixty"});
    bench::CArguments args(command.Count(), command.m_Pointers.data(), "usage: soak");
    args.Number(1, "simulated minutes", 1, 100000, 60);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(args.Fits());
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "soak: simulated minutes must be a whole number from 1 to 100000, not \"sixty\"\nusage: soak\n");
}

std::string Printed(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// The goals and checks of a run decide its status, one for every program:
// a goal missed is a failure (status 1), wherever it stands; a check with
// nothing to look at is named as such and fails nothing.
TEST(BenchOutcome, AMissedGoalFailsTheRun) {
    struct Check {
        enum { kOk, kFailed, kSkipped } kind;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Check> checks;
        bench::Status status;
        const char* printed;
    };
    const Case cases[] = {
        {"no goals", {}, bench::kSucceeded, ""},
        {"every goal met",
         {{Check::kOk, "ratio 1.2"}, {Check::kOk, "31 fps"}},
         bench::kSucceeded,
         "  [ok] ratio 1.2\n  [ok] 31 fps\n"},
        {"the last goal missed",
         {{Check::kOk, "ratio 1.2"}, {Check::kFailed, "12 fps"}},
         bench::kFailed,
         "  [ok] ratio 1.2\n  [FAILED] 12 fps\n"},
        {"the first goal missed",
         {{Check::kFailed, "ratio 1.5"}, {Check::kOk, "31 fps"}},
         bench::kFailed,
         "  [FAILED] ratio 1.5\n  [ok] 31 fps\n"},
        {"nothing due",
         {{Check::kSkipped, "no period due"}},
         bench::kSucceeded,
         "  [not checked] no period due\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(out);
        bench::CChecks checks(out.get());
        for (const Check& check : c.checks) {
            if (check.kind == Check::kSkipped)
                checks.Skip(check.text);
            else
                checks.Check(check.kind == Check::kOk, check.text);
        }
        EXPECT_EQ(checks.Outcome(), c.status);
        EXPECT_EQ(Printed(out.get()), c.printed);
    }
}

}  // namespace
