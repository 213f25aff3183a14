#include "platform/gfx/resample.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gfx/color.h"

namespace gfx {
namespace {

std::uint8_t* PixelAt(Image& image, int x, int y) {
    return image.Row(y) + static_cast<std::size_t>(x) * BytesPerPixel(image.format);
}
const std::uint8_t* PixelAt(const Image& image, int x, int y) {
    return image.Row(y) + static_cast<std::size_t>(x) * BytesPerPixel(image.format);
}

std::uint32_t Load32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Widens an n-bit field to a byte by bit replication.
std::uint8_t Widen(std::uint32_t field, int bits) {
    const std::uint32_t v = field << (8 - bits);
    return static_cast<std::uint8_t>(v | v >> bits);
}
// Narrows a byte to the nearest n-bit field value.
std::uint32_t Narrow(std::uint8_t byte, int bits) {
    const std::uint32_t top = (1u << bits) - 1;
    return (byte * top + 127) / 255;
}

bool InsideImage(const Image& image, const Rect& r) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= image.width &&
           r.bottom <= image.height;
}

// Contributions of source pixels to one destination pixel along one axis.
struct Tap {
    int source;
    double weight;
};
using Taps = std::vector<std::vector<Tap>>;

void AddTap(std::vector<Tap>& taps, int source, double weight) {
    for (Tap& t : taps) {
        if (t.source == source) {
            t.weight += weight;
            return;
        }
    }
    taps.push_back({source, weight});
}

void Normalise(std::vector<Tap>& taps) {
    double sum = 0.0;
    for (const Tap& t : taps)
        sum += t.weight;
    for (Tap& t : taps)
        t.weight /= sum;
}

// Tent of the given radius (in source pixels) centred on the destination
// pixel's centre; samples past the edges repeat the edge pixel.
std::vector<Tap> TentTaps(int i, int sourceSize, double scale, double radius) {
    const double centre = (i + 0.5) * scale - 0.5;
    std::vector<Tap> taps;
    const int first = static_cast<int>(std::ceil(centre - radius));
    const int last = static_cast<int>(std::floor(centre + radius));
    for (int j = first; j <= last; ++j) {
        const double w = 1.0 - std::fabs(j - centre) / radius;
        if (w > 0.0) AddTap(taps, std::clamp(j, 0, sourceSize - 1), w);
    }
    if (taps.empty())
        taps.push_back({std::clamp(static_cast<int>(std::lround(centre)), 0, sourceSize - 1), 1});
    return taps;
}

// Overlap of the destination pixel's footprint [i, i + 1) * scale with each
// source pixel.
std::vector<Tap> BoxTaps(int i, int sourceSize, double scale) {
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    std::vector<Tap> taps;
    for (int j = static_cast<int>(std::floor(begin)); j < end && j < sourceSize; ++j) {
        const double overlap = std::min(end, j + 1.0) - std::max(begin, static_cast<double>(j));
        if (overlap > 0.0) taps.push_back({j, overlap});
    }
    return taps;
}

Taps MakeTaps(int sourceSize, int destinationSize, Filter filter) {
    const double scale = static_cast<double>(sourceSize) / destinationSize;
    Taps all(destinationSize);
    for (int i = 0; i < destinationSize; ++i) {
        std::vector<Tap>& taps = all[i];
        switch (filter) {
            case Filter::Point:
                taps.push_back({std::min(static_cast<int>((i + 0.5) * scale), sourceSize - 1), 1.0});
                break;
            case Filter::Linear:
                taps = TentTaps(i, sourceSize, scale, 1.0);
                break;
            case Filter::Triangle:
                taps = TentTaps(i, sourceSize, scale, std::max(1.0, scale));
                break;
            case Filter::Box:
                taps = BoxTaps(i, sourceSize, scale);
                break;
        }
        Normalise(taps);
    }
    return all;
}

std::uint8_t RoundChannel(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v + 0.5);
}

// Scales a block of ARGB pixels; separable, horizontal pass first, rounded
// once at the end.
std::vector<std::uint32_t> ScaleARGB(const std::vector<std::uint32_t>& source, int sw, int sh, int dw, int dh,
                                     Filter filter) {
    const Taps across = MakeTaps(sw, dw, filter);
    const Taps down = MakeTaps(sh, dh, filter);
    std::vector<double> rows(static_cast<std::size_t>(sh) * dw * 4);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < dw; ++x) {
            double* out = &rows[(static_cast<std::size_t>(y) * dw + x) * 4];
            for (const Tap& t : across[x]) {
                const std::uint32_t c = source[static_cast<std::size_t>(y) * sw + t.source];
                for (int k = 0; k < 4; ++k)
                    out[k] += t.weight * ((c >> (8 * k)) & 0xFF);
            }
        }
    }
    std::vector<std::uint32_t> result(static_cast<std::size_t>(dw) * dh);
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (const Tap& t : down[y]) {
                const double* in = &rows[(static_cast<std::size_t>(t.source) * dw + x) * 4];
                for (int k = 0; k < 4; ++k)
                    sum[k] += t.weight * in[k];
            }
            std::uint32_t c = 0;
            for (int k = 0; k < 4; ++k)
                c |= static_cast<std::uint32_t>(RoundChannel(sum[k])) << (8 * k);
            result[static_cast<std::size_t>(y) * dw + x] = c;
        }
    }
    return result;
}

}  // namespace

bool IsColorFormat(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::R8G8B8:
        case Format::R5G6B5:
        case Format::A8:
            return true;
        default:
            return false;
    }
}

std::uint32_t ReadARGB(const Image& image, int x, int y) {
    const std::uint8_t* p = PixelAt(image, x, y);
    switch (image.format) {
        case Format::A8R8G8B8:
            return Load32(p);
        case Format::X8R8G8B8:
            return Load32(p) | 0xFF000000u;
        case Format::R8G8B8:
            return PackARGB(255, p[2], p[1], p[0]);
        case Format::R5G6B5: {
            const std::uint32_t v = p[0] | p[1] << 8;
            return PackARGB(255, Widen(v >> 11, 5), Widen((v >> 5) & 63, 6), Widen(v & 31, 5));
        }
        case Format::A8:
            return PackARGB(p[0], 0, 0, 0);
        default:
            return 0;
    }
}

void WriteARGB(Image& image, int x, int y, std::uint32_t argb) {
    std::uint8_t* p = PixelAt(image, x, y);
    switch (image.format) {
        case Format::A8R8G8B8:
            Store32(p, argb);
            break;
        case Format::X8R8G8B8:
            Store32(p, argb | 0xFF000000u);
            break;
        case Format::R8G8B8:
            p[0] = BlueOf(argb);
            p[1] = GreenOf(argb);
            p[2] = RedOf(argb);
            break;
        case Format::R5G6B5: {
            const std::uint32_t v =
                Narrow(RedOf(argb), 5) << 11 | Narrow(GreenOf(argb), 6) << 5 | Narrow(BlueOf(argb), 5);
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        case Format::A8:
            p[0] = AlphaOf(argb);
            break;
        default:
            break;
    }
}

Image ConvertImage(const Image& source, Format format) {
    if (!IsColorFormat(source.format) || !IsColorFormat(format)) return Image();
    Image result(source.width, source.height, format);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x)
            WriteARGB(result, x, y, ReadARGB(source, x, y));
    }
    return result;
}

bool LoadImageFromImage(Image& destination, const Rect* destinationRect, const Image& source,
                        const Rect* sourceRect, Filter filter) {
    if (!IsColorFormat(source.format) || !IsColorFormat(destination.format)) return false;
    const Rect s = sourceRect ? *sourceRect : Rect{0, 0, source.width, source.height};
    const Rect d = destinationRect ? *destinationRect : Rect{0, 0, destination.width, destination.height};
    if (!InsideImage(source, s) || !InsideImage(destination, d)) return false;

    std::vector<std::uint32_t> block(static_cast<std::size_t>(s.Width()) * s.Height());
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            block[static_cast<std::size_t>(y) * s.Width() + x] = ReadARGB(source, s.left + x, s.top + y);
        }
    }
    if (s.Width() != d.Width() || s.Height() != d.Height()) {
        block = ScaleARGB(block, s.Width(), s.Height(), d.Width(), d.Height(), filter);
    }
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) {
            WriteARGB(destination, d.left + x, d.top + y, block[static_cast<std::size_t>(y) * d.Width() + x]);
        }
    }
    return true;
}

Image ResampleImage(const Image& source, int width, int height, Filter filter) {
    if (width <= 0 || height <= 0 || source.Empty() || !IsColorFormat(source.format)) return Image();
    Image result(width, height, source.format);
    if (!LoadImageFromImage(result, nullptr, source, nullptr, filter)) return Image();
    return result;
}

int MipLevelCount(int width, int height) {
    int levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++levels;
    }
    return levels;
}

Image NextMipLevel(const Image& level) {
    return ResampleImage(level, std::max(1, level.width / 2), std::max(1, level.height / 2), Filter::Box);
}

std::vector<Image> GenerateMipChain(const Image& level0, int levelCount) {
    std::vector<Image> chain;
    if (level0.Empty()) return chain;
    const int full = MipLevelCount(level0.width, level0.height);
    const int count = levelCount <= 0 ? full : std::min(levelCount, full);
    chain.reserve(count);
    chain.push_back(level0);
    while (static_cast<int>(chain.size()) < count) {
        Image next = NextMipLevel(chain.back());
        if (next.Empty()) break;  // not a colour format
        chain.push_back(std::move(next));
    }
    return chain;
}

}  // namespace gfx
