#include "tools/enginesounds/enginesounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Neural/bytestream.h"
#include "platform/core/rand.h"

namespace tools {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRate = kEngineSoundRate;

// One second of tone: exactly 800 periods.
constexpr int kToneFrames = static_cast<int>(kEngineSoundRate);
constexpr double kToneAmplitude = 0.7;
constexpr double kToneNoise = 0.08;

// A four-stroke single fires every second turn: 16.5 times a second at
// 1980 rpm, so two seconds hold 33 firing cycles and 66 turns.
constexpr double kTurnsPerSecond = kIdleRpm / 60.0;
constexpr double kFiringsPerSecond = kTurnsPerSecond / 2.0;
constexpr int kIdleFrames = 2 * static_cast<int>(kEngineSoundRate);
constexpr int kPastFirings = 4;  // later firings' pulses have died away

// Uniform noise in [-1, 1] from the program's generator.
double Noise() {
    return 2.0 * platform::rand() / platform::kRandMax - 1.0;
}

std::int16_t ToPcm(double value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// The exhaust pulse of one firing, x seconds after it: a low boom and a
// sharper crack, both starting from silence.
double FiringPulse(double x) {
    return std::exp(-x / 0.012) * std::sin(kTwoPi * 110.0 * x) +
           0.5 * std::exp(-x / 0.004) * std::sin(kTwoPi * 340.0 * x);
}

// Low-passed noise that loops: the filter runs round the buffer twice, so
// its state at the start is the one the end leaves.
std::vector<double> LoopedRumble(int frames, double smoothing) {
    std::vector<double> white(static_cast<std::size_t>(frames));
    for (double& value : white)
        value = Noise();
    std::vector<double> rumble(white.size());
    double state = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < white.size(); ++i) {
            state += (white[i] - state) * smoothing;
            rumble[i] = state;
        }
    }
    return rumble;
}

}  // namespace

std::string MakeWav16(const std::vector<std::int16_t>& samples, unsigned rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes;
    neural::ByteWriter out(bytes);
    out.Bytes("RIFF", 4);
    out.UInt32(36 + dataBytes);
    out.Bytes("WAVEfmt ", 8);
    out.UInt32(16);
    out.UInt32(1 | 1 << 16);  // PCM, mono
    out.UInt32(rate);
    out.UInt32(rate * 2);      // bytes per second
    out.UInt32(2 | 16 << 16);  // block align 2, 16 bits
    out.Bytes("data", 4);
    out.UInt32(dataBytes);
    for (std::int16_t sample : samples) {
        const auto bits = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    return bytes;
}

std::vector<std::int16_t> SynthesizeTone() {
    platform::srand(800);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kToneFrames));
    for (int n = 0; n < kToneFrames; ++n) {
        const double tone = kToneAmplitude * std::sin(kTwoPi * kToneFrequency * n / kRate);
        samples[static_cast<std::size_t>(n)] = ToPcm(tone + kToneNoise * Noise());
    }
    return samples;
}

std::vector<std::int16_t> SynthesizeIdle() {
    platform::srand(1980);
    const std::vector<double> rumble = LoopedRumble(kIdleFrames, 0.05);
    const double cycle = 1.0 / kFiringsPerSecond;
    std::vector<double> mix(static_cast<std::size_t>(kIdleFrames));
    for (int n = 0; n < kIdleFrames; ++n) {
        const double t = n / kRate;
        const double sinceFiring = std::fmod(t, cycle);
        double value = 0.0;
        for (int past = 0; past < kPastFirings; ++past)
            value += FiringPulse(sinceFiring + past * cycle);
        // The crank's turn and its first overtone, and mechanical noise that
        // swells with each firing.
        value +=
            0.15 * std::sin(kTwoPi * kTurnsPerSecond * t) + 0.08 * std::sin(kTwoPi * 2 * kTurnsPerSecond * t);
        value += rumble[static_cast<std::size_t>(n)] * (0.6 + 2.0 * std::exp(-sinceFiring / 0.02));
        mix[static_cast<std::size_t>(n)] = value;
    }
    double peak = 0.0;
    for (double value : mix)
        peak = std::max(peak, std::fabs(value));
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = ToPcm(mix[i] * 0.8 / peak);
    return samples;
}

std::vector<SEngineSoundFile> MakeEngineSounds() {
    return {{"sound/sin800Hznoise.wav", MakeWav16(SynthesizeTone(), kEngineSoundRate)},
            {"sound/a01980rpm.wav", MakeWav16(SynthesizeIdle(), kEngineSoundRate)}};
}

}  // namespace tools
