#include "tools/trackassets/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/rand.h"

namespace tools {

namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

void Put(gfx::Image& image, int x, int y, const Rgb& c) {
    std::uint8_t* p = image.Row(y) + x * 4;
    p[0] = Byte(c.b), p[1] = Byte(c.g), p[2] = Byte(c.r), p[3] = 255;
}

// Value noise on a lattice that wraps at the image's edges: octave k has
// (cells << k) cells across each side. Values lie in 0..1.
class TileNoise {
public:
    TileNoise(unsigned seed, int cells, int octaves) {
        platform::srand(seed);
        for (int k = 0; k < octaves; ++k) {
            Octave octave{cells << k, {}};
            octave.values.resize(static_cast<std::size_t>(octave.cells) * octave.cells);
            for (float& v : octave.values)
                v = static_cast<float>(platform::rand()) / platform::kRandMax;
            octaves_.push_back(std::move(octave));
        }
    }

    // u and v in 0..1 across the tile.
    float At(float u, float v) const {
        float sum = 0, amplitude = 1, total = 0;
        for (const Octave& o : octaves_) {
            sum += amplitude * o.Sample(u * o.cells, v * o.cells);
            total += amplitude;
            amplitude *= 0.5f;
        }
        return sum / total;
    }

private:
    struct Octave {
        int cells;
        std::vector<float> values;

        float Value(int x, int y) const {
            x = ((x % cells) + cells) % cells;
            y = ((y % cells) + cells) % cells;
            return values[static_cast<std::size_t>(y) * cells + x];
        }
        float Sample(float x, float y) const {
            const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
            const float fx = SmoothStep(0, 1, x - x0), fy = SmoothStep(0, 1, y - y0);
            const float top = Value(x0, y0) + (Value(x0 + 1, y0) - Value(x0, y0)) * fx;
            const float bottom = Value(x0, y0 + 1) + (Value(x0 + 1, y0 + 1) - Value(x0, y0 + 1)) * fx;
            return top + (bottom - top) * fy;
        }
    };
    std::vector<Octave> octaves_;
};

template <typename Paint>
gfx::Image PaintImage(int width, int height, Paint paint) {
    gfx::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            Put(image, x, y, paint((x + 0.5f) / width, (y + 0.5f) / height));
    }
    return image;
}

constexpr Rgb kZenith{38, 88, 168};
constexpr Rgb kCapEdge{140, 182, 226};
constexpr Rgb kHaze{200, 212, 224};
constexpr Rgb kCloud{246, 246, 250};
constexpr Rgb kHills{104, 116, 104};
constexpr Rgb kHillsFar{150, 162, 158};

// The horizon sits at this height of the band (its top is 20 degrees up,
// its bottom 15 degrees down).
constexpr float kHorizonRow = 20.0f / 35.0f;

}  // namespace

gfx::Image PaintSkyTexture() {
    const TileNoise clouds(4101, 4, 5);
    return PaintImage(512, 512, [&](float u, float v) {
        const float d = std::min(1.0f, std::hypot(2 * u - 1, 2 * v - 1));
        const Rgb sky = Mix(kZenith, kCapEdge, std::pow(d, 1.5f));
        const float cover = SmoothStep(0.52f, 0.78f, clouds.At(u, v)) * (0.9f - 0.3f * d);
        return Mix(sky, kCloud, cover);
    });
}

gfx::Image PaintHorizonTexture() {
    const TileNoise hills(4102, 3, 4);
    const TileNoise haze(4103, 8, 3);
    return PaintImage(512, 128, [&](float u, float v) {
        const float ridge = kHorizonRow - 0.02f - 0.3f * SmoothStep(0.3f, 0.7f, hills.At(u, 0.25f));
        if (v < ridge) {
            const float t = SmoothStep(0, kHorizonRow, v);
            return Mix(kCapEdge, kHaze, t * (0.85f + 0.15f * haze.At(u, v)));
        }
        const float depth = std::clamp((v - ridge) / (1 - ridge), 0.0f, 1.0f);
        return Mix(kHillsFar, kHills, depth * (0.8f + 0.2f * haze.At(u, v)));
    });
}

gfx::Image PaintDetailTexture() {
    const TileNoise soil(4104, 8, 5);
    const TileNoise grit(4105, 64, 2);
    constexpr Rgb kDark{172, 170, 162};
    constexpr Rgb kLight{238, 236, 230};
    return PaintImage(256, 256, [&](float u, float v) {
        const float t = 0.65f * soil.At(u, v) + 0.35f * grit.At(u, v);
        return Mix(kDark, kLight, SmoothStep(0.2f, 0.8f, t));
    });
}

gfx::Image PaintMarkerTexture() {
    constexpr Rgb kColours[kMarkerColours] = {{240, 240, 236}, {214, 30, 26}, {36, 36, 38}, {250, 200, 30}};
    return PaintImage(128, 8, [&](float u, float) {
        return kColours[std::min(static_cast<int>(u * kMarkerColours), kMarkerColours - 1)];
    });
}

float MarkerColourU(MarkerColour colour) {
    return (static_cast<float>(colour) + 0.5f) / kMarkerColours;
}

gfx::Image PaintCheckerTexture() {
    constexpr int kColumns = 32, kRows = 2;
    constexpr Rgb kWhite{240, 240, 236}, kBlack{24, 24, 26};
    return PaintImage(512, 32, [&](float u, float v) {
        const int column = static_cast<int>(u * kColumns), row = static_cast<int>(v * kRows);
        return (column + row) % 2 ? kBlack : kWhite;
    });
}

gfx::Image PaintSplashTexture() {
    const TileNoise hills(4106, 3, 4);
    const TileNoise soil(4107, 16, 4);
    constexpr Rgb kGround{150, 118, 78};
    constexpr Rgb kRoad{223, 208, 181};
    constexpr float kHorizon = 0.45f;
    return PaintImage(512, 384, [&](float u, float v) {
        const float ridge = kHorizon - 0.12f * SmoothStep(0.3f, 0.7f, hills.At(u, 0.5f));
        if (v < ridge) return Mix(kZenith, kHaze, SmoothStep(0, kHorizon, v));
        if (v < kHorizon) return Mix(kHillsFar, kHills, (v - ridge) / (kHorizon - ridge));
        // Below the horizon: depth 0 at the horizon, 1 at the bottom row. The
        // road narrows and sways with distance, as seen in perspective.
        const float depth = (v - kHorizon) / (1 - kHorizon);
        const float centre = 0.5f + 0.25f * (1 - depth) * std::sin(6.0f * (1 - depth));
        const float halfWidth = 0.02f + 0.2f * depth;
        const float edge = SmoothStep(halfWidth, halfWidth * 1.3f, std::fabs(u - centre));
        const Rgb ground = Mix(kGround, kHills, 0.3f * (1 - depth) + 0.2f * soil.At(u, v));
        return Mix(kRoad, ground, edge);
    });
}

}  // namespace tools
