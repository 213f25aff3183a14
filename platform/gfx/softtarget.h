// The software target: a small deterministic rasteriser for coloured,
// untextured triangles into an A8R8G8B8 (or X8R8G8B8) image. Images that
// feed the simulation (a track's terrain height and colour images) are drawn
// with it, so they come out bit-identical with or without a window, on every
// run and every machine.
//
// Pipeline, in the graphics device's conventions:
// - positions are transformed as row vectors by world * view * projection;
// - triangles are clipped to 0 <= z <= w (depth 0..1) and to a guard band
//   around the viewport, then mapped to the viewport (y down);
// - screen positions are snapped to 1/256 pixel; a pixel is covered when its
//   sample point (pixel corner + pixelCenter) lies inside the triangle, with
//   the top-left rule on edges, so triangles sharing an edge never both cover
//   a pixel on it;
// - optional culling by screen winding (CW culls clockwise triangles, CCW
//   counter-clockwise ones, as seen on the image);
// - the diffuse colour is interpolated perspective-correctly per channel in
//   0..255 and rounded per channel: 0 at or below 0, 255 at or above 255,
//   else trunc(v + 0.5);
// - optional alpha test of the interpolated alpha against a reference;
// - blending result = (src * srcFactor + dst * destFactor + 127) / 255 per
//   channel, alpha included, with factors as bytes (SrcAlpha = source alpha,
//   InvSrcAlpha = 255 - source alpha, ...), clamped to 255; with blending off
//   the source is written as is. There is no depth buffer: later triangles
//   cover earlier ones.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gfx/image.h"
#include "platform/gfx/states.h"
#include "platform/math/types.h"

namespace gfx {

// Position and 32-bit ARGB diffuse colour.
struct ColorVertex {
    float x = 0, y = 0, z = 0;
    std::uint32_t diffuse = 0;
};

// Vertices in memory: three floats x, y, z at the start of each vertex and a
// 32-bit ARGB colour `colorOffset` bytes into it, `stride` bytes apart (so a
// position-normal-colour vertex of 28 bytes is { data, count, 28, 24 }).
struct VertexArray {
    const void* data = nullptr;
    int count = 0;
    int stride = static_cast<int>(sizeof(ColorVertex));
    int colorOffset = 12;

    static VertexArray Of(std::span<const ColorVertex> vertices) {
        return {vertices.data(), static_cast<int>(vertices.size()), static_cast<int>(sizeof(ColorVertex)),
                12};
    }
};

struct RasterState {
    math::Matrix world;
    math::Matrix view;
    math::Matrix projection;
    Viewport viewport;  // a width or height of 0 stands for the whole target
    Cull cull = Cull::CCW;
    bool blendEnable = false;
    Blend srcBlend = Blend::One;
    Blend destBlend = Blend::Zero;
    bool alphaTestEnable = false;
    Cmp alphaFunc = Cmp::Always;
    std::uint8_t alphaRef = 0;
    // Where a pixel samples coverage and colour, from its top-left corner:
    // 0.5 samples at the pixel centre; 0 samples at the integer corner, so
    // that pixel column c sees exactly the point x = c of the viewport.
    float pixelCenter = 0.5f;
};

class SoftTarget {
public:
    // Draws into `target`, which must outlive this object.
    explicit SoftTarget(Image& target) : target_(target) {}

    RasterState state;

    // True when the target's format can be drawn into (A8R8G8B8, X8R8G8B8).
    bool Usable() const;

    // Fills the viewport rectangle with the colour (alpha 255 on X8R8G8B8).
    void Clear(std::uint32_t argb);

    // Triangles from consecutive vertices starting at firstVertex. False when
    // the target is not usable or the vertices run past the array (nothing
    // is drawn then).
    bool DrawTriangleList(const VertexArray& vertices, int firstVertex, int triangleCount);

    // Triangle k uses vertices baseVertex + indices[startIndex + 3k + 0..2].
    // False when the target is not usable, the indices run past the index
    // array, or an index points outside the vertices; nothing is drawn then.
    bool DrawIndexedTriangleList(const VertexArray& vertices, std::span<const std::uint16_t> indices,
                                 int baseVertex, int startIndex, int triangleCount);
    bool DrawIndexedTriangleList(const VertexArray& vertices, std::span<const std::uint32_t> indices,
                                 int baseVertex, int startIndex, int triangleCount);

private:
    Image& target_;
};

}  // namespace gfx
