// A hand-written computer rider: it rides a racing line laid over the track's
// waypoints through the host functions alone (waypoints and the bike's
// forward transform), as any plug-in author could. It steers toward a point
// some metres ahead on the line, holds the speed the line plans (braking
// early enough to reach each bend's speed) and leans forward through turns;
// where the waypoints close into no lap it follows the centre line. It
// learns nothing; it is the yardstick the evolving riders are measured
// against.
#pragma once

#include "Neural/AIInterface.h"
#include "Neural/Neural.h"
#include "Pilot/RacingLine.h"

inline constexpr char kPilotAIName[] = "PILOT";

// How the pilot rides; lengths in units (cm), speeds in units per second.
struct SPilotTuning {
    float m_fAimNear = 700;         // the aim point's distance at a standstill
    float m_fAimPerSpeed = 0.45f;   // plus this many seconds of travel
    float m_fAimFar = 2000;         // never further than this
    float m_fSteerGain = 3.0f;      // steering per radian of heading error
    float m_fSteerDamping = 0.08f;  // steering per radian per second of its change
    // Sideways acceleration a bend may ask for. The bike steers through its
    // lean, and at full steering it turns at only about 0.2 rad/s at 17 m/s:
    // asking for more than it gives makes the rider run wide out of bends.
    float m_fLateralGrip = 300;
    float m_fCrestGrip = 300;       // downward acceleration a crest may ask for
    float m_fBraking = 550;         // deceleration the brakes give
    float m_fTopSpeed = 3000;       // never asks for more
    float m_fMinCornerSpeed = 700;  // never asks for less in a bend
    float m_fLineTolerance = 200;   // this far off the line the pilot slows down to come back
    float m_fLineBand = 0.7f;       // the racing line keeps within this share of each half width
    float m_fSpeedLead = 0.3f;      // seconds of travel ahead whose planned speed it already holds
    float m_fThrottleBand = 150;    // full throttle or brake this far from the target speed
    float m_fPitchInTurns = -1.0f;  // pitch at full steering (negative: the rider leans forward)
    float m_fLeanInTurns = 1.0f;    // sideways lean into the turn at full steering
};

// The speed a bend allows: the sideways grip over its curvature (radians per
// unit of track), bounded by the tuning's speed range.
float CornerSpeed(float curvature, const SPilotTuning& tuning);

// The speed at which the bike stays on the ground over a crest: `bulge` is
// the change of the track's slope per unit of track (negative where the
// ground falls away).
float CrestSpeed(float bulge, const SPilotTuning& tuning);

// The fastest speed from which the brakes reach `cornerSpeed` within
// `distance` units.
float SpeedBefore(float cornerSpeed, float distance, const SPilotTuning& tuning);

// The distance along the track from the next waypoint to the centre-line
// point nearest the bike (negative: behind the waypoint).
float NearestTrackDistance(int nextWayPoint, const SAIVector3& position);

// The speed the bends within the braking horizon allow at the track
// distance `from` (relative to the next waypoint).
float AllowedSpeed(int nextWayPoint, float from, float speed, const SPilotTuning& tuning);

class CPilot {
public:
    explicit CPilot(const SPilotTuning& tuning = {}) : m_Tuning(tuning) {}

    // Writes the four controls of the record from its state and the bike's
    // forward transform (row 0 right, row 1 the direction of travel).
    void DecisionMaking(SBikeState& state, const SAIMatrix& forward);
    // A placement on the track (start, respawn) forgets the last error and
    // any recovery under way; on another track the racing line is laid anew.
    void NewEpisode();
    // Rides this line instead of laying one over the host's track.
    void SetRacingLine(CRacingLine line);

private:
    // Where to aim, the line's point beside the bike and the speed to hold,
    // at the centre-line distance `here` from the next waypoint with the aim
    // point `aim` units ahead: on the racing line where there is one, else on
    // the centre line.
    struct SPlan {
        SAIVector3 m_vTarget, m_vOnLine;
        float m_fWanted;
    };
    SPlan Plan(int next, float here, float speed, float aim) const;

    SPilotTuning m_Tuning;
    SRecovery m_Recovery;  // backs a bike pinned against something off it
    CRacingLine m_Line;
    bool m_bLineLaid = false;    // the line was laid (or found impossible) for this track
    SAIVector3 m_vLineOrigin{};  // waypoint 0 of the track it was laid on
    float m_fLastError = 0;
    bool m_bHasError = false;
};
