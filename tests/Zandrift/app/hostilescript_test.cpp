// Scene scripts that call every function of the table `zd` with hostile
// arguments and in odd orders, for a few hundred frames each: the program
// must report the bad calls and go on, never end by a signal, trip a
// sanitizer or hang. A few seeds run here; tests/fuzz/hostile_scripts.sh
// (make fuzz) runs many more through ZD_HOSTILE_SEEDS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "hostilescript.h"

namespace {

// The seeds this suite runs: ZD_HOSTILE_SEEDS="first-last" when set (the
// fuzzing run), else a few fixed ones. Every function added to the table
// changes the scripts they make; six keep "most runs reach their end" from
// hanging on one or two runs whose hostile settings halt the physics early.
std::vector<unsigned int> Seeds() {
    const char* range = std::getenv("ZD_HOSTILE_SEEDS");
    if (!range || !*range) return {1, 2, 3, 4, 5, 6};
    unsigned int first = 0, last = 0;
    if (std::sscanf(range, "%u-%u", &first, &last) != 2)
        last = first = static_cast<unsigned int>(std::atoi(range));
    std::vector<unsigned int> seeds;
    for (unsigned int seed = first; seed <= last; ++seed)
        seeds.push_back(seed);
    return seeds;
}

int EnvironmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// The generator is what makes a failing seed reproducible: the same seed
// gives the same script, and together a few seeds call every function the
// program registers (so functions added later are called too).
TEST(HostileScriptTest, TheSameSeedGivesTheSameScriptAndTheSeedsCallEveryFunction) {
    EXPECT_EQ(GenerateHostileScript(7, 50).lua, GenerateHostileScript(7, 50).lua);
    EXPECT_NE(GenerateHostileScript(7, 50).lua, GenerateHostileScript(8, 50).lua);

    std::set<std::string> called;
    for (unsigned int seed : Seeds())
        for (const SHostileCall& call : GenerateHostileScript(seed, 300).calls)
            called.insert(call.text.substr(3, call.text.find('(') - 3));
    const std::vector<std::string> registered = RegisteredScriptFunctions();
    EXPECT_GT(registered.size(), 100u);
    for (const std::string& name : registered)
        EXPECT_TRUE(called.count(name)) << "zd." << name << " is never called";
}

TEST(HostileScriptTest, BadCallsAreReportedNeverASignalOrAHang) {
    SHostileRunOptions options;
    options.frames = EnvironmentNumber("ZD_HOSTILE_FRAMES", 300);
    options.jobs = EnvironmentNumber("ZD_HOSTILE_JOBS", 4);
    options.hangSeconds = EnvironmentNumber("ZD_HOSTILE_HANG_SECONDS", 300);
    const std::vector<unsigned int> seeds = Seeds();
    const std::vector<SHostileVerdict> verdicts = RunHostileScripts(seeds, options);
    int reachedEnd = 0;
    for (const SHostileVerdict& verdict : verdicts) {
        EXPECT_TRUE(verdict.passed) << verdict.reason;
        reachedEnd += verdict.reachedEnd;
    }
    // A script may end its own run early (a recorded Escape key, say); most
    // reach their last frame.
    EXPECT_GT(reachedEnd * 2, static_cast<int>(seeds.size())) << reachedEnd << " of " << seeds.size();
}

}  // namespace
