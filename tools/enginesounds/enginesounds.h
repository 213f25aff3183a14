// The engine sounds of the install folder, made by synthesis (the same bytes
// on every build):
//   "sound/sin800Hznoise.wav": an 800 Hz sine tone with a little noise, the
//       tone every harmonic layer of a bike plays at its own pitch;
//   "sound/a01980rpm.wav": a single-cylinder four-stroke engine idling at
//       1980 rpm, played below the engine speeds the harmonics cover.
// Both are 16-bit mono PCM at 48000 samples per second (the rate the
// harmonic pitches assume) and loop without a seam: each holds a whole number
// of the tone's periods and of the engine's firing cycles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

inline constexpr unsigned kEngineSoundRate = 48000;
inline constexpr double kToneFrequency = 800.0;
inline constexpr double kIdleRpm = 1980.0;

struct SEngineSoundFile {
    std::string_view name;  // relative to the install folder
    std::string bytes;      // a whole WAV file
};

// A RIFF WAVE file of 16-bit mono PCM samples.
std::string MakeWav16(const std::vector<std::int16_t>& samples, unsigned rate);

// The samples of the two sounds.
std::vector<std::int16_t> SynthesizeTone();
std::vector<std::int16_t> SynthesizeIdle();

// Both files, tone first.
std::vector<SEngineSoundFile> MakeEngineSounds();

}  // namespace tools
