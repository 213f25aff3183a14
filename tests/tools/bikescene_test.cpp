// The bike and rider as the scene script builds them: physic objects fitted
// to the generated models and joined by the script's joints, stepped by the
// physics world on a ground plane. Held at the start, the bike stands on its
// wheels with the rider seated; steered, the fork turns with the front
// wheel; let go, it falls over in one piece. No box is shown.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <string>

#include "../Zandrift/app/appfixture.h"
#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "platform/core/paths.h"
#include "tools/bikemodels/bikemodels.h"

namespace {

class BikeScene : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::string error;
        ASSERT_TRUE(tools::WriteBikeModels(".", error)) << error;
        for (const char* file : {"skinning/SkinnedMesh.fx", "scripts/bikes.lua"}) {
            std::string text;
            ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/" + file, text)) << file;
            WriteFile(file, text);
        }
        StartCounting();
        // In the game the bike's angular motor, with its own hard stops,
        // holds the chassis up; here the joints alone hold it, as hard.
        dWorldSetCFM(app.m_Physic.GetWorld(), 1e-9);
        Lua(R"(
            dofile("scripts/bikes.lua")
            bike, rider = CreateBikeObjects(Bikes[2].mesh, Bikers[3].mesh)
            joints = CreateBikeJoints(bike, rider)
        )");
        ground = dCreatePlane(app.m_Physic.GetSpace(), 0, 0, 1, 0);
    }
    void TearDown() override {
        if (ground) dGeomDestroy(ground);
        AppTest::TearDown();
    }

    CPhysicObject& Object(const char* meshGlobal, const char* frame) {
        CMesh* mesh = app.GetMesh(static_cast<int>(Global(meshGlobal)));
        SMeshFrame* f = mesh ? mesh->FindFrame(frame) : nullptr;
        EXPECT_TRUE(f && f->physicObject) << frame;
        return *f->physicObject;
    }
    math::Vec3 Position(const char* mesh, const char* frame) {
        const math::Matrix& m = Object(mesh, frame).m_World;
        return {m[3][0], m[3][1], m[3][2]};
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            app.Step(1);
    }

    // The largest distance between where a joint's two bodies put its anchor.
    double WorstJointGap() {
        double worst = 0;
        for (int i = 0; i < app.m_JointId.GetSize(); ++i) {
            dJointID j = app.m_JointId[i];
            dVector3 a{}, b{};
            switch (dJointGetType(j)) {
                case dJointTypeBall:
                    dJointGetBallAnchor(j, a), dJointGetBallAnchor2(j, b);
                    break;
                case dJointTypeHinge:
                    dJointGetHingeAnchor(j, a), dJointGetHingeAnchor2(j, b);
                    break;
                case dJointTypeUniversal:
                    dJointGetUniversalAnchor(j, a), dJointGetUniversalAnchor2(j, b);
                    break;
                case dJointTypeHinge2:
                    dJointGetHinge2Anchor(j, a), dJointGetHinge2Anchor2(j, b);
                    break;
                default:
                    continue;
            }
            if (!dJointGetBody(j, 0)) continue;  // detached
            worst = std::max(worst, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
        return worst;
    }

    std::string Boxes() const {
        std::string text;
        for (const platform::MessageRequest& box : boxes.Messages())
            text += box.caption + ": " + box.text + "\n";
        return text;
    }

    dGeomID ground = nullptr;
};

TEST_F(BikeScene, HeldAtTheStartItStandsOnItsWheelsWithTheRiderSeated) {
    ASSERT_EQ(Boxes(), "");
    ASSERT_EQ(app.m_JointId.GetSize(), 3 + 1 + 14 + 5) << "wheels and fork, hold, rider, control joints";
    const math::Vec3 seatAt = Position("rider", "Pelvis");
    const math::Vec3 headAt = Position("rider", "Head");
    Steps(200);
    EXPECT_LT(WorstJointGap(), 1.0);
    for (const char* wheel : {"FrontWheel", "RearWheel"}) {
        const math::Vec3 p = Position("bike", wheel);
        EXPECT_NEAR(p.z, 35, 3) << wheel << " rests on the ground, sprung";
    }
    const math::Vec3 seat = Position("rider", "Pelvis");
    EXPECT_LT(math::Vec3Length(seat - seatAt), 2) << "pelvis stays on the seat";
    const math::Vec3 head = Position("rider", "Head");
    EXPECT_LT(math::Vec3Length(head - headAt), 10) << "the rider keeps his pose";
    EXPECT_EQ(Boxes(), "");
}

// The waist rolls the torso about the direction of travel (its first axis,
// whose stops the bike sets from the steering) and pitches it about the
// sideways axis: the torso leans where those stops put it. Building it
// never lines its axes up, so the physics log stays empty.
TEST_F(BikeScene, TheWaistIsBuiltQuietlyAndLeansTheTorsoIntoTheTurn) {
    Lua("waist = joints.waist");
    const dJointID waist = app.m_JointId[static_cast<int>(Global("waist"))];
    ASSERT_EQ(dJointGetType(waist), dJointTypeUniversal);
    EXPECT_TRUE(dJointIsEnabled(waist));
    dVector3 roll, pitch;
    dJointGetUniversalAxis1(waist, roll);
    dJointGetUniversalAxis2(waist, pitch);
    EXPECT_NEAR(roll[1], 1, 1e-6) << "the first axis points along the travel";
    EXPECT_NEAR(pitch[0], 1, 1e-6) << "the second across it";

    const double lean = 0.25;
    Lua("zd.JointSetParam(waist, 0, " + std::to_string(lean) + ") zd.JointSetParam(waist, 1, " +
        std::to_string(lean + 0.001) + ")");
    Steps(200);
    EXPECT_NEAR(dJointGetUniversalAngle1(waist), lean, 0.05);
    EXPECT_NEAR(dJointGetUniversalAngle2(waist), 0, 0.15);
    EXPECT_EQ(Boxes(), "");

    OpenLogFile("build.log");
    Lua("CreateBikeJoints(CreateBikeObjects(Bikes[1].mesh, Bikers[1].mesh))");
    CloseLogFile();
    std::string log;
    ASSERT_TRUE(platform::ReadFileBytes("build.log", log));
    for (const char* warning : {"ODE message", "coincide"})
        EXPECT_EQ(log.find(warning), std::string::npos) << log;
}

TEST_F(BikeScene, SteeredTheForkTurnsWithTheFrontWheel) {
    // As the bike steers: the front wheel's steering stops at the angle,
    // the fork's at its negation.
    Lua(R"(
        steer = 0.3
        zd.JointSetParam(joints.front, 0, steer) zd.JointSetParam(joints.front, 1, steer + 0.001)
        zd.JointSetParam(joints.fork, 0, -steer) zd.JointSetParam(joints.fork, 1, -steer + 0.001)
    )");
    Steps(100);
    const math::Matrix& fork = Object("bike", "Fork").m_World;
    const math::Matrix& wheel = Object("bike", "FrontWheel").m_World;
    const math::Vec3 forkAcross{fork[0][0], fork[0][1], fork[0][2]};
    const math::Vec3 axle{wheel[2][0], wheel[2][1], wheel[2][2]};
    EXPECT_GT(math::Vec3Dot(forkAcross, axle), 0.995f) << "fork and axle turned alike";
    EXPECT_LT(forkAcross.x, std::cos(0.2f)) << "and turned by the steering angle";
    EXPECT_LT(WorstJointGap(), 1.0);
}

TEST_F(BikeScene, LetGoItFallsOverInOnePiece) {
    Lua("zd.JointEnable(joints.hold, 0)");
    Steps(300);
    EXPECT_LT(WorstJointGap(), 2.0);
    for (const char* part : {"Pelvis", "Head", "FootL", "HandR"}) {
        const math::Vec3 p = Position("rider", part);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << part;
        EXPECT_GT(p.z, -5) << part << " stays above the ground";
    }
    const math::Vec3 body = Position("bike", "Body");
    EXPECT_LT(std::hypot(body.x, body.y), 200) << "falls where it stood";
    EXPECT_EQ(Boxes(), "");
}

}  // namespace
