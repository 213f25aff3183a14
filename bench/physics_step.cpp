// The cost of one 0.01 s physics step for a scene of ten bike-like
// assemblies (20 bodies and 21 joints each) driving on a plane.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "Zandrift/scene/physic.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/math/math.h"

namespace {

class BenchHost : public CPhysicHost {
public:
    CPhysic& GetPhysic() override { return physic; }
    void RequestScreenshot(const char*, bool, int, int) override {}
    void DrawLine(const math::Vec3&, const math::Vec3&, gfx::Color) override {}
    CPhysic physic;
};

constexpr int kBikes = 10;
constexpr int kRiderParts = 17;
constexpr int kWarmUpSteps = 100;
constexpr int kMeasuredSteps = 2000;

class Scene {
public:
    explicit Scene(BenchHost& host) : host_(host) {}

    CPhysicObject* Part(int shape, math::Vec3 size, math::Vec3 at) {
        auto o = std::make_unique<CPhysicObject>();
        o->Init(&host_, nullptr, nullptr, shape, PhysicFlags::kKeepFit);
        o->SetLength(size.x, size.y, size.z);
        o->m_World = math::MatrixTranslation(at);
        o->Create(nullptr, nullptr, 0, nullptr, nullptr, 0);
        o->SetFriction(1.0f);
        objects_.push_back(std::move(o));
        return objects_.back().get();
    }

    // Chassis, two driven wheels on hinge-2 joints, a rider of 17 parts in
    // a chain of ball joints fixed to the chassis, an angular motor holding
    // the chassis upright and a linear motor keeping the rider's head above
    // the seat: 20 bodies, 21 joints.
    void AddBike(float y) {
        CPhysic& physic = host_.physic;
        dWorldID world = physic.GetWorld();
        dJointGroupID group = physic.GetJointGroup(0);
        CPhysicObject* chassis = Part(kShapeBox, {120, 30, 30}, {0, y, 60});
        for (float x : {-60.0f, 60.0f}) {
            CPhysicObject* wheel = Part(kShapeSphere, {30, 0, 0}, {x, y, 30});
            dJointID axle = dJointCreateHinge2(world, group);
            dJointAttach(axle, chassis->m_Body, wheel->m_Body);
            dJointSetHinge2Anchor(axle, x, y, 30);
            const dReal up[3] = {0, 0, 1}, across[3] = {0, 1, 0};
            dJointSetHinge2Axes(axle, up, across);
            dJointSetHinge2Param(axle, dParamLoStop, 0);
            dJointSetHinge2Param(axle, dParamHiStop, 0);
            dJointSetHinge2Param(axle, dParamVel2, -20);
            dJointSetHinge2Param(axle, dParamFMax2, 5000);
        }
        CPhysicObject* previous = chassis;
        CPhysicObject* head = nullptr;
        for (int i = 0; i < kRiderParts; ++i) {
            const math::Vec3 at{-20.0f + 2.0f * i, y, 80.0f + 6.0f * i};
            CPhysicObject* part = Part(kShapeCapsuleZ, {3, 2, 8}, at);
            dJointID joint = i == 0 ? dJointCreateFixed(world, group) : dJointCreateBall(world, group);
            dJointAttach(joint, previous->m_Body, part->m_Body);
            if (i == 0)
                dJointSetFixed(joint);
            else
                dJointSetBallAnchor(joint, at.x, at.y, at.z - 3);
            previous = head = part;
        }
        odeext::JointEmulator& emulator = *physic.GetJointEmulator();
        dJointID upright = emulator.Create(odeext::JointKind::AngularMotor, group);
        dJointAttach(upright, chassis->m_Body, nullptr);
        odeext::SetAMotorAxis(upright, 0, 1, 1, 0, 0);
        odeext::SetAMotorMode(upright, dAMotorEuler);
        odeext::SetAMotorAxis(upright, 2, 0, 0, 0, 1);
        odeext::SetAMotorMode(upright, dAMotorEuler);
        odeext::SetJointParam(upright, odeext::JointKind::AngularMotor, 0, -0.5);
        odeext::SetJointParam(upright, odeext::JointKind::AngularMotor, 1, 0.5);
        dJointID seat = emulator.Create(odeext::JointKind::LinearMotor, group);
        dJointAttach(seat, head->m_Body, chassis->m_Body);
        dJointSetLMotorReference(seat);
        odeext::SetLMotorNumAxes(seat, 1);
        odeext::SetLMotorAxis(seat, 0, 2, 0, 0, 1);
        odeext::SetJointParam(seat, odeext::JointKind::LinearMotor, 0, -20);
        odeext::SetJointParam(seat, odeext::JointKind::LinearMotor, 1, 20);
    }

    int Bodies() const { return static_cast<int>(objects_.size()); }

private:
    BenchHost& host_;
    std::vector<std::unique_ptr<CPhysicObject>> objects_;
};

}  // namespace

int main() {
    BenchHost host;
    host.physic.Create(&host);
    dCreatePlane(host.physic.GetSpace(), 0, 0, 1, 0);
    {
        Scene scene(host);
        for (int i = 0; i < kBikes; ++i)
            scene.AddBike(300.0f * i);
        for (int i = 0; i < kWarmUpSteps; ++i)
            host.physic.Step(0.01f);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMeasuredSteps; ++i)
            host.physic.Step(0.01f);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double us = std::chrono::duration<double, std::micro>(elapsed).count() / kMeasuredSteps;
        std::printf("%d bikes, %d bodies: %.1f microseconds per 0.01 s step (%d steps)\n", kBikes,
                    scene.Bodies(), us, kMeasuredSteps);
    }
    host.physic.Destroy();
    return 0;
}
