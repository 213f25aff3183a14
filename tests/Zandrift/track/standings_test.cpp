// The race standings: riders ordered by checkpoints passed and then by the
// distance to their next one, each told apart by name, and the followed
// rider's gap to the leader in seconds or laps, from the pass times the
// checkpoint bookkeeping keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zandrift/track/standings.h"

namespace {

constexpr int kCheckpoints = 10;

SCheckpointState State(int laps, int next) {
    SCheckpointState state;
    state.m_LapTimes.assign(static_cast<std::size_t>(laps), 1.0f);
    state.m_nNextCheckpoint = next;
    return state;
}

TEST(Standings, CheckpointsPassedCountTheLapsAndTheRunningLapsCheckpoints) {
    const struct {
        const char* what;
        int laps, next, passed;
    } cases[] = {
        {"on the grid", 0, 0, 0},
        {"just past the start line", 1, 1, 1},
        {"in the first lap", 1, 7, 7},
        {"the first lap's last checkpoint passed", 1, 0, 10},
        {"just past the line again", 2, 1, 11},
        {"in the third lap", 3, 4, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckpointsPassed(State(c.laps, c.next), kCheckpoints), c.passed) << c.what;
}

std::vector<int> Order(const std::vector<SStanding>& ranked) {
    std::vector<int> numbers;
    for (const SStanding& s : ranked)
        numbers.push_back(s.number);
    return numbers;
}

TEST(Standings, MoreCheckpointsFirstThenNearerTheNextThenTheNumber) {
    const struct {
        const char* what;
        std::vector<SStanding> riders;
        std::vector<int> order;
    } cases[] = {
        {"checkpoints decide before distance", {{1, "A", 5, 10}, {2, "B", 6, 90}, {3, "C", 4, 0}}, {2, 1, 3}},
        {"a lap ahead beats a nearer checkpoint", {{1, "A", 9, 1}, {2, "B", 19, 99}}, {2, 1}},
        {"equal checkpoints: the nearer the next one leads",
         {{1, "A", 12, 80}, {2, "B", 12, 20}, {3, "C", 12, 50}},
         {2, 3, 1}},
        {"equal in both: numbers' order", {{4, "D", 3, 10}, {2, "B", 3, 10}}, {2, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Order(RankStandings(c.riders)), c.order) << c.what;
}

TEST(Standings, SharedNamesGetTheRidersNumbers) {
    const std::vector<SStanding> ranked =
        RankStandings({{3, "Evolution", 2, 0}, {1, "Player", 1, 0}, {5, "Evolution", 3, 0}});
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].name, "Evolution 5");
    EXPECT_EQ(ranked[1].name, "Evolution 3");
    EXPECT_EQ(ranked[2].name, "Player");
}

// A bike that passes checkpoints at set times, its state moving on as the
// checkpoint bookkeeping moves it.
class RiddenState {
public:
    // Passes `count` checkpoints, one every `every` seconds.
    void Pass(int count, double every) {
        for (int i = 0; i < count; ++i) {
            state.m_fClock += every;
            state.m_nNextCheckpoint = (state.m_nNextCheckpoint + 1) % kCheckpoints;
            if (state.m_nNextCheckpoint == 1) state.m_LapTimes.push_back(0);
            RecordPass(state, kCheckpoints);
        }
    }
    void Wait(double seconds) { state.m_fClock += seconds; }
    SStanding Standing(int number) const {
        return {number, "R", CheckpointsPassed(state, kCheckpoints), 0, 0, &state};
    }
    SCheckpointState state;
};

TEST(Standings, TheGapIsTheTimeSinceTheLeaderPassedTheRidersLastCheckpointOrTheLapsBehind) {
    const struct {
        const char* what;
        int leaderPasses;
        double leaderWaits;  // after its last pass
        int riderPasses;
        int laps;
        double seconds;
    } cases[] = {
        // The leader passes one checkpoint a second from the clock's start.
        {"one checkpoint behind", 8, 0.5, 7, 0, 1.5},
        {"at the same checkpoint", 8, 0.25, 8, 0, 0.25},
        {"nine checkpoints behind", 12, 0, 3, 0, 9},
        {"exactly a lap behind", 15, 0, 5, 1, 0},
        {"two laps and more behind", 27, 0, 4, 2, 0},
        {"not past the start yet: from the leader's first pass", 4, 0, 0, 0, 3},
        {"nobody past the start", 0, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        RiddenState leader, rider;
        leader.Pass(c.leaderPasses, 1);
        leader.Wait(c.leaderWaits);
        rider.Pass(c.riderPasses, 1.2);
        const SGap gap = GapToLeader(leader.Standing(1), rider.Standing(2), kCheckpoints);
        EXPECT_EQ(gap.laps, c.laps) << c.what;
        EXPECT_NEAR(gap.seconds, c.seconds, 1e-9) << c.what;
    }
}

TEST(Standings, TheTextShowsTheFollowedRidersPlaceAndGapThenTheFirstFive) {
    RiddenState leader, second;
    leader.Pass(6, 1);
    leader.Wait(0.4);
    second.Pass(5, 1.1);
    std::vector<SStanding> field = {second.Standing(2), leader.Standing(1)};
    for (int number = 3; number <= 7; ++number)
        field.push_back({number, "Evolution", 1, 0, 1});
    field[0].name = "Player";
    field[0].lap = field[1].lap = 1;
    field[1].name = "Evolution";
    const std::vector<SStanding> ranked = RankStandings(field);
    EXPECT_EQ(FormatStandings(ranked, 2, kCheckpoints),
              "Pos 2/7  +1.4 s\n1. Evolution 1  lap 1\n2. Player  lap 1\n3. Evolution 3  lap 1\n"
              "4. Evolution 4  lap 1\n5. Evolution 5  lap 1\n");
    // The leader has no gap; a rider behind the board still sees its place.
    EXPECT_EQ(FormatStandings(ranked, 1, kCheckpoints).substr(0, 8), "Pos 1/7\n");
    EXPECT_EQ(FormatStandings(ranked, 7, kCheckpoints).substr(0, 16), "Pos 7/7  +5.4 s\n");
    // One rider, or a followed bike outside the field: no standings.
    EXPECT_EQ(FormatStandings({ranked[0]}, 1, kCheckpoints), "");
    EXPECT_EQ(FormatStandings(ranked, 9, kCheckpoints), "");
}

TEST(Standings, ALapOrMoreBehindShowsTheLaps) {
    RiddenState leader, last;
    leader.Pass(25, 1);
    last.Pass(5, 1);
    const std::vector<SStanding> ranked = RankStandings({leader.Standing(1), last.Standing(2)});
    EXPECT_EQ(FormatStandings(ranked, 2, kCheckpoints).substr(0, 16), "Pos 2/2  +2 laps");
    RiddenState lapped;
    lapped.Pass(14, 1);
    EXPECT_EQ(FormatStandings(RankStandings({leader.Standing(1), lapped.Standing(2)}), 2, kCheckpoints)
                  .substr(0, 15),
              "Pos 2/2  +1 lap");
}

}  // namespace
