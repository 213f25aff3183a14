#include "Zandrift/bikes/engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/rand.h"

namespace {

// Levels 7 to 9 of the recordings are not used by the sound and kept absent.
constexpr SEngineLevels kThrottleLevels[] = {
    {0, 5.0f, {150, 150, 150, 149, 150, 146}},      {1913, 10.0f, {150, 150, 150, 149, 150, 146}},
    {5155, 13.0f, {150, 124, 117, 128, 133, 124}},  {6207, 15.0f, {134, 121, 116, 124, 121, 121}},
    {7608, 17.0f, {135, 117, 126, 122, 135, 144}},  {8440, 19.0f, {132, 112, 125, 120, 129, 133}},
    {8871, 21.0f, {115, 110, 110, 114, 125, 128}},  {10582, 24.0f, {124, 120, 115, 132, 138, 133}},
    {11811, 27.0f, {122, 119, 120, 139, 144, 148}}, {12528, 29.0f, {118, 114, 119, 135, 146, 144}},
    {14000, 31.0f, {118, 114, 119, 135, 146, 144}},
};

constexpr SEngineLevels kClosedThrottleLevels[] = {
    {0, 5.0f, {146, 142, 137, 137, 141, 141}},     {3225, 10.0f, {146, 142, 137, 137, 141, 141}},
    {4500, 14.0f, {141, 142, 142, 128, 140, 146}}, {7140, 18.0f, {150, 134, 145, 140, 0, 0}},
    {9150, 22.0f, {129, 124, 135, 140, 148, 147}}, {9270, 26.0f, {136, 128, 139, 135, 0, 0}},
    {14000, 31.0f, {136, 128, 139, 135, 0, 0}},
};

constexpr float kAbsentLevel = 150.0f;
constexpr float kFullLevel = 115.0f;  // the level that plays at full volume

// Thresholds of the automatic gearbox, in rpm.
constexpr float kUpShiftThrottle = 13000.0f;
constexpr float kDownShiftThrottle = 9000.0f;
constexpr float kUpShiftCoasting = 8000.0f;
constexpr float kDownShiftCoasting = 3000.0f;
constexpr float kKmhPerUnit = 3.6f;
constexpr float kNever = std::numeric_limits<float>::infinity();  // braking never shifts up

// A value in [-1, 1] from the program's generator.
float SignedRandom() {
    return 1.0f - static_cast<float>(platform::rand()) / static_cast<float>(platform::kRandMax) * 2.0f;
}

void Shift(SEngineState& engine, int by) {
    engine.m_nGear += by;
    engine.m_fShiftTimer = kShiftDelay;
}

// Up-shift above `up`, then down-shift below `down`, both against the same
// engine speed.
void ShiftBetween(SEngineState& engine, float up, float down) {
    const float speed = engine.m_fEngineSpeed;
    if (speed > up) Shift(engine, +1);
    if (speed < down) Shift(engine, -1);
}

void RunGearbox(SEngineState& engine, float control) {
    if (engine.m_fShiftTimer >= 0) return;
    if (control < -0.5f) {
        ShiftBetween(engine, kUpShiftThrottle, kDownShiftThrottle);
    } else if (control >= 0.5f) {
        ShiftBetween(engine, kNever, kDownShiftThrottle);
    } else {
        ShiftBetween(engine, kUpShiftCoasting, kDownShiftCoasting);
    }
}

}  // namespace

std::span<const SEngineLevels> GetThrottleLevels() {
    return kThrottleLevels;
}
std::span<const SEngineLevels> GetClosedThrottleLevels() {
    return kClosedThrottleLevels;
}

float LevelToVolume(float t, float a, float b) {
    if (a <= 0) a = kAbsentLevel;
    if (b <= 0) b = kAbsentLevel;
    const float volume = (kFullLevel - ((1 - t) * a + t * b)) * 100.0f;
    return std::min(volume, 0.0f);
}

float TableVolume(std::span<const SEngineLevels> table, int harmonic, float engineSpeed) {
    if (table.size() < 2) return kSilentVolume;
    std::size_t i = 0;
    while (i + 2 < table.size() && static_cast<float>(table[i + 1].m_nRpm) <= engineSpeed)
        ++i;
    const float from = static_cast<float>(table[i].m_nRpm);
    const float to = static_cast<float>(table[i + 1].m_nRpm);
    const float t = (engineSpeed - from) / (to - from);
    return LevelToVolume(t, table[i].m_fLevel[harmonic], table[i + 1].m_fLevel[harmonic]);
}

void UpdateEngineState(SEngineState& engine, const SEngineInput& input) {
    if (input.m_fAirborne >= 0.5f) {
        engine.m_fEngineSpeed += input.m_fControl < -0.5f ? kFreeRevStep : -kFreeRevStep;
    } else {
        const int gear = std::clamp(engine.m_nGear, 1, kNumGears);
        engine.m_fEngineSpeed = input.m_fSpeed * kGearRatios[static_cast<std::size_t>(gear)] * kKmhPerUnit;
        RunGearbox(engine, input.m_fControl);
        engine.m_fShiftTimer -= input.m_fDt;
    }
    if (SignedRandom() > 0.8f)
        engine.m_fEngineNoise += SignedRandom() * 200.0f - engine.m_fEngineNoise * 0.1f;
    engine.m_fEngineSpeed = std::clamp(engine.m_fEngineSpeed, kMinEngineSpeed, kMaxEngineSpeed);
    engine.m_nGear = std::clamp(engine.m_nGear, 1, kNumGears);
}

float ThrottleMix(float control) {
    return std::clamp(-control, 0.0f, 1.0f);
}

SEngineSoundMix MixEngineSound(const SEngineSoundSetup& setup, float soundingSpeed, float throttleMix,
                               float master) {
    const int harmonics = std::clamp(setup.m_nHarmonics, 0, kMaxHarmonics);
    SEngineSoundMix mix;
    mix.m_fVolumes.fill(kSilentVolume);
    const bool idle = soundingSpeed < kIdleEngineSpeed;
    for (int k = 0; k < harmonics && !idle; ++k) {
        mix.m_fVolumes[static_cast<std::size_t>(k)] =
            TableVolume(setup.m_Throttle, k, soundingSpeed) * throttleMix +
            TableVolume(setup.m_Closed, k, soundingSpeed) * (1 - throttleMix);
    }
    if (idle) mix.m_fVolumes[static_cast<std::size_t>(harmonics)] = kIdleVolume;
    for (float& volume : mix.m_fVolumes)
        volume = std::clamp(volume - (1 - master) * 10000.0f, kSilentVolume, 0.0f);
    // 64-bit: the product exceeds 32 bits for the upper harmonics near the
    // top of the engine's range once the noise is added.
    const std::uint64_t rpm = static_cast<std::uint64_t>(std::max(static_cast<int>(soundingSpeed), 0));
    for (int k = 0; k < harmonics; ++k) {
        const std::uint64_t frequency =
            rpm * setup.m_nToneRate * static_cast<std::uint64_t>(k + 1) / kToneSampleRate;
        mix.m_nFrequencies[static_cast<std::size_t>(k)] = static_cast<unsigned>(frequency);
    }
    return mix;
}
