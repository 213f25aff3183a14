// Joints the scripts create beyond ODE's stock behaviour, and the script's
// joint numbering.
//
// Three kinds are emulated on top of stock ODE joints, brought up to date by
// JointEmulator::Update once per world step (after collision, before the
// step itself):
// - the fixed-orientation joint holds the relative orientation of its bodies
//   (or of its body against the world) and leaves their positions free. It
//   is an angular motor with three bilateral rows about the world axes that
//   are given the orientation error each step;
// - the angular motor in Euler mode measures continuous angles: each
//   measurement adds the wrapped change to the stored angle, so the angles
//   pass +-pi without jumping and its stops work beyond +-pi. The rows are
//   those of an Euler-mode motor, fed to a user-mode motor;
// - the linear motor measures positions relative to a reference recorded at
//   creation, and its low and high stops act: each axis at or past a stop
//   gets a one-row contact in the step's contact group.
//
// The user data of every joint the emulator makes belongs to the emulator.
// ODE cannot tell the emulated kinds apart (dJointGetType says "AMotor"), so
// callers keep the JointKind they asked for.
#pragma once

#include <ode/ode.h>

#include <memory>
#include <span>
#include <vector>

namespace odeext {

// The script's joint kinds, with the scripts' numbers.
enum class JointKind : int {
    Ball = 1,
    Hinge = 2,
    Slider = 3,
    Contact = 4,
    Universal = 5,
    Hinge2 = 6,
    Fixed = 7,
    Null = 8,
    AngularMotor = 9,
    LinearMotor = 10,
    FixedOrientation = 11,
};

// The script's joint-parameter number as ODE numbers it: scripts count low
// stop 0, high stop 1, velocity 2, maximum force 3, fudge factor 4, bounce 5,
// CFM 6, stop ERP 7, stop CFM 8, suspension ERP 9, suspension CFM 10, plus
// 256 for the second axis and 512 for the third. -1 for any other number.
int TranslateJointParam(int scriptParameter);

// Whether a value suits a script-numbered parameter: finite, and within
// what the solver can use: the ERPs, the fudge factor and the bounce from 0
// to 1, the CFMs and the maximum force not negative. Any finite value for
// the stops and the velocity, and for numbers that name no parameter.
bool IsJointParamValue(int scriptParameter, dReal value);

// Sets a script-numbered parameter on a hinge, slider, universal, hinge-2,
// angular motor or linear motor joint. Other kinds (the fixed orientation
// among them) ignore it; so does a joint whose ODE type does not match the
// kind, an unknown parameter and a value IsJointParamValue refuses
// (traced). Returns whether it was set.
bool SetJointParam(dJointID joint, JointKind kind, int scriptParameter, dReal value);

// The floating remainder of a by b, plus b when negative.
dReal PositiveRemainder(dReal a, dReal b);
// Each angle wrapped into [-pi, pi).
void WrapAnglesToPi(const dReal in[3], dReal out[3]);

struct EmulatedJoint;

// True for a joint made by a JointEmulator and not yet destroyed. Its user
// data holds the emulation state and must not be overwritten.
bool IsEmulated(dJointID joint);

// The emulated joints of one world. Destroy it with the world: it forgets
// its joints without touching them, as their groups may be gone already.
class JointEmulator {
public:
    explicit JointEmulator(dWorldID world);
    ~JointEmulator();
    JointEmulator(const JointEmulator&) = delete;
    JointEmulator& operator=(const JointEmulator&) = delete;

    // Creates a joint of a script kind in `group` (null: no group). Contact
    // joints are not made here; null is returned for them.
    dJointID Create(JointKind kind, dJointGroupID group);
    dJointID CreateFixedOrientation(dJointGroupID group);
    dJointID CreateAngularMotor(dJointGroupID group);
    dJointID CreateLinearMotor(dJointGroupID group);

    // The per-step hook: refreshes every enabled emulated joint and adds the
    // linear motors' stop contacts to `contactGroup`, which must be emptied
    // after the step like the collision contacts.
    void Update(dJointGroupID contactGroup);

    // A copy of an angular or linear motor made by any emulator, in this
    // emulator's world and `group`, attached to `body1` and `body2` (bodies
    // of this world standing where the source's bodies stand): the same
    // mode, axes (relative to the same bodies), stored angles, reference and
    // positions, and parameters. Null for any other joint.
    dJointID CreateMotorCopy(dJointID source, dJointGroupID group, dBodyID body1, dBodyID body2);

    // Destroys a joint made here (or any other joint).
    void Destroy(dJointID joint);
    // Empties a joint group, forgetting the emulated joints it held.
    void EmptyGroup(dJointGroupID group);

    int EmulatedCount() const { return static_cast<int>(joints_.size()); }

private:
    dJointID Track(std::unique_ptr<EmulatedJoint> state);

    dWorldID world_;
    std::vector<std::unique_ptr<EmulatedJoint>> joints_;
};

// Angular motor access that knows the emulated Euler mode. Axis and mode
// follow dJointSetAMotorAxis/dJointSetAMotorMode (rel 0 world, 1 body 1,
// 2 body 2). In Euler mode axis 0 is taken in body 1's frame and axis 2 in
// body 2's (or the world's), as ODE does. The angle read in Euler mode is
// the continuous one.
void SetAMotorAxis(dJointID joint, int axis, int rel, dReal x, dReal y, dReal z);
void SetAMotorMode(dJointID joint, int mode);
dReal GetAMotorAngle(dJointID joint, int axis);

// Linear motor axes (as dJointSetLMotorAxis/NumAxes), kept for the
// positions and stops.
void SetLMotorNumAxes(dJointID joint, int count);
void SetLMotorAxis(dJointID joint, int axis, int rel, dReal x, dReal y, dReal z);

}  // namespace odeext

// Records the present relative orientation of the joint's bodies (of its
// body against the world when it has one body). Until this runs the joint
// holds the identity.
void dJointSetFixedOrientation(dJointID joint);

// Sets the stops of an Euler-mode angular motor so that they hold body 1
// within `tolerance` of the orientation R on each axis: the continuous
// angles the motor would measure with body 1 at R, +- tolerance. Nothing of
// the bodies or the stored angles changes.
void dJointSetAMotorTarget(dJointID joint, const dMatrix3 R, dReal tolerance);

// Records body 1's position in body 2's frame (in the world without body 2);
// nothing without body 1.
void dJointSetLMotorReference(dJointID joint);

// The position of the linear motor along an axis as of the last update
// (axes below 0 read axis 0, above 2 read axis 2).
dReal dJointGetLMotorPosition(dJointID joint, int axis);

namespace odeext {

// Moving joints off bodies that are being merged into one. Call both while
// the old bodies still exist and the new body already has its pose.
//
// Whether every joint attached to one of `from` can be moved: ball, hinge,
// slider, universal, hinge-2, fixed and null joints, and the angular motors,
// linear motors and fixed-orientation joints made by a JointEmulator. For
// the first joint that cannot, `refused` gets its ODE type.
bool CanMoveJoints(std::span<const dBodyID> from, dJointType* refused);

// Re-attaches every joint attached to one of `from` with `to` in that
// body's place, keeping what the joint holds in the world as it is now:
// anchors, axes, hinge and universal angles, the fixed joint's relative
// pose, the motors' measured angles and positions. A slider's and a
// hinge-2's angle and position references restart at the present pose. A
// joint whose two bodies would both become `to` is detached and disabled
// (ODE cannot join a body to itself). Returns the number of those.
int MoveJointsToBody(std::span<const dBodyID> from, dBodyID to);

}  // namespace odeext
