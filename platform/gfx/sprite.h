// Screen-space sprites: textured rectangles in pixel coordinates, batched
// between Begin and End and drawn as pre-transformed triangles.
//
// Draw places the source rectangle of the texture (null: the whole of level
// 0) so that its `center` point lands on `position`, both in pixels, then
// applies the sprite transform (SetTransform; identity by default). Texels
// map one to one onto pixels: the quads move half a pixel up and left, so
// pixel centres sample texel centres.
//
// Begin sets the states sprites draw with (no lighting, fog, culling or depth
// test; texture modulated by the colour; linear, clamped sampling; with
// SpriteFlag::AlphaBlend source-alpha blending and an alpha test that drops
// fully transparent texels) and End puts the game's states back, unless the
// flags ask otherwise. Sprites are drawn in the order given unless a sort
// flag asks for texture or depth order. Drawing needs the device's scene.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/drawstate.h"
#include "platform/math/types.h"

namespace gfx {

namespace SpriteFlag {
constexpr std::uint32_t DoNotSaveState = 0x1, DoNotModifyRenderState = 0x2, ObjectSpace = 0x4,
                        Billboard = 0x8, AlphaBlend = 0x10, SortTexture = 0x20, SortDepthFrontToBack = 0x40,
                        SortDepthBackToFront = 0x80;
}

class Sprite {
public:
    explicit Sprite(Device& device);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    Device& GetDevice() const { return device_; }

    Result Begin(std::uint32_t flags);
    Result Draw(const TexturePtr& texture, const Rect* sourceRect, const math::Vec3* center,
                const math::Vec3* position, Color color);
    // A quad given by its pixel rectangle and texture coordinates (the text
    // drawing's glyphs); the sprite transform applies as for Draw.
    Result DrawQuad(const TexturePtr& texture, float left, float top, float right, float bottom, float z,
                    float u0, float v0, float u1, float v1, Color color);
    Result SetTransform(const math::Matrix& transform);
    Result GetTransform(math::Matrix* transform) const;
    // Draws what is queued (the states stay set until End).
    Result Flush();
    Result End();
    bool IsInBegin() const { return inBegin_; }

    // Device callbacks: a lost device drops what is queued and ends the pass.
    void OnLostDevice();
    void OnResetDevice() {}

    struct Vertex {
        float x, y, z, rhw;
        Color color;
        float u, v;
    };
    static constexpr std::uint32_t kFvf = FVF::XYZRHW | FVF::Diffuse | FVF::Tex1;

private:
    struct Quad {
        TexturePtr texture;
        Vertex corners[4];  // top-left, top-right, bottom-right, bottom-left
        float z;
    };

    void SetStates();
    void Sort();
    Result DrawRun(const TexturePtr& texture, const std::vector<Vertex>& vertices);

    Device& device_;
    bool inBegin_ = false;
    std::uint32_t flags_ = 0;
    math::Matrix transform_;
    std::vector<Quad> queue_;
    std::optional<DrawStateGuard> guard_;
};

}  // namespace gfx
