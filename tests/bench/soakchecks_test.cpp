// The soak's checks on state records and statistics files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bench/soakchecks.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SoakChecks, EveryFloatOfTheStateRecordIsChecked) {
    SBikeState clean{};
    clean.m_nNextWayPoint = 3;
    clean.m_vPosition = {1, 2, 3};
    EXPECT_TRUE(IsFiniteRecord(clean));
    // Each field poisoned in turn: the first and last vectors, the controls,
    // the reserved float.
    float SBikeState::*floats[] = {&SBikeState::m_fSteering, &SBikeState::m_fPitch, &SBikeState::m_fLean,
                                   &SBikeState::m_fThrottle, &SBikeState::m_fReserved};
    for (float SBikeState::*field : floats)
        for (float bad : {kNaN, kInf, -kInf}) {
            SBikeState state = clean;
            state.*field = bad;
            EXPECT_FALSE(IsFiniteRecord(state));
        }
    SAIVector3 SBikeState::*vectors[] = {&SBikeState::m_vPosition, &SBikeState::m_vXAxis,
                                         &SBikeState::m_vYAxis,    &SBikeState::m_vVelocity,
                                         &SBikeState::m_vAngles,   &SBikeState::m_vAngleRates};
    for (SAIVector3 SBikeState::*field : vectors)
        for (float SAIVector3::*component : {&SAIVector3::x, &SAIVector3::y, &SAIVector3::z}) {
            SBikeState state = clean;
            (state.*field).*component = kNaN;
            EXPECT_FALSE(IsFiniteRecord(state));
        }
}

// Two genomes' lines as the plug-in writes them.
const std::string kGenomeLine =
    "long 4 Id 3 7 Fitness 12 -5 Iterations 2 1 LapTimes 01:02.50 00:00.00 Laps 1 0 \n";

TEST(SoakChecks, GenomeStatisticsLines) {
    struct Case {
        std::string line;
        bool valid;
    };
    const Case cases[] = {
        {kGenomeLine, true},
        {"long 4 Id 3 Fitness 12 Iterations 2 LapTimes 01:02.50 Laps 1 \n", false},  // one genome short
        {"long 4 Id 3 7 Fitness 12 -5 Iterations 2 1 LapTimes 01:02.50 00:00.00 Laps 1 0 9 \n", false},
        {"long 4 Id 3 7 Fitness 12 x5 Iterations 2 1 LapTimes 01:02.50 00:00.00 Laps 1 0 \n", false},
        {"long 4 Id 3 7 Fitness 12 -5 Iterations 2 1 LapTimes 01:02.5 00:00.00 Laps 1 0 \n", false},
        {"long 4 Id 3 7 Fitness 12 -5 Iterations 2 1 Laps 1 0 LapTimes 01:02.50 00:00.00 \n", false},
        {"long four Id 3 7 Fitness 12 -5 Iterations 2 1 LapTimes 01:02.50 00:00.00 Laps 1 0 \n", false},
        {"long 4 Id 3 7 Fitness 12 -5 Iter", false},  // cut short
        {"", false},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseGenomeStatistics(c.line, 2);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.line;
        if (!parsed) continue;
        EXPECT_EQ(parsed->m_Track, "long");
        EXPECT_EQ(parsed->m_nGeneration, 4);
    }
}

TEST(SoakChecks, FieldStatisticsLines) {
    struct Case {
        std::string line;
        bool valid;
    };
    const Case cases[] = {
        {"hills 2 01:15.07 (3.25) 41 (17)\n", true},  {"hills 2 01:15.07 (nan) 41 (17)\n", true},
        {"hills 2 01:15.07 3.25 41 (17)\n", false},   {"hills 2 01:15.07 (3.25) 41\n", false},
        {"hills 2 1:15 (3.25) 41 (17)\n", false},     {"hills 2 01:15.07 (3.25) 41 (17) 8\n", false},
        {"hills x 01:15.07 (3.25) 41 (17)\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFieldStatistics(c.line).has_value(), c.valid) << c.line;
}

SStatisticsFile CheckGenomes(const std::string& text) {
    return CheckStatisticsFile(text, [](std::string_view line) { return ParseGenomeStatistics(line, 2); });
}

std::string GenomeLine(const std::string& track, int generation) {
    std::string line = kGenomeLine;
    return line.replace(0, 6, track + " " + std::to_string(generation));
}

TEST(SoakChecks, StatisticsFileCountsWholeLinesPerTrack) {
    const SStatisticsFile file = CheckGenomes(GenomeLine("long", 0) + GenomeLine("hills", 5) +
                                              GenomeLine("long", 0) + GenomeLine("long", 1));
    EXPECT_EQ(file.m_Fault, "");
    EXPECT_EQ(file.m_nLines, 4);
    EXPECT_EQ(file.m_LinesPerTrack.at("long"), 3);
    EXPECT_EQ(file.m_LinesPerTrack.at("hills"), 1);
    EXPECT_EQ(CheckGenomes("").m_nLines, 0);
    EXPECT_EQ(CheckGenomes("").m_Fault, "");
}

TEST(SoakChecks, StatisticsFileFaults) {
    struct Case {
        std::string text;
        std::string fault;  // its start
    };
    const std::string whole = GenomeLine("long", 3);
    const Case cases[] = {
        {whole + whole.substr(0, whole.size() - 1), "the last line is cut short"},
        {whole + whole.substr(0, 20) + "\n" + whole, "line 2 is damaged"},
        {whole + "\n" + whole, "line 2 is damaged"},  // an empty line
        {whole + GenomeLine("hills", 9) + GenomeLine("long", 0),
         "line 3: the generation of long went down from 3 to 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckGenomes(c.text).m_Fault.substr(0, c.fault.size()), c.fault) << c.text;
}

// The period ends a turn must see follow from its length and the shipped
// period: a 5-minute turn holds one period of 240 s, not two; a turn shorter
// than a period holds none, and a period due in a turn's last seconds may end
// a step late and is not counted on.
TEST(SoakChecks, PeriodEndsDueInATurn) {
    struct Case {
        double turn, period;
        int due;
    };
    const Case cases[] = {
        {300, 240, 1},   {600, 240, 2}, {240, 240, 0}, {245, 240, 1}, {200, 240, 0},
        {3600, 240, 14}, {300, 0, 0},   {300, -1, 0},  {0, 240, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodEndsDue(c.turn, c.period), c.due) << c.turn << " s, period " << c.period;
}

// A soak's turns against the period ends due in them: every turn must see
// those its length holds (more is fine: a turn may start mid-period). Turns
// too short to hold a period leave nothing to check, which is no failure: a
// one-minute soak reported "0 due, 0 turns saw fewer" as a failure.
TEST(SoakChecks, PeriodEndsOfTheTurns) {
    struct Case {
        const char* what;
        std::vector<STurnPeriods> turns;
        int due, fewer;
        bool checked, passed;
    };
    const Case cases[] = {
        {"one turn of a minute", {{60, 0}}, 0, 0, false, true},
        {"turns of three minutes", {{180, 0}, {180, 0}, {180, 1}}, 0, 0, false, true},
        {"a period's end in the last seconds", {{243, 0}}, 0, 0, false, true},
        {"five-minute turns", {{300, 1}, {300, 1}}, 2, 0, true, true},
        {"a turn that saw none", {{300, 1}, {300, 0}}, 2, 1, true, false},
        {"a long turn that saw too few", {{600, 1}, {60, 0}}, 2, 1, true, false},
        {"more than due", {{300, 2}}, 1, 0, true, true},
        {"no turns", {}, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SPeriodEnds ends = CountPeriodEnds(c.turns, 240);
        EXPECT_EQ(ends.m_nDue, c.due);
        EXPECT_EQ(ends.m_nFewer, c.fewer);
        EXPECT_EQ(ends.Checked(), c.checked);
        EXPECT_EQ(ends.Passed(), c.passed);
    }
}

// Memory is measured against its highest mark once every track has been
// loaded, whichever track came first: a small track loaded first is no
// baseline for the larger terrains after it, while memory that keeps
// growing after the warm-up still shows.
TEST(SoakChecks, MemoryGrowthCountsFromTheWarmUpOnEveryTrack) {
    struct Sample {
        const char* track;
        long megabytes;
    };
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::optional<double> growth;  // percent
    };
    const std::vector<Sample> warmUp = {{"fast", 190}, {"hills", 200}, {"long", 204},
                                        {"fast", 196}, {"short", 200}, {"mixed", 202}};
    auto with = [&](std::vector<Sample> after) {
        std::vector<Sample> samples = warmUp;
        samples.insert(samples.end(), after.begin(), after.end());
        return samples;
    };
    const Case cases[] = {
        {"flat after the warm-up", with({{"fast", 203}, {"hills", 204}, {"long", 204}}), 0.0},
        {"growing", with({{"fast", 210}, {"hills", 220}, {"long", 224}}), 9.804},
        {"a track still missing",
         {{"fast", 190}, {"hills", 204}, {"long", 204}, {"fast", 204}},
         std::nullopt},
        {"nothing after the warm-up", warmUp, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryWatch memory(5);
        for (const Sample& sample : c.samples)
            memory.Sample(sample.track, sample.megabytes << 20);
        EXPECT_EQ(memory.Growth().has_value(), c.growth.has_value());
        if (c.growth && memory.Growth()) {
            EXPECT_NEAR(*memory.Growth(), *c.growth, 0.01);
        }
    }
}

}  // namespace
