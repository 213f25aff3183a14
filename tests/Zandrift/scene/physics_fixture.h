// A stand-in application for the physics tests: it owns the world, records
// the screenshots and lines asked of it, and makes frameless objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Zandrift/scene/physic.h"
#include "Zandrift/scene/physicobject.h"
#include "Zandrift/scene/screenshots.h"
#include "platform/math/math.h"

class TestHost : public CPhysicHost {
public:
    CPhysic& GetPhysic() override { return physic; }
    void RequestScreenshot(const char* prefix, bool numbered, int width, int height) override {
        screenshots.push_back(std::string(prefix) + (numbered ? "#" : "") + " " + std::to_string(width) +
                              "x" + std::to_string(height));
        if (screenshotSink) screenshotSink->Request(prefix, numbered, width, height);
    }
    void DrawLine(const math::Vec3&, const math::Vec3&, gfx::Color color) override { lines.push_back(color); }

    CPhysic physic;
    std::vector<std::string> screenshots;
    std::vector<gfx::Color> lines;
    CScreenshotRequests* screenshotSink = nullptr;  // also forwarded here when set
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { host_.physic.Create(&host_); }
    ~PhysicsTest() override {
        objects_.clear();
        host_.physic.Destroy();
    }

    // A frameless object of a shape with an explicit size at a position,
    // configured before creation by `setup`.
    template <class Setup>
    CPhysicObject* Make(int shape, math::Vec3 size, math::Vec3 at, Setup setup) {
        auto object = std::make_unique<CPhysicObject>();
        object->Init(&host_, nullptr, nullptr, shape, PhysicFlags::kKeepFit);
        object->SetLength(size.x, size.y, size.z);
        object->m_World = math::MatrixTranslation(at);
        setup(*object);
        object->Create(nullptr, nullptr, 0, nullptr, nullptr, 0);
        objects_.push_back(std::move(object));
        return objects_.back().get();
    }
    CPhysicObject* Make(int shape, math::Vec3 size, math::Vec3 at) {
        return Make(shape, size, at, [](CPhysicObject&) {});
    }
    CPhysicObject* Box(math::Vec3 at, float side = 20) { return Make(kShapeBox, {side, side, side}, at); }

    // A static ground plane z = 0 without an object.
    dGeomID Ground() { return dCreatePlane(host_.physic.GetSpace(), 0, 0, 1, 0); }

    static math::Vec3 BodyPosition(const CPhysicObject* o) {
        const dReal* p = dBodyGetPosition(o->m_Body);
        return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            host_.physic.Step(0.01f);
    }

    TestHost host_;
    CPhysic& physic_ = host_.physic;
    std::vector<std::unique_ptr<CPhysicObject>> objects_;
};
