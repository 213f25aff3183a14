// A line per frame of the race on the standard output while the variable
// ZANDRIFT_TRACE_RACE is set (and not "0"), so that a program driving the
// real window can follow the race: the simulated time, the bikes, how many
// ride and move, whether one is the player's, the camera mode, map mode, followed bike, pause,
// whether the followed bike is in view, how many keys the race read down at
// its last step and where the window last saw the pointer. A program that
// presses a key can tell from the last two when the game has seen the key
// go down and up, and when it has handled a pointer move.
#pragma once

class CZandrift;

// What one frame's camera shows of the followed bike.
struct SFollowedBikeView {
    bool inMiddle = false;  // projected in front of the eye within the middle half of the screen
    bool hidden = false;    // the terrain lies across the line from the eye to the bike's centre
};

// The followed bike as the camera's present view and projection show it;
// nothing seen while there is no bike or the view has no inverse.
SFollowedBikeView LookAtFollowedBike(CZandrift& app);

// Prints the frame's line when the trace is on and the race interface is up:
//   race time=<s> bikes=<n> player=<0|1> riding=<n> moving=<n> camera=<mode> map=<0|1>
//        followed=<index> paused=<0|1> seen=<0|1> keys=<n> pointer=<x>,<y> info=<0|1>
// (info: the frame information is shown).
void TraceRaceFrame(CZandrift& app);
