#include "tools/enginesounds/enginesounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>

#include "platform/core/paths.h"
#include "platform/framework/sound.h"

namespace {

using tools::kEngineSoundRate;

std::vector<double> Samples(const std::string& wav) {
    framework::WaveFile file;
    EXPECT_TRUE(file.OpenMemory({reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()}))
        << file.Error();
    const framework::WaveFormat& format = file.Format();
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, kEngineSoundRate);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 2);
    std::vector<double> samples(file.FrameCount());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = file.Samples()[2 * i];
        const auto high = file.Samples()[2 * i + 1];
        samples[i] = static_cast<std::int16_t>(low | high << 8) / 32768.0;
    }
    return samples;
}

// The amplitude of one frequency in the samples (a single DFT bin).
double Amplitude(const std::vector<double>& samples, double frequency) {
    double re = 0, im = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(n) / kEngineSoundRate;
        re += samples[n] * std::cos(phase);
        im += samples[n] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(samples.size());
}

// The largest step between neighbours, and the step from the last sample back
// to the first, which a looping sound plays as often as any other.
void ExpectSeamlessLoop(const std::vector<double>& samples) {
    ASSERT_GT(samples.size(), 2u);
    double largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::fabs(samples[i] - samples[i - 1]));
    EXPECT_LE(std::fabs(samples.front() - samples.back()), largest);
}

// How alike the samples are to themselves `lag` samples later (1 = the same).
double Correlation(const std::vector<double>& samples, std::size_t lag) {
    double product = 0, energy = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        product += samples[i] * samples[(i + lag) % samples.size()];
        energy += samples[i] * samples[i];
    }
    return product / energy;
}

TEST(EngineSounds, ToneIsAnEightHundredHertzSineWithLittleNoise) {
    const std::vector<double> tone = Samples(tools::MakeWav16(tools::SynthesizeTone(), kEngineSoundRate));
    ASSERT_EQ(tone.size(), kEngineSoundRate);
    EXPECT_NEAR(Amplitude(tone, 800), 0.7, 0.01);
    for (double other : {400.0, 790.0, 810.0, 1600.0, 2400.0})
        EXPECT_LT(Amplitude(tone, other), 0.01) << other;
    double peak = 0;
    for (double s : tone)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.72) << "the noise is there";
    EXPECT_LT(peak, 0.8);
    ExpectSeamlessLoop(tone);
}

TEST(EngineSounds, IdleRepeatsWithTheFiringsOfAnEngineAt1980Rpm) {
    const std::vector<double> idle = Samples(tools::MakeWav16(tools::SynthesizeIdle(), kEngineSoundRate));
    ASSERT_EQ(idle.size(), 2u * kEngineSoundRate);
    // 16.5 firings a second: one cycle is 2909.1 samples; half of one is not.
    EXPECT_GT(Correlation(idle, 2909), 0.6);
    EXPECT_LT(Correlation(idle, 1455), 0.3);
    // The crank turns 33 times a second.
    EXPECT_GT(Amplitude(idle, 33), 5 * Amplitude(idle, 25));
    double peak = 0;
    for (double s : idle)
        peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.8, 0.001);
    ExpectSeamlessLoop(idle);
}

TEST(EngineSounds, StagedFilesAreTheSynthesisedOnesAndTheGameCanLoadThem) {
    const std::vector<tools::SEngineSoundFile> files = tools::MakeEngineSounds();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "sound/sin800Hznoise.wav");
    EXPECT_EQ(files[1].name, "sound/a01980rpm.wav");
    EXPECT_EQ(tools::MakeEngineSounds()[1].bytes, files[1].bytes) << "the same bytes on every build";
    framework::SoundManager manager;
    for (const tools::SEngineSoundFile& file : files) {
        const std::string staged = std::string(ZD_STAGE_DIR) + "/" + std::string(file.name);
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(staged, bytes)) << staged;
        EXPECT_EQ(bytes, file.bytes) << staged;
        const unsigned flags =
            framework::kSoundCtrl3D | framework::kSoundCtrlFrequency | framework::kSoundCtrlVolume;
        std::string error;
        EXPECT_NE(manager.Create(staged, flags, 1, &error), nullptr) << error;
    }
}

}  // namespace
