// Built with -ffp-contract=off: every float operation here is rounded on its
// own, so results do not depend on whether the compiler fuses multiply-adds.
#include "platform/gfx/softtarget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace gfx {
namespace {

// Screen positions are snapped to 1/256 pixel.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = 1 << kSubpixelBits;
// Screen coordinates stay within this many pixels of the origin, which keeps
// the edge functions' products far inside 64 bits.
constexpr double kGuardPixels = 1 << 19;
// Smallest w kept by clipping (points at or behind the eye are cut away).
constexpr float kMinW = 1e-6f;

struct ClipVertex {
    float x, y, z, w;
    float color[4];  // a, r, g, b in 0..255
};

using Polygon = std::vector<ClipVertex>;

// Distance of a vertex to one clip plane; inside when >= 0.
using PlaneDistance = float (*)(const ClipVertex&, float guard);
constexpr std::array<PlaneDistance, 7> kPlanes = {
    [](const ClipVertex& v, float) { return v.w - kMinW; },
    [](const ClipVertex& v, float) { return v.z; },
    [](const ClipVertex& v, float) { return v.w - v.z; },
    [](const ClipVertex& v, float g) { return g * v.w - v.x; },
    [](const ClipVertex& v, float g) { return g * v.w + v.x; },
    [](const ClipVertex& v, float g) { return g * v.w - v.y; },
    [](const ClipVertex& v, float g) { return g * v.w + v.y; },
};

// The point where the edge from an inside vertex to an outside one crosses
// the plane. Always computed from the inside vertex, so the two triangles
// sharing an edge get the very same point.
ClipVertex Intersect(const ClipVertex& in, float dIn, const ClipVertex& out, float dOut) {
    const float t = dIn / (dIn - dOut);
    ClipVertex r;
    r.x = in.x + t * (out.x - in.x);
    r.y = in.y + t * (out.y - in.y);
    r.z = in.z + t * (out.z - in.z);
    r.w = in.w + t * (out.w - in.w);
    for (int k = 0; k < 4; ++k)
        r.color[k] = in.color[k] + t * (out.color[k] - in.color[k]);
    return r;
}

Polygon ClipAgainst(const Polygon& poly, PlaneDistance plane, float guard) {
    Polygon result;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const ClipVertex& a = poly[i];
        const ClipVertex& b = poly[(i + 1) % poly.size()];
        const float da = plane(a, guard);
        const float db = plane(b, guard);
        if (da >= 0) result.push_back(a);
        if ((da >= 0) != (db >= 0))
            result.push_back(da >= 0 ? Intersect(a, da, b, db) : Intersect(b, db, a, da));
    }
    return result;
}

bool AllFinite(const Polygon& poly) {
    for (const ClipVertex& v : poly) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
            return false;
    }
    return true;
}

Polygon Clip(Polygon poly, float guard) {
    for (PlaneDistance plane : kPlanes) {
        bool allInside = true;
        for (const ClipVertex& v : poly)
            allInside = allInside && plane(v, guard) >= 0;
        if (allInside) continue;
        poly = ClipAgainst(poly, plane, guard);
        if (poly.size() < 3) return {};
    }
    return poly;
}

// A vertex on the screen: fixed-point position, 1/w and colour / w.
struct ScreenVertex {
    std::int64_t x, y;
    double invW;
    double color[4];
};

struct PixelRect {
    int x0, y0, x1, y1;  // half-open
};

// A screen coordinate in pixels as a fixed-point number, or nullopt when it
// is no number. Clipping keeps every corner inside the guard band, but where
// a clipped edge's ends lie far apart single precision can put the clipped
// point well outside it, or past any integer through 1/w: the coordinate is
// clamped to twice the guard band, which keeps the conversion defined and
// the edge functions' products far inside 64 bits. A triangle beyond the
// target stays beyond it and draws nothing.
std::optional<std::int64_t> ToSubpixel(double pixels) {
    constexpr double kLimit = 2 * kGuardPixels * kSubpixel;
    const double fixed = pixels * kSubpixel + 0.5;
    if (std::isnan(fixed)) return std::nullopt;
    return static_cast<std::int64_t>(std::floor(std::clamp(fixed, -kLimit, kLimit)));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t Edge(const ScreenVertex& a, const ScreenVertex& b, std::int64_t px, std::int64_t py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// With the triangle wound clockwise on the screen (y down), pixels exactly on
// a top edge (horizontal, interior below) or a left edge (going up) belong to
// the triangle; those on other edges belong to the neighbour.
bool IsTopLeft(const ScreenVertex& a, const ScreenVertex& b) {
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    return (dy == 0 && dx > 0) || dy < 0;
}

std::uint8_t RoundChannel(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v + 0.5);
}

bool Passes(Cmp func, int value, int ref) {
    switch (func) {
        case Cmp::Never:
            return false;
        case Cmp::Less:
            return value < ref;
        case Cmp::Equal:
            return value == ref;
        case Cmp::LessEqual:
            return value <= ref;
        case Cmp::Greater:
            return value > ref;
        case Cmp::NotEqual:
            return value != ref;
        case Cmp::GreaterEqual:
            return value >= ref;
        case Cmp::Always:
            break;
    }
    return true;
}

int Factor(Blend f, int srcAlpha, int dstAlpha) {
    switch (f) {
        case Blend::Zero:
            return 0;
        case Blend::One:
            return 255;
        case Blend::SrcAlpha:
            return srcAlpha;
        case Blend::InvSrcAlpha:
            return 255 - srcAlpha;
        case Blend::DestAlpha:
            return dstAlpha;
        case Blend::InvDestAlpha:
            return 255 - dstAlpha;
        default:  // per-channel colour factors are not offered by this target
            break;
    }
    return 0;
}

// Compiled here, without contracted multiply-adds, so that the transform is
// the same on every machine (the math library may be built with them).
math::Matrix Multiply(const math::Matrix& a, const math::Matrix& b) {
    math::Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    }
    return r;
}

// Draws the triangles of one draw call; state and target fixed for its span.
class Rasterizer {
public:
    Rasterizer(Image& target, const RasterState& state)
        : target_(target),
          state_(state),
          transform_(Multiply(Multiply(state.world, state.view), state.projection)) {
        const Viewport& vp = state.viewport;
        vx_ = vp.x;
        vy_ = vp.y;
        vw_ = vp.width > 0 && vp.height > 0 ? vp.width : target.width;
        vh_ = vp.width > 0 && vp.height > 0 ? vp.height : target.height;
        if (vp.width <= 0 || vp.height <= 0) vx_ = vy_ = 0;
        clip_ = {std::max(0, vx_), std::max(0, vy_), std::min(target.width, vx_ + vw_),
                 std::min(target.height, vy_ + vh_)};
        const double extent = std::max({vw_, vh_, 1});
        guard_ = static_cast<float>(std::max(1.0, (kGuardPixels - 2 * extent) / extent));
        sampleOffset_ = static_cast<std::int64_t>(std::floor(state.pixelCenter * kSubpixel + 0.5f));
        opaqueTarget_ = target.format == Format::X8R8G8B8;
    }

    void DrawTriangle(const std::uint8_t* v0, const std::uint8_t* v1, const std::uint8_t* v2,
                      int colorOffset) {
        Polygon poly = {ToClip(v0, colorOffset), ToClip(v1, colorOffset), ToClip(v2, colorOffset)};
        if (!AllFinite(poly)) return;
        poly = Clip(std::move(poly), guard_);
        if (poly.empty() || !AllFinite(poly)) return;
        std::vector<ScreenVertex> screen;
        screen.reserve(poly.size());
        for (const ClipVertex& v : poly) {
            const std::optional<ScreenVertex> s = ToScreen(v);
            if (!s) return;
            screen.push_back(*s);
        }
        for (std::size_t i = 1; i + 1 < screen.size(); ++i)
            Fill(screen[0], screen[i], screen[i + 1]);
    }

private:
    ClipVertex ToClip(const std::uint8_t* vertex, int colorOffset) const {
        float p[3];
        std::memcpy(p, vertex, sizeof p);
        std::uint32_t c;
        std::memcpy(&c, vertex + colorOffset, sizeof c);
        const math::Matrix& m = transform_;
        ClipVertex r;
        r.x = p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0];
        r.y = p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1];
        r.z = p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2];
        r.w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
        for (int k = 0; k < 4; ++k)
            r.color[k] = static_cast<float>((c >> (24 - 8 * k)) & 0xFF);
        return r;
    }

    // The corner on the screen; nullopt when its position or 1/w is no
    // finite number (the polygon is then not drawn).
    std::optional<ScreenVertex> ToScreen(const ClipVertex& v) const {
        const double invW = 1.0 / v.w;
        const std::optional<std::int64_t> x = ToSubpixel(vx_ + (v.x * invW + 1.0) * vw_ * 0.5);
        const std::optional<std::int64_t> y = ToSubpixel(vy_ + (1.0 - v.y * invW) * vh_ * 0.5);
        if (!x || !y || !std::isfinite(invW)) return std::nullopt;
        ScreenVertex s;
        s.x = *x;
        s.y = *y;
        s.invW = invW;
        for (int k = 0; k < 4; ++k)
            s.color[k] = v.color[k] * invW;
        return s;
    }

    bool Culled(std::int64_t area) const {
        switch (state_.cull) {
            case Cull::CW:
                return area > 0;
            case Cull::CCW:
                return area < 0;
            case Cull::None:
                break;
        }
        return false;
    }

    void Fill(const ScreenVertex& a, const ScreenVertex& b0, const ScreenVertex& c0) {
        std::int64_t area = Edge(a, b0, c0.x, c0.y);  // > 0: clockwise on the screen
        if (area == 0 || Culled(area)) return;
        const bool flip = area < 0;
        const ScreenVertex& b = flip ? c0 : b0;
        const ScreenVertex& c = flip ? b0 : c0;
        if (flip) area = -area;

        const std::int64_t minX = std::min({a.x, b.x, c.x}) - sampleOffset_;
        const std::int64_t maxX = std::max({a.x, b.x, c.x}) - sampleOffset_;
        const std::int64_t minY = std::min({a.y, b.y, c.y}) - sampleOffset_;
        const std::int64_t maxY = std::max({a.y, b.y, c.y}) - sampleOffset_;
        const int x0 = static_cast<int>(std::max<std::int64_t>(clip_.x0, FloorDiv(minX, kSubpixel)));
        const int x1 = static_cast<int>(std::min<std::int64_t>(clip_.x1, FloorDiv(maxX, kSubpixel) + 1));
        const int y0 = static_cast<int>(std::max<std::int64_t>(clip_.y0, FloorDiv(minY, kSubpixel)));
        const int y1 = static_cast<int>(std::min<std::int64_t>(clip_.y1, FloorDiv(maxY, kSubpixel) + 1));
        if (x0 >= x1 || y0 >= y1) return;

        // Edge k is opposite vertex k; a pixel on it counts only for top-left edges.
        const ScreenVertex* v[3] = {&a, &b, &c};
        std::int64_t bias[3];
        for (int k = 0; k < 3; ++k)
            bias[k] = IsTopLeft(*v[(k + 1) % 3], *v[(k + 2) % 3]) ? 0 : -1;
        const double invArea = 1.0 / static_cast<double>(area);

        for (int py = y0; py < y1; ++py) {
            const std::int64_t sy = py * kSubpixel + sampleOffset_;
            std::uint8_t* row = target_.Row(py);
            for (int px = x0; px < x1; ++px) {
                const std::int64_t sx = px * kSubpixel + sampleOffset_;
                std::int64_t e[3];
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    e[k] = Edge(*v[(k + 1) % 3], *v[(k + 2) % 3], sx, sy);
                    inside = e[k] + bias[k] >= 0;
                }
                if (inside) Shade(row + px * 4, v, e, invArea);
            }
        }
    }

    void Shade(std::uint8_t* pixel, const ScreenVertex* const v[3], const std::int64_t e[3], double invArea) {
        const double l[3] = {e[0] * invArea, e[1] * invArea, e[2] * invArea};
        const double q = l[0] * v[0]->invW + l[1] * v[1]->invW + l[2] * v[2]->invW;
        std::uint8_t src[4];  // a, r, g, b
        for (int k = 0; k < 4; ++k) {
            const double sum = l[0] * v[0]->color[k] + l[1] * v[1]->color[k] + l[2] * v[2]->color[k];
            src[k] = RoundChannel(sum / q);
        }
        if (state_.alphaTestEnable && !Passes(state_.alphaFunc, src[0], state_.alphaRef)) return;
        // Memory order of a pixel is b, g, r, a.
        std::uint8_t dst[4] = {pixel[3], pixel[2], pixel[1], pixel[0]};
        if (opaqueTarget_) dst[0] = 255;
        std::uint8_t out[4];
        if (state_.blendEnable) {
            const int fs = Factor(state_.srcBlend, src[0], dst[0]);
            const int fd = Factor(state_.destBlend, src[0], dst[0]);
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<std::uint8_t>(std::min(255, (src[k] * fs + dst[k] * fd + 127) / 255));
        } else {
            std::memcpy(out, src, sizeof out);
        }
        if (opaqueTarget_) out[0] = 255;
        pixel[0] = out[3];
        pixel[1] = out[2];
        pixel[2] = out[1];
        pixel[3] = out[0];
    }

    Image& target_;
    const RasterState& state_;
    math::Matrix transform_;
    int vx_ = 0, vy_ = 0, vw_ = 0, vh_ = 0;
    PixelRect clip_{};
    float guard_ = 1.0f;
    std::int64_t sampleOffset_ = 0;
    bool opaqueTarget_ = false;
};

bool VertexInRange(const VertexArray& vertices, std::int64_t index) {
    return index >= 0 && index < vertices.count;
}

const std::uint8_t* VertexAt(const VertexArray& vertices, std::int64_t index) {
    return static_cast<const std::uint8_t*>(vertices.data) + index * vertices.stride;
}

template <typename Index>
bool DrawIndexed(Image& target, const RasterState& state, const VertexArray& vertices,
                 std::span<const Index> indices, int baseVertex, int startIndex, int triangleCount) {
    if (startIndex < 0 || triangleCount < 0) return false;
    const std::size_t end =
        static_cast<std::size_t>(startIndex) + 3 * static_cast<std::size_t>(triangleCount);
    if (end > indices.size()) return false;
    for (std::size_t i = static_cast<std::size_t>(startIndex); i < end; ++i) {
        if (!VertexInRange(vertices, static_cast<std::int64_t>(baseVertex) + indices[i])) return false;
    }
    Rasterizer raster(target, state);
    for (std::size_t i = static_cast<std::size_t>(startIndex); i < end; i += 3) {
        raster.DrawTriangle(VertexAt(vertices, std::int64_t{baseVertex} + indices[i]),
                            VertexAt(vertices, std::int64_t{baseVertex} + indices[i + 1]),
                            VertexAt(vertices, std::int64_t{baseVertex} + indices[i + 2]),
                            vertices.colorOffset);
    }
    return true;
}

bool ValidLayout(const VertexArray& v) {
    return v.data && v.stride >= 12 && v.colorOffset >= 0 && v.colorOffset + 4 <= v.stride;
}

}  // namespace

bool SoftTarget::Usable() const {
    const bool format = target_.format == Format::A8R8G8B8 || target_.format == Format::X8R8G8B8;
    return format && !target_.Empty() && target_.pitch >= target_.width * 4;
}

void SoftTarget::Clear(std::uint32_t argb) {
    if (!Usable()) return;
    const Viewport& vp = state.viewport;
    const bool whole = vp.width <= 0 || vp.height <= 0;
    const int x0 = whole ? 0 : std::max(0, vp.x);
    const int y0 = whole ? 0 : std::max(0, vp.y);
    const int x1 = whole ? target_.width : std::min(target_.width, vp.x + vp.width);
    const int y1 = whole ? target_.height : std::min(target_.height, vp.y + vp.height);
    if (target_.format == Format::X8R8G8B8) argb |= 0xFF000000u;
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                   static_cast<std::uint8_t>(argb >> 16),
                                   static_cast<std::uint8_t>(argb >> 24)};
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = target_.Row(y);
        for (int x = x0; x < x1; ++x)
            std::memcpy(row + x * 4, bytes, 4);
    }
}

bool SoftTarget::DrawTriangleList(const VertexArray& vertices, int firstVertex, int triangleCount) {
    if (!Usable() || !ValidLayout(vertices) || firstVertex < 0 || triangleCount < 0) return false;
    if (std::int64_t{firstVertex} + 3 * std::int64_t{triangleCount} > vertices.count) return false;
    Rasterizer raster(target_, state);
    for (int t = 0; t < triangleCount; ++t) {
        const std::int64_t i = firstVertex + 3 * std::int64_t{t};
        raster.DrawTriangle(VertexAt(vertices, i), VertexAt(vertices, i + 1), VertexAt(vertices, i + 2),
                            vertices.colorOffset);
    }
    return true;
}

bool SoftTarget::DrawIndexedTriangleList(const VertexArray& vertices, std::span<const std::uint16_t> indices,
                                         int baseVertex, int startIndex, int triangleCount) {
    if (!Usable() || !ValidLayout(vertices)) return false;
    return DrawIndexed(target_, state, vertices, indices, baseVertex, startIndex, triangleCount);
}

bool SoftTarget::DrawIndexedTriangleList(const VertexArray& vertices, std::span<const std::uint32_t> indices,
                                         int baseVertex, int startIndex, int triangleCount) {
    if (!Usable() || !ValidLayout(vertices)) return false;
    return DrawIndexed(target_, state, vertices, indices, baseVertex, startIndex, triangleCount);
}

}  // namespace gfx
