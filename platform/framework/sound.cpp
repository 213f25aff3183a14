#include "platform/framework/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/paths.h"

namespace framework {

// ---------------------------------------------------------------- conversions

float VolumeToGain(long volume) {
    if (volume <= kVolumeMin) return 0.0f;
    const long clamped = std::min(volume, kVolumeMax);
    return static_cast<float>(std::pow(10.0, static_cast<double>(clamped) / 2000.0));
}

float FrequencyToPitch(unsigned frequency, unsigned sampleRate) {
    if (frequency == 0 || sampleRate == 0) return 1.0f;
    const unsigned clamped = std::clamp(frequency, kFrequencyMin, kFrequencyMax);
    return static_cast<float>(static_cast<double>(clamped) / sampleRate);
}

float PanToOffset(long pan) {
    const long clamped = std::clamp(pan, kPanLeft, kPanRight);
    const float quieter = VolumeToGain(-std::labs(clamped));
    const float offset = 1.0f - quieter;
    return clamped < 0 ? -offset : offset;
}

ListenerParameters ListenerFromCamera(const math::Matrix& cameraWorld, const math::Vec3& velocity,
                                      float scale) {
    ListenerParameters listener;
    listener.position = {cameraWorld[3][0] * scale, cameraWorld[3][1] * scale, cameraWorld[3][2] * scale};
    listener.velocity = {velocity.x * scale, velocity.y * scale, velocity.z * scale};
    listener.front = {-cameraWorld[2][0], -cameraWorld[2][1], -cameraWorld[2][2]};
    listener.top = {cameraWorld[1][0], cameraWorld[1][1], cameraWorld[1][2]};
    return listener;
}

// ---------------------------------------------------------------- WAV files

namespace {

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ChunkIs(const std::uint8_t* p, const char (&id)[5]) {
    return std::memcmp(p, id, 4) == 0;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kMaxSampleRate = 1000000;

// Checks a fmt chunk; returns the problem, or null when it is usable.
const char* ParseFormat(std::span<const std::uint8_t> chunk, WaveFormat& format) {
    if (chunk.size() < 16) return "fmt chunk too short";
    const std::uint8_t* p = chunk.data();
    format.formatTag = ReadU16(p);
    format.channels = ReadU16(p + 2);
    format.samplesPerSec = ReadU32(p + 4);
    format.avgBytesPerSec = ReadU32(p + 8);
    format.blockAlign = ReadU16(p + 12);
    format.bitsPerSample = ReadU16(p + 14);
    if (format.formatTag == kFormatExtensible) {
        // The sub-format GUID starts with the plain format tag.
        if (chunk.size() < 40 || ReadU16(p + 24) != kFormatPcm) return "not PCM";
    } else if (format.formatTag != kFormatPcm) {
        return "not PCM";
    }
    if (format.channels != 1 && format.channels != 2) return "only mono and stereo are supported";
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        return "only 8- and 16-bit samples are supported";
    if (format.samplesPerSec == 0 || format.samplesPerSec > kMaxSampleRate) return "bad sample rate";
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) return "bad block alignment";
    return nullptr;
}

}  // namespace

bool WaveFile::Fail(std::string_view name, std::string_view what) {
    m_format = {};
    m_samples.clear();
    m_error = std::string(name) + ": " + std::string(what);
    return false;
}

std::size_t WaveFile::FrameCount() const {
    return m_format.blockAlign == 0 ? 0 : m_samples.size() / m_format.blockAlign;
}

bool WaveFile::Open(std::string_view fileName) {
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes)) return Fail(fileName, "cannot be read");
    return OpenMemory({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, fileName);
}

bool WaveFile::OpenMemory(std::span<const std::uint8_t> bytes, std::string_view name) {
    m_error.clear();
    if (bytes.size() < 12 || !ChunkIs(bytes.data(), "RIFF") || !ChunkIs(bytes.data() + 8, "WAVE")) {
        return Fail(name, "not a RIFF WAVE file");
    }
    std::span<const std::uint8_t> fmt;
    std::span<const std::uint8_t> data;
    bool haveFmt = false;
    bool haveData = false;
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size() && !(haveFmt && haveData)) {
        const std::uint8_t* header = bytes.data() + offset;
        const std::size_t size = ReadU32(header + 4);
        const std::size_t available = bytes.size() - offset - 8;
        const bool wanted = ChunkIs(header, "fmt ") || ChunkIs(header, "data");
        if (size > available) {
            if (wanted) return Fail(name, "truncated");
            break;  // trailing junk after the chunks we need is ignored below
        }
        if (ChunkIs(header, "fmt ") && !haveFmt) {
            fmt = bytes.subspan(offset + 8, size);
            haveFmt = true;
        } else if (ChunkIs(header, "data") && !haveData) {
            data = bytes.subspan(offset + 8, size);
            haveData = true;
        }
        offset += 8 + size + (size & 1);
    }
    if (!haveFmt) return Fail(name, "no fmt chunk");
    if (!haveData) return Fail(name, "no data chunk");
    if (const char* problem = ParseFormat(fmt, m_format)) return Fail(name, problem);
    const std::size_t whole = data.size() - data.size() % m_format.blockAlign;
    if (whole == 0) return Fail(name, "no samples");
    m_samples.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(whole));
    return true;
}

// ---------------------------------------------------------------- device

namespace {

// OpenAL Soft and the audio libraries below it report a missing or busy
// device on standard error. Opening the device quietly keeps that out of the
// player's terminal; setting ALSOFT_LOGLEVEL asks for the messages again.
class QuietStandardError {
public:
    QuietStandardError() {
        if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) return;
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved < 0 || null < 0) {
            if (null >= 0) close(null);
            return;
        }
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

}  // namespace

// An open device with its context. Sounds share it, so it lives until the
// manager and the last sound are gone.
class SoundDevice {
public:
    static std::shared_ptr<SoundDevice> Open(std::string& error, std::string& name) {
        ALCdevice* device = nullptr;
        {
            QuietStandardError quiet;
            device = alcOpenDevice(nullptr);
        }
        if (device == nullptr) {
            error = "no audio device";
            return nullptr;
        }
        ALCcontext* context = alcCreateContext(device, nullptr);
        if (context == nullptr) {
            error = "the audio device refused a context";
            alcCloseDevice(device);
            return nullptr;
        }
        const ALCchar* specifier = alcGetString(device, ALC_DEVICE_SPECIFIER);
        name = specifier != nullptr ? specifier : "";
        auto result = std::shared_ptr<SoundDevice>(new SoundDevice(device, context));
        result->Bind();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return result;
    }

    ~SoundDevice() {
        if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Makes this device's context the one AL calls go to (several managers
    // may exist at once, e.g. in tests).
    void Bind() const {
        if (alcGetCurrentContext() != m_context) alcMakeContextCurrent(m_context);
    }

private:
    SoundDevice(ALCdevice* device, ALCcontext* context) : m_device(device), m_context(context) {}

    ALCdevice* m_device;
    ALCcontext* m_context;
};

// ---------------------------------------------------------------- AL objects

class Sound::AlBuffer {
public:
    AlBuffer() { alGenBuffers(1, &m_id); }
    ~AlBuffer() {
        if (m_id != 0) alDeleteBuffers(1, &m_id);
    }
    AlBuffer(const AlBuffer&) = delete;
    AlBuffer& operator=(const AlBuffer&) = delete;
    ALuint Id() const { return m_id; }

private:
    ALuint m_id = 0;
};

class Sound::AlSource {
public:
    AlSource() { alGenSources(1, &m_id); }
    ~AlSource() {
        if (m_id == 0) return;
        alSourceStop(m_id);
        alSourcei(m_id, AL_BUFFER, 0);
        alDeleteSources(1, &m_id);
    }
    AlSource(const AlSource&) = delete;
    AlSource& operator=(const AlSource&) = delete;
    ALuint Id() const { return m_id; }

    ALint State() const {
        ALint state = AL_INITIAL;
        alGetSourcei(m_id, AL_SOURCE_STATE, &state);
        return state;
    }

private:
    ALuint m_id = 0;
};

// ---------------------------------------------------------------- sound

namespace {

ALenum AlFormat(const WaveFormat& format) {
    if (format.channels == 1) return format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

void SetVector(ALuint source, ALenum parameter, const math::Vec3& v) {
    alSource3f(source, parameter, v.x, v.y, v.z);
}

}  // namespace

Sound::Sound(std::shared_ptr<SoundDevice> device, const WaveFormat& format, unsigned flags)
    : m_device(std::move(device)), m_format(format), m_flags(flags) {}

Sound::~Sound() {
    if (m_device) m_device->Bind();
    m_voices.clear();
    m_buffer.reset();
}

bool Sound::Upload(const WaveFile& wave, int bufferCount, std::string& error) {
    m_voices.resize(static_cast<std::size_t>(bufferCount));
    if (!m_device) return true;
    m_device->Bind();
    alGetError();
    m_buffer = std::make_unique<AlBuffer>();
    const auto& samples = wave.Samples();
    alBufferData(m_buffer->Id(), AlFormat(m_format), samples.data(), static_cast<ALsizei>(samples.size()),
                 static_cast<ALsizei>(m_format.samplesPerSec));
    if (m_buffer->Id() == 0 || alGetError() != AL_NO_ERROR) {
        error = "the audio device refused the samples";
        return false;
    }
    for (Voice& voice : m_voices) {
        voice.source = std::make_unique<AlSource>();
        const ALuint id = voice.source->Id();
        if (id == 0 || alGetError() != AL_NO_ERROR) {
            error = "the audio device has no free source";
            return false;
        }
        alSourcei(id, AL_BUFFER, static_cast<ALint>(m_buffer->Id()));
        ApplyPlacement(voice);
    }
    return true;
}

const Sound::Voice& Sound::VoiceAt(int buffer) const {
    return m_voices[static_cast<std::size_t>(std::clamp(buffer, 0, BufferCount() - 1))];
}

int Sound::PickVoice() const {
    int oldest = 0;
    for (int i = 0; i < BufferCount(); ++i) {
        const Voice& voice = m_voices[static_cast<std::size_t>(i)];
        if (!voice.source || voice.source->State() != AL_PLAYING) return i;
        if (voice.started < m_voices[static_cast<std::size_t>(oldest)].started) oldest = i;
    }
    return oldest;
}

bool Sound::Play(bool loop, long volume, unsigned frequency, long pan) {
    if (m_device) m_device->Bind();
    const int index = PickVoice();
    Voice& voice = m_voices[static_cast<std::size_t>(index)];
    voice.started = ++m_playCount;
    SetVolume(volume, index);
    if (frequency != 0) SetFrequency(frequency, index);
    SetPan(pan, index);
    if (!voice.source) return true;
    const ALuint id = voice.source->Id();
    alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (voice.source->State() != AL_PLAYING) alSourcePlay(id);
    return alGetError() == AL_NO_ERROR;
}

void Sound::Stop() {
    if (!m_device) return;
    m_device->Bind();
    for (const Voice& voice : m_voices) {
        if (voice.source->State() == AL_PLAYING) alSourcePause(voice.source->Id());
    }
}

void Sound::Reset() {
    if (!m_device) return;
    m_device->Bind();
    for (const Voice& voice : m_voices) {
        const ALuint id = voice.source->Id();
        if (voice.source->State() == AL_PLAYING) {
            alSourcei(id, AL_SAMPLE_OFFSET, 0);
        } else {
            alSourceRewind(id);
        }
    }
}

bool Sound::IsPlaying() const {
    if (!m_device) return false;
    m_device->Bind();
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [](const Voice& voice) { return voice.source->State() == AL_PLAYING; });
}

void Sound::SetFrequency(unsigned frequency, int buffer) {
    if (!Valid(buffer)) return;
    Voice& voice = m_voices[static_cast<std::size_t>(buffer)];
    voice.frequency = frequency == 0 ? 0 : std::clamp(frequency, kFrequencyMin, kFrequencyMax);
    if (!voice.source) return;
    m_device->Bind();
    alSourcef(voice.source->Id(), AL_PITCH, FrequencyToPitch(frequency, m_format.samplesPerSec));
}

void Sound::SetVolume(long volume, int buffer) {
    if (!Valid(buffer)) return;
    Voice& voice = m_voices[static_cast<std::size_t>(buffer)];
    voice.volume = std::clamp(volume, kVolumeMin, kVolumeMax);
    if (!voice.source) return;
    m_device->Bind();
    alSourcef(voice.source->Id(), AL_GAIN, VolumeToGain(voice.volume));
}

void Sound::SetPan(long pan, int buffer) {
    if (!Valid(buffer)) return;
    Voice& voice = m_voices[static_cast<std::size_t>(buffer)];
    voice.pan = std::clamp(pan, kPanLeft, kPanRight);
    if (!voice.source) return;
    m_device->Bind();
    ApplyPan(voice);
}

void Sound::Set3DParameters(const Sound3DParameters& parameters, int buffer) {
    for (int i = 0; i < BufferCount(); ++i) {
        if (buffer >= 0 && i != buffer) continue;
        Voice& voice = m_voices[static_cast<std::size_t>(i)];
        voice.placement = parameters;
        voice.placement.minDistance = std::max(parameters.minDistance, 0.0f);
        voice.placement.maxDistance = std::max(parameters.maxDistance, voice.placement.minDistance);
        if (!voice.source) continue;
        m_device->Bind();
        ApplyPlacement(voice);
    }
}

// A positional source sits in the world; any other sits at the listener,
// moved sideways by its pan, so it is heard unchanged by the listener's
// position.
void Sound::ApplyPlacement(const Voice& voice) {
    const ALuint id = voice.source->Id();
    if ((m_flags & kSoundCtrl3D) == 0) {
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
        ApplyPan(voice);
        return;
    }
    alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(id, AL_ROLLOFF_FACTOR, 1.0f);
    SetVector(id, AL_POSITION, voice.placement.position);
    SetVector(id, AL_VELOCITY, voice.placement.velocity);
    alSourcef(id, AL_REFERENCE_DISTANCE, voice.placement.minDistance);
    alSourcef(id, AL_MAX_DISTANCE, voice.placement.maxDistance);
}

void Sound::ApplyPan(const Voice& voice) {
    if (m_flags & kSoundCtrl3D) return;
    const float x = PanToOffset(voice.pan);
    alSource3f(voice.source->Id(), AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

// ---------------------------------------------------------------- manager

SoundManager::SoundManager(Output output) {
    if (output == Output::None) return;
    m_device = SoundDevice::Open(m_error, m_deviceName);
    if (m_device) SetListener(m_listener);
}

SoundManager::~SoundManager() = default;

std::unique_ptr<Sound> SoundManager::Create(std::string_view fileName, unsigned flags, int bufferCount,
                                            std::string* error) {
    WaveFile wave;
    if (!wave.Open(fileName)) {
        if (error) *error = wave.Error();
        return nullptr;
    }
    return CreateFromWave(wave, flags, bufferCount, error);
}

std::unique_ptr<Sound> SoundManager::CreateFromMemory(std::span<const std::uint8_t> bytes, unsigned flags,
                                                      int bufferCount, std::string* error) {
    WaveFile wave;
    if (!wave.OpenMemory(bytes)) {
        if (error) *error = wave.Error();
        return nullptr;
    }
    return CreateFromWave(wave, flags, bufferCount, error);
}

std::unique_ptr<Sound> SoundManager::CreateFromWave(const WaveFile& wave, unsigned flags, int bufferCount,
                                                    std::string* error) {
    std::string problem;
    if (wave.FrameCount() == 0) {
        problem = "no WAV loaded";
    } else if (bufferCount < 1) {
        problem = "a sound needs at least one buffer";
    }
    std::unique_ptr<Sound> sound;
    if (problem.empty()) {
        sound.reset(new Sound(m_device, wave.Format(), flags));
        if (!sound->Upload(wave, bufferCount, problem)) sound.reset();
    }
    if (!sound && error) *error = problem;
    return sound;
}

void SoundManager::SetListener(const ListenerParameters& listener) {
    m_listener = listener;
    if (!m_device) return;
    m_device->Bind();
    alListener3f(AL_POSITION, listener.position.x, listener.position.y, listener.position.z);
    alListener3f(AL_VELOCITY, listener.velocity.x, listener.velocity.y, listener.velocity.z);
    const ALfloat orientation[6] = {listener.front.x, listener.front.y, listener.front.z,
                                    listener.top.x,   listener.top.y,   listener.top.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(std::max(listener.dopplerFactor, 0.0f));
}

}  // namespace framework
