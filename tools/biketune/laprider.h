// The scripted rider: rides the race scene's player bike round a shipped
// track with the arrow keys only, as a player would, steering toward the
// road a few metres ahead and holding a speed the bends ahead allow. Its
// keys go through the keyboard of the input layer each fixed step, so the
// game's key recording records them and its key playback rides the lap
// again.
#pragma once

#include <cstdio>
#include <string>

#include "tools/biketune/biketune.h"

class CInput;

namespace biketune {

// The keys of a key recording of the player: slots 0 to 3 hold the Up,
// Down, Left and Right arrows; no stop key.
void SetArrowRecordKeys(CInput& input);

// The keys for the coming step of a ride on a track: toward the waypoint
// ahead of the nearest one, throttle below the speed the next bends allow,
// brake well above it.
Keys SteerTowardWaypoints(Ride& ride);

// What a lap measured. Speeds in km/h, times in seconds, metres.
struct SLap {
    bool finished = false;  // the lap event came: waypoint 0 passed a second time
    float lapTime = -1;     // the lap's time in the lap-time list
    float seconds = -1;     // from the lap's first step until it was finished
    bool fromRest = false;  // the lap began below 50 km/h
    float to50 = -1;        // 0 to 50 km/h, when the lap began below 50 km/h
    int crashes = 0;
    int respawns = 0;       // put back on the track (after a crash or too long off it)
    float longestAir = -1;  // the longest time with no wheel on the ground
    float airSpeed = -1;    // the speed when it took off
    float airLength = -1;   // metres flown
    bool upright = false;   // riding and upright at the finish
};

// Rides one lap: until the next lap is finished (the first one when the ride
// has not yet crossed the start line), `limit` seconds have passed since
// the call, or a stop signal came (platform/core/stopsignals.h). Called again, it rides the lap after. `keys`
// gives each step's keys (null: the keys stay up, as during a playback).
SLap RideLap(Ride& ride, float limit, Keys (*keys)(Ride&));
// The lap's figures; one that was not measured is named as such, never
// printed as a number.
void PrintLap(const SLap& lap, std::FILE* out);

}  // namespace biketune
