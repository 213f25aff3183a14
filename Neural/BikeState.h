// The bike's state record shared by the game, its AI plug-ins and the
// training-set files, and the three-float vector it is made of.
#pragma once

#include <cstddef>
#include <cstdint>

// Three floats, by value or through a pointer.
struct SAIVector3 {
    float x, y, z;
};
static_assert(sizeof(SAIVector3) == 12);

// The bike's state record, 100 bytes, little-endian, no padding. The game
// builds it zeroed every fixed step (0.01 s), fills the state fields and
// hands it to DecisionMaking, which writes the four controls. Training sets
// store it verbatim, controls included.
struct SBikeState {
    std::int32_t m_nNextWayPoint;  // the bike's next checkpoint (a waypoint index)
    SAIVector3 m_vPosition;        // world position
    SAIVector3 m_vXAxis;           // sideways axis of the bike
    SAIVector3 m_vYAxis;           // the direction of travel is its negation
    SAIVector3 m_vVelocity;        // units per second
    SAIVector3 m_vAngles;          // unwrapped Euler angles about x, y, z
    SAIVector3 m_vAngleRates;      // their rates, radians per second
    float m_fSteering;             // -1 .. 1, positive to the right
    float m_fPitch;                // rider posture control, -1 .. 1
    float m_fLean;                 // rider posture control, -1 .. 1
    float m_fThrottle;             // -1 .. 1: negative throttle, positive brake and reverse
    float m_fReserved;             // always 0
    std::uint8_t m_Reserved[4];    // always 0
};
static_assert(sizeof(SBikeState) == 100,
              "the bike state record is 100 bytes in files and across the boundary");
static_assert(offsetof(SBikeState, m_nNextWayPoint) == 0);
static_assert(offsetof(SBikeState, m_vPosition) == 4);
static_assert(offsetof(SBikeState, m_vXAxis) == 16);
static_assert(offsetof(SBikeState, m_vYAxis) == 28);
static_assert(offsetof(SBikeState, m_vVelocity) == 40);
static_assert(offsetof(SBikeState, m_vAngles) == 52);
static_assert(offsetof(SBikeState, m_vAngleRates) == 64);
static_assert(offsetof(SBikeState, m_fSteering) == 76);
static_assert(offsetof(SBikeState, m_fPitch) == 80);
static_assert(offsetof(SBikeState, m_fLean) == 84);
static_assert(offsetof(SBikeState, m_fThrottle) == 88);
static_assert(offsetof(SBikeState, m_fReserved) == 92);
static_assert(offsetof(SBikeState, m_Reserved) == 96);
