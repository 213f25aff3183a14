#include "platform/framework/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/core/paths.h"

namespace framework {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutId(Bytes& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

struct WavSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 0;  // 0: the right one
    float seconds = 0.1f;
    bool withFmt = true;
    bool withData = true;
};

template <class Change>
WavSpec Spec(Change change) {
    WavSpec spec;
    change(spec);
    return spec;
}

// A RIFF WAVE of a 440 Hz sine, with a junk chunk before the data.
Bytes MakeWav(const WavSpec& spec = {}) {
    const std::uint16_t align =
        spec.blockAlign != 0 ? spec.blockAlign : static_cast<std::uint16_t>(spec.channels * spec.bits / 8);
    const auto frames = static_cast<std::uint32_t>(spec.rate * spec.seconds);
    Bytes data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double s = std::sin(2 * std::numbers::pi * 440.0 * i / spec.rate);
        for (int c = 0; c < spec.channels; ++c) {
            if (spec.bits == 8) {
                data.push_back(static_cast<std::uint8_t>(128 + 100 * s));
            } else {
                Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(12000 * s)));
            }
        }
    }
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, 0);  // patched below
    PutId(out, "WAVE");
    if (spec.withFmt) {
        PutId(out, "fmt ");
        Put32(out, 16);
        Put16(out, spec.tag);
        Put16(out, spec.channels);
        Put32(out, spec.rate);
        Put32(out, spec.rate * align);
        Put16(out, align);
        Put16(out, spec.bits);
    }
    PutId(out, "LIST");  // odd-sized, so a pad byte follows
    Put32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});
    if (spec.withData) {
        PutId(out, "data");
        Put32(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

TEST(SoundConversions, VolumeToGain) {
    const struct {
        long volume;
        float gain;
    } cases[] = {{0, 1.0f},      {-10000, 0.0f}, {-600, 0.501f}, {-2000, 0.1f},
                 {-4000, 0.01f}, {500, 1.0f},    {-20000, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(VolumeToGain(c.volume), c.gain, 0.001f) << c.volume;
}

TEST(SoundConversions, FrequencyToPitch) {
    const struct {
        unsigned frequency;
        unsigned rate;
        float pitch;
    } cases[] = {{0, 48000, 1.0f},     {48000, 48000, 1.0f},        {96000, 48000, 2.0f},
                 {11025, 22050, 0.5f}, {50, 22050, 100.0f / 22050}, {500000, 48000, 200000.0f / 48000}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FrequencyToPitch(c.frequency, c.rate), c.pitch) << c.frequency;
}

TEST(SoundConversions, PanPlacesTheSourceSideways) {
    EXPECT_FLOAT_EQ(PanToOffset(0), 0.0f);
    EXPECT_FLOAT_EQ(PanToOffset(-10000), -1.0f);
    EXPECT_FLOAT_EQ(PanToOffset(10000), 1.0f);
    EXPECT_FLOAT_EQ(PanToOffset(30000), 1.0f);
    EXPECT_NEAR(PanToOffset(-600), -0.499f, 0.001f);
}

TEST(SoundListener, CameraRowsGiveARightHandedListener) {
    // A camera at (100, 200, 300) game units looking along +Y with Z up:
    // rows right (1,0,0), up (0,0,1), back (0,-1,0).
    math::Matrix camera;
    const float rows[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {100, 200, 300}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            camera[r][c] = rows[r][c];
    const ListenerParameters listener = ListenerFromCamera(camera, {0, 50, 0}, 0.01f);
    EXPECT_FLOAT_EQ(listener.position.x, 1.0f);
    EXPECT_FLOAT_EQ(listener.position.z, 3.0f);
    EXPECT_FLOAT_EQ(listener.velocity.y, 0.5f);
    // The listener's right (front x top) must be the camera's right, or
    // stereo comes out mirrored.
    const math::Vec3 f = listener.front;
    const math::Vec3 t = listener.top;
    EXPECT_FLOAT_EQ(f.y * t.z - f.z * t.y, 1.0f);
    EXPECT_FLOAT_EQ(f.z * t.x - f.x * t.z, 0.0f);
    EXPECT_FLOAT_EQ(f.x * t.y - f.y * t.x, 0.0f);
    EXPECT_FLOAT_EQ(f.y, 1.0f);
    EXPECT_FLOAT_EQ(t.z, 1.0f);
}

TEST(WaveFile, ReadsPcmFormats) {
    const WavSpec specs[] = {{},
                             Spec([](WavSpec& s) { s.channels = 2; }),
                             Spec([](WavSpec& s) { s.bits = 8; }),
                             Spec([](WavSpec& s) {
                                 s.channels = 2;
                                 s.rate = 48000;
                                 s.bits = 8;
                             })};
    for (const WavSpec& spec : specs) {
        const Bytes bytes = MakeWav(spec);
        WaveFile wave;
        ASSERT_TRUE(wave.OpenMemory(bytes)) << wave.Error();
        EXPECT_EQ(wave.Format().channels, spec.channels);
        EXPECT_EQ(wave.Format().bitsPerSample, spec.bits);
        EXPECT_EQ(wave.Format().samplesPerSec, spec.rate);
        EXPECT_EQ(wave.FrameCount(), static_cast<std::size_t>(spec.rate * spec.seconds));
        EXPECT_TRUE(wave.Error().empty());
    }
}

TEST(WaveFile, OpensThroughThePathHelper) {
    ASSERT_TRUE(platform::MakeDirectories("Sound"));
    const Bytes bytes = MakeWav();
    ASSERT_TRUE(platform::WriteFileAtomic("Sound/Tone.wav",
                                          {reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
    WaveFile wave;
    EXPECT_TRUE(wave.Open("sound\\tone.wav")) << wave.Error();
    EXPECT_FALSE(wave.Open("sound/missing.wav"));
    EXPECT_NE(wave.Error().find("sound/missing.wav"), std::string::npos);
    EXPECT_EQ(wave.FrameCount(), 0u);
}

TEST(WaveFile, RefusesBrokenFiles) {
    const Bytes good = MakeWav();
    auto truncated = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
    Bytes garbage(200);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    Bytes hugeData = good;
    const std::uint32_t huge = 0xFFFFFFF0u;
    constexpr std::size_t kDataSizeField = 12 + 24 + 12 + 4;  // after RIFF, fmt and LIST, the data id
    std::memcpy(hugeData.data() + kDataSizeField, &huge, 4);

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"RIFF header only", truncated(12)},
        {"cut inside fmt", truncated(30)},
        {"cut inside data", truncated(good.size() - 1000)},
        {"data size beyond the file", hugeData},
        {"garbage", garbage},
        {"float samples", MakeWav(Spec([](WavSpec& s) { s.tag = 3; }))},
        {"24-bit", MakeWav(Spec([](WavSpec& s) { s.bits = 24; }))},
        {"three channels", MakeWav(Spec([](WavSpec& s) { s.channels = 3; }))},
        {"bad block alignment", MakeWav(Spec([](WavSpec& s) { s.blockAlign = 3; }))},
        {"zero sample rate", MakeWav(Spec([](WavSpec& s) { s.rate = 0; }))},
        {"no fmt chunk", MakeWav(Spec([](WavSpec& s) { s.withFmt = false; }))},
        {"no data chunk", MakeWav(Spec([](WavSpec& s) { s.withData = false; }))},
        {"no samples", MakeWav(Spec([](WavSpec& s) { s.seconds = 0; }))},
    };
    SoundManager silent(SoundManager::Output::None);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFile wave;
        EXPECT_FALSE(wave.OpenMemory(c.bytes, "test.wav"));
        EXPECT_EQ(wave.Error().rfind("test.wav: ", 0), 0u) << wave.Error();
        std::string error;
        EXPECT_EQ(silent.CreateFromMemory(c.bytes, 0, 1, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(SoundManager, PlaysLoopsAndStopsOnTheNullDevice) {
    SoundManager manager;
    ASSERT_FALSE(manager.IsSilent()) << manager.Error();
    const Bytes bytes = MakeWav();
    std::string error;
    auto sound =
        manager.CreateFromMemory(bytes, kSoundCtrl3D | kSoundCtrlFrequency | kSoundCtrlVolume, 1, &error);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_FALSE(sound->IsSilent());
    EXPECT_FALSE(sound->IsPlaying());

    EXPECT_TRUE(sound->Play(true, 0, 0, 0));
    EXPECT_TRUE(sound->IsPlaying());
    sound->SetFrequency(44100);
    sound->SetVolume(-600);
    Sound3DParameters placement;
    placement.position = {1, 2, 3};
    placement.minDistance = 10;
    placement.maxDistance = 1000;
    sound->Set3DParameters(placement);
    manager.SetListener(ListenerParameters{});
    EXPECT_EQ(sound->GetFrequency(), 44100u);
    EXPECT_EQ(sound->GetVolume(), -600);
    EXPECT_FLOAT_EQ(sound->Get3DParameters().maxDistance, 1000.0f);

    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    sound->Reset();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(sound->Play(true));
    EXPECT_TRUE(sound->IsPlaying());
}

TEST(SoundManager, SeveralBuffersPlayIndependently) {
    SoundManager manager;
    ASSERT_FALSE(manager.IsSilent()) << manager.Error();
    auto sound = manager.CreateFromMemory(MakeWav(), kSoundCtrlPan | kSoundCtrlVolume, 3);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->BufferCount(), 3);

    // Each play takes a free buffer; once all play, the one started first.
    EXPECT_TRUE(sound->Play(true, -100));
    EXPECT_TRUE(sound->Play(true, -200));
    EXPECT_TRUE(sound->Play(true, -300));
    EXPECT_EQ(sound->GetVolume(0), -100);
    EXPECT_EQ(sound->GetVolume(1), -200);
    EXPECT_EQ(sound->GetVolume(2), -300);
    EXPECT_TRUE(sound->Play(true, -400));
    EXPECT_EQ(sound->GetVolume(0), -400);
    EXPECT_TRUE(sound->Play(true, -500));
    EXPECT_EQ(sound->GetVolume(1), -500);

    sound->SetPan(-20000, 2);
    EXPECT_EQ(sound->GetPan(2), kPanLeft);
    sound->SetVolume(-700, 3);  // no such buffer: ignored
    sound->SetFrequency(1000, -1);
    EXPECT_EQ(sound->GetVolume(2), -300);
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
}

TEST(SoundManager, CreationErrors) {
    SoundManager manager(SoundManager::Output::None);
    std::string error;
    EXPECT_EQ(manager.CreateFromMemory(MakeWav(), 0, 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(manager.Create("sound/none.wav", 0, 1, &error), nullptr);
    EXPECT_NE(error.find("sound/none.wav"), std::string::npos);
    EXPECT_EQ(manager.Create("sound/none.wav"), nullptr);  // no error wanted
}

TEST(SoundManager, WithoutDeviceEveryCallIsANoOp) {
    SoundManager manager(SoundManager::Output::None);
    EXPECT_TRUE(manager.IsSilent());
    auto sound = manager.CreateFromMemory(MakeWav(Spec([](WavSpec& s) { s.rate = 48000; })), kSoundCtrl3D, 2);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsSilent());
    EXPECT_EQ(sound->Format().samplesPerSec, 48000u);
    EXPECT_TRUE(sound->Play(true, -10000));
    EXPECT_FALSE(sound->IsPlaying());
    sound->SetFrequency(96000);
    sound->SetVolume(-300, 1);
    sound->SetPan(500);
    Sound3DParameters placement;
    placement.position = {5, 0, 0};
    sound->Set3DParameters(placement);
    sound->Reset();
    sound->Stop();
    ListenerParameters listener;
    listener.position = {1, 1, 1};
    manager.SetListener(listener);
    EXPECT_EQ(sound->GetFrequency(), 96000u);
    EXPECT_EQ(sound->GetVolume(1), -300);
    EXPECT_FLOAT_EQ(sound->Get3DParameters(1).position.x, 5.0f);
    EXPECT_FLOAT_EQ(manager.Listener().position.y, 1.0f);
}

TEST(SoundManager, SoundsOutliveTheirManager) {
    std::unique_ptr<Sound> sound;
    {
        SoundManager manager;
        sound = manager.CreateFromMemory(MakeWav(), 0, 1);
        ASSERT_NE(sound, nullptr);
        sound->Play(true);
    }
    sound->SetVolume(-100);
    EXPECT_EQ(sound->IsPlaying(), !sound->IsSilent());
    sound.reset();
}

}  // namespace
}  // namespace framework
