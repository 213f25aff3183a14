// Lines of a given width in screen pixels: polylines through screen points
// (Draw) or through 3-D points projected by a matrix (DrawTransform).
//
// A width of 1 without antialiasing draws the device's own one-pixel lines.
// Wider or antialiased lines are built from quads: each segment is a
// rectangle of the width centred on it; with antialiasing a one-pixel fringe
// fading to transparent is added on both sides and the line is blended.
// Joints between segments are not mitred.
//
// Draw and DrawTransform may be called alone (they run their own pass) or
// between Begin and End, which set the states lines draw with (no lighting,
// fog, culling or texture; the vertex colour; blending when antialiased) and
// put the game's states back afterwards. Draw ignores depth; DrawTransform
// keeps the device's depth test, with each point's projected depth.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/drawstate.h"
#include "platform/math/types.h"

namespace gfx {

class Line {
public:
    explicit Line(Device& device) : device_(device) {}
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Result SetWidth(float width);
    float GetWidth() const { return width_; }
    Result SetAntialias(bool antialias);
    bool GetAntialias() const { return antialias_; }
    // Stipple patterns are kept for the getters; lines are drawn solid.
    Result SetPattern(std::uint32_t pattern);
    std::uint32_t GetPattern() const { return pattern_; }
    Result SetPatternScale(float scale);
    float GetPatternScale() const { return patternScale_; }

    Result Begin();
    // A polyline through `count` screen points (pixels, y down).
    Result Draw(const math::Vec2* points, int count, Color color);
    // A polyline through `count` points transformed by `transform` (for
    // example world x view x projection) onto the viewport. Parts of
    // segments behind the eye are cut away.
    Result DrawTransform(const math::Vec3* points, int count, const math::Matrix& transform, Color color);
    Result End();

    void OnLostDevice();
    void OnResetDevice() {}

    struct Vertex {
        float x, y, z, rhw;
        Color color;
    };
    static constexpr std::uint32_t kFvf = FVF::XYZRHW | FVF::Diffuse;

    // A screen point with the depth and reciprocal w it is drawn with.
    struct ScreenPoint {
        float x, y, z, rhw;
    };
    // The triangles (or, for thin lines, line-list vertices) of one segment.
    void AppendSegment(const ScreenPoint& a, const ScreenPoint& b, Color color,
                       std::vector<Vertex>& out) const;
    bool UsesQuads() const { return width_ > 1.0f || antialias_; }

private:
    Result DrawScreenPoints(const std::vector<ScreenPoint>& points, const std::vector<bool>& breaks,
                            Color color, bool depth);
    void SetStates(bool depth);

    Device& device_;
    float width_ = 1.0f;
    bool antialias_ = false;
    std::uint32_t pattern_ = 0xFFFFFFFFu;
    float patternScale_ = 1.0f;
    bool inBegin_ = false;
    std::optional<DrawStateGuard> guard_;
};

}  // namespace gfx
