#include "platform/gfx/sprite.h"

#include <algorithm>

#include "platform/math/matrix.h"

namespace gfx {

Sprite::Sprite(Device& device) : device_(device) {}

Sprite::~Sprite() {
    // A pass left open puts the game's states back rather than leaking the
    // sprite's states into later drawing.
    if (inBegin_ && guard_ && !(flags_ & SpriteFlag::DoNotSaveState)) guard_->Restore();
}

Result Sprite::Begin(std::uint32_t flags) {
    if (inBegin_) return kInvalidCall;
    inBegin_ = true;
    flags_ = flags;
    queue_.clear();
    if (!(flags & SpriteFlag::DoNotModifyRenderState)) {
        guard_.emplace(device_);
        SetStates();
    }
    return kOk;
}

void Sprite::SetStates() {
    const bool blend = (flags_ & SpriteFlag::AlphaBlend) != 0;
    DrawStateGuard& g = *guard_;
    SetScreenDrawStates(g, blend);
    g.SetRenderState(RenderState::ZEnable, 0u);
    g.SetRenderState(RenderState::AlphaTestEnable, blend ? 1u : 0u);
    if (blend) {
        g.SetRenderState(RenderState::AlphaFunc, Cmp::Greater);
        g.SetRenderState(RenderState::AlphaRef, 0u);
    }
    g.SetStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    g.SetStageState(0, TextureStageState::ColorArg1, TA::Texture);
    g.SetStageState(0, TextureStageState::ColorArg2, TA::Diffuse);
    g.SetStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    g.SetStageState(0, TextureStageState::AlphaArg1, TA::Texture);
    g.SetStageState(0, TextureStageState::AlphaArg2, TA::Diffuse);
    g.SetStageState(0, TextureStageState::TexCoordIndex, 0u);
    g.SetStageState(0, TextureStageState::TextureTransformFlags, TTFF::Disable);
    g.SetStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    g.SetStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    g.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
    g.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
    g.SetSamplerState(0, SamplerState::MipFilter, TextureFilter::None);
    g.SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    g.SetSamplerState(0, SamplerState::AddressV, TextureAddress::Clamp);
}

Result Sprite::Draw(const TexturePtr& texture, const Rect* sourceRect, const math::Vec3* center,
                    const math::Vec3* position, Color color) {
    if (!inBegin_) return kInvalidCall;
    SurfaceDesc desc;
    if (texture && Failed(texture->GetLevelDesc(0, &desc))) return kInvalidCall;
    const Rect source = sourceRect ? *sourceRect : Rect{0, 0, desc.width, desc.height};
    if (source.Width() == 0 || source.Height() == 0) return kOk;
    const math::Vec3 c = center ? *center : math::Vec3{};
    const math::Vec3 p = position ? *position : math::Vec3{};
    const float left = p.x - c.x, top = p.y - c.y;
    const float w = desc.width > 0 ? static_cast<float>(desc.width) : 1.0f;
    const float h = desc.height > 0 ? static_cast<float>(desc.height) : 1.0f;
    return DrawQuad(texture, left, top, left + static_cast<float>(source.Width()),
                    top + static_cast<float>(source.Height()), p.z - c.z, static_cast<float>(source.left) / w,
                    static_cast<float>(source.top) / h, static_cast<float>(source.right) / w,
                    static_cast<float>(source.bottom) / h, color);
}

Result Sprite::DrawQuad(const TexturePtr& texture, float left, float top, float right, float bottom, float z,
                        float u0, float v0, float u1, float v1, Color color) {
    if (!inBegin_) return kInvalidCall;
    Quad q{texture, {}, z};
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        const math::Vec3 t = math::Vec3TransformCoord({xs[i], ys[i], z}, transform_);
        q.corners[i] = {t.x - 0.5f, t.y - 0.5f, t.z, 1.0f, color, us[i], vs[i]};
    }
    q.z = q.corners[0].z;
    queue_.push_back(std::move(q));
    return kOk;
}

Result Sprite::SetTransform(const math::Matrix& transform) {
    transform_ = transform;
    return kOk;
}

Result Sprite::GetTransform(math::Matrix* transform) const {
    if (!transform) return kInvalidCall;
    *transform = transform_;
    return kOk;
}

void Sprite::Sort() {
    if (flags_ & SpriteFlag::SortTexture) {
        std::stable_sort(queue_.begin(), queue_.end(),
                         [](const Quad& a, const Quad& b) { return a.texture.get() < b.texture.get(); });
    }
    if (flags_ & SpriteFlag::SortDepthFrontToBack) {
        std::stable_sort(queue_.begin(), queue_.end(),
                         [](const Quad& a, const Quad& b) { return a.z < b.z; });
    } else if (flags_ & SpriteFlag::SortDepthBackToFront) {
        std::stable_sort(queue_.begin(), queue_.end(),
                         [](const Quad& a, const Quad& b) { return a.z > b.z; });
    }
}

// Untextured sprites draw in their colour alone: a stage without a texture
// has no defined texture value to modulate with.
Result Sprite::DrawRun(const TexturePtr& texture, const std::vector<Vertex>& vertices) {
    if (guard_) {
        const TextureOp op = texture ? TextureOp::Modulate : TextureOp::SelectArg2;
        guard_->SetStageState(0, TextureStageState::ColorOp, op);
        guard_->SetStageState(0, TextureStageState::AlphaOp, op);
    }
    device_.SetTexture(0, texture);
    device_.SetFVF(kFvf);
    return device_.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<int>(vertices.size() / 3),
                                   vertices.data(), sizeof(Vertex));
}

Result Sprite::Flush() {
    if (!inBegin_) return kInvalidCall;
    Sort();
    Result result = kOk;
    std::vector<Vertex> run;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const Vertex* c = queue_[i].corners;
        for (int k : {0, 1, 2, 2, 3, 0})
            run.push_back(c[k]);
        const bool last = i + 1 == queue_.size() || queue_[i + 1].texture != queue_[i].texture;
        if (!last) continue;
        const Result r = DrawRun(queue_[i].texture, run);
        if (Failed(r)) result = r;
        run.clear();
    }
    queue_.clear();
    return result;
}

Result Sprite::End() {
    if (!inBegin_) return kInvalidCall;
    const Result result = Flush();
    if (guard_ && !(flags_ & SpriteFlag::DoNotSaveState)) guard_->Restore();
    guard_.reset();
    inBegin_ = false;
    return result;
}

void Sprite::OnLostDevice() {
    queue_.clear();
    if (inBegin_) End();
}

}  // namespace gfx
