// The camera: where the scene is seen from. It keeps its world transform
// (rows right, up, backward, position: the inverse of a right-handed look-at
// with up (0, 0, 1)) and, once per fixed step, turns it into the view of the
// device, of the frustum and of the 3-D sound listener.
//
// Modes: 0 manual (flown with mouse, keyboard and game controller), 1 tower
// (stays put, looks at the target bike), 2 follow (rides behind the target
// bike), 10 look-ahead (looks along the target's course); any other mode
// holds the transform. Tied to a physic object and two joints by the scene
// script, the camera rides that body: a linear motor pulls it towards the
// wanted position and the view follows the body, so the camera collides
// with the scene instead of passing through. The body's orientation is
// placed, not left to the angular motor alone (a motor turning the body
// freely tipped it over), so the view's up stays up. The body and its
// motors are moved into the physics' camera world when they are tied, so
// the camera never changes how the race is solved.
//
// The follow mode keeps its bike in sight: the wanted position is kept above
// the ground and high enough to see the bike over the terrain between; the
// look may lead the bike only so far that the bike stays near the middle of
// the view; and a target that jumped (a respawn), a camera far behind its
// target (a new one far away) or one kept from seeing it puts the camera at
// once at its place behind the bike.
#pragma once

#include <ode/ode.h>

#include <array>
#include <optional>

#include "platform/math/types.h"

class CZandrift;
class CBike;
class CPhysicObject;

namespace framework {
class SoundManager;
}

class CCamera {
public:
    enum Mode { kManual = 0, kTower = 1, kFollow = 2, kHold = 3, kLookAhead = 10 };
    // The joint-softness pairs, in member order.
    enum Softness {
        kTowerAngular = 0,
        kFollowAngularAxis1,
        kFollowAngularAxes23,
        kFollowLinear,
        kManualAngular,
        kManualLinear,
        kSoftnessPairs
    };
    enum Cursor { kArrowCursor = 0, kMoveCursor = 1 };
    struct SSoftness {
        float erp = 0.1f;
        float cfm = 0.1f;
    };

    // A right-handed look-at view with up (0, 0, 1) and the camera
    // transform it stands for (its inverse).
    struct SLookAt {
        math::Matrix view;
        math::Matrix world;
    };
    // None when the way from the eye to the point is too short or vertical:
    // the look-at has no defined side then.
    static std::optional<SLookAt> LookAt(const math::Vec3& eye, const math::Vec3& at);

    CCamera() = default;
    ~CCamera() { Release(); }
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    void Init(CZandrift* app);
    // Nothing is freed (the object, joints and target belong to the
    // application), but the camera lets go of them: they go with the scene.
    void Release();
    // Takes the mouse's present position as the last one and applies the
    // joint softness of the present mode.
    void UpdateTarget();
    void ApplyJointParameters();
    void Update(float dt);

    // Ties the camera to a body and its two motors and moves the body to
    // the camera.
    void SetPhysicObjectAndJoints(CPhysicObject* object, dJointID linearMotor, dJointID angularMotor);
    // The object is about to be deleted: a camera riding it lets go, keeps
    // the view the body gave it and goes on without a body (its modes then
    // place the view directly).
    void ForgetObject(const CPhysicObject* object);
    // The camera transform; the body, when there is one, jumps there
    // without a velocity.
    void SetTransform(const math::Matrix& matrix);
    math::Matrix GetTransform() const;
    // The camera transform at the eye looking at the point; nothing happens
    // where there is no look-at (see LookAt).
    void LookFrom(const math::Vec3& eye, const math::Vec3& at);
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    // A new target takes the camera's threshold as its shaking value and as
    // its camera-state threshold.
    void SetTarget(CBike* bike);
    CBike* GetTarget() const { return m_pTarget; }
    float GetTerrainClearance() const { return m_fManual[3]; }

    // The script's parameter sets (CFM values already scaled).
    void SetManualParameters(const std::array<float, 4>& numbers, SSoftness angular, SSoftness linear);
    void SetFollowParameters(const std::array<float, 11>& numbers, SSoftness axis1, SSoftness axes23,
                             SSoftness linear, float threshold);
    void SetTowerParameters(SSoftness angular);

    // The mode updates, public so that each can be exercised alone.
    void UpdateTower();
    void UpdateFollow();
    void UpdateLookAhead();
    void ReadFlyInput(float dt);
    void ReadMouseInput(float dt);
    // While the race is paused the riding keys fly the camera.
    void ReadKeyInput(float dt);
    // The manual mode's flying: game controller, mouse and keys.
    void ReadManualInput(float dt);
    void ApplyFly(const math::Vec3& move, const math::Vec3& turn);

    CZandrift* m_pApp = nullptr;
    int m_nMode = kHold;
    math::Matrix m_Matrix;      // the camera's world transform
    math::Matrix m_ViewMatrix;  // the last view made here
    // M1 mouse turn rate, M2 sideways and up-down rate, M3 forward rate, M4
    // clearance above the terrain.
    std::array<float, 4> m_fManual{1, 1, 1, 1};
    // F1 .. F11 of the follow mode.
    std::array<float, 11> m_fFollow{1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    std::array<int, 3> m_nPreviousMouse{};  // x, y, wheel
    CBike* m_pTarget = nullptr;
    // The follow mode's record of its target: whether the target is new
    // since the last follow update, its target point then, and for how many
    // updates the camera has been unable to see it.
    bool m_bNewTarget = true;
    math::Vec3 m_vLastTarget;
    int m_nBlockedSteps = 0;
    math::Vec3 m_vCameraVelocity;
    CPhysicObject* m_pCameraObject = nullptr;
    dJointID m_LinearMotor = nullptr;
    dJointID m_AngularMotor = nullptr;
    std::array<SSoftness, kSoftnessPairs> m_Softness{};
    int m_bFollowSet = 0, m_bTowerSet = 0, m_bManualSet = 0;
    int m_bInitialised = 0;
    float m_fThreshold = 1.0f;  // handed to the target bike
    // Where the listener is placed; kept across scenes (set by the program
    // when it opens its sound).
    framework::SoundManager* m_pSoundManager = nullptr;

private:
    bool HasBody() const;
    bool RidesCameraWorld(const CPhysicObject* object) const;
    bool LooksAtTarget() const;
    math::Vec3 TargetPoint() const;
    math::Vec3 FollowDirection(const math::Vec3& target, const math::Vec3& camera) const;
    bool TakeJump(const math::Vec3& target, const math::Vec3& camera);
    math::Vec3 KeptInSight(math::Vec3 position, const math::Vec3& target) const;
    void PlaceBodyOrientation();
    void MoveBody();
    void PlaceDirectly();
    void UpdateListener(const math::Matrix& old, float dt);
};
