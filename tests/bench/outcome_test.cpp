// How the bench programs end: the checks against a run's goals that decide
// its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/outcome.h"

namespace {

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
