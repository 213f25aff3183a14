// CBike: one rider on one motorbike.
//
// The scene script builds the bike and the rider from meshes whose frames
// carry physic objects joined by joints of the application's joint table,
// then hands the bike the objects, joints and tuning values it needs. Once
// per fixed step (0.01 s) the application updates the player's bike, then
// every computer bike: the bike fills its state record, reads its four
// controls, turns them into joint stops, an angular-motor target and a drive
// force, tests for crashes, respawns, runs its engine and sound model,
// appends training samples and lets the waypoint table test it against its
// next checkpoint.
//
// World units are centimetres, Z is up, angles are radians, times seconds.
// The direction of travel is the negative Y axis of the bike object's world
// matrix and the positive Y axis of the bike mesh's world matrix; scenes
// build the bike mesh so that both agree.
//
// The bike's parts (objects, joints, meshes) stay owned by the application;
// the bike only points to them. Joints are kept as indices of the
// application's joint table (-1: none).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Neural/BikeState.h"
#include "Neural/diagnostics.h"
#include "Zandrift/bikes/engine.h"
#include "Zandrift/bikes/trainingset.h"
#include "Zandrift/track/waypoints.h"
#include "platform/core/paths.h"
#include "platform/framework/sound.h"
#include "platform/math/types.h"

class CZandrift;
class CMesh;
class CPhysicObject;
struct SMeshFrame;

// SBikeState, the 100-byte state record, is the plug-in interface's record
// (Neural/BikeState.h): the game, training sets and plug-ins share one layout.

// One entry of the bike's stop list: the joint's axis (1 to 3) is limited to
// [-limit, +limit], with one limit while riding and another after a crash.
struct SJointStop {
    std::int32_t m_nJoint = 0;  // index of the application's joint table
    std::int32_t m_nAxis = 1;
    float m_fRiding = 0;
    float m_fCrashed = 0;
};

// The forward transform of a bike: rows (X, 0), (Y, 0), (0, 0, 1, 0),
// (position, 1) with Y the horizontal direction of travel and X to its
// right. The bike moves forward when (-yAxis) . velocity > 100 (strictly);
// then Y follows the horizontal velocity, else -yAxis. The flag is stored
// when `moving` is given. A direction without horizontal extent (a bike
// standing on its nose) keeps the identity rotation rather than NaN.
void MakeForwardTransform(math::Matrix* out, const math::Vec3& yAxis, const math::Vec3& velocity,
                          const math::Vec3& position, int* moving);
// The Euler angles a, b, c (about x, y and z) of a world matrix's rotation.
void GetEulerAngles(float out[3], const math::Matrix& matrix);
// Each component wrapped into [-pi, pi) (pi gives -pi).
math::Vec3 WrapAngles(const math::Vec3& angles);
// low when value < low, else high when value > high, else value (ClampFloat,
// the same for floats, is one of the diagnostics helpers).
int ClampInt(int low, int value, int high);

// The engine model and its level tables (SEngineLevels, LevelToVolume):
// Zandrift/bikes/engine.h. Training-set files (CountTrainingSamples):
// Zandrift/bikes/trainingset.h.

class CBike : public CCheckpointRider {
public:
    enum EState { kWaiting = 1, kRiding = 2, kCrashed = 3 };
    enum EBikeEvent { kEventCrash = 2, kEventTimeout = 3 };
    // The four controls of the state record.
    enum EControl { kSteering = 0, kPitchControl = 1, kLeanControl = 2, kThrottle = 3 };

    static constexpr int kListSize = 16;   // contact, collision and joint lists
    static constexpr int kReserve = 2048;  // stop list and lap times
    static constexpr std::size_t kMaxName = 259;
    static constexpr int kNameControlBase = 89;      // the name label's dialog control is 89 + number
    static constexpr int kMaxLabelledNumber = 9999;  // bikes numbered beyond have no label
    static constexpr int kTelemetryControl = 1;
    static constexpr int kHarmonics = 6;
    static constexpr int kSoundLayers = kHarmonics + 1;  // the idle sound after the harmonics
    static constexpr float kStopMargin = 0.005f;         // half width of the angular motor's stop window
    // Slide recovery: once the heading is more than the dead zone (rad) off
    // the direction of travel, the angular motor turns the chassis back
    // towards it by the gain times the excess each step, as a rider
    // catches a slide. Within the dead zone (ordinary cornering) nothing
    // changes. Without it a bike that lands or is knocked sideways keeps
    // turning as steered until it moves backwards: a spin, and a crash.
    static constexpr float kSlideRecoveryGain = 0.3f;
    static constexpr float kSlideDeadZone = 0.6f;

    CBike();
    ~CBike() override;
    CBike(const CBike&) = delete;
    CBike& operator=(const CBike&) = delete;

    // ---- Virtual operations ---------------------------------------------------------
    virtual void SetState(int state);
    virtual void CreateRiderJoints();
    // Respawn at a waypoint (or where the bike lies), on the first free and
    // flat spot behind it.
    virtual void PlaceOnTrack(int positionWayPoint, int directionWayPoint, int usePosition, int useDirection,
                              float spread);
    virtual void Update(float dt);
    virtual void GetControls(SBikeState* state);
    virtual int WantsToStart(float dt);
    virtual float GetRespawnSpread() const { return 0; }
    virtual void CreateSounds();
    virtual void UpdateEngine(float dt);
    virtual void UpdateSound(float dt);
    void DrawTelemetry() override;
    virtual float GetReferenceSpeed() const { return m_fB[16]; }
    virtual void Init(CZandrift* app);
    virtual int IsComputer() const { return 0; }
    virtual void OnCrash() { OnEvent(kEventCrash, 0.0f); }
    virtual void StartTrainingSet(const char* fileName, const char* trackName);
    float GetCheckpointTime() const override { return m_fB[17]; }
    void WriteLapTimes() override;
    virtual math::Vec3 GetPosition() const;
    // True for a physic object of the bike's or the rider's mesh.
    bool OwnsObject(const CPhysicObject& object) const;
    virtual math::Vec3 GetVelocity() const;
    virtual float GetSpeed() const;
    virtual void RegisterObstacles();
    virtual int IsHolding() const;
    virtual math::Vec3 PredictPosition();
    void OnEvent(int /*kind*/, float /*value*/) override {}
    virtual float DistanceToNextWaypoint() const;
    virtual void GetState(SBikeState* out);
    virtual void UpdateNameLabel();
    virtual void SetIndexAndName(int number, const std::string& name);
    // The dialog control of the name label of a bike of that number; none
    // for numbers outside 0 .. kMaxLabelledNumber (checked before the sum).
    static std::optional<int> NameControl(int number);
    virtual void MuteSounds();

    // ---- The waypoint table's view ----------------------------------------------------
    math::Vec3 GetCheckpointPosition() const override;
    int GetNumber() const override { return m_nNumber; }
    std::string GetName() const override { return m_szName; }
    bool IsRiding() const override { return m_nState == kRiding; }

    // ---- Set-up and queries -------------------------------------------------------------
    void Release();
    void ReleaseSounds();
    void AddStop(int joint, int axis, float ridingLimit, float crashedLimit);
    // Places the bike mesh at the matrix (its height taken from the terrain)
    // and attaches the rider; a non-zero resetTimer restarts the checkpoint
    // timer.
    void SetTransform(const math::Matrix& matrix, int resetTimer);
    // Launches every body of the bike and rider meshes at the launch speed
    // along the bike mesh's Y axis, with a steady-motion history.
    void ResetMotion();
    int TestCameraState() const { return m_fShaking > m_fCameraStateThreshold ? 1 : 0; }
    const math::Matrix& GetMeshTransform() const;
    // The angles' change per second over the last n steps (1 to 49).
    math::Vec3 GetAngleRate(int n) const;
    void Step(float dt);
    // Appends the state record to the training set being recorded.
    void WriteSample();
    // The number the application gives when it adds the bike.
    void SetIndex(int index) { m_nNumber = index; }
    float GetShaking() const { return m_fShaking; }
    int GetStateValue() const { return m_nState; }
    // A control of a record by its EControl index.
    static float& Control(SBikeState& state, int control);

    // The ground under a point: its height and the length of the horizontal
    // part of its unit normal (0 on flat ground, 0.5 at 30 degrees).
    struct SGround {
        float height = 0;
        float slope = 0;
    };
    virtual SGround SampleGround(float x, float y) const;
    // The physic object of a wheel joint's second body; null for none.
    CPhysicObject* WheelObject(int joint) const;
    // The first part a step needs that the script has not given; null when
    // the bike is complete.
    const char* MissingPart() const;
    // The object or mesh is about to be deleted: the bike lets go of it
    // (an object leaves its lists, which close up behind it). A bike that
    // loses a part it needs is no longer updated (see MissingPart).
    void ForgetObject(const CPhysicObject* object);
    void ForgetMesh(const CMesh* mesh);

private:
    int RingIndex() const;
    float LastStepTime() const;
    void UpdateGroundContact();
    void UpdateAngles();
    void TestCrashes();
    bool MayRespawn() const;
    // Attaches the wheel lock at the wheels' present pose, or detaches it.
    void HoldWheels(int hold);
    void ApplyDriveForce(float forward);
    // The heading change of one step that catches a slide (see kSlideRecoveryGain).
    float SlideRecovery(float headingError) const;
    bool RestartPressed() const;
    // No obstacle surface within 100 units of the point.
    bool IsFree(const math::Vec3& point) const;

public:
    // ---- Run-time state -----------------------------------------------------------------
    CZandrift* m_pApp = nullptr;
    int m_nState = kWaiting;
    SBikeState m_State{};
    math::Matrix m_ForwardTransform;
    int m_bMovingForward = 1;
    int m_bWheelOnTerrain = 1;
    float m_fAirborne = 0;  // 0 .. 1
    std::array<math::Vec3, 50> m_AngleRing{};
    float m_fShaking = 0;
    float m_fCameraStateThreshold = 0;
    float m_fDriveForce = 0;  // size of the last drive force
    int m_nNumber = 0;
    std::string m_szName;
    int m_nCrashes = 0;  // entries into the crashed state since the bike was made
    int m_bActive = 0;
    int m_bJustPlaced = 0;          // placed since the last state record
    int m_bIncompleteReported = 0;  // the missing part was logged

    // ---- Parts the script gives --------------------------------------------------------
    CPhysicObject* m_pBikeObject = nullptr;
    CPhysicObject* m_pHeadObject = nullptr;
    CPhysicObject* m_pRiderObject = nullptr;
    float m_fHeadCrashLimit = 0;
    int m_nFrontWheelJoint = -1;  // hinge-2: first axis steers, second body is the front wheel
    int m_nRearWheelJoint = -1;   // second body is the rear wheel
    int m_nForkJoint = -1;        // hinge following the negated steering angle
    CMesh* m_pBikeMesh = nullptr;
    SMeshFrame* m_pBikeFrame = nullptr;
    CMesh* m_pRiderMesh = nullptr;
    SMeshFrame* m_pRiderFrame = nullptr;
    int m_nCharacterJoint = -1;  // linear motor following the steering control
    float m_fCharacterGain = 0;
    std::array<float, 2> m_fCharacterUnused{};
    std::array<CPhysicObject*, 2> m_pCameraTarget{};
    std::array<CPhysicObject*, kListSize> m_pContactNoControl{};
    std::array<CPhysicObject*, kListSize> m_pControlNoCollision{};
    std::array<int, kListSize> m_nControlJoint{};  // -1 ends the list
    std::vector<SJointStop> m_Stops;
    std::array<float, 9> m_fA{};   // A1 .. A8 at their own numbers; [0] unused
    std::array<float, 27> m_fB{};  // B1 .. B26 at their own numbers; [0] unused
    int m_nBJoint = -1;            // detached at every respawn
    float m_fLaunchSpeed = 500;
    float m_fRespawnSpeed = 100;
    int m_nAngularMotor = -1;
    int m_nWheelLock = -1;

    // ---- Engine and sound -----------------------------------------------------------------
    int m_bSoundEnabled = 0;
    std::array<std::unique_ptr<framework::Sound>, kSoundLayers> m_pSound;
    framework::WaveFormat m_ToneFormat;
    int m_nHarmonics = kHarmonics;
    const SEngineLevels* m_pThrottleTable = nullptr;
    int m_nThrottleRecords = 0;
    const SEngineLevels* m_pClosedTable = nullptr;
    int m_nClosedRecords = 0;
    int m_nGear = 1;
    float m_fEngineSpeed = 0;  // revolutions per minute
    float m_fShiftTimer = 0;
    float m_fEngineNoise = 0;
    float m_fThrottleMix = 0;

    // ---- Training-set recording -------------------------------------------------------------
    int m_bRecording = 0;
    platform::FilePtr m_pTrainingSet;
    int m_nSamples = 0;
};
