// A tiny bike and rider built by a scene script on a flat static ground at
// the track's start height (-100, where the bike places itself): a
// box body, a fork, two sphere wheels on hinge-2 joints, and a box torso
// fixed to the body while riding. The body frame is turned half round about
// Z against the mesh root, so the mesh's +Y is the direction of travel.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../app/appfixture.h"
#include "Zandrift/bikes/bike.h"

// A frame holding a box mesh of the half extents at the translation, with
// an optional half turn about Z.
inline std::string BoxFrame(const char* name, float hx, float hy, float hz, float x, float y, float z,
                            bool halfTurn = false) {
    char text[1024];
    const float r = halfTurn ? -1.0f : 1.0f;
    std::snprintf(
        text, sizeof text,
        "Frame %s {\n FrameTransformMatrix { %g,0,0,0, 0,%g,0,0, 0,0,1,0, %g,%g,%g,1;; }\n"
        " Mesh {\n  8;\n  %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, "
        "%g;%g;%g;;\n  2; 3;0,2,1;, 3;4,5,6;;\n }\n",
        name, r, r, x, y, z, -hx, -hy, -hz, hx, -hy, -hz, hx, hy, -hz, -hx, hy, -hz, -hx, -hy, hz, hx, -hy,
        hz, hx, hy, hz, -hx, hy, hz);
    return std::string(text) + "}\n";
}

// Lua that creates a new pair of the tiny scene's bike and rider meshes, in
// globals `b` and `r`, and their physic objects.
inline constexpr const char* kBikeMeshesScript = R"(
            b = zd.MeshCreate('models/bike.x')
            r = zd.MeshCreate('models/rider.x')
            zd.ObjectPreCreate(1, b, 'Body')
            zd.ObjectPreCreate(1, b, 'Fork')
            zd.ObjectPreCreate(8, b, 'Front')
            zd.ObjectPreCreate(8, b, 'Rear')
            zd.ObjectPreCreate(1, r, 'Torso')
            zd.ObjectsCreate()
)";

// Lua that hands bike `bike` the parts of the tiny scene's meshes `b`
// (bike) and `r` (rider): meshes and frames, the wheel, fork, seat and spare
// joints (kept in globals of those names), tuning values and camera targets.
inline constexpr const char* kBikePartsScript = R"(
            zd.BikeSetMeshesAndFrames(bike, b, 'Seat', r, 'Rider')
            front = zd.JointCreate(0, 6, b, b, 'Body', 'Front')
            zd.JointSetAxis(front, 1, -1, -1, 0, 0, 1)
            zd.JointSetAxis(front, 2, -1, -1, 1, 0, 0)
            rear = zd.JointCreate(0, 6, b, b, 'Body', 'Rear')
            zd.JointSetAxis(rear, 1, -1, -1, 0, 0, 1)
            zd.JointSetAxis(rear, 2, -1, -1, 1, 0, 0)
            zd.JointSetParam(rear, 0, 0) zd.JointSetParam(rear, 1, 0)
            fork = zd.JointCreate(0, 2, b, b, 'Body', 'Fork')
            zd.JointSetAxis(fork, 1, -1, -1, 0, 0, 1)
            seat = zd.JointCreate(0, 7, b, r, 'Body', 'Torso')
            spare = zd.JointCreate(0, 1, b, b, 'Body', 'Fork')
            zd.BikeSetReferenceObjectAndJoints(bike, b, 'Body', front, fork, rear, r, 'Torso', 0, r, 'Torso')
            zd.BikeSetParametersControlModelA(bike, 0, 0, 0, 0, 0, 0, 50, 0.5)
            zd.BikeSetParametersControlModelB(bike, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 3000, 30, 300000, 0, -40, 100, 0, 0, 5000, 5000, spare, 0)
            zd.BikeSetControlJoints(bike, seat)
            zd.BikeSetCameraTarget(bike, b, 'Body', r, 'Torso')
)";

// A player bike that records its events.
class RecordingBike : public CBike {
public:
    void OnEvent(int kind, float value) override { m_Events.push_back({kind, value}); }
    int CountEvents(int kind) const {
        int n = 0;
        for (const auto& e : m_Events)
            n += e.first == kind ? 1 : 0;
        return n;
    }
    std::vector<std::pair<int, float>> m_Events;
};

class BikeSceneTest : public AppTest {
protected:
    static constexpr float kWheelRadius = 20;

    void SetUp() override {
        AppTest::SetUp();
        // A static object is fitted where its frame lies when it is created:
        // the ground's vertices sit at their height in an untranslated frame.
        WriteFile("models/ground.x",
                  "xof 0303txt 0032\nFrame Ground {\n Mesh {\n  8;\n"
                  "  -20000;-20000;-200;, 20000;-20000;-200;, 20000;20000;-200;, -20000;20000;-200;,"
                  " -20000;-20000;-100;, 20000;-20000;-100;, 20000;20000;-100;, -20000;20000;-100;;\n"
                  "  2; 3;0,2,1;, 3;4,5,6;;\n }\n}\n");
        // Sphere wheels fitted to cubes: radius half the cube's diagonal.
        const float h = kWheelRadius / 1.7320508f;
        WriteFile("models/bike.x",
                  "xof 0303txt 0032\nFrame Bike {\n" + BoxFrame("Body", 15, 50, 10, 0, 0, 40, true) +
                      BoxFrame("Fork", 5, 5, 5, 0, 50, 70) + BoxFrame("Front", h, h, h, 0, 60, kWheelRadius) +
                      BoxFrame("Rear", h, h, h, 0, -60, kWheelRadius) +
                      "Frame Seat { FrameTransformMatrix { "
                      "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-10,60,1;; } }\n}\n");
        WriteFile("models/rider.x",
                  "xof 0303txt 0032\nFrame Rider {\n" + BoxFrame("Torso", 10, 10, 15, 0, 0, 20) + "}\n");
        std::string effect;
        ASSERT_TRUE(
            platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
        WriteFile("skinning/SkinnedMesh.fx", effect);
        StartCounting();
    }

    // Builds the scene and one player bike (a RecordingBike unless one is
    // given; the application owns it); the bike waits at the origin, facing +Y.
    void BuildBike(const std::string& extra = "", RecordingBike* made = nullptr) {
        bike = made ? made : new RecordingBike;
        bike->Init(&app);
        app.AddBike(bike);
        bike->SetIndexAndName(7, "Ann");
        Lua(R"(
            g = zd.MeshCreate('models/ground.x')
            zd.ObjectPreCreate(1, g, 'Ground')
            zd.ObjectEnableDynamic(g, 'Ground', 0)
        )" + std::string(kBikeMeshesScript) +
            R"(
            bike = 1
        )" + std::string(kBikePartsScript) +
            extra +
            R"(
            zd.BikeInit(bike)
        )");
    }

    // Fixed steps of the whole frame loop with the keys held.
    void Ride(int steps, const std::vector<int>& keys = {}) {
        for (int i = 0; i < steps; ++i) {
            for (int key : keys)
                app.GetInput().GetKeyboard().SetKey(key, true);
            app.Step(1);
        }
        app.GetInput().GetKeyboard().ReleaseAll();
    }

    math::Vec3 BodyPosition() const {
        const math::Matrix& m = bike->m_pBikeObject->GetMatrix();
        return {m[3][0], m[3][1], m[3][2]};
    }
    float BodyUp() const { return bike->m_pBikeObject->GetMatrix()[2][2]; }

    RecordingBike* bike = nullptr;
};
