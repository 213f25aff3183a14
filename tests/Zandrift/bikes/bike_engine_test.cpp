// The bike's engine and engine sound on a silent but real sound device.
#include <gtest/gtest.h>

#include "Zandrift/app/startup.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/core/paths.h"
#include "tools/enginesounds/enginesounds.h"

namespace {

constexpr int kIdle = CBike::kHarmonics;

class BikeSound : public testing::Test {
protected:
    void SetUp() override {
        CreateSoundManager();
        ASSERT_FALSE(g_pSoundManager->IsSilent()) << g_pSoundManager->Error();
        WriteSounds(true, true);
    }
    void TearDown() override {
        bike.Release();
        bike.ReleaseSounds();
        ReleaseSoundManager();
    }

    static void WriteSounds(bool tone, bool idle) {
        ASSERT_TRUE(platform::MakeDirectories("sound"));
        for (const tools::SEngineSoundFile& file : tools::MakeEngineSounds()) {
            const bool wanted = file.name.find("sin800") != std::string_view::npos ? tone : idle;
            if (!wanted) continue;
            ASSERT_TRUE(platform::WriteFileAtomic(file.name, file.bytes));
        }
    }

    void Start(float volume = 1.0f) {
        app.m_fSoundVolume = volume;
        bike.Init(&app);  // creates the sounds
    }

    // The engine turning at `rpm` (no noise), the throttle-and-brake control
    // at `control`, updated once.
    void Sound(float rpm, float control = -1.0f) {
        bike.m_fEngineSpeed = rpm;
        bike.m_fEngineNoise = 0;
        CBike::Control(bike.m_State, CBike::kThrottle) = control;
        bike.UpdateSound(0.01f);
    }

    long Volume(int layer) const { return bike.m_pSound[layer]->GetVolume(); }

    CZandrift app;
    CBike bike;
};

TEST_F(BikeSound, LayersStartLoopingSilentWithTheToneFormat) {
    Start();
    EXPECT_EQ(bike.m_bSoundEnabled, 1);
    for (int layer = 0; layer < CBike::kSoundLayers; ++layer) {
        ASSERT_NE(bike.m_pSound[layer], nullptr) << layer;
        EXPECT_TRUE(bike.m_pSound[layer]->IsPlaying()) << layer;
        EXPECT_EQ(Volume(layer), -10000) << layer;
        EXPECT_EQ(bike.m_pSound[layer]->Flags(),
                  framework::kSoundCtrl3D | framework::kSoundCtrlFrequency | framework::kSoundCtrlVolume);
    }
    EXPECT_EQ(bike.m_pSound[kIdle]->Format().samplesPerSec, 48000u);
    EXPECT_EQ(bike.m_ToneFormat.samplesPerSec, 48000u);
    EXPECT_EQ(bike.m_nThrottleRecords, 11);
    EXPECT_EQ(bike.m_nClosedRecords, 7);
}

TEST_F(BikeSound, UpdateSetsPitchVolumeAndPlacementOfEveryLayer) {
    Start();
    CPhysicObject object;
    object.m_Ring[48] = {-40, 0, 0};  // two steps ago: 2000 units/s along x
    bike.m_pBikeObject = &object;
    bike.m_State.m_vPosition = {1000, -500, 250};
    Sound(5155);
    EXPECT_EQ(Volume(0), -3500);  // harmonic 1 on the throttle table's record exactly
    EXPECT_EQ(Volume(1), -900);
    EXPECT_EQ(Volume(kIdle), -10000);
    for (int k = 0; k < CBike::kHarmonics; ++k)
        EXPECT_EQ(bike.m_pSound[k]->GetFrequency(), 5155u * (k + 1)) << "harmonic " << k + 1;
    for (int layer = 0; layer < CBike::kSoundLayers; ++layer) {
        const framework::Sound3DParameters& p = bike.m_pSound[layer]->Get3DParameters();
        EXPECT_FLOAT_EQ(p.position.x, 10);
        EXPECT_FLOAT_EQ(p.position.y, -5);
        EXPECT_FLOAT_EQ(p.position.z, 2.5f);
        EXPECT_FLOAT_EQ(p.velocity.x, 20);
        EXPECT_FLOAT_EQ(p.minDistance, 10);
        EXPECT_FLOAT_EQ(p.maxDistance, 1000);
    }
    // The noise sounds, the engine speed stays.
    bike.m_fEngineNoise = 100;
    bike.UpdateSound(0.01f);
    EXPECT_EQ(bike.m_pSound[0]->GetFrequency(), 5255u);
    EXPECT_FLOAT_EQ(bike.m_fEngineSpeed, 5155);
}

TEST_F(BikeSound, IdleBelow2200AndTheMasterVolumeAndPause) {
    struct Case {
        float master;
        int paused;
        long idle;
    };
    const Case cases[] = {{1.0f, 0, 0}, {0.8f, 0, 0}, {0.5f, 0, -3000}, {1.0f, 1, -8000}};
    Start();
    for (const Case& c : cases) {
        app.m_fSoundVolume = c.master;
        app.m_bPaused = c.paused;
        Sound(2199);
        EXPECT_EQ(Volume(kIdle), c.idle) << c.master << (c.paused ? " paused" : "");
        for (int k = 0; k < CBike::kHarmonics; ++k)
            EXPECT_EQ(Volume(k), -10000);
    }
    app.m_fSoundVolume = 1;
    app.m_bPaused = 0;
    Sound(2200);
    EXPECT_EQ(Volume(kIdle), -10000);
    for (int k = 0; k < CBike::kHarmonics; ++k)
        EXPECT_GT(Volume(k), -10000) << "harmonic " << k + 1;
}

TEST_F(BikeSound, MuteSilencesEveryLayerUntilTheNextUpdate) {
    Start();
    Sound(2000);
    ASSERT_EQ(Volume(kIdle), 0);
    bike.MuteSounds();
    for (int layer = 0; layer < CBike::kSoundLayers; ++layer)
        EXPECT_EQ(Volume(layer), -10000) << layer;
    Sound(2000);
    EXPECT_EQ(Volume(kIdle), 0);
}

TEST_F(BikeSound, BrakingSoundsLikeAClosedThrottle) {
    Start();
    Sound(8000, 0.0f);
    const long closed = Volume(0);
    Sound(8000, 1.0f);
    EXPECT_EQ(Volume(0), closed);
    EXPECT_FLOAT_EQ(bike.m_fThrottleMix, 0);
}

TEST_F(BikeSound, ABikeStartedAtVolumeZeroStaysSilent) {
    Start(0.0f);
    EXPECT_EQ(bike.m_bSoundEnabled, 0);
    app.m_fSoundVolume = 1;
    Sound(5000);
    bike.MuteSounds();
    for (const auto& layer : bike.m_pSound)
        EXPECT_EQ(layer, nullptr);
}

TEST_F(BikeSound, MissingToneLeavesItsLayersOutAndTheIdleWorking) {
    ASSERT_TRUE(platform::WriteFileAtomic("sound/sin800Hznoise.wav", "not a sound"));
    Start();
    for (int k = 0; k < CBike::kHarmonics; ++k)
        EXPECT_EQ(bike.m_pSound[k], nullptr) << k;
    ASSERT_NE(bike.m_pSound[kIdle], nullptr);
    EXPECT_EQ(bike.m_ToneFormat.samplesPerSec, 48000u) << "the rate the pitches assume";
    Sound(5000);  // skips the missing layers
    Sound(2000);
    EXPECT_EQ(Volume(kIdle), 0);
    bike.MuteSounds();
    EXPECT_EQ(Volume(kIdle), -10000);
}

TEST_F(BikeSound, FewerHarmonicsPutTheIdleSoundAfterThem) {
    bike.m_nHarmonics = 4;
    Start();
    for (int layer = 0; layer < CBike::kSoundLayers; ++layer)
        EXPECT_EQ(bike.m_pSound[layer] != nullptr, layer <= 4) << layer;
    EXPECT_EQ(bike.m_pSound[4]->Format().samplesPerSec, 48000u);
    Sound(2000);
    EXPECT_EQ(Volume(4), 0);
    Sound(6000);
    EXPECT_EQ(Volume(4), -10000);
    EXPECT_EQ(bike.m_pSound[3]->GetFrequency(), 24000u);
}

TEST_F(BikeSound, ReleaseStopsAndFreesEveryLayer) {
    Start();
    bike.ReleaseSounds();
    for (const auto& layer : bike.m_pSound)
        EXPECT_EQ(layer, nullptr);
    bike.MuteSounds();
    bike.ReleaseSounds();
}

TEST(BikeEngine, RunsOnTheBikeObjectsSpeedWhileActive) {
    CZandrift app;
    CBike bike;
    CPhysicObject object;
    object.m_Ring[48] = {0, -40, 0};  // 2000 units/s
    const auto ride = [&] {
        bike.m_pBikeObject = &object;
        bike.m_nGear = 3;
        bike.m_fShiftTimer = 0.5f;
        CBike::Control(bike.m_State, CBike::kThrottle) = -1;
    };
    ride();
    bike.UpdateEngine(0.01f);
    EXPECT_EQ(bike.m_fEngineSpeed, 0) << "a bike not yet initialised has no engine running";

    bike.Init(&app);
    ride();
    bike.UpdateEngine(0.01f);
    EXPECT_NEAR(bike.m_fEngineSpeed, 11433.6f, 0.01f);
    EXPECT_EQ(bike.m_nGear, 3);
    EXPECT_FLOAT_EQ(bike.m_fShiftTimer, 0.49f);

    bike.m_fAirborne = 0.5f;
    bike.UpdateEngine(0.01f);
    EXPECT_NEAR(bike.m_fEngineSpeed, 11483.6f, 0.01f) << "free revving";
    bike.Release();
}

}  // namespace
