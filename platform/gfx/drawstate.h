// Changes a drawing helper makes to the device's states, remembered so they
// can be undone: every setter records the state's old value the first time
// it touches it, and Restore puts the old values back in reverse order. The
// sprite, the line and the text drawing use it so the game's own states
// survive a pass of theirs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

class DrawStateGuard {
public:
    explicit DrawStateGuard(Device& device) : device_(device) {}
    ~DrawStateGuard() = default;
    DrawStateGuard(const DrawStateGuard&) = delete;
    DrawStateGuard& operator=(const DrawStateGuard&) = delete;

    void SetRenderState(RenderState state, std::uint32_t value);
    template <class E>
    void SetRenderState(RenderState state, E value) {
        SetRenderState(state, static_cast<std::uint32_t>(value));
    }
    void SetStageState(int stage, TextureStageState type, std::uint32_t value);
    template <class E>
    void SetStageState(int stage, TextureStageState type, E value) {
        SetStageState(stage, type, static_cast<std::uint32_t>(value));
    }
    void SetSamplerState(int sampler, SamplerState type, std::uint32_t value);
    template <class E>
    void SetSamplerState(int sampler, SamplerState type, E value) {
        SetSamplerState(sampler, type, static_cast<std::uint32_t>(value));
    }
    // Texture 0 and the vertex format, restored with the states.
    void SaveTextureAndFvf();

    // Puts every recorded state back and forgets them.
    void Restore();
    bool Empty() const { return saved_.empty() && !textureSaved_; }

private:
    enum class Kind { Render, Stage, Sampler };
    struct Saved {
        Kind kind;
        int index;  // stage or sampler
        int type;
        std::uint32_t value;
    };
    bool Recorded(Kind kind, int index, int type) const;

    Device& device_;
    std::vector<Saved> saved_;
    bool textureSaved_ = false;
    TexturePtr texture_;
    std::uint32_t fvf_ = 0;
};

// The states both screen-space helpers draw with: no lighting, fog, culling
// or stencil, all colour channels written, and source-alpha blending when
// `blend` is set. Texture stages are left to the caller.
void SetScreenDrawStates(DrawStateGuard& guard, bool blend);

}  // namespace gfx
