// The bike's engine as plain arithmetic: engine speed from the bike's speed
// through an automatic six-speed gearbox (or free revving while airborne),
// and the engine sound's mix: looping copies of one test tone, each pitched
// to one harmonic of the engine's rotation and weighted by level tables
// recorded with the throttle open and closed, plus an idle sound at low
// engine speeds. No application, no sound device: the bike applies the
// results to its sounds.
//
// Volumes are in hundredths of a decibel (0 full, -10000 silent), the unit of
// the sound manager; frequencies in samples per second.
#pragma once

#include <array>
#include <span>

inline constexpr int kNumGears = 6;
// Index = gear; index 0 is never used.
inline constexpr std::array<float, kNumGears + 1> kGearRatios = {0.0f,   2.385f, 1.933f, 1.588f,
                                                                 1.353f, 1.200f, 1.095f};
inline constexpr float kShiftDelay = 1.0f;  // seconds between two shifts
inline constexpr float kMinEngineSpeed = 1000.0f;
inline constexpr float kMaxEngineSpeed = 13500.0f;
inline constexpr float kFreeRevStep = 50.0f;        // rpm per step while airborne
inline constexpr float kIdleEngineSpeed = 2200.0f;  // below it only the idle sound plays
inline constexpr float kSilentVolume = -10000.0f;
inline constexpr float kIdleVolume = 2000.0f;  // before the master volume is applied
// The sample rate the harmonic frequencies assume for the tone.
inline constexpr unsigned kToneSampleRate = 48000;

// Harmonic layers of a bike's engine sound at most; the idle layer is the one
// after a bike's harmonic layers.
inline constexpr int kMaxHarmonics = 6;
inline constexpr int kMaxEngineLayers = kMaxHarmonics + 1;

// One record of a level table: levels of the harmonics (1 to 9) recorded at
// an engine speed. A level of 0 stands for "absent" and reads as 150.
struct SEngineLevels {
    int m_nRpm;
    float m_fUnused;  // kept with the recording; the sound does not read it
    float m_fLevel[9];
};

// Records in rising engine speed, recorded with the throttle open and closed.
std::span<const SEngineLevels> GetThrottleLevels();
std::span<const SEngineLevels> GetClosedThrottleLevels();

// The volume of a level interpolated between levels a and b by t (a level
// <= 0 reads as 150): (115 - level) x 100, never above 0.
float LevelToVolume(float t, float a, float b);

// The volume of harmonic `harmonic` (0-based) of a table at engine speed E:
// the segment is the last record at or below E (at most the one before the
// last record); above the last record the segment's line is extended.
float TableVolume(std::span<const SEngineLevels> table, int harmonic, float engineSpeed);

// The engine's state; a fresh engine is in first gear, stopped.
struct SEngineState {
    int m_nGear = 1;
    float m_fEngineSpeed = 0;  // revolutions per minute
    float m_fShiftTimer = 0;   // seconds until the gearbox may shift again
    float m_fEngineNoise = 0;  // random wander added to the engine speed for the sound only
};

// What one fixed step of the engine reads from the bike.
struct SEngineInput {
    float m_fSpeed = 0;     // length of the bike's velocity, units per second
    float m_fControl = 0;   // throttle-and-brake control: negative throttle, positive brake
    float m_fAirborne = 0;  // airborne fraction, 0 .. 1
    float m_fDt = 0;        // step length, seconds
};

// One fixed step: engine speed and gear, the noise wander (drawing from the
// program's random generator), then both clamped to their ranges.
void UpdateEngineState(SEngineState& engine, const SEngineInput& input);

// The parameters of every layer of the engine sound at one update.
struct SEngineSoundMix {
    std::array<float, kMaxEngineLayers> m_fVolumes{};  // harmonics, then the idle layer
    std::array<unsigned, kMaxHarmonics> m_nFrequencies{};
};

// The weight of the open-throttle table against the closed-throttle one: the
// negated throttle-and-brake control, clamped to [0, 1], so braking sounds
// like a closed throttle instead of extrapolating past both recordings.
float ThrottleMix(float control);

// What a bike's engine sound is made of: its level tables, its number of
// harmonic layers (clamped to 0 .. kMaxHarmonics; the idle layer is the one
// after them) and the sample rate of its tone.
struct SEngineSoundSetup {
    std::span<const SEngineLevels> m_Throttle = GetThrottleLevels();
    std::span<const SEngineLevels> m_Closed = GetClosedThrottleLevels();
    int m_nHarmonics = kMaxHarmonics;
    unsigned m_nToneRate = kToneSampleRate;
};

// The mix at the sounding engine speed E (engine speed plus noise), a
// throttle mix (see ThrottleMix) and a master volume (0 .. 1, 0 while
// paused). Harmonic k sounds at (k + 1) x E / 60 Hz with a tone recorded at
// kToneSampleRate.
SEngineSoundMix MixEngineSound(const SEngineSoundSetup& setup, float soundingSpeed, float throttleMix,
                               float master);
