// The bike script functions: creating and naming bikes, filling their lists
// and tuning values, refusing parts the bike cannot use.
#include <string>
#include <vector>

#include "bikefixture.h"

namespace {

TEST_F(BikeSceneTest, BikeCreateNumbersAndNamesTheNewBike) {
    Lua("first = zd.BikeCreate(0, 7, 'Ann') second = zd.BikeCreate(1, 8, 'Bob') bad = zd.BikeCreate(2, 9, "
        "'X')");
    EXPECT_EQ(Global("first"), 1);
    EXPECT_EQ(Global("second"), 2);
    EXPECT_EQ(Global("bad"), 0);
    EXPECT_EQ(boxes.Messages().size(), 1u);  // kind 2 is not created
    ASSERT_EQ(app.m_pBike.GetSize(), 2);
    EXPECT_EQ(app.m_pPlayerBike, app.m_pBike[0]);
    EXPECT_EQ(app.m_pComputerBike.GetSize(), 1);
    EXPECT_EQ(app.m_pBike[1]->GetNumber(), 8);
    EXPECT_EQ(app.m_pBike[1]->GetName(), "Bob");
    // The name label is there, hidden.
    EXPECT_EQ(app.m_Dialog.GetText(CBike::kNameControlBase + 8), "Bob");
    EXPECT_FALSE(app.m_Dialog.IsVisible(CBike::kNameControlBase + 8));
    EXPECT_EQ(app.m_pBike[0]->GetStateValue(), CBike::kWaiting);
}

TEST_F(BikeSceneTest, ALongNameIsCutTo259Bytes) {
    const std::string longName(300, 'n');
    Lua("zd.BikeCreate(0, 1, '" + longName + "')");
    EXPECT_EQ(app.m_pBike[0]->GetName(), longName.substr(0, 259));
    // A character is never cut in half.
    CBike bike;
    bike.SetIndexAndName(1, std::string(258, 'a') + "\xC3\xA9");
    EXPECT_EQ(bike.GetName(), std::string(258, 'a'));
}

TEST_F(BikeSceneTest, ListsAreFilledInArgumentOrderUpToSixteen) {
    BuildBike();
    Lua(R"(
        zd.BikeSetControlNoCollisionObjects(bike, b, 'Body', 'Fork', 'Front', 'Rear', 'Body', 'Fork', 'Front',
            'Rear', 'Body', 'Fork', 'Front', 'Rear', 'Body', 'Fork')
        zd.BikeAddControlNoCollisionObjects(bike, r, 'Torso', 'Torso', 'Torso')
        zd.BikeSetContactNoControlObjects(bike, r, 'Torso')
        zd.BikeSetControlJoints(bike, seat, front)
    )");
    int count = 0;
    for (CPhysicObject* o : bike->m_pControlNoCollision)
        count += o ? 1 : 0;
    EXPECT_EQ(count, 16);
    EXPECT_EQ(bike->m_pControlNoCollision[15], bike->m_pRiderObject);
    EXPECT_EQ(bike->m_pContactNoControl[0], bike->m_pRiderObject);
    EXPECT_EQ(bike->m_pContactNoControl[1], nullptr);
    EXPECT_EQ(bike->m_nControlJoint[0], static_cast<int>(Global("seat")));
    EXPECT_EQ(bike->m_nControlJoint[1], static_cast<int>(Global("front")));
    EXPECT_EQ(bike->m_nControlJoint[2], -1);
    Lua("zd.BikeSetControlJoints(bike)");
    EXPECT_EQ(bike->m_nControlJoint[0], -1);
}

TEST_F(BikeSceneTest, TuningValuesLandAtTheirNumbers) {
    BuildBike();
    // B1 .. B6 are stop ERPs, from 0 to 1: tenths of their numbers.
    Lua(R"(
        zd.BikeSetParametersControlModelB(bike, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
            99, 98, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, spare, 26)
        zd.BikeSetParametersControlModelA(bike, 1, 2, 3, 4, 5, 6, 7, 8)
        zd.BikeSetRespawnParameters(bike, 600, 50)
    )");
    for (int i = 1; i <= 26; ++i)
        EXPECT_EQ(bike->m_fB[i], i <= 6 ? i / 10.0f : static_cast<float>(i)) << i;
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(bike->m_fA[i], static_cast<float>(i)) << i;
    EXPECT_EQ(bike->m_nBJoint, static_cast<int>(Global("spare")));
    EXPECT_EQ(bike->GetReferenceSpeed(), 16);
    EXPECT_EQ(bike->GetCheckpointTime(), 17);
    EXPECT_EQ(bike->m_fLaunchSpeed, 600);
    EXPECT_EQ(bike->m_fRespawnSpeed, 50);
}

TEST_F(BikeSceneTest, AWheelOnAMergedBodyIsRefused) {
    BuildBike(
        "zd.ObjectsMerge(b, 'Rear', 'Fork')"
        " zd.BikeSetReferenceObjectAndJoints(bike, b, 'Body', front, fork, rear, r, 'Torso', 0, r, 'Torso')");
    EXPECT_EQ(bike->m_nRearWheelJoint, -1);
    EXPECT_GE(bike->m_nFrontWheelJoint, 0);
    EXPECT_FALSE(boxes.Messages().empty());
    // Without its rear wheel the bike stands still instead of riding on a
    // part it cannot find.
    EXPECT_STREQ(bike->MissingPart(), "rear wheel joint");
    const math::Vec3 before = BodyPosition();
    bike->Update(0.01f);
    bike->Update(0.01f);
    EXPECT_EQ(bike->GetStateValue(), CBike::kWaiting);
    EXPECT_EQ(bike->m_bIncompleteReported, 1);
    EXPECT_EQ(BodyPosition().y, before.y);
}

TEST_F(BikeSceneTest, ABareBikeIsNotUpdated) {
    Lua("zd.BikeCreate(0, 1, 'Ann')");
    CBike* bare = app.m_pBike[0];
    EXPECT_STREQ(bare->MissingPart(), "bike object");
    app.GetInput().GetKeyboard().SetKey(200, true);
    app.Step(1);
    app.Step(1);
    EXPECT_EQ(bare->GetStateValue(), CBike::kWaiting);
}

TEST_F(BikeSceneTest, TheCameraStateIsThreeWhileTheBikeShakes) {
    BuildBike();
    Lua("s = zd.BikeGetCameraState()");
    EXPECT_EQ(Global("s"), CBike::kWaiting);
    bike->m_fShaking = 0.5f;
    bike->m_fCameraStateThreshold = 0.1f;
    Lua("s = zd.BikeGetCameraState()");
    EXPECT_EQ(Global("s"), 3);
}

TEST_F(BikeSceneTest, BikeSetTransformTurnsTheOffsetAndTakesTheGroundHeight) {
    BuildBike();
    bike->m_fCheckpointTimer = 0;
    Lua("zd.BikeSetTransform(bike, 100, 200, 0, 1.5707963, 10, 0, 999)");
    const math::Matrix& m = bike->m_pBikeMesh->GetTransform();
    EXPECT_NEAR(m[3][0], 100, 1e-3);
    EXPECT_NEAR(m[3][1], 210, 1e-3);
    EXPECT_NEAR(m[3][2], -90, 1e-3);  // 10 above the ground at -100
    EXPECT_NEAR(m[1][0], -1, 1e-5);   // the mesh's Y turned a quarter round
    EXPECT_EQ(bike->m_fCheckpointTimer, 30);
}

}  // namespace

namespace {

// Bikes that log what the frame loop asks of them.
std::vector<std::string> g_Calls;

template <class Base>
class LoggingBike : public Base {
public:
    void Update(float) override { g_Calls.push_back("update " + this->GetName()); }
    void RegisterObstacles() override { g_Calls.push_back("register " + this->GetName()); }
    void MuteSounds() override { g_Calls.push_back("mute " + this->GetName()); }
};

TEST_F(AppTest, EachStepRegistersEveryBikeThenUpdatesThePlayerFirst) {
    StartCounting();
    const struct {
        CBike* bike;
        const char* name;
    } bikes[] = {{new LoggingBike<CComputerBike>, "cpu1"},
                 {new LoggingBike<CBike>, "player"},
                 {new LoggingBike<CComputerBike>, "cpu2"}};
    for (const auto& b : bikes) {
        b.bike->Init(&app);
        app.AddBike(b.bike);
        b.bike->SetIndexAndName(0, b.name);
    }
    g_Calls.clear();
    app.Step(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"register cpu1", "register player", "register cpu2",
                                                 "update player", "update cpu1", "update cpu2"}));
    // Paused, the bikes only fall silent.
    app.m_bPaused = 1;
    g_Calls.clear();
    app.Step(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"mute cpu1", "mute player", "mute cpu2"}));
    // The followed bike is the waypoint table's and the camera's.
    EXPECT_EQ(app.m_WayPoints.m_pFollowedBike, app.m_pBike[1]);
    EXPECT_EQ(app.m_Camera.GetTarget(), app.m_pBike[1]);
}

}  // namespace
