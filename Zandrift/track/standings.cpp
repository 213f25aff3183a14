#include "Zandrift/track/standings.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include "Zandrift/app/riderranking.h"

namespace {

// The leader board's length.
constexpr int kBoardRiders = 5;

std::string FormatGap(const SGap& gap) {
    char text[64];
    if (gap.laps > 0)
        std::snprintf(text, sizeof text, "+%d lap%s", gap.laps, gap.laps == 1 ? "" : "s");
    else
        std::snprintf(text, sizeof text, "+%.1f s", gap.seconds);
    return text;
}

}  // namespace

int CheckpointsPassed(const SCheckpointState& state, int checkpoints) {
    const int laps = static_cast<int>(state.m_LapTimes.size());
    if (laps == 0) return 0;  // the start line is still ahead
    // Waypoint 0 next on a started lap: the lap's last checkpoint is passed.
    const int thisLap = state.m_nNextCheckpoint == 0 ? checkpoints : state.m_nNextCheckpoint;
    return (laps - 1) * checkpoints + thisLap;
}

void RecordPass(SCheckpointState& state, int checkpoints) {
    if (checkpoints <= 0) return;
    const auto size = static_cast<std::size_t>(checkpoints);
    if (state.m_PassClock.size() != size) state.m_PassClock.assign(size, 0.0);
    state.m_PassClock[static_cast<std::size_t>(CheckpointsPassed(state, checkpoints) % checkpoints)] =
        state.m_fClock;
}

std::vector<SStanding> RankStandings(std::vector<SStanding> riders) {
    return RankRiders(std::move(riders),
                      [](const SStanding& s) { return std::make_tuple(-s.passed, s.toNext, s.number); });
}

SGap GapToLeader(const SStanding& leader, const SStanding& rider, int checkpoints) {
    const int behind = leader.passed - rider.passed;
    if (behind < 0 || leader.passed == 0 || checkpoints <= 0) return {};
    if (behind >= checkpoints) return {behind / checkpoints, 0};
    // Not past the start yet: the leader's first pass is the nearest known.
    const int pass = std::max(rider.passed, 1);
    const std::vector<double>* clock = leader.state ? &leader.state->m_PassClock : nullptr;
    if (!clock || clock->size() != static_cast<std::size_t>(checkpoints)) return {};
    const double passedAt = (*clock)[static_cast<std::size_t>(pass % checkpoints)];
    return {0, std::max(leader.state->m_fClock - passedAt, 0.0)};
}

std::string FormatStandings(const std::vector<SStanding>& ranked, int followedNumber, int checkpoints) {
    if (ranked.size() < 2) return "";
    const auto followed = std::find_if(ranked.begin(), ranked.end(), [followedNumber](const SStanding& s) {
        return s.number == followedNumber;
    });
    if (followed == ranked.end()) return "";
    char line[64];
    const int place = static_cast<int>(followed - ranked.begin()) + 1;
    std::snprintf(line, sizeof line, "Pos %d/%d", place, static_cast<int>(ranked.size()));
    std::string text = line;
    if (place > 1) text += "  " + FormatGap(GapToLeader(ranked.front(), *followed, checkpoints));
    text += "\n";
    const int shown = std::min(static_cast<int>(ranked.size()), kBoardRiders);
    for (int i = 0; i < shown; ++i) {
        const SStanding& s = ranked[static_cast<std::size_t>(i)];
        text += std::to_string(i + 1) + ". " + s.name + "  lap " + std::to_string(s.lap) + "\n";
    }
    return text;
}
