// The bike's engine and engine sound: the engine model once per fixed step,
// and its sound, looping layers on the sound manager placed at the bike.
#include <algorithm>
#include <cmath>

#include "Zandrift/app/startup.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"

namespace {

constexpr char kToneFile[] = "sound/sin800Hznoise.wav";
constexpr char kIdleFile[] = "sound/a01980rpm.wav";
constexpr unsigned kLayerFlags =
    framework::kSoundCtrl3D | framework::kSoundCtrlFrequency | framework::kSoundCtrlVolume;
// The sound works in metres; the world in centimetres.
constexpr float kUnitsToMetres = 0.01f;
constexpr float kSoundMinDistance = 10;
constexpr float kSoundMaxDistance = 1000;
constexpr int kVelocitySteps = 2;

// A looping layer, started silent; null when it cannot be created.
std::unique_ptr<framework::Sound> CreateLayer(const char* fileName) {
    if (!g_pSoundManager) return nullptr;
    std::unique_ptr<framework::Sound> sound = g_pSoundManager->Create(fileName, kLayerFlags, 1);
    if (!sound) return nullptr;
    sound->Play(true, framework::kVolumeMax, 0, 0);
    sound->SetVolume(framework::kVolumeMin);
    return sound;
}

// The format the harmonic pitches assume, for a tone file that cannot be read:
// the harmonics then keep their intended pitches.
framework::WaveFormat DefaultToneFormat() {
    framework::WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = kToneSampleRate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.avgBytesPerSec = kToneSampleRate * 2;
    return format;
}

math::Vec3 ObjectVelocity(const CPhysicObject* object) {
    float velocity[3] = {0, 0, 0};
    if (object) object->GetVelocity(velocity, kVelocitySteps);
    return {velocity[0], velocity[1], velocity[2]};
}

// The bike's harmonic layers: the idle layer is the one after them.
int HarmonicCount(int harmonics) {
    return std::clamp(harmonics, 0, CBike::kHarmonics);
}

}  // namespace

void CBike::CreateSounds() {
    m_fThrottleMix = 0;
    m_pThrottleTable = GetThrottleLevels().data();
    m_nThrottleRecords = static_cast<int>(GetThrottleLevels().size());
    m_pClosedTable = GetClosedThrottleLevels().data();
    m_nClosedRecords = static_cast<int>(GetClosedThrottleLevels().size());
    for (std::unique_ptr<framework::Sound>& layer : m_pSound)
        layer.reset();
    if (!m_bSoundEnabled) return;
    const int harmonics = HarmonicCount(m_nHarmonics);
    m_pSound[static_cast<std::size_t>(harmonics)] = CreateLayer(kIdleFile);
    for (int k = 0; k < harmonics; ++k)
        m_pSound[static_cast<std::size_t>(k)] = CreateLayer(kToneFile);
    framework::WaveFile tone;
    m_ToneFormat = tone.Open(kToneFile) ? tone.Format() : DefaultToneFormat();
}

void CBike::UpdateEngine(float dt) {
    if (!m_bActive) return;
    SEngineState engine{m_nGear, m_fEngineSpeed, m_fShiftTimer, m_fEngineNoise};
    const float speed = math::Vec3Length(ObjectVelocity(m_pBikeObject));
    UpdateEngineState(engine, {speed, Control(m_State, kThrottle), m_fAirborne, dt});
    m_nGear = engine.m_nGear;
    m_fEngineSpeed = engine.m_fEngineSpeed;
    m_fShiftTimer = engine.m_fShiftTimer;
    m_fEngineNoise = engine.m_fEngineNoise;
}

void CBike::UpdateSound(float) {
    if (!m_bActive || !m_bSoundEnabled) return;
    m_fThrottleMix = ThrottleMix(Control(m_State, kThrottle));

    framework::Sound3DParameters placement;
    placement.position =
        math::Vec3{m_State.m_vPosition.x, m_State.m_vPosition.y, m_State.m_vPosition.z} * kUnitsToMetres;
    placement.velocity = ObjectVelocity(m_pBikeObject) * kUnitsToMetres;
    placement.minDistance = kSoundMinDistance;
    placement.maxDistance = kSoundMaxDistance;
    for (std::unique_ptr<framework::Sound>& layer : m_pSound)
        if (layer) layer->Set3DParameters(placement);

    SEngineSoundSetup setup;
    setup.m_Throttle = {m_pThrottleTable, static_cast<std::size_t>(std::max(m_nThrottleRecords, 0))};
    setup.m_Closed = {m_pClosedTable, static_cast<std::size_t>(std::max(m_nClosedRecords, 0))};
    setup.m_nHarmonics = HarmonicCount(m_nHarmonics);
    setup.m_nToneRate = m_ToneFormat.samplesPerSec;
    const float master = m_pApp->m_bPaused ? 0.0f : m_pApp->m_fSoundVolume;
    const SEngineSoundMix mix =
        MixEngineSound(setup, m_fEngineSpeed + m_fEngineNoise, m_fThrottleMix, master);

    // Layers that could not be created are skipped.
    for (int k = 0; k <= setup.m_nHarmonics; ++k) {
        framework::Sound* layer = m_pSound[static_cast<std::size_t>(k)].get();
        if (!layer) continue;
        if (k < setup.m_nHarmonics) layer->SetFrequency(mix.m_nFrequencies[static_cast<std::size_t>(k)]);
        layer->SetVolume(static_cast<long>(mix.m_fVolumes[static_cast<std::size_t>(k)]));
    }
}

void CBike::MuteSounds() {
    if (!m_bSoundEnabled) return;
    for (std::unique_ptr<framework::Sound>& layer : m_pSound)
        if (layer) layer->SetVolume(framework::kVolumeMin);
}

void CBike::ReleaseSounds() {
    for (std::unique_ptr<framework::Sound>& layer : m_pSound) {
        if (!layer) continue;
        layer->Stop();
        layer->Reset();
        layer.reset();
    }
}
