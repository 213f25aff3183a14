#include "platform/gfx/drawstate.h"

#include <algorithm>

namespace gfx {

bool DrawStateGuard::Recorded(Kind kind, int index, int type) const {
    return std::any_of(saved_.begin(), saved_.end(),
                       [&](const Saved& s) { return s.kind == kind && s.index == index && s.type == type; });
}

void DrawStateGuard::SetRenderState(RenderState state, std::uint32_t value) {
    const int type = static_cast<int>(state);
    std::uint32_t old = 0;
    if (!Recorded(Kind::Render, 0, type) && Succeeded(device_.GetRenderState(state, &old)))
        saved_.push_back({Kind::Render, 0, type, old});
    device_.SetRenderState(state, value);
}

void DrawStateGuard::SetStageState(int stage, TextureStageState type, std::uint32_t value) {
    std::uint32_t old = 0;
    if (!Recorded(Kind::Stage, stage, static_cast<int>(type)) &&
        Succeeded(device_.GetTextureStageState(stage, type, &old)))
        saved_.push_back({Kind::Stage, stage, static_cast<int>(type), old});
    device_.SetTextureStageState(stage, type, value);
}

void DrawStateGuard::SetSamplerState(int sampler, SamplerState type, std::uint32_t value) {
    std::uint32_t old = 0;
    if (!Recorded(Kind::Sampler, sampler, static_cast<int>(type)) &&
        Succeeded(device_.GetSamplerState(sampler, type, &old)))
        saved_.push_back({Kind::Sampler, sampler, static_cast<int>(type), old});
    device_.SetSamplerState(sampler, type, value);
}

void DrawStateGuard::SaveTextureAndFvf() {
    if (textureSaved_) return;
    textureSaved_ = true;
    texture_ = device_.GetTexture(0);
    fvf_ = device_.GetFVF();
}

void DrawStateGuard::Restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        switch (it->kind) {
            case Kind::Render:
                device_.SetRenderState(static_cast<RenderState>(it->type), it->value);
                break;
            case Kind::Stage:
                device_.SetTextureStageState(it->index, static_cast<TextureStageState>(it->type), it->value);
                break;
            case Kind::Sampler:
                device_.SetSamplerState(it->index, static_cast<SamplerState>(it->type), it->value);
                break;
        }
    }
    saved_.clear();
    if (textureSaved_) {
        device_.SetTexture(0, std::move(texture_));
        device_.SetFVF(fvf_);
        texture_.reset();
        textureSaved_ = false;
    }
}

void SetScreenDrawStates(DrawStateGuard& guard, bool blend) {
    guard.SaveTextureAndFvf();
    guard.SetRenderState(RenderState::Lighting, 0u);
    guard.SetRenderState(RenderState::FogEnable, 0u);
    guard.SetRenderState(RenderState::CullMode, Cull::None);
    guard.SetRenderState(RenderState::StencilEnable, 0u);
    guard.SetRenderState(RenderState::FillMode, Fill::Solid);
    guard.SetRenderState(RenderState::ColorWriteEnable,
                         kColorWriteRed | kColorWriteGreen | kColorWriteBlue | kColorWriteAlpha);
    guard.SetRenderState(RenderState::AlphaBlendEnable, blend ? 1u : 0u);
    if (blend) {
        guard.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        guard.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        guard.SetRenderState(RenderState::BlendOp, BlendOp::Add);
        guard.SetRenderState(RenderState::SeparateAlphaBlendEnable, 0u);
    }
}

}  // namespace gfx
