#include "Zandrift/scene/stereogram.h"

#include <vector>

#include "Zandrift/app/profiler.h"
#include "platform/core/rand.h"
#include "platform/gfx/resample.h"

namespace {

constexpr int kOversampling = 3;
constexpr float kMu = 0.35f;
constexpr int kDepthLevels = 256;
constexpr std::uint32_t kDarkDot = 0x55002200u;   // alpha 85, green 34
constexpr std::uint32_t kLightDot = 0x55555555u;  // 85 in every channel

// Eye separation in oversampled pixels: 2.5 units of the resolution
// W x 150 / 1024, times the oversampling.
int EyeSeparation(int width) {
    const float resolution = static_cast<float>(width) * 150.0f / 1024.0f;
    const int e3 = static_cast<int>(kOversampling * resolution * 2.5f + 0.5f);
    return e3 > 0 ? e3 : 1;
}

float Depth01(int z) {
    return kMu * static_cast<float>(z) / 255.0f;
}

int Separation(int e3, int z) {
    const float m = Depth01(z);
    return static_cast<int>((1.0f - m) * static_cast<float>(e3) / (2.0f - m) + 0.5f);
}

struct Tables {
    int sep[kDepthLevels];
    int step[kDepthLevels];  // depth fall-off per column of the lines of sight, 8 fraction bits
};

Tables MakeTables(int width) {
    Tables t{};
    const int e3 = EyeSeparation(width);
    for (int z = 0; z < kDepthLevels; ++z) {
        t.sep[z] = Separation(e3, z);
        t.step[z] = static_cast<int>((4.0f - Depth01(z)) * 65280.0f / (kMu * static_cast<float>(e3)) + 0.5f);
    }
    return t;
}

// One output channel from the sum of three oversampled ones.
std::uint32_t MixChannel(int sum) {
    const float f = static_cast<float>(sum) / 255.0f;
    if (f >= 1.0f) return 255;
    if (f > 0.0f) return static_cast<std::uint32_t>(f * 255.0f + 0.5f);
    return 0;
}

std::uint32_t MixDots(const std::uint32_t* dots) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int sum = 0;
        for (int i = 0; i < kOversampling; ++i)
            sum += static_cast<int>((dots[i] >> shift) & 0xFF);
        out |= MixChannel(sum) << shift;
    }
    return out;
}

// The scratch of one row, kept across rows.
struct Row {
    explicit Row(int width)
        : width(width),
          same(static_cast<std::size_t>(width) * kOversampling),
          dots(same.size()),
          visible(static_cast<std::size_t>(width)) {}

    int width;
    std::vector<int> same;  // each oversampled column's link to the right, itself when free
    std::vector<std::uint32_t> dots;
    std::vector<std::uint8_t> visible;
};

// Columns whose neighbours along the line of sight of a nearer column lie
// behind it are not seen by both eyes and take no constraint.
void MarkHidden(Row& row, const std::uint16_t* z, const Tables& t) {
    const int w = row.width;
    for (int c = 0; c < w; ++c) {
        const int zc = z[c];
        int s = zc;
        for (int step = 1; s > 0; ++step) {
            s = zc - ((t.step[zc] * step) >> 8);
            if (c - step >= 0 && z[c - step] < s) row.visible[c - step] = 0;
            if (c + step < w && z[c + step] < s) row.visible[c + step] = 0;
        }
    }
}

// Links each pair of oversampled columns that one point of the scene shows
// to the left and the right eye, merging the chains they already belong to.
void LinkColumns(Row& row, const std::uint16_t* z, const Tables& t) {
    const int columns = row.width * kOversampling;
    for (int x = 0; x < columns; ++x) {
        const int c = x / kOversampling;
        const int p = t.sep[z[c]];
        int left = x - p / 2;
        int right = left + p;
        if (left < 0 || right >= columns || !row.visible[c]) continue;
        int l = row.same[left];
        while (l != left && l != right) {
            if (l < right) {
                left = l;
                l = row.same[left];
            } else {
                row.same[left] = right;
                left = right;
                l = row.same[left];
                right = l;
            }
        }
        row.same[left] = right;
    }
}

void StereogramRow(Row& row, const std::uint16_t* z, const Tables& t, std::uint32_t* out) {
    const int columns = row.width * kOversampling;
    for (int x = 0; x < columns; ++x)
        row.same[x] = x;
    std::fill(row.visible.begin(), row.visible.end(), std::uint8_t{1});
    MarkHidden(row, z, t);
    LinkColumns(row, z, t);
    for (int x = columns - 1; x >= 0; --x) {
        if (row.same[x] == x)
            row.dots[x] = (platform::rand() & 1) == 0 ? kDarkDot : kLightDot;
        else
            row.dots[x] = row.dots[row.same[x]];
    }
    for (int c = 0; c < row.width; ++c)
        out[c] = MixDots(&row.dots[static_cast<std::size_t>(c) * kOversampling]);
}

}  // namespace

int StereogramDepth(std::uint32_t argb) {
    return static_cast<int>(argb & 0xFF);
}

int StereogramSeparation(int width, int depth) {
    return Separation(EyeSeparation(width), depth);
}

bool MakeStereogramImage(gfx::Image& image) {
    if (image.format != gfx::Format::A8R8G8B8 || image.Empty()) return false;
    const int w = image.width;
    const Tables tables = MakeTables(w);
    std::vector<std::uint16_t> depth(static_cast<std::size_t>(w) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < w; ++x)
            depth[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint16_t>(StereogramDepth(gfx::ReadARGB(image, x, y)));
    }
    Row row(w);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w));
    for (int y = 0; y < image.height; ++y) {
        StereogramRow(row, &depth[static_cast<std::size_t>(y) * w], tables, out.data());
        for (int x = 0; x < w; ++x)
            gfx::WriteARGB(image, x, y, out[x]);
    }
    return true;
}

gfx::Result MakeStereogram(gfx::Device& device) {
    ProfilerStartSlot(0);
    gfx::SurfacePtr backBuffer;
    gfx::Image frame;
    gfx::Result result = device.GetBackBuffer(&backBuffer);
    if (gfx::Succeeded(result)) result = device.GetRenderTargetData(backBuffer, &frame);
    if (gfx::Succeeded(result)) {
        gfx::Image copy = gfx::ConvertImage(frame, gfx::Format::A8R8G8B8);
        result = MakeStereogramImage(copy) ? device.UpdateSurface(copy, backBuffer) : gfx::kFail;
    }
    ProfilerStopSlot(0);
    return result;
}
