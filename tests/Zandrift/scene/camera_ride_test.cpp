// The follow camera during the menus' race of six riders on long.tra, run
// headless on copies of the staged scripts, models, tracks and AI (the
// Evolution plug-in with its shipped populations and motion predictor): the
// player rides a minute at full throttle with a steering pattern, respawns
// with Enter, and Tab then follows every bike in turn. Each step the
// followed bike's centre is projected with the view and projection the
// device was given, and the line from the eye to it is tested against the
// terrain's heights: the bike must be seen in the middle half of the
// screen, not hidden by the ground, from close enough to be seen, in nearly
// every frame, and never lost for long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "../app/appfixture.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "appobject.h"
#include "platform/input/keycodes.h"
#include "platform/math/math.h"

namespace {

constexpr int kRideSteps = 6000;  // a minute
constexpr int kRespawnStep = 2000;
constexpr int kFirstTabStep = 2500;

math::Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

void ExpectNear(const math::Vec3& a, const math::Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The terrain lies across the line from the eye to the point: some point of
// it, every 20 cm up to half a metre before the point (a bike's own wheels
// stand on the ground there), is below the ground.
bool TerrainHides(CDirtBike& track, const math::Vec3& eye, const math::Vec3& point) {
    const float length = math::Vec3Length(point - eye);
    for (float along = 0; along < length - 50; along += 20) {
        const math::Vec3 p = eye + (point - eye) * (along / length);
        if (p.z < track.GetHeight(p.x, p.y)) return true;
    }
    return false;
}

// What one frame shows of the followed bike.
struct SFrameView {
    bool inMiddle = false;  // projected in front of the eye within |x|, |y| <= 0.5
    bool hidden = false;    // the terrain lies across the line from the eye
    float distance = 0;     // from the eye to the bike's centre
    float up = 0;           // the z of the view's up direction
};

// The counts of a stretch of the ride.
struct SStretch {
    int frames = 0;
    int seen = 0;  // in the middle and not hidden
    int far = 0;   // more than kFarAway from the eye
    int tilted = 0;
    int longestLoss = 0;  // the longest run of frames not seen, in frames
    int loss = 0;

    static constexpr float kFarAway = 1000;  // 10 m: the bike is still more than a speck

    void Add(const SFrameView& view) {
        ++frames;
        const bool ok = view.inMiddle && !view.hidden;
        seen += ok;
        far += view.distance > kFarAway;
        tilted += view.up < 0.7f;  // tipped over by more than 45 degrees
        loss = ok ? 0 : loss + 1;
        longestLoss = std::max(longestLoss, loss);
    }
    float Share(int count) const { return frames ? static_cast<float>(count) / frames : 0; }
};

class CameraRideTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The shipped game: its scripts, data, plug-ins and AI files.
        CopyFolders(ZD_STAGE_DIR,
                    {"scripts", "models", "skinning", "textures", "tracks", "UI", "LapTimes", "ai"});
        if (HasFatalFailure()) return;
        // The menus' race of six riders, the player first.
        Start("scripts/race.lua", "g_nNumBikes = 6 g_bPlayer = 1");
        ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
        ASSERT_NE(app.m_pPlayerBike, nullptr);
        ASSERT_EQ(app.m_pBike.GetSize(), 6);
        ASSERT_TRUE(app.m_DirtBike.HasTerrain());
        ASSERT_EQ(app.m_nInterfaceKind, kInterfaceRace) << "Tab acts in the race interface";
    }

    input::Keyboard& Keys() { return app.GetInput().GetKeyboard(); }

    // The player's keys at a step: full throttle all the way; in every six
    // seconds a short steer left and a longer one right, so that the bike
    // turns and weaves at speed.
    void HoldRideKeys(int step) {
        const int inCycle = step % 600;
        Keys().SetKey(input::dik::kUp, true);
        Keys().SetKey(input::dik::kLeft, inCycle >= 200 && inCycle < 260);
        Keys().SetKey(input::dik::kRight, inCycle >= 400 && inCycle < 490);
    }

    // One step with a key pressed for it alone.
    void StepPressing(int key) {
        Keys().SetKey(key, true);
        app.Step(1);
        Keys().SetKey(key, false);
    }

    // The followed bike as this frame shows it.
    SFrameView Look() {
        math::Matrix view, projection;
        device.GetTransform(gfx::TransformType::View, &view);
        device.GetTransform(gfx::TransformType::Projection, &projection);
        const std::optional<math::Matrix> camera = math::MatrixInverse(view);
        const CBike& bike = *app.m_pBike[app.m_nFollowedBike];
        // The bike object as the physics world left it (the bike's state
        // record is a step older).
        const math::Vec3 centre = Row(bike.m_pBikeObject->GetMatrix(), 3);
        SFrameView seen;
        if (!camera) return seen;
        const math::Vec3 eye = Row(*camera, 3);
        seen.distance = math::Vec3Length(centre - eye);
        seen.up = (*camera)[1][2];
        const math::Vec4 clip = math::Vec3Transform(centre, view * projection);
        if (clip.w > 0) {
            const float x = clip.x / clip.w, y = clip.y / clip.w;
            seen.inMiddle = std::fabs(x) <= 0.5f && std::fabs(y) <= 0.5f;
        }
        seen.hidden = TerrainHides(app.m_DirtBike, eye, centre);
        return seen;
    }
};

TEST_F(CameraRideTest, TheFollowCameraKeepsTheFollowedBikeInViewThroughARideARespawnAndEveryBike) {
    const int bikes = app.m_pBike.GetSize();
    const int tabEvery = (kRideSteps - kFirstTabStep - 200) / bikes;
    SStretch ride, afterRespawn, afterTabs, all;
    float topSpeed = 0;
    int tabs = 0;
    for (int step = 0; step < kRideSteps; ++step) {
        HoldRideKeys(step);
        const bool tab = step >= kFirstTabStep && tabs < bikes && (step - kFirstTabStep) % tabEvery == 0;
        if (step == kRespawnStep) {
            StepPressing(input::dik::kReturn);
        } else if (tab) {
            StepPressing(input::dik::kTab);
            ++tabs;
        } else {
            app.Step(1);
        }
        if (HasFatalFailure()) return;
        const SFrameView view = Look();
        all.Add(view);
        (step < kRespawnStep ? ride : step < kFirstTabStep ? afterRespawn : afterTabs).Add(view);
        if (app.m_pBike[app.m_nFollowedBike] == app.m_pPlayerBike)
            topSpeed = std::max(topSpeed, app.m_pPlayerBike->GetSpeed());
    }
    EXPECT_EQ(tabs, bikes);
    EXPECT_EQ(app.m_pBike[app.m_nFollowedBike], app.m_pPlayerBike);  // round to the player again
    // The ride reached the bike's top speed (about 95 km/h) and went on.
    EXPECT_GT(topSpeed * 0.036f, 80.0f);

    std::ostringstream counts;
    for (const auto& [name, s] : {std::pair<const char*, const SStretch&>{"ride", ride},
                                  {"after the respawn", afterRespawn},
                                  {"through the bikes", afterTabs},
                                  {"whole", all}})
        counts << name << ": " << s.frames << " frames, " << s.seen << " seen, " << s.far << " far, "
               << s.tilted << " tilted, longest loss " << s.longestLoss << " frames\n";
    SCOPED_TRACE(counts.str());
    EXPECT_GE(all.Share(all.seen), 0.95f);
    for (const SStretch* s : {&ride, &afterRespawn, &afterTabs}) {
        EXPECT_GE(s->Share(s->seen), 0.9f);
        EXPECT_LE(s->Share(s->far), 0.05f);
        EXPECT_EQ(s->tilted, 0);
        // A respawn or a new bike is found again within a short settle.
        EXPECT_LE(s->longestLoss, 50);
    }
}

// A bike just beyond a crest of hills.tra, seen by the follow camera from
// F1 (15 m) behind: the plain position, level with the bike or M4 (150)
// above the ground there, would see only the crest; the camera rises until it sees the bike. (The
// shipped tracks have no crest sharp enough to hide a bike from the scene's
// 3 m.)
constexpr float kFollowDistance = 1500;

class CameraCrestTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR, {"textures", "tracks"});
        if (HasFatalFailure()) return;
        StartCounting();
        Lua("zd.TerrainCreateDB('tracks/hills.tra')");
        ASSERT_TRUE(app.m_DirtBike.HasTerrain());
    }
    float Ground(const math::Vec3& p) { return app.m_DirtBike.GetHeight(p.x, p.y); }

    // A bike 60 above the ground near the course, heading one of eight
    // ways, whose plain follow position would not see it over the terrain
    // between.
    bool FindCrest(math::Vec3* target, math::Vec3* heading) {
        const CWayPoints& course = app.m_WayPoints;
        for (int i = 0; i < course.GetNumWayPoints(); i += 5) {
            for (int way = 0; way < 8; ++way) {
                const float angle = way * math::kPi / 4;
                const math::Vec3 a{std::cos(angle), std::sin(angle), 0};
                math::Vec3 t = course.GetWayPointPosition(i, 0);
                t.z = Ground(t) + 60;
                math::Vec3 plain = t - a * kFollowDistance;
                plain.z = std::max(t.z, Ground(plain) + 150);
                if (!TerrainHides(app.m_DirtBike, plain, t)) continue;
                *target = t;
                *heading = a;
                return true;
            }
        }
        return false;
    }
};

TEST_F(CameraCrestTest, TheFollowCameraRisesToSeeABikeBeyondACrest) {
    math::Vec3 t, a;
    ASSERT_TRUE(FindCrest(&t, &a)) << "no crest near the course of hills.tra";
    CBike bike;
    bike.Init(&app);
    bike.m_nState = CBike::kWaiting;
    bike.m_pCameraTarget = {AddAppObject(app, kShapeSphere, 20, t), AddAppObject(app, kShapeSphere, 20, t)};
    // The forward transform: its Y row the heading.
    bike.m_ForwardTransform = math::Matrix();
    const math::Vec3 right{a.y, -a.x, 0};
    for (int k = 0; k < 3; ++k) {
        bike.m_ForwardTransform[0][k] = (&right.x)[k];
        bike.m_ForwardTransform[1][k] = (&a.x)[k];
    }
    Lua("zd.CameraSetManualParameters(1, 1, 1, 150, 0.8, 0, 0.8, 0)");
    Lua("zd.CameraSetFollowParameters(" + std::to_string(kFollowDistance) +
        ", 100, 0, 1, 1, 1, 50, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 0.8, 0, 1)");
    CCamera& camera = app.m_Camera;
    math::Vec3 plain = t - a * kFollowDistance;
    plain.z = std::max(t.z, Ground(plain) + 150);
    camera.m_Matrix = math::MatrixTranslation(plain);
    camera.SetTarget(&bike);
    camera.UpdateFollow();

    const math::Vec3 position = Row(camera.m_Matrix, 3);
    EXPECT_NEAR(position.x, plain.x, 1e-2);
    EXPECT_NEAR(position.y, plain.y, 1e-2);
    EXPECT_GT(position.z, plain.z);
    EXPECT_FALSE(TerrainHides(app.m_DirtBike, position, t))
        << "raised only to " << position.z - Ground(position);
    // Once there, it stays and looks at the bike.
    camera.UpdateFollow();
    ExpectNear(Row(camera.m_Matrix, 3), position, 1e-2);
    const math::Vec3 look = -Row(camera.m_Matrix, 2);
    EXPECT_GT(math::Vec3Dot(look, math::Vec3Normalize(t - position)), std::cos(0.2f));
    camera.SetTarget(nullptr);
}

}  // namespace
