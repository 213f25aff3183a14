// The physics world of a scene: the rigid-body world, its one collision
// space, the contact group of a step and eight joint groups for the script's
// joints, and the table of every physic object created in it. It turns geom
// overlaps into contact joints, advances the world in fixed 0.01 s steps,
// keeps each object's world matrix and position ring in step with its body,
// records runs to a physics record file and plays them back (optionally
// asking for a video frame every second step), and records and replays the
// random numbers the scripts draw.
//
// The camera's body lives in a world of its own, stepped after the scene's:
// the solver of a world shuffles its constraints with the physics library's
// one random state, so a camera solved with the bikes would change how the
// bikes are solved, and a race would depend on where it is watched from.
// Its geom still meets the scene's geoms, but its contacts push it alone.
//
// World units are centimetres: gravity is (0, 0, -981).
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Zandrift/app/growarray.h"
#include "ode-ext/jointext.h"
#include "platform/gfx/device.h"
#include "platform/math/types.h"

class CPhysic;
class CPhysicObject;
struct CPhysicMesh;

// What the physics world and its objects need from the application.
class CPhysicHost {
public:
    virtual ~CPhysicHost() = default;
    virtual CPhysic& GetPhysic() = 0;
    // A screenshot of the next rendered frame: "<prefix>%05d.bmp" when
    // numbered, resized to width x height (below 1: the back buffer's size).
    virtual void RequestScreenshot(const char* prefix, bool numbered, int width, int height) = 0;
    // A debug line in the world.
    virtual void DrawLine(const math::Vec3& from, const math::Vec3& to, gfx::Color color) = 0;
    // Bodies were merged into `shared` and destroyed: every record that
    // names one of them (the joint table's bodies) must name `shared` now,
    // and must not attach a joint to `shared` twice.
    virtual void OnBodiesMerged(std::span<const dBodyID> oldBodies, dBodyID shared) {
        (void)oldBodies;
        (void)shared;
    }
};

// One pose record of the physics record file: the body's quaternion as
// w, x, y, z and its position; bit 0 of x's bit pattern is the continuity
// flag.
struct SPoseRecord {
    float q[4];
    float position[3];
};
static_assert(sizeof(SPoseRecord) == 28);

// The contacts of one geom pair and the bodies their joints attach to.
struct SPairContacts {
    static constexpr int kMaxContacts = 100;
    int count = 0;
    dBodyID body1 = nullptr;
    dBodyID body2 = nullptr;
    dContact contact[kMaxContacts];
};

class CPhysic {
public:
    // The motors that move the camera's body.
    struct SCameraMotors {
        dJointID linear = nullptr;
        dJointID angular = nullptr;
    };

    static constexpr int kJointGroups = 8;
    static constexpr int kRingSize = 50;
    static constexpr float kFixedStep = 0.01f;
    static constexpr int kMaxRecords = 1000000;
    static constexpr int kMaxRandoms = 1000000;
    // The largest coordinate a body or geom of the world may take. The
    // collision space hashes positions into integer cells as small as 1/8
    // unit, which overflow (and the physics library stops the program)
    // beyond about 2.7e8; float positions have stopped resolving a unit long
    // before.
    static constexpr float kMaxWorldCoordinate = 1e8f;
    // The largest coordinate, offset or length a script may give: a tenth of
    // the world's bound, so that a few of them added up (a placement and its
    // offset, a frame within its mesh) stay inside it.
    static constexpr float kMaxScriptCoordinate = 1e7f;
    // The largest linear (units/s) or angular (radians/s) speed a body may
    // keep after a step; a step at it moves a body 1e6 units at most.
    static constexpr float kMaxWorldSpeed = 1e8f;
    enum RecordState { kIdle = 0, kRecording = 1, kPlaying = 2 };

    CPhysic();
    ~CPhysic();
    CPhysic(const CPhysic&) = delete;
    CPhysic& operator=(const CPhysic&) = delete;

    void Create(CPhysicHost* application);
    // Frees the world. Objects still listed lose their geoms and bodies here
    // (they stay valid C++ objects and may be destroyed later).
    void Destroy();
    bool IsCreated() const { return m_bCreated != 0; }

    // Lists an object in the first free slot; returns that slot's index.
    int AddObject(CPhysicObject* object);
    // Unlists the object; no listed object keeps it as its contact partner.
    void RemoveObject(CPhysicObject* object);
    int GetObjectCount() const { return m_Objects.GetSize(); }
    CPhysicObject* GetObject(int index) const { return m_Objects[index]; }

    // Joint group 0 to 7; null for any other index.
    dJointGroupID GetJointGroup(int index) const;
    void EmptyJointGroup(int index);
    // Creates and tracks the emulated joint kinds; null while not created.
    odeext::JointEmulator* GetJointEmulator() const { return m_JointEmulator.get(); }

    // Gives the objects one new body: each object's geom goes into a
    // geometry transform on the shared body at its present pose, the masses
    // add up, the body sits at their centre of mass, and the objects keep
    // their world matrices through the merged matrices. The first object
    // owns (and records) the body. Joints on the old bodies move to the
    // shared body (one joining two merged objects is detached and
    // disabled), then the host remaps its records and the old bodies are
    // destroyed. Every object is checked first: present, created in this
    // world, with a body of the scene's world (not the camera's) and a
    // geom, listed once and not merged already, and every joint on their
    // bodies movable. Otherwise nothing changes, a
    // message names the reason, and false is returned.
    bool MergeObjects(std::span<CPhysicObject* const> objects);

    // Properties the script sets. Values the world cannot take (gravity
    // that is not finite, a CFM below 0, an ERP outside [0, 1]) are ignored
    // (traced) and answer false.
    bool SetGravity(float z);
    bool SetCFM(float cfm);
    bool SetERP(float erp);

    // Moves the object's body into the camera's world: a body there with
    // the same mass, pose and velocities takes the object's geom, which
    // moves into the camera's space and from then on pushes nothing. The
    // motors given (emulated ones on the object's body; either may be null)
    // are copied onto the new body; the originals stay behind, disabled, on
    // the old body, which stays in the scene's world disabled and without a
    // geom (joint records may still name it). Answers the copies; none for
    // an object without a body of this world.
    std::optional<SCameraMotors> MoveToCameraWorld(CPhysicObject& object, dJointID linear, dJointID angular);
    dWorldID GetCameraWorld() const { return m_CameraWorld; }

    // `data` is the SContactTarget of the world the contacts go to.
    static void NearCallback(void* data, dGeomID geom1, dGeomID geom2);
    // The contact rules of one geom pair: the contacts that get joints, with
    // their surfaces and the bodies to attach, after marking the objects'
    // contact fields. Returns the number of contacts (0: none).
    int PrepareContacts(dGeomID geom1, dGeomID geom2, SPairContacts& out);

    // One fixed step of the frame loop (dt is 0.01). After each step of the
    // worlds every body is checked: one whose position, orientation or
    // velocities are not finite, or lie beyond kMaxWorldCoordinate and
    // kMaxWorldSpeed, would end the program at the next collision or step.
    // Then the physics stops: every body of an object is put back where its
    // object was after the last sound step, every body rests, a message
    // says so (once), and Step does nothing more until the world is created
    // again.
    void Step(float dt);
    bool IsHalted() const { return m_bHalted; }

    // A body of the world or of the camera's world; every body of the two
    // worlds is made here, so that each step can check it.
    dBodyID CreateBody(dWorldID world);

    // Whether a pose (a row-vector matrix) may be given to a body or geom:
    // finite, with its position within kMaxWorldCoordinate.
    static bool IsSanePose(const math::Matrix& pose);
    // Whether the pose's three axes are independent, so that the physics
    // library can make a rotation of them (it ends the program on a zero
    // or doubled axis). Scaled axes are fine.
    static bool HasWholeAxes(const math::Matrix& pose);

    // Pushes the pose of every object of the mesh to its body or geom and
    // clears its contact fields.
    void ResetMeshObjects(const CPhysicMesh* mesh);

    // Recording and playback. Starting stops what runs (a recording is
    // written out first). A playback file that cannot be read, is truncated
    // or oversized, or holds another number of bodies than the scene is
    // refused with a message and leaves the world idle; false then.
    void StartRecording(const char* file);
    bool StartPlaying(const char* file);
    bool StartPlayingAndMakeVideo(const char* file);
    void StopRecord();
    int IsRecordStopped() const { return m_nRecordState == kIdle; }
    int IsPlaying() const { return m_nRecordState == kPlaying; }

    // A random number 0..32767, recorded while recording and replayed while
    // playing.
    int Rand();

    // The frame time to use: two steps per frame while a playback makes
    // video, else the frame time.
    float GetTimeStep(float frameTime) const;

    // Objects with a body that owns it, in table order: the bodies a record
    // block holds.
    int CountRecordedBodies() const;

    int GetRingIndex() const { return m_nRingIndex; }
    float GetLastStepTime() const { return m_fLastStepTime; }
    dWorldID GetWorld() const { return m_World; }
    dSpaceID GetSpace() const { return m_Space; }
    dJointGroupID GetContactGroup() const { return m_ContactGroup; }
    CPhysicHost* GetApplication() const { return m_pApplication; }

    // Settable properties (the script writes them directly).
    float m_fDefaultDensity = 0.001f;
    float m_fDepthLimit = 10.0f;
    int m_bObjectCollisions = 1;

private:
    void CreateCameraWorld();
    void DestroyCameraWorld();
    void StepCameraWorld();
    bool CheckMergeable(std::span<CPhysicObject* const> objects) const;
    void RecordBlock();
    void PlayBlock();
    void UpdateObjectsFromBodies();
    dBodyID FindInsaneBody() const;
    void Halt(dBodyID culprit);
    void DestroyBody(dBodyID body);
    bool ReadRecordFile(const char* file);
    bool WriteRecordFile() const;
    void ClearRecordBuffers();
    template <class Fn>
    void ForEachRecordedBody(Fn fn) const;

    CPhysicHost* m_pApplication = nullptr;
    dWorldID m_World = nullptr;
    dSpaceID m_Space = nullptr;
    dJointGroupID m_ContactGroup = nullptr;
    dJointGroupID m_JointGroups[kJointGroups] = {};
    std::unique_ptr<odeext::JointEmulator> m_JointEmulator;
    int m_bCreated = 0;
    CGrowArray<CPhysicObject*> m_Objects;

    // The camera's world, with its space, contact group, joint group and
    // emulated joints.
    dWorldID m_CameraWorld = nullptr;
    dSpaceID m_CameraSpace = nullptr;
    dJointGroupID m_CameraContactGroup = nullptr;
    dJointGroupID m_CameraJointGroup = nullptr;
    std::unique_ptr<odeext::JointEmulator> m_CameraJointEmulator;

    int m_nRecordState = kIdle;
    std::vector<SPoseRecord> m_Records;
    int m_nRecordCount = 0;
    int m_nStepCounter = 0;
    int m_nRecordsPerBlock = 0;
    int m_nRandomCount = 0;
    std::vector<std::int32_t> m_Randoms;
    int m_bMakeVideo = 0;
    bool m_bRandomsExhaustedTraced = false;
    std::string m_RecordFileName;

    float m_fLastStepTime = kFixedStep;
    int m_nRingIndex = 0;
    int m_bContinuity = 0;
    float m_fAccumulator = 0;
    bool m_bHalted = false;
    // Every body of both worlds, those of deleted objects among them.
    std::vector<dBodyID> m_Bodies;
};

// Each component clamped to [-limit, limit].
void ClampVector(dReal* vector, dReal limit);
// Angles a, b, c about x, y and z of a quaternion (x, y, z, w); the rotation
// is z by c, then y by b, then x by a, applied to x first.
void QuaternionToEuler(float angles[3], const math::Quat& q);
math::Quat EulerToQuaternion(float a, float b, float c);
// Deeper contact first: -1 when a is deeper, 1 when b is, else 0.
int CompareContactsByDepth(const void* a, const void* b);

// How many of n contacts survive the opposing-normal rule: going from the
// last contact down, each whose normal opposes (negative dot product) that
// of a contact at least two places before it shortens the list by one.
int CountContactsKept(const dVector3* normals, int n);
