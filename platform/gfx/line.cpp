#include "platform/gfx/line.h"

#include <cmath>
#include <utility>

#include "platform/math/matrix.h"

namespace gfx {

namespace {

// Clip-space w below which a point counts as behind the eye.
constexpr float kNearW = 1e-5f;

math::Vec4 Lerp(const math::Vec4& a, const math::Vec4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Cuts the segment to the part in front of the eye; false when none is.
bool ClipToFront(math::Vec4& a, math::Vec4& b) {
    if (a.w < kNearW && b.w < kNearW) return false;
    if (a.w < kNearW) a = Lerp(a, b, (kNearW - a.w) / (b.w - a.w));
    if (b.w < kNearW) b = Lerp(b, a, (kNearW - b.w) / (a.w - b.w));
    return true;
}

Line::ScreenPoint ToViewport(const math::Vec4& c, const Viewport& vp) {
    const float rhw = 1.0f / c.w;
    return {static_cast<float>(vp.x) + (c.x * rhw + 1.0f) * 0.5f * static_cast<float>(vp.width),
            static_cast<float>(vp.y) + (1.0f - c.y * rhw) * 0.5f * static_cast<float>(vp.height),
            vp.minZ + c.z * rhw * (vp.maxZ - vp.minZ), rhw};
}

}  // namespace

Line::~Line() {
    if (inBegin_ && guard_) guard_->Restore();
}

Result Line::SetWidth(float width) {
    if (!(width > 0.0f)) return kInvalidCall;
    width_ = width;
    return kOk;
}

Result Line::SetAntialias(bool antialias) {
    antialias_ = antialias;
    return kOk;
}

Result Line::SetPattern(std::uint32_t pattern) {
    pattern_ = pattern;
    return kOk;
}

Result Line::SetPatternScale(float scale) {
    patternScale_ = scale;
    return kOk;
}

Result Line::Begin() {
    if (inBegin_) return kInvalidCall;
    guard_.emplace(device_);
    SetStates(true);
    inBegin_ = true;
    return kOk;
}

void Line::SetStates(bool depth) {
    DrawStateGuard& g = *guard_;
    SetScreenDrawStates(g, true);
    g.SetRenderState(RenderState::AlphaTestEnable, 0u);
    if (!depth) g.SetRenderState(RenderState::ZEnable, 0u);
    g.SetStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    g.SetStageState(0, TextureStageState::ColorArg1, TA::Diffuse);
    g.SetStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    g.SetStageState(0, TextureStageState::AlphaArg1, TA::Diffuse);
    g.SetStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    g.SetStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    device_.SetTexture(0, nullptr);
    device_.SetFVF(kFvf);
}

Result Line::End() {
    if (!inBegin_) return kInvalidCall;
    guard_->Restore();
    guard_.reset();
    inBegin_ = false;
    return kOk;
}

void Line::OnLostDevice() {
    if (inBegin_) End();
}

void Line::AppendSegment(const ScreenPoint& a, const ScreenPoint& b, Color color,
                         std::vector<Vertex>& out) const {
    auto vertex = [&](const ScreenPoint& p, float nx, float ny, float offset, Color c) {
        return Vertex{p.x + nx * offset, p.y + ny * offset, p.z, p.rhw, c};
    };
    if (!UsesQuads()) {
        out.push_back(vertex(a, 0, 0, 0, color));
        out.push_back(vertex(b, 0, 0, 0, color));
        return;
    }
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    const float nx = -dy / length, ny = dx / length;
    // One strip of the segment between two offsets from its centre line.
    auto strip = [&](float inner, Color innerColor, float outer, Color outerColor) {
        const Vertex q[4] = {vertex(a, nx, ny, inner, innerColor), vertex(b, nx, ny, inner, innerColor),
                             vertex(b, nx, ny, outer, outerColor), vertex(a, nx, ny, outer, outerColor)};
        for (int k : {0, 1, 2, 2, 3, 0})
            out.push_back(q[k]);
    };
    const float half = width_ * 0.5f;
    strip(-half, color, half, color);
    if (!antialias_) return;
    const Color clear = color & 0x00FFFFFFu;
    strip(half, color, half + 1.0f, clear);
    strip(-half, color, -half - 1.0f, clear);
}

Result Line::DrawScreenPoints(const std::vector<ScreenPoint>& points, const std::vector<bool>& breaks,
                              Color color, bool depth) {
    const bool ownPass = !inBegin_;
    if (ownPass && Failed(Begin())) return kInvalidCall;
    std::uint32_t z = 0;
    device_.GetRenderState(RenderState::ZEnable, &z);
    if (!depth) device_.SetRenderState(RenderState::ZEnable, 0u);

    std::vector<Vertex> vertices;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (!breaks[i]) AppendSegment(points[i], points[i + 1], color, vertices);
    }
    Result r = kOk;
    if (!vertices.empty()) {
        device_.SetFVF(kFvf);
        const bool quads = UsesQuads();
        const int primitives = static_cast<int>(vertices.size()) / (quads ? 3 : 2);
        r = device_.DrawPrimitiveUP(quads ? PrimitiveType::TriangleList : PrimitiveType::LineList, primitives,
                                    vertices.data(), sizeof(Vertex));
    }
    device_.SetRenderState(RenderState::ZEnable, z);
    if (ownPass) End();
    return r;
}

Result Line::Draw(const math::Vec2* points, int count, Color color) {
    if (!points || count < 2) return count < 0 || !points ? kInvalidCall : kOk;
    std::vector<ScreenPoint> screen;
    screen.reserve(count);
    for (int i = 0; i < count; ++i)
        screen.push_back({points[i].x, points[i].y, 0.0f, 1.0f});
    return DrawScreenPoints(screen, std::vector<bool>(count, false), color, false);
}

Result Line::DrawTransform(const math::Vec3* points, int count, const math::Matrix& transform, Color color) {
    if (!points || count < 2) return count < 0 || !points ? kInvalidCall : kOk;
    Viewport vp;
    device_.GetViewport(&vp);
    // Every segment is clipped on its own, so each contributes two points and
    // the pair after it is not joined to it.
    std::vector<ScreenPoint> screen;
    std::vector<bool> breaks;
    for (int i = 0; i + 1 < count; ++i) {
        math::Vec4 a = math::Vec3Transform(points[i], transform);
        math::Vec4 b = math::Vec3Transform(points[i + 1], transform);
        if (!ClipToFront(a, b)) continue;
        screen.push_back(ToViewport(a, vp));
        screen.push_back(ToViewport(b, vp));
        breaks.push_back(false);
        breaks.push_back(true);
    }
    return DrawScreenPoints(screen, breaks, color, true);
}

}  // namespace gfx
