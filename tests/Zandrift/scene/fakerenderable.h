// A scene object for tests of the render lists and the shadow pass: every
// value the lists and the pass read is set by hand, and each Render records
// the flags it was drawn with (and may draw through a callback).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Zandrift/scene/renderable.h"

struct SFakeRenderState {
    std::uint32_t flags = RenderFlags::kRender | RenderFlags::kShadowCaster;
    float priority = 1.0f;
    std::string fileName = "fake.x";
    math::Vec3 position{};  // world position and bounding-sphere centre
    float radius = 1.0f;
    SShadowSettings shadow{2.0f, -1, 1};
    int skinningMethod = -1;
    int centreUpdates = 0;
    std::vector<std::uint32_t> renderedFlags;
};

// Base is CRenderable, or a mesh class that implements it.
template <class Base>
class TFakeRenderable : public Base {
public:
    void Render() override {
        fake.renderedFlags.push_back(fake.flags);
        if (onRender) onRender(fake);
    }
    std::uint32_t GetFlags() const override { return fake.flags; }
    void SetFlags(std::uint32_t flags) override { fake.flags = flags; }
    float GetPriority() const override { return fake.priority; }
    const std::string& GetFileName() const override { return fake.fileName; }
    math::Vec3 GetWorldPosition() const override { return fake.position; }
    float GetRadius() const override { return fake.radius; }
    void UpdateCenter() override { ++fake.centreUpdates; }
    math::Vec3 GetWorldCenter() const override { return fake.position; }
    SShadowSettings GetShadowSettings() const override { return fake.shadow; }
    void SetSkinningMethod(int method) override { fake.skinningMethod = method; }

    SFakeRenderState fake;
    std::function<void(const SFakeRenderState&)> onRender;
};

using CFakeRenderable = TFakeRenderable<CRenderable>;
