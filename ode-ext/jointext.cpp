#include "ode-ext/jointext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "Neural/diagnostics.h"
#include "ode-ext/odelibrary.h"

namespace odeext {

namespace {

// Every emulated joint's state alive in the process. A joint's user data is
// taken for ours only when it is one of these, so data others put there (an
// index, a pointer of theirs) is never dereferenced.
std::unordered_set<const EmulatedJoint*>& LiveStates() {
    static std::unordered_set<const EmulatedJoint*> states;
    return states;
}

}  // namespace

// The state of one emulated joint, reached from the joint's user data.
struct EmulatedJoint {
    JointKind kind;
    dJointID joint = nullptr;
    dJointGroupID group = nullptr;

    // Fixed orientation: the relative orientation to keep.
    dQuaternion qrel = {1, 0, 0, 0};

    // Angular motor: Euler mode, the axes as ODE stores them (relative to
    // `rel`), its reference vectors and the continuous angles.
    bool euler = false;
    dVector3 axis[3] = {};
    dVector3 reference1 = {};
    dVector3 reference2 = {};
    dReal angle[3] = {};

    // Linear motor: axis count, axes relative to their body (`rel`: 0 world,
    // 1 body 1, 2 body 2), the reference and the last positions.
    int axisCount = 0;
    int rel[3] = {};
    dVector3 linearAxis[3] = {};
    dVector3 reference = {};
    dReal position[3] = {};

    EmulatedJoint(JointKind k, dJointID j, dJointGroupID g) : kind(k), joint(j), group(g) {
        LiveStates().insert(this);
    }
    ~EmulatedJoint() { LiveStates().erase(this); }
    EmulatedJoint(const EmulatedJoint&) = delete;
    EmulatedJoint& operator=(const EmulatedJoint&) = delete;
};

namespace {

EmulatedJoint* LiveStateOf(dJointID joint) {
    if (!joint) return nullptr;
    auto* state = static_cast<EmulatedJoint*>(dJointGetData(joint));
    if (!state || !LiveStates().contains(state) || state->joint != joint) return nullptr;
    return state;
}

}  // namespace

bool IsEmulated(dJointID joint) {
    return LiveStateOf(joint) != nullptr;
}

namespace {

constexpr dReal kPi = 3.14159265358979323846;

EmulatedJoint* StateOf(dJointID joint, JointKind kind) {
    EmulatedJoint* state = LiveStateOf(joint);
    return state && state->kind == kind ? state : nullptr;
}

// The bodies in ODE's own order: a joint attached to (none, B) keeps B as
// its first body, and its rows are written for that order.
struct Bodies {
    dBodyID first;
    dBodyID second;
};

Bodies InternalBodies(dJointID joint) {
    dBodyID b1 = dJointGetBody(joint, 0);
    dBodyID b2 = dJointGetBody(joint, 1);
    if (!b1) return {b2, nullptr};
    return {b1, b2};
}

// out = R v and out = R^T v for ODE's 3 x 4 rotations.
void Rotate(const dReal* R, const dReal* v, dReal* out) {
    dMultiply0_331(out, R, v);
}
void RotateBack(const dReal* R, const dReal* v, dReal* out) {
    dMultiply1_331(out, R, v);
}

void Set3(dReal* out, dReal x, dReal y, dReal z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0;
}

int ParamOf(int base, int axis) {
    return base + dParamGroup * axis;
}

// --- Angular motor in Euler mode -------------------------------------------

struct EulerFrame {
    dVector3 ax[3];
    dVector3 ref1;
    dVector3 ref2;
};

// The global axes and reference vectors with body 1 at rotation R1; false
// when the middle axis is undefined (axes 0 and 2 parallel).
bool ComputeEulerFrame(const EmulatedJoint& s, const dReal* R1, dBodyID second, EulerFrame& f) {
    Rotate(R1, s.axis[0], f.ax[0]);
    Rotate(R1, s.reference1, f.ref1);
    if (second) {
        Rotate(dBodyGetRotation(second), s.axis[2], f.ax[2]);
        Rotate(dBodyGetRotation(second), s.reference2, f.ref2);
    } else {
        dCopyVector3(f.ax[2], s.axis[2]);
        dCopyVector3(f.ref2, s.reference2);
    }
    dCalcVectorCross3(f.ax[1], f.ax[2], f.ax[0]);
    f.ax[0][3] = f.ax[1][3] = f.ax[2][3] = 0;
    return dSafeNormalize3(f.ax[1]) != 0;
}

// The Euler angles as ODE measures them, each in (-pi, pi].
void RawEulerAngles(const EulerFrame& f, dReal raw[3]) {
    dVector3 q;
    dCalcVectorCross3(q, f.ax[0], f.ref1);
    raw[0] = -std::atan2(dCalcVectorDot3(f.ax[2], q), dCalcVectorDot3(f.ax[2], f.ref1));
    dCalcVectorCross3(q, f.ax[0], f.ax[1]);
    raw[1] = -std::atan2(dCalcVectorDot3(f.ax[2], f.ax[0]), dCalcVectorDot3(f.ax[2], q));
    dCalcVectorCross3(q, f.ax[1], f.ax[2]);
    raw[2] = -std::atan2(dCalcVectorDot3(f.ref2, f.ax[1]), dCalcVectorDot3(f.ref2, q));
}

// stored + the wrapped change to the raw angles.
void FollowAngles(const dReal stored[3], const dReal raw[3], dReal out[3]) {
    dReal change[3], wrapped[3];
    for (int i = 0; i < 3; ++i)
        change[i] = raw[i] - stored[i];
    WrapAnglesToPi(change, wrapped);
    for (int i = 0; i < 3; ++i)
        out[i] = stored[i] + wrapped[i];
}

// Measures the continuous angles with the bodies as they are; false (and
// the angles unchanged) while the motor has no body or its axes are
// degenerate.
bool MeasureEuler(EmulatedJoint& s, EulerFrame& f) {
    const Bodies bodies = InternalBodies(s.joint);
    if (!bodies.first) return false;
    if (!ComputeEulerFrame(s, dBodyGetRotation(bodies.first), bodies.second, f)) return false;
    dReal raw[3];
    RawEulerAngles(f, raw);
    FollowAngles(s.angle, raw, s.angle);
    return true;
}

// The reference vectors ODE derives when an axis or the mode is set.
void SetEulerReferenceVectors(EmulatedJoint& s) {
    const Bodies bodies = InternalBodies(s.joint);
    if (!bodies.first) return;
    const dReal* R1 = dBodyGetRotation(bodies.first);
    dVector3 r;
    if (bodies.second) {
        const dReal* R2 = dBodyGetRotation(bodies.second);
        Rotate(R2, s.axis[2], r);
        RotateBack(R1, r, s.reference1);
        Rotate(R1, s.axis[0], r);
        RotateBack(R2, r, s.reference2);
    } else {
        RotateBack(R1, s.axis[2], s.reference1);
        Rotate(R1, s.axis[0], s.reference2);
    }
}

void UpdateAngularMotor(EmulatedJoint& s) {
    if (!s.euler) return;
    EulerFrame f;
    // Without its frame (no body, or axes 0 and 2 unset or parallel) the
    // motor has no directions to act along and holds nothing: rows without
    // a direction would divide by zero in the solver.
    if (!MeasureEuler(s, f)) {
        dJointSetAMotorNumAxes(s.joint, 0);
        return;
    }
    dJointSetAMotorNumAxes(s.joint, 3);
    // The directions along which an Euler-mode motor constrains the
    // relative angular velocity for each of its three angles.
    dVector3 rows[3];
    dCalcVectorCross3(rows[0], f.ax[1], f.ax[2]);
    dCopyVector3(rows[1], f.ax[1]);
    dCalcVectorCross3(rows[2], f.ax[0], f.ax[1]);
    for (int i = 0; i < 3; ++i) {
        dJointSetAMotorAxis(s.joint, i, 0, rows[i][0], rows[i][1], rows[i][2]);
        dJointSetAMotorAngle(s.joint, i, s.angle[i]);
    }
}

// --- Fixed orientation -----------------------------------------------------

void UpdateFixedOrientation(EmulatedJoint& s, dWorldID world) {
    const Bodies bodies = InternalBodies(s.joint);
    if (!bodies.first) return;
    // The rotation error exactly as ODE's fixed joint measures it.
    dQuaternion qerr;
    if (bodies.second) {
        dQuaternion qq;
        dQMultiply1(qq, dBodyGetQuaternion(bodies.first), dBodyGetQuaternion(bodies.second));
        dQMultiply2(qerr, qq, s.qrel);
    } else {
        dQMultiply3(qerr, dBodyGetQuaternion(bodies.first), s.qrel);
    }
    if (qerr[0] < 0) {
        for (int k = 1; k < 4; ++k)
            qerr[k] = -qerr[k];
    }
    dVector3 e;
    Rotate(dBodyGetRotation(bodies.first), qerr + 1, e);
    // Three bilateral stop rows about the world axes at angle -2 e_i give
    // the correction ODE's own rows ask for: 2 * fps * erp * e.
    const dReal erp = dWorldGetERP(world);
    const dReal cfm = dWorldGetCFM(world);
    for (int i = 0; i < 3; ++i) {
        dJointSetAMotorParam(s.joint, ParamOf(dParamStopERP, i), erp);
        dJointSetAMotorParam(s.joint, ParamOf(dParamStopCFM, i), cfm);
        dJointSetAMotorAngle(s.joint, i, -2 * e[i]);
    }
}

// --- Linear motor ----------------------------------------------------------

void GlobalLinearAxis(const EmulatedJoint& s, int i, dVector3 out) {
    const dBodyID body = s.rel[i] == 0 ? nullptr : dJointGetBody(s.joint, s.rel[i] - 1);
    if (body)
        Rotate(dBodyGetRotation(body), s.linearAxis[i], out);
    else
        dCopyVector3(out, s.linearAxis[i]);
    out[3] = 0;
}

// Computes the positions; false without body 1.
bool MeasurePositions(EmulatedJoint& s) {
    dBodyID b1 = dJointGetBody(s.joint, 0);
    dBodyID b2 = dJointGetBody(s.joint, 1);
    if (!b1) return false;
    dVector3 d;
    const dReal* p1 = dBodyGetPosition(b1);
    if (b2) {
        dVector3 offset;
        Rotate(dBodyGetRotation(b2), s.reference, offset);
        const dReal* p2 = dBodyGetPosition(b2);
        for (int k = 0; k < 3; ++k)
            d[k] = p1[k] - offset[k] - p2[k];
    } else {
        for (int k = 0; k < 3; ++k)
            d[k] = p1[k] - s.reference[k];
    }
    for (int i = 0; i < s.axisCount; ++i) {
        dVector3 axis;
        GlobalLinearAxis(s, i, axis);
        s.position[i] = dCalcVectorDot3(axis, d);
    }
    return true;
}

// One row pushing body 1 along `normal` (and body 2 against it) by `depth`,
// with the stop's ERP, CFM and bounce. Placed midway between the bodies so
// that, like ODE's own linear limit rows, it does not twist them.
void AddStopContact(dWorldID world, dJointGroupID group, dJointID motor, int axis, const dReal* normal,
                    dReal depth) {
    dBodyID b1 = dJointGetBody(motor, 0);
    dBodyID b2 = dJointGetBody(motor, 1);
    dContact contact{};
    contact.surface.mode = dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = 0;
    contact.surface.soft_erp = dJointGetLMotorParam(motor, ParamOf(dParamStopERP, axis));
    contact.surface.soft_cfm = dJointGetLMotorParam(motor, ParamOf(dParamStopCFM, axis));
    const dReal bounce = dJointGetLMotorParam(motor, ParamOf(dParamBounce, axis));
    if (bounce > 0) {
        contact.surface.mode |= dContactBounce;
        contact.surface.bounce = bounce;
        contact.surface.bounce_vel = 0;
    }
    const dReal* p1 = dBodyGetPosition(b1);
    const dReal* p2 = b2 ? dBodyGetPosition(b2) : p1;
    for (int k = 0; k < 3; ++k) {
        contact.geom.pos[k] = (p1[k] + p2[k]) / 2;
        contact.geom.normal[k] = normal[k];
    }
    contact.geom.depth = std::max<dReal>(depth, 0);
    dJointID row = dJointCreateContact(world, group, &contact);
    dJointAttach(row, b1, b2);
}

void UpdateLinearMotor(EmulatedJoint& s, dWorldID world, dJointGroupID contactGroup) {
    // Stop rows outside a group would never be freed: without one the
    // positions are still measured but the stops do not act.
    if (!MeasurePositions(s) || !contactGroup) return;
    for (int i = 0; i < s.axisCount; ++i) {
        const dReal lo = dJointGetLMotorParam(s.joint, ParamOf(dParamLoStop, i));
        const dReal hi = dJointGetLMotorParam(s.joint, ParamOf(dParamHiStop, i));
        const dReal pos = s.position[i];
        dVector3 axis, back;
        GlobalLinearAxis(s, i, axis);
        Set3(back, -axis[0], -axis[1], -axis[2]);
        if (lo == hi) {
            // Both directions held: two rows make it bilateral.
            AddStopContact(world, contactGroup, s.joint, i, axis, lo - pos);
            AddStopContact(world, contactGroup, s.joint, i, back, pos - hi);
        } else if (pos <= lo) {
            AddStopContact(world, contactGroup, s.joint, i, axis, lo - pos);
        } else if (pos >= hi) {
            AddStopContact(world, contactGroup, s.joint, i, back, pos - hi);
        }
    }
}

// The body frame that a script's rel names, in ODE's rules: 1 body 1,
// 2 body 2; 0 (the world) when that body is missing.
dBodyID RelativeBody(dJointID joint, int rel) {
    if (rel == 1) return dJointGetBody(joint, 0);
    if (rel == 2) return dJointGetBody(joint, 1);
    return nullptr;
}

// v expressed in `body`'s frame (unchanged without a body), normalised.
void StoreAxis(dBodyID body, dReal x, dReal y, dReal z, dVector3 out) {
    dVector3 v;
    Set3(v, x, y, z);
    if (body)
        RotateBack(dBodyGetRotation(body), v, out);
    else
        dCopyVector3(out, v);
    out[3] = 0;
    dSafeNormalize3(out);
}

int ClampAxis(int axis) {
    return std::clamp(axis, 0, 2);
}

}  // namespace

// --- Parameters and angles -------------------------------------------------

int TranslateJointParam(int scriptParameter) {
    static constexpr int kOdeParam[] = {
        dParamLoStop, dParamHiStop,  dParamVel,     dParamFMax,          dParamFudgeFactor,   dParamBounce,
        dParamCFM,    dParamStopERP, dParamStopCFM, dParamSuspensionERP, dParamSuspensionCFM,
    };
    constexpr int kCount = static_cast<int>(sizeof kOdeParam / sizeof kOdeParam[0]);
    if (scriptParameter < 0) return -1;
    const int axis = scriptParameter / 256;
    const int index = scriptParameter % 256;
    if (axis > 2 || index >= kCount) return -1;
    return kOdeParam[index] + dParamGroup * axis;
}

bool IsJointParamValue(int scriptParameter, dReal value) {
    if (!std::isfinite(value)) return false;
    switch (TranslateJointParam(scriptParameter) % dParamGroup) {
        case dParamStopERP:
        case dParamSuspensionERP:
        case dParamFudgeFactor:
        case dParamBounce:
            return value >= 0 && value <= 1;
        case dParamCFM:
        case dParamStopCFM:
        case dParamSuspensionCFM:
        case dParamFMax:
            return value >= 0;
        default:
            return true;
    }
}

bool SetJointParam(dJointID joint, JointKind kind, int scriptParameter, dReal value) {
    using Setter = void (*)(dJointID, int, dReal);
    struct Entry {
        JointKind kind;
        dJointType type;
        Setter set;
    };
    static constexpr Entry kSetters[] = {
        {JointKind::Hinge, dJointTypeHinge, &dJointSetHingeParam},
        {JointKind::Slider, dJointTypeSlider, &dJointSetSliderParam},
        {JointKind::Universal, dJointTypeUniversal, &dJointSetUniversalParam},
        {JointKind::Hinge2, dJointTypeHinge2, &dJointSetHinge2Param},
        {JointKind::AngularMotor, dJointTypeAMotor, &dJointSetAMotorParam},
        {JointKind::LinearMotor, dJointTypeLMotor, &dJointSetLMotorParam},
    };
    if (!joint) return false;
    const Entry* entry = std::find_if(std::begin(kSetters), std::end(kSetters),
                                      [kind](const Entry& e) { return e.kind == kind; });
    if (entry == std::end(kSetters)) return false;
    const int parameter = TranslateJointParam(scriptParameter);
    if (parameter < 0) {
        DebugTrace("JointSetParam: unknown parameter %d.\n", scriptParameter);
        return false;
    }
    if (dJointGetType(joint) != entry->type) {
        DebugTrace("JointSetParam: the joint is not of kind %d.\n", static_cast<int>(kind));
        return false;
    }
    if (!IsJointParamValue(scriptParameter, value)) {
        DebugTrace("JointSetParam: parameter %d cannot be %g.\n", scriptParameter, value);
        return false;
    }
    entry->set(joint, parameter, value);
    return true;
}

dReal PositiveRemainder(dReal a, dReal b) {
    const dReal r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

void WrapAnglesToPi(const dReal in[3], dReal out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = PositiveRemainder(in[i] + kPi, 2 * kPi) - kPi;
}

// --- Emulator --------------------------------------------------------------

JointEmulator::JointEmulator(dWorldID world) : world_(world) {
    InitLibrary();
}

JointEmulator::~JointEmulator() = default;

dJointID JointEmulator::Track(std::unique_ptr<EmulatedJoint> state) {
    dJointID joint = state->joint;
    dJointSetData(joint, state.get());
    joints_.push_back(std::move(state));
    return joint;
}

dJointID JointEmulator::CreateFixedOrientation(dJointGroupID group) {
    dJointID joint = dJointCreateAMotor(world_, group);
    dJointSetAMotorMode(joint, dAMotorUser);
    dJointSetAMotorNumAxes(joint, 3);
    for (int i = 0; i < 3; ++i) {
        dJointSetAMotorAxis(joint, i, 0, i == 0, i == 1, i == 2);
        // Equal stops make the rows bilateral.
        dJointSetAMotorParam(joint, ParamOf(dParamHiStop, i), 0);
        dJointSetAMotorParam(joint, ParamOf(dParamLoStop, i), 0);
    }
    return Track(std::make_unique<EmulatedJoint>(JointKind::FixedOrientation, joint, group));
}

dJointID JointEmulator::CreateAngularMotor(dJointGroupID group) {
    dJointID joint = dJointCreateAMotor(world_, group);
    return Track(std::make_unique<EmulatedJoint>(JointKind::AngularMotor, joint, group));
}

dJointID JointEmulator::CreateLinearMotor(dJointGroupID group) {
    dJointID joint = dJointCreateLMotor(world_, group);
    return Track(std::make_unique<EmulatedJoint>(JointKind::LinearMotor, joint, group));
}

dJointID JointEmulator::Create(JointKind kind, dJointGroupID group) {
    switch (kind) {
        case JointKind::Ball:
            return dJointCreateBall(world_, group);
        case JointKind::Hinge:
            return dJointCreateHinge(world_, group);
        case JointKind::Slider:
            return dJointCreateSlider(world_, group);
        case JointKind::Universal:
            return dJointCreateUniversal(world_, group);
        case JointKind::Hinge2:
            return dJointCreateHinge2(world_, group);
        case JointKind::Fixed:
            return dJointCreateFixed(world_, group);
        case JointKind::Null:
            return dJointCreateNull(world_, group);
        case JointKind::AngularMotor:
            return CreateAngularMotor(group);
        case JointKind::LinearMotor:
            return CreateLinearMotor(group);
        case JointKind::FixedOrientation:
            return CreateFixedOrientation(group);
        case JointKind::Contact:
            break;
    }
    return nullptr;
}

void JointEmulator::Update(dJointGroupID contactGroup) {
    for (const auto& state : joints_) {
        if (!dJointIsEnabled(state->joint)) continue;
        switch (state->kind) {
            case JointKind::FixedOrientation:
                UpdateFixedOrientation(*state, world_);
                break;
            case JointKind::AngularMotor:
                UpdateAngularMotor(*state);
                break;
            case JointKind::LinearMotor:
                UpdateLinearMotor(*state, world_, contactGroup);
                break;
            default:
                break;
        }
    }
}

namespace {

// The emulation state that describes a motor, as opposed to the joint it
// belongs to.
void CopyMotorState(const EmulatedJoint& from, EmulatedJoint& to) {
    to.euler = from.euler;
    for (int i = 0; i < 3; ++i) {
        dCopyVector3(to.axis[i], from.axis[i]);
        dCopyVector3(to.linearAxis[i], from.linearAxis[i]);
        to.angle[i] = from.angle[i];
        to.rel[i] = from.rel[i];
        to.position[i] = from.position[i];
    }
    dCopyVector3(to.reference1, from.reference1);
    dCopyVector3(to.reference2, from.reference2);
    dCopyVector3(to.reference, from.reference);
    to.axisCount = from.axisCount;
}

// Every axis parameter of a motor; the stops are opened first so that the
// pair never passes through lo > hi.
template <class Get, class Set>
void CopyMotorParams(dJointID from, dJointID to, Get get, Set set) {
    static constexpr int kParams[] = {dParamVel,     dParamFMax,   dParamFudgeFactor,
                                      dParamBounce,  dParamCFM,    dParamStopERP,
                                      dParamStopCFM, dParamHiStop, dParamLoStop};
    for (int axis = 0; axis < 3; ++axis) {
        set(to, ParamOf(dParamLoStop, axis), -dInfinity);
        for (const int param : kParams)
            set(to, ParamOf(param, axis), get(from, ParamOf(param, axis)));
    }
}

}  // namespace

dJointID JointEmulator::CreateMotorCopy(dJointID source, dJointGroupID group, dBodyID body1, dBodyID body2) {
    const EmulatedJoint* from = LiveStateOf(source);
    if (!from || (from->kind != JointKind::AngularMotor && from->kind != JointKind::LinearMotor))
        return nullptr;
    const bool angular = from->kind == JointKind::AngularMotor;
    dJointID joint = angular ? CreateAngularMotor(group) : CreateLinearMotor(group);
    dJointAttach(joint, body1, body2);
    EmulatedJoint& to = *LiveStateOf(joint);
    CopyMotorState(*from, to);
    if (angular) {
        dJointSetAMotorMode(joint, dJointGetAMotorMode(source));
        dJointSetAMotorNumAxes(joint, dJointGetAMotorNumAxes(source));
        // In the Euler mode each update writes the rows' axes from the
        // stored ones.
        for (int i = 0; !from->euler && i < dJointGetAMotorNumAxes(source); ++i) {
            dVector3 a;
            dJointGetAMotorAxis(source, i, a);
            dJointSetAMotorAxis(joint, i, dJointGetAMotorAxisRel(source, i), a[0], a[1], a[2]);
        }
        CopyMotorParams(source, joint, dJointGetAMotorParam, dJointSetAMotorParam);
    } else {
        dJointSetLMotorNumAxes(joint, dJointGetLMotorNumAxes(source));
        for (int i = 0; i < dJointGetLMotorNumAxes(source); ++i) {
            dVector3 a;
            dJointGetLMotorAxis(source, i, a);
            dJointSetLMotorAxis(joint, i, from->rel[i], a[0], a[1], a[2]);
        }
        CopyMotorParams(source, joint, dJointGetLMotorParam, dJointSetLMotorParam);
    }
    return joint;
}

void JointEmulator::Destroy(dJointID joint) {
    if (!joint) return;
    std::erase_if(joints_, [joint](const auto& state) { return state->joint == joint; });
    dJointDestroy(joint);
}

void JointEmulator::EmptyGroup(dJointGroupID group) {
    if (!group) return;
    std::erase_if(joints_, [group](const auto& state) { return state->group == group; });
    dJointGroupEmpty(group);
}

// --- Angular and linear motor access ---------------------------------------

void SetAMotorAxis(dJointID joint, int axis, int rel, dReal x, dReal y, dReal z) {
    EmulatedJoint* s = StateOf(joint, JointKind::AngularMotor);
    dBodyID body = RelativeBody(joint, rel);
    if (!body) rel = 0;
    if (!s) {
        dJointSetAMotorAxis(joint, ClampAxis(axis), rel, x, y, z);
        return;
    }
    axis = ClampAxis(axis);
    StoreAxis(body, x, y, z, s->axis[axis]);
    if (s->euler)
        SetEulerReferenceVectors(*s);
    else
        dJointSetAMotorAxis(joint, axis, rel, x, y, z);
}

void SetAMotorMode(dJointID joint, int mode) {
    EmulatedJoint* s = StateOf(joint, JointKind::AngularMotor);
    if (!s) {
        dJointSetAMotorMode(joint, mode);
        return;
    }
    s->euler = mode == dAMotorEuler;
    if (!s->euler) return;
    dJointSetAMotorNumAxes(joint, 3);
    SetEulerReferenceVectors(*s);
}

dReal GetAMotorAngle(dJointID joint, int axis) {
    axis = ClampAxis(axis);
    EmulatedJoint* s = StateOf(joint, JointKind::AngularMotor);
    if (!s || !s->euler) return dJointGetAMotorAngle(joint, axis);
    EulerFrame f;
    MeasureEuler(*s, f);
    return s->angle[axis];
}

void SetLMotorNumAxes(dJointID joint, int count) {
    count = std::clamp(count, 0, 3);
    dJointSetLMotorNumAxes(joint, count);
    if (EmulatedJoint* s = StateOf(joint, JointKind::LinearMotor)) s->axisCount = count;
}

void SetLMotorAxis(dJointID joint, int axis, int rel, dReal x, dReal y, dReal z) {
    axis = ClampAxis(axis);
    dBodyID body = RelativeBody(joint, rel);
    if (!body) rel = 0;
    dJointSetLMotorAxis(joint, axis, rel, x, y, z);
    EmulatedJoint* s = StateOf(joint, JointKind::LinearMotor);
    if (!s) return;
    s->rel[axis] = rel;
    StoreAxis(body, x, y, z, s->linearAxis[axis]);
}

}  // namespace odeext

using odeext::EmulatedJoint;
using odeext::JointKind;

void dJointSetFixedOrientation(dJointID joint) {
    EmulatedJoint* s = odeext::StateOf(joint, JointKind::FixedOrientation);
    if (!s) return;
    const odeext::Bodies bodies = odeext::InternalBodies(joint);
    if (!bodies.first) return;
    const dReal* q1 = dBodyGetQuaternion(bodies.first);
    if (bodies.second) {
        dQMultiply1(s->qrel, q1, dBodyGetQuaternion(bodies.second));
    } else {
        s->qrel[0] = q1[0];
        for (int k = 1; k < 4; ++k)
            s->qrel[k] = -q1[k];
    }
}

void dJointSetAMotorTarget(dJointID joint, const dMatrix3 R, dReal tolerance) {
    EmulatedJoint* s = odeext::StateOf(joint, JointKind::AngularMotor);
    if (!s || !s->euler) return;
    const odeext::Bodies bodies = odeext::InternalBodies(joint);
    if (!bodies.first) return;
    odeext::EulerFrame f;
    if (!odeext::ComputeEulerFrame(*s, R, bodies.second, f)) return;
    dReal raw[3], target[3];
    odeext::RawEulerAngles(f, raw);
    odeext::FollowAngles(s->angle, raw, target);
    for (int i = 0; i < 3; ++i) {
        // Opened first so the new pair never passes through lo > hi.
        dJointSetAMotorParam(joint, odeext::ParamOf(dParamLoStop, i), -dInfinity);
        dJointSetAMotorParam(joint, odeext::ParamOf(dParamHiStop, i), target[i] + tolerance);
        dJointSetAMotorParam(joint, odeext::ParamOf(dParamLoStop, i), target[i] - tolerance);
    }
}

void dJointSetLMotorReference(dJointID joint) {
    EmulatedJoint* s = odeext::StateOf(joint, JointKind::LinearMotor);
    if (!s) return;
    dBodyID b1 = dJointGetBody(joint, 0);
    dBodyID b2 = dJointGetBody(joint, 1);
    if (!b1) return;
    const dReal* p1 = dBodyGetPosition(b1);
    if (b2) {
        const dReal* p2 = dBodyGetPosition(b2);
        dVector3 d;
        odeext::Set3(d, p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]);
        odeext::RotateBack(dBodyGetRotation(b2), d, s->reference);
    } else {
        dCopyVector3(s->reference, p1);
    }
    odeext::MeasurePositions(*s);
}

dReal dJointGetLMotorPosition(dJointID joint, int axis) {
    const EmulatedJoint* s = odeext::StateOf(joint, JointKind::LinearMotor);
    return s ? s->position[odeext::ClampAxis(axis)] : 0;
}

namespace odeext {

// --- Moving joints to a merged body ----------------------------------------

namespace {

EmulatedJoint* AnyState(dJointID joint) {
    return LiveStateOf(joint);
}

bool Contains(std::span<const dBodyID> bodies, dBodyID body) {
    return body && std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

// Every joint attached to one of the bodies, each once.
std::vector<dJointID> JointsOf(std::span<const dBodyID> bodies) {
    std::vector<dJointID> joints;
    for (dBodyID body : bodies) {
        const int n = dBodyGetNumJoints(body);
        for (int i = 0; i < n; ++i) {
            dJointID joint = dBodyGetJoint(body, i);
            if (std::find(joints.begin(), joints.end(), joint) == joints.end()) joints.push_back(joint);
        }
    }
    return joints;
}

bool IsMovable(dJointID joint) {
    switch (dJointGetType(joint)) {
        case dJointTypeBall:
        case dJointTypeHinge:
        case dJointTypeSlider:
        case dJointTypeUniversal:
        case dJointTypeHinge2:
        case dJointTypeFixed:
        case dJointTypeNull:
            return true;
        case dJointTypeAMotor:
        case dJointTypeLMotor:
            return AnyState(joint) != nullptr;
        default:
            return false;
    }
}

// What a stock joint holds in the world, read before it moves.
struct WorldGeometry {
    dVector3 anchor = {};
    dVector3 axis1 = {};
    dVector3 axis2 = {};
    dReal angle1 = 0;
    dReal angle2 = 0;
};

WorldGeometry ReadGeometry(dJointID joint) {
    WorldGeometry g;
    switch (dJointGetType(joint)) {
        case dJointTypeBall:
            dJointGetBallAnchor(joint, g.anchor);
            break;
        case dJointTypeHinge:
            dJointGetHingeAnchor(joint, g.anchor);
            dJointGetHingeAxis(joint, g.axis1);
            g.angle1 = dJointGetHingeAngle(joint);
            break;
        case dJointTypeSlider:
            dJointGetSliderAxis(joint, g.axis1);
            break;
        case dJointTypeUniversal:
            dJointGetUniversalAnchor(joint, g.anchor);
            dJointGetUniversalAxis1(joint, g.axis1);
            dJointGetUniversalAxis2(joint, g.axis2);
            dJointGetUniversalAngles(joint, &g.angle1, &g.angle2);
            break;
        case dJointTypeHinge2:
            dJointGetHinge2Anchor(joint, g.anchor);
            dJointGetHinge2Axis1(joint, g.axis1);
            dJointGetHinge2Axis2(joint, g.axis2);
            break;
        default:
            break;
    }
    return g;
}

void WriteGeometry(dJointID joint, const WorldGeometry& g) {
    switch (dJointGetType(joint)) {
        case dJointTypeBall:
            dJointSetBallAnchor(joint, g.anchor[0], g.anchor[1], g.anchor[2]);
            break;
        case dJointTypeHinge:
            dJointSetHingeAnchor(joint, g.anchor[0], g.anchor[1], g.anchor[2]);
            dJointSetHingeAxisOffset(joint, g.axis1[0], g.axis1[1], g.axis1[2], g.angle1);
            break;
        case dJointTypeSlider:
            dJointSetSliderAxis(joint, g.axis1[0], g.axis1[1], g.axis1[2]);
            break;
        case dJointTypeUniversal:
            dJointSetUniversalAnchor(joint, g.anchor[0], g.anchor[1], g.anchor[2]);
            dJointSetUniversalAxis1Offset(joint, g.axis1[0], g.axis1[1], g.axis1[2], g.angle1, g.angle2);
            dJointSetUniversalAxis2Offset(joint, g.axis2[0], g.axis2[1], g.axis2[2], g.angle1, g.angle2);
            break;
        case dJointTypeHinge2:
            dJointSetHinge2Anchor(joint, g.anchor[0], g.anchor[1], g.anchor[2]);
            dJointSetHinge2Axes(joint, g.axis1, g.axis2);
            break;
        case dJointTypeFixed:
            // The bodies' world poses did not change: record them again.
            dJointSetFixed(joint);
            break;
        default:
            break;
    }
}

// A vector stored in `before`'s frame, re-expressed in `after`'s frame so
// that its world direction stays (unchanged when the body stays or is none).
void Reexpress(dReal* v, dBodyID before, dBodyID after) {
    if (!before || !after || before == after) return;
    dVector3 world;
    Rotate(dBodyGetRotation(before), v, world);
    RotateBack(dBodyGetRotation(after), world, v);
    v[3] = 0;
}

// The emulated state before and after the move of its joint's bodies:
// `old` and `now` are the bodies in the user's order.
struct BodyPair {
    dBodyID b[2];
};

BodyPair InternalOrder(BodyPair user) {
    if (!user.b[0]) return {{user.b[1], nullptr}};
    return user;
}

void MoveAngularMotor(EmulatedJoint& s, BodyPair old, BodyPair now, const int rel[3]) {
    if (s.euler) {
        const BodyPair oldInner = InternalOrder(old), nowInner = InternalOrder(now);
        Reexpress(s.axis[0], oldInner.b[0], nowInner.b[0]);
        Reexpress(s.reference1, oldInner.b[0], nowInner.b[0]);
        Reexpress(s.axis[2], oldInner.b[1], nowInner.b[1]);
        Reexpress(s.reference2, oldInner.b[1], nowInner.b[1]);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (rel[i] == 1 || rel[i] == 2) Reexpress(s.axis[i], old.b[rel[i] - 1], now.b[rel[i] - 1]);
    }
}

// Position of body 1 against the reference, in the world: what the linear
// motor measures along its axes.
void LinearOffset(const EmulatedJoint& s, BodyPair bodies, dVector3 out) {
    const dReal* p1 = dBodyGetPosition(bodies.b[0]);
    dVector3 ref;
    if (bodies.b[1]) {
        Rotate(dBodyGetRotation(bodies.b[1]), s.reference, ref);
        const dReal* p2 = dBodyGetPosition(bodies.b[1]);
        for (int k = 0; k < 3; ++k)
            ref[k] += p2[k];
    } else {
        dCopyVector3(ref, s.reference);
    }
    for (int k = 0; k < 3; ++k)
        out[k] = p1[k] - ref[k];
}

void MoveLinearMotor(EmulatedJoint& s, BodyPair old, BodyPair now) {
    for (int i = 0; i < s.axisCount; ++i) {
        if (s.rel[i] == 1 || s.rel[i] == 2)
            Reexpress(s.linearAxis[i], old.b[s.rel[i] - 1], now.b[s.rel[i] - 1]);
    }
    if (!old.b[0]) return;
    // Keep the measured offset: reference = body 1's new position minus it,
    // in body 2's new frame.
    dVector3 offset, point;
    LinearOffset(s, old, offset);
    const dReal* p1 = dBodyGetPosition(now.b[0]);
    for (int k = 0; k < 3; ++k)
        point[k] = p1[k] - offset[k];
    point[3] = 0;
    if (now.b[1]) {
        const dReal* p2 = dBodyGetPosition(now.b[1]);
        dVector3 d;
        Set3(d, point[0] - p2[0], point[1] - p2[1], point[2] - p2[2]);
        RotateBack(dBodyGetRotation(now.b[1]), d, s.reference);
    } else {
        dCopyVector3(s.reference, point);
    }
}

// The stock angular motor axes of an emulated motor outside Euler mode, in
// the world, with the frames they are relative to.
struct MotorAxes {
    int count = 0;
    int rel[3] = {};
    dVector3 axis[3] = {};
};

MotorAxes ReadMotorAxes(dJointID joint) {
    MotorAxes m;
    m.count = dJointGetAMotorNumAxes(joint);
    for (int i = 0; i < m.count; ++i) {
        m.rel[i] = dJointGetAMotorAxisRel(joint, i);
        dJointGetAMotorAxis(joint, i, m.axis[i]);
    }
    return m;
}

void MoveJoint(dJointID joint, std::span<const dBodyID> from, dBodyID to) {
    const BodyPair old = {{dJointGetBody(joint, 0), dJointGetBody(joint, 1)}};
    BodyPair now = old;
    for (dBodyID& b : now.b) {
        if (Contains(from, b)) b = to;
    }
    EmulatedJoint* s = AnyState(joint);
    const WorldGeometry geometry = ReadGeometry(joint);
    const MotorAxes motorAxes =
        s && s->kind == JointKind::AngularMotor && !s->euler ? ReadMotorAxes(joint) : MotorAxes{};
    // The linear motor's offset is read with the old bodies, so the new
    // reference is computed before they are replaced.
    if (s && s->kind == JointKind::LinearMotor) MoveLinearMotor(*s, old, now);
    if (s && s->kind == JointKind::AngularMotor) MoveAngularMotor(*s, old, now, motorAxes.rel);
    dJointAttach(joint, now.b[0], now.b[1]);
    if (!s) {
        WriteGeometry(joint, geometry);
        return;
    }
    if (s->kind == JointKind::FixedOrientation) dJointSetFixedOrientation(joint);
    for (int i = 0; i < motorAxes.count; ++i) {
        const dReal* a = motorAxes.axis[i];
        dJointSetAMotorAxis(joint, i, motorAxes.rel[i], a[0], a[1], a[2]);
    }
}

}  // namespace

bool CanMoveJoints(std::span<const dBodyID> from, dJointType* refused) {
    for (dJointID joint : JointsOf(from)) {
        if (IsMovable(joint)) continue;
        if (refused) *refused = dJointGetType(joint);
        return false;
    }
    return true;
}

int MoveJointsToBody(std::span<const dBodyID> from, dBodyID to) {
    int detached = 0;
    for (dJointID joint : JointsOf(from)) {
        const dBodyID b1 = dJointGetBody(joint, 0), b2 = dJointGetBody(joint, 1);
        const bool same = (Contains(from, b1) || b1 == to) && (Contains(from, b2) || b2 == to);
        if (same) {
            dJointAttach(joint, nullptr, nullptr);
            dJointDisable(joint);
            ++detached;
            continue;
        }
        MoveJoint(joint, from, to);
    }
    return detached;
}

}  // namespace odeext
