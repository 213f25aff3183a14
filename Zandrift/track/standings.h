// The standings of a race: who leads and how far each rider is behind.
//
// Riders are ordered by the checkpoints they have passed in total (laps
// times checkpoints plus those of the running lap), then by the smaller
// distance to their next checkpoint. A rider's gap to the leader is the time
// since the leader passed the checkpoint this rider passed last, or, a lap
// or more behind, the whole laps.
#pragma once

#include <string>
#include <vector>

#include "Zandrift/track/waypoints.h"

// One rider as the standings see it.
struct SStanding {
    int number = 0;
    std::string name;
    int passed = 0;                           // checkpoints passed in total
    float toNext = 0;                         // distance to the next checkpoint
    int lap = 0;                              // the lap being ridden (0 before the first pass of the start)
    const SCheckpointState* state = nullptr;  // the rider's clock and pass times
};

// The gap of a rider to the leader: whole laps when a lap or more behind,
// else seconds.
struct SGap {
    int laps = 0;
    double seconds = 0;
};

// Checkpoints passed in total on a route of that many checkpoints.
int CheckpointsPassed(const SCheckpointState& state, int checkpoints);
// Notes the bike's clock for the pass it just made (its state already moved
// on). The last pass of every checkpoint is kept, so a gap can be told for
// any rider less than a lap behind.
void RecordPass(SCheckpointState& state, int checkpoints);

// The riders told apart by name and ordered, the leader first.
std::vector<SStanding> RankStandings(std::vector<SStanding> riders);
SGap GapToLeader(const SStanding& leader, const SStanding& rider, int checkpoints);

// "Pos 2/6  +3.4 s" (or "+1 lap") for the followed rider, then the first
// riders with their places and laps; empty with fewer than two riders or
// when the followed rider is not among them.
std::string FormatStandings(const std::vector<SStanding>& ranked, int followedNumber, int checkpoints);
