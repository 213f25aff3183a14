// The sound manager: PCM WAV sounds played through OpenAL sources, each with
// its own pitch, gain, pan and 3-D placement, and one 3-D listener.
//
// Volumes, pans and frequencies take the numbers the game's code and data
// carry: volume in hundredths of a decibel (0 full, -10000 silent), pan from
// -10000 (left only) to 10000 (right only), frequency in samples per second
// (0 = the file's own rate).
//
// Without an audio device the manager is silent: sounds still load (their
// format and the parameters asked of them can be read back) but nothing
// plays, and every call is a harmless no-op.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/types.h"

namespace framework {

// Creation flags, with the numbers the game passes.
inline constexpr unsigned kSoundCtrl3D = 0x10;
inline constexpr unsigned kSoundCtrlFrequency = 0x20;
inline constexpr unsigned kSoundCtrlPan = 0x40;
inline constexpr unsigned kSoundCtrlVolume = 0x80;

inline constexpr long kVolumeMax = 0;
inline constexpr long kVolumeMin = -10000;
inline constexpr long kPanLeft = -10000;
inline constexpr long kPanRight = 10000;
inline constexpr unsigned kFrequencyMin = 100;
inline constexpr unsigned kFrequencyMax = 200000;

// Gain factor of a volume: 10^(volume / 2000), clamped to [-10000, 0], with
// -10000 exactly silent.
float VolumeToGain(long volume);

// Pitch of a source playing a file of the given sample rate at the given
// frequency (clamped to [100, 200000]); 0 keeps the file's rate (pitch 1).
float FrequencyToPitch(unsigned frequency, unsigned sampleRate);

// The side offset (-1 left .. 1 right) of a non-positional source that gives
// a pan: the quieter side is attenuated by |pan| hundredths of a decibel.
float PanToOffset(long pan);

// The fmt chunk of a PCM WAV file.
struct WaveFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// A RIFF WAVE file of 8- or 16-bit PCM, mono or stereo, read whole.
class WaveFile {
public:
    // The file name goes through the path helper. False, with Error() set,
    // when the file cannot be read or is not such a WAV file.
    bool Open(std::string_view fileName);
    bool OpenMemory(std::span<const std::uint8_t> bytes, std::string_view name = "memory");

    const WaveFormat& Format() const { return m_format; }
    // Whole sample frames only, little-endian as stored.
    const std::vector<std::uint8_t>& Samples() const { return m_samples; }
    std::size_t FrameCount() const;
    const std::string& Error() const { return m_error; }

private:
    bool Fail(std::string_view name, std::string_view what);

    WaveFormat m_format;
    std::vector<std::uint8_t> m_samples;
    std::string m_error;
};

// Where a 3-D sound is and how it fades with distance (inverse distance,
// full volume within the minimum distance, no further fading beyond the
// maximum). Units are the listener's.
struct Sound3DParameters {
    math::Vec3 position;
    math::Vec3 velocity;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
};

// The listener, in a right-handed frame: front is where it looks, top its up
// direction (right = front x top).
struct ListenerParameters {
    math::Vec3 position;
    math::Vec3 velocity;
    math::Vec3 front{0, 0, -1};
    math::Vec3 top{0, 1, 0};
    float dopplerFactor = 1.0f;
};

// The listener of a camera whose world matrix (the inverse view matrix of a
// right-handed look-at) has rows right, up, back and position: front is the
// negated row 2 and top is row 1. Position and velocity are multiplied by
// scale (game units to metres).
ListenerParameters ListenerFromCamera(const math::Matrix& cameraWorld, const math::Vec3& velocity,
                                      float scale);

class SoundDevice;

// One loaded WAV with one or several sources ("buffers"), each of which can
// play the samples independently.
class Sound {
public:
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    int BufferCount() const { return static_cast<int>(m_voices.size()); }
    const WaveFormat& Format() const { return m_format; }
    unsigned Flags() const { return m_flags; }
    bool IsSilent() const { return m_device == nullptr; }

    // Starts the first source that is not playing (or, when all are, the one
    // started longest ago) with the given volume, frequency (0 unchanged) and
    // pan; a source already playing keeps its position. True when the call
    // was accepted (always on a silent manager).
    bool Play(bool loop = false, long volume = 0, unsigned frequency = 0, long pan = 0);
    // Pauses every source at its position.
    void Stop();
    // Every source back to the start; playing sources go on from there.
    void Reset();
    bool IsPlaying() const;

    // Per-source parameters; an index outside the sources is ignored.
    void SetFrequency(unsigned frequency, int buffer = 0);
    void SetVolume(long volume, int buffer = 0);
    void SetPan(long pan, int buffer = 0);
    // The same 3-D parameters for every source (buffer < 0) or one.
    void Set3DParameters(const Sound3DParameters& parameters, int buffer = -1);

    // What was asked of a source (index clamped to the sources).
    unsigned GetFrequency(int buffer = 0) const { return VoiceAt(buffer).frequency; }
    long GetVolume(int buffer = 0) const { return VoiceAt(buffer).volume; }
    long GetPan(int buffer = 0) const { return VoiceAt(buffer).pan; }
    const Sound3DParameters& Get3DParameters(int buffer = 0) const { return VoiceAt(buffer).placement; }

private:
    friend class SoundManager;
    class AlBuffer;
    class AlSource;
    struct Voice {
        std::unique_ptr<AlSource> source;  // null on a silent manager
        unsigned frequency = 0;
        long volume = 0;
        long pan = 0;
        Sound3DParameters placement;
        std::uint64_t started = 0;
    };

    Sound(std::shared_ptr<SoundDevice> device, const WaveFormat& format, unsigned flags);
    bool Upload(const WaveFile& wave, int bufferCount, std::string& error);
    const Voice& VoiceAt(int buffer) const;
    bool Valid(int buffer) const { return buffer >= 0 && buffer < BufferCount(); }
    int PickVoice() const;
    void ApplyPan(const Voice& voice);
    void ApplyPlacement(const Voice& voice);

    // Destroyed last: the context must outlive the buffer and the sources.
    std::shared_ptr<SoundDevice> m_device;
    WaveFormat m_format;
    unsigned m_flags = 0;
    std::unique_ptr<AlBuffer> m_buffer;
    std::vector<Voice> m_voices;
    std::uint64_t m_playCount = 0;
};

class SoundManager {
public:
    enum class Output {
        DefaultDevice,  // the system's default audio device; silent when none
        None,           // silent from the start
    };

    explicit SoundManager(Output output = Output::DefaultDevice);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    bool IsSilent() const { return m_device == nullptr; }
    // Why the manager is silent ("" when it is not or was asked to be).
    const std::string& Error() const { return m_error; }
    const std::string& DeviceName() const { return m_deviceName; }

    // A sound of a WAV file (through the path helper) or of WAV bytes with
    // bufferCount sources (at least 1) and the creation flags above. Null,
    // with the reason in *error when given, when the WAV is unreadable or the
    // device cannot supply the sources.
    std::unique_ptr<Sound> Create(std::string_view fileName, unsigned flags = 0, int bufferCount = 1,
                                  std::string* error = nullptr);
    std::unique_ptr<Sound> CreateFromMemory(std::span<const std::uint8_t> bytes, unsigned flags = 0,
                                            int bufferCount = 1, std::string* error = nullptr);
    std::unique_ptr<Sound> CreateFromWave(const WaveFile& wave, unsigned flags = 0, int bufferCount = 1,
                                          std::string* error = nullptr);

    void SetListener(const ListenerParameters& listener);
    const ListenerParameters& Listener() const { return m_listener; }

private:
    std::shared_ptr<SoundDevice> m_device;
    std::string m_error;
    std::string m_deviceName;
    ListenerParameters m_listener;
};

}  // namespace framework
