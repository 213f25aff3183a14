// The `zd` functions of meshes, frames, physic objects and joints: loading
// and placing meshes, their render and shadow settings and animations, the
// physic objects bound to frames (configured before ObjectsCreate makes their
// bodies and geoms), merging objects into one body, and the script's joints.
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

using odeext::JointKind;

// ---- Frame callbacks -------------------------------------------------------------------

namespace {

// Binds a new object to the frame (the frame holds one object: one it held
// before is deleted, and the camera or a bike that held it lets go of it)
// and lists it; its table index.
int AttachNewObject(CZandrift* app, CMesh* mesh, SMeshFrame* frame, int shapeType, std::uint32_t flags) {
    auto* object = new CPhysicObject;
    object->Init(app, mesh, frame, shapeType, flags);
    if (frame) {
        if (CPhysicObject* old = frame->physicObject) {
            DebugTrace("Frame %s already had a physic object; it is replaced.\n", frame->name.c_str());
            app->DeletePhysicObject(old);
        }
        frame->physicObject = object;
    }
    return app->AddPhysicObject(object);
}

}  // namespace

int FrameCreateObject(SMeshFrame* frame, void* context) {
    const auto& c = *static_cast<const SFrameObjectContext*>(context);
    AttachNewObject(c.application, c.mesh, frame, c.shapeType, c.flags);
    return 1;
}

int FrameDisableDynamic(SMeshFrame* frame, void*) {
    if (frame->physicObject) frame->physicObject->EnableDynamic(0);
    return 1;
}

int FrameEnableCollision(SMeshFrame* frame, void* on) {
    if (frame->physicObject) frame->physicObject->EnableCollision(*static_cast<const int*>(on));
    return 1;
}

namespace {

math::Vec3 PositionOf(const math::Matrix& m) {
    return {m[3][0], m[3][1], m[3][2]};
}

bool IsWithin(const math::Vec3& v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

bool IsScriptCoordinate(const math::Vec3& v) {
    return IsWithin(v, CPhysic::kMaxScriptCoordinate);
}

bool IsWorldCoordinate(const math::Vec3& v) {
    return IsWithin(v, CPhysic::kMaxWorldCoordinate);
}

// The rotation about the world z axis followed by the translation.
math::Matrix PlacementZ(const math::Vec3& position, float angle) {
    return math::MatrixRotationZ(angle) * math::MatrixTranslation(position);
}

CMesh* MeshArg(CZandrift* app, lua_State* L, int index = 1) {
    return app ? app->GetMesh(ArgInt(L, index)) : nullptr;
}

CPhysicObject* ObjectArg(CZandrift* app, lua_State* L, int meshArg = 1) {
    return app ? app->GetObjectArg(L, meshArg) : nullptr;
}

// ---- Meshes and frames -----------------------------------------------------------------

int MeshCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    const int index = app ? app->CreateMesh(luaL_checkstring(L, 1)) : -1;
    if (CMesh* mesh = index >= 0 ? app->GetMesh(index) : nullptr) mesh->flags |= MeshFlags::kShadow;
    return PushNumber(L, index);
}

int MeshPreCreateObject(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CMesh* mesh = MeshArg(app, L);
    const int shapeType = ArgInt(L, 2);
    const int dynamic = ArgInt(L, 3);
    if (!mesh) return NoResult(L);
    SFrameObjectContext context{mesh, shapeType, PhysicFlags::kMinMax, app};
    mesh->ForAllFrames(FrameCreateObject, &context);
    if (dynamic == 0) mesh->ForAllFrames(FrameDisableDynamic, nullptr);
    return NoResult(L);
}

int MeshDumpHierarchy(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    if (CMesh* mesh = MeshArg(app, L)) mesh->DumpHierarchy();
    return NoResult(L);
}

int MeshPlayAnimation(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CMesh* mesh = MeshArg(app, L);
    const int slot = ArgInt(L, 2);
    if (mesh) mesh->PlayAnimation(slot);
    return NoResult(L);
}

int MeshLoadAnimation(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CMesh* mesh = MeshArg(app, L);
    const int slot = ArgInt(L, 2);
    const char* file = luaL_checkstring(L, 3);
    if (mesh) mesh->LoadAnimation(slot, file);
    return NoResult(L);
}

void SetFlag(CMesh& mesh, std::uint32_t flag, bool on) {
    if (on)
        mesh.flags |= flag;
    else
        mesh.flags &= ~flag;
}

int MeshEnableRender(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CMesh* mesh = MeshArg(app, L);
    const int on = ArgInt(L, 2);
    if (mesh) SetFlag(*mesh, MeshFlags::kRender, on != 0);
    return NoResult(L);
}

int MeshEnableRenderShadow(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2, 5);
    CMesh* mesh = MeshArg(app, L);
    const int on = ArgInt(L, 2);
    const int count = lua_gettop(L);
    if (!mesh) return NoResult(L);
    SetFlag(*mesh, MeshFlags::kShadow, on != 0);
    if (count >= 3) mesh->m_fShadowSize = ArgFloat(L, 3);
    if (count >= 4) mesh->m_nShadowGroup = ArgInt(L, 4);
    if (count >= 5) mesh->ShadowPass() = ArgInt(L, 5);
    return NoResult(L);
}

int MeshEnableRenderAsArrow(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CMesh* mesh = MeshArg(app, L);
    const int on = ArgInt(L, 2);
    if (!app) return NoResult(L);
    if (!on) {
        app->m_WayPoints.m_pArrowMesh = nullptr;
    } else if (mesh) {
        app->m_WayPoints.m_pArrowMesh = mesh;
        SetFlag(*mesh, MeshFlags::kShadow, false);
    }
    return NoResult(L);
}

int MeshEnableRenderAsSky(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CMesh* mesh = MeshArg(app, L);
    const int on = ArgInt(L, 2);
    if (!mesh) return NoResult(L);
    SetFlag(*mesh, MeshFlags::kSkyBits, on != 0);
    if (on) SetFlag(*mesh, MeshFlags::kShadow, false);
    mesh->SetPriority(on ? 2.5f : 1.0f);
    return NoResult(L);
}

// The render lists are sorted by priority: a priority that is not a number
// would break their order.
int MeshSetPriority(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CMesh* mesh = MeshArg(app, L);
    CCheckedArgs args(L);
    const float priority = args.Finite(2);
    if (mesh && args.Ok()) mesh->SetPriority(priority);
    return NoResult(L);
}

int MeshSetTransform(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    CMesh* mesh = MeshArg(app, L);
    CCheckedArgs args(L);
    math::Vec3 position = args.Vector(2);
    const float angle = args.Finite(5);
    if (!mesh || !args.Ok()) return NoResult(L);
    if (app->m_DirtBike.HasTerrain()) position.z += app->m_DirtBike.GetHeight(position.x, position.y) - 50;
    mesh->SetTransform(PlacementZ(position, angle));
    return NoResult(L);
}

int MeshReplaceTexture(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CMesh* mesh = MeshArg(app, L);
    const char* name = luaL_checkstring(L, 2);
    const char* file = luaL_checkstring(L, 3);
    if (mesh) mesh->ReplaceTexture(name, file);
    return NoResult(L);
}

int MeshForAllObjects(lua_State* L) {
    const int count = lua_gettop(L);
    CZandrift* app = CheckArgs(L, 2, std::max(count, 2));
    CMesh* mesh = MeshArg(app, L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    if (!mesh) return NoResult(L);
    // The table is read afresh each time: the function may add objects.
    for (int i = 0; i < app->m_pPhysicObject.GetSize(); ++i) {
        const CPhysicObject* object = app->m_pPhysicObject[i];
        if (!object || object->m_pMesh != mesh) continue;
        lua_pushvalue(L, 2);
        lua_pushnumber(L, i);
        for (int arg = 3; arg <= count; ++arg)
            lua_pushvalue(L, arg);
        lua_call(L, count - 1, 0);
    }
    return NoResult(L);
}

// The frame of the (mesh, frame) arguments 1 and 2, or null (boxed when the
// mesh has no such frame).
SMeshFrame* FrameArg(CZandrift* app, lua_State* L) {
    const int meshIndex = ArgInt(L, 1);
    return app ? app->FindFrame(L, app->GetMesh(meshIndex), meshIndex, 2) : nullptr;
}

int FrameRotate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    SMeshFrame* frame = FrameArg(app, L);
    CCheckedArgs args(L);
    const math::Vec3 axis = args.Vector(3);
    const float angle = math::Vec3Length(axis);
    // No axis, no rotation (a zero axis cannot be normalised).
    if (frame && args.Ok() && angle > 0)
        frame->transformation = math::MatrixRotationAxis(axis, angle) * frame->transformation;
    return NoResult(L);
}

// Offsets add up: a move that would take the frame beyond the coordinates a
// script may give is refused as well.
int FrameTranslate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    SMeshFrame* frame = FrameArg(app, L);
    CCheckedArgs args(L);
    const math::Vec3 offset = args.Vector(3);
    if (!frame || !args.Ok()) return NoResult(L);
    const math::Matrix moved = math::MatrixTranslation(offset) * frame->transformation;
    if (!IsScriptCoordinate(PositionOf(moved))) {
        args.Refuse("the frame would move beyond the coordinates a script may give");
        return NoResult(L);
    }
    frame->transformation = moved;
    return NoResult(L);
}

// ---- Physic objects --------------------------------------------------------------------

int ObjectPreCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3, 4);
    const int shapeType = ArgInt(L, 1);
    const int meshIndex = ArgInt(L, 2);
    const auto flags = static_cast<std::uint32_t>(lua_gettop(L) >= 4 ? ArgInt(L, 4) : 0);
    if (!app) return PushNumber(L, -1);
    CMesh* mesh = app->GetMesh(meshIndex);
    SMeshFrame* frame = app->FindFrame(L, mesh, meshIndex, 3);
    return PushNumber(L, AttachNewObject(app, mesh, frame, shapeType, flags));
}

int ObjectsCreate(lua_State* L) {
    if (CZandrift* app = CZandrift::FromLua(L)) app->CreatePhysicObjects();
    return NoResult(L);
}

// Setters of one object: the (mesh, frame) pair, then the values.
template <void (CPhysicObject::*Set)(int)>
int ObjectSwitch(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CPhysicObject* object = ObjectArg(app, L);
    const int on = ArgInt(L, 3);
    if (object) (object->*Set)(on);
    return NoResult(L);
}

// Any finite value, or any from 0 up.
template <void (CPhysicObject::*Set)(float), bool kNonNegative = false>
int ObjectFloat(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CPhysicObject* object = ObjectArg(app, L);
    CCheckedArgs args(L);
    const float value = kNonNegative ? args.NonNegative(3) : args.Finite(3);
    if (object && args.Ok()) (object->*Set)(value);
    return NoResult(L);
}

// Positions, lengths and wheel sizes: coordinates.
template <void (CPhysicObject::*Set)(float, float, float)>
int ObjectVector(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    CPhysicObject* object = ObjectArg(app, L);
    CCheckedArgs args(L);
    const math::Vec3 v = args.Vector(3);
    if (object && args.Ok()) (object->*Set)(v.x, v.y, v.z);
    return NoResult(L);
}

int ObjectGetAngularVel(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CPhysicObject* object = ObjectArg(app, L);
    if (!object) return PushNumber(L, 0);
    if (!object->m_Body) {
        app->NotFoundBox("pObject->m_Body", __LINE__);
        return PushNumber(L, 0);
    }
    const dReal* w = dBodyGetAngularVel(object->m_Body);
    return PushNumber(L, std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
}

int ObjectIsInContactWithTerrain(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CPhysicObject* object = ObjectArg(app, L);
    const int wholeBody = ArgInt(L, 3);
    if (!object) return PushNumber(L, 0);
    if (!wholeBody || !object->m_Body) return PushNumber(L, object->m_bTerrainContact ? 1 : 0);
    for (int i = 0; i < app->m_pPhysicObject.GetSize(); ++i) {
        const CPhysicObject* other = app->m_pPhysicObject[i];
        if (other && other->m_Body == object->m_Body && other->m_bTerrainContact) return PushNumber(L, 1);
    }
    return PushNumber(L, 0);
}

// Any finite velocities: each step clamps them before the world moves.
int ObjectSetInitialVelocities(lua_State* L) {
    CZandrift* app = CheckArgs(L, 8);
    CPhysicObject* object = ObjectArg(app, L);
    CCheckedArgs args(L);
    float velocities[6];
    for (int i = 0; i < 6; ++i)
        velocities[i] = args.Finite(3 + i);
    if (!object || !object->m_Body || !args.Ok()) return NoResult(L);
    dBodySetLinearVel(object->m_Body, velocities[0], velocities[1], velocities[2]);
    dBodySetAngularVel(object->m_Body, velocities[3], velocities[4], velocities[5]);
    return NoResult(L);
}

// Whether the body, given the pose, keeps the two axes of every hinge-2 and
// universal joint on it apart (defined with the joints' axes below).
bool KeepsJointAxesApart(dBodyID body, const math::Matrix& pose);

int ObjectSetTransform(lua_State* L) {
    CZandrift* app = CheckArgs(L, 6);
    CPhysicObject* object = ObjectArg(app, L);
    CCheckedArgs args(L);
    const math::Vec3 position = args.Vector(3);
    const float angle = args.Finite(6);
    if (!object || !args.Ok()) return NoResult(L);
    const math::Matrix placement = PlacementZ(position, angle);
    if (object->m_Body && !KeepsJointAxesApart(object->m_Body, object->GetFrameToBody() * placement)) {
        args.Refuse("the placement would line up the two axes of a joint on the object");
        return NoResult(L);
    }
    object->SetTransform(placement, 1, 1, 1, 1);
    return NoResult(L);
}

// Every object is checked before anything changes, so a bad argument leaves
// all of them as they were. Joint records that named a merged body name the
// shared body afterwards (CZandrift::OnBodiesMerged).
int ObjectsMerge(lua_State* L) {
    const int count = lua_gettop(L);
    CZandrift* app = CheckArgs(L, 3, std::max(count, 3));
    if (!app || count < 3) return NoResult(L);
    CPhysic& physic = app->m_Physic;
    if (!physic.GetWorld()) {
        app->NotFoundBox("World", __LINE__);
        return NoResult(L);
    }
    if (!physic.GetSpace()) {
        app->NotFoundBox("Space", __LINE__);
        return NoResult(L);
    }
    std::vector<CPhysicObject*> objects;
    std::vector<dBodyID> bodies;
    for (int arg = 2; arg <= count; ++arg) {
        CPhysicObject* object = app->GetObjectArg(L, 1, arg);
        const char* missing = !object             ? "pObject"
                              : !object->m_Body   ? "pObject->m_Body"
                              : !object->m_Geom   ? "Geom"
                              : object->m_bMerged ? "pObject (not merged before)"
                              : std::find(bodies.begin(), bodies.end(), object->m_Body) != bodies.end()
                                  ? "pObject (a body of its own)"
                                  : nullptr;
        if (missing) {
            app->NotFoundBox(missing, __LINE__);
            return NoResult(L);
        }
        objects.push_back(object);
        bodies.push_back(object->m_Body);
    }
    physic.MergeObjects(objects);  // joint records follow through OnBodiesMerged
    return NoResult(L);
}

// ---- Joints ----------------------------------------------------------------------------

bool IsScriptJointKind(int type) {
    switch (static_cast<JointKind>(type)) {
        case JointKind::Ball:
        case JointKind::Hinge:
        case JointKind::Slider:
        case JointKind::Universal:
        case JointKind::Hinge2:
        case JointKind::Fixed:
        case JointKind::AngularMotor:
        case JointKind::LinearMotor:
        case JointKind::FixedOrientation:
            return true;
        default:
            return false;
    }
}

void SetUpJoint(dJointID joint, JointKind kind, const math::Vec3& anchor, const math::Vec3& anchorB,
                bool hasBodyB) {
    static const dReal kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0};
    switch (kind) {
        case JointKind::Ball:
            dJointSetBallAnchor(joint, anchor.x, anchor.y, anchor.z);
            break;
        case JointKind::Hinge:
            dJointSetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
            dJointSetHingeAxis(joint, 1, 0, 0);
            break;
        case JointKind::Slider:
            dJointSetSliderAxis(joint, 1, 0, 0);
            break;
        case JointKind::Universal:
            dJointSetUniversalAnchor(joint, anchor.x, anchor.y, anchor.z);
            dJointSetUniversalAxis1(joint, 1, 0, 0);
            dJointSetUniversalAxis2(joint, 0, 1, 0);
            break;
        case JointKind::Hinge2:
            dJointSetHinge2Anchor(joint, anchorB.x, anchorB.y, anchorB.z);
            dJointSetHinge2Axes(joint, kX, kY);
            break;
        case JointKind::Fixed:
            dJointSetFixed(joint);
            break;
        case JointKind::LinearMotor: {
            dJointSetLMotorReference(joint);
            odeext::SetLMotorNumAxes(joint, 3);
            const int rel = hasBodyB ? 1 : 0;
            odeext::SetLMotorAxis(joint, 0, rel, 1, 0, 0);
            odeext::SetLMotorAxis(joint, 1, rel, 0, 1, 0);
            odeext::SetLMotorAxis(joint, 2, rel, 0, 0, 1);
            break;
        }
        case JointKind::FixedOrientation:
            dJointSetFixedOrientation(joint);
            break;
        default:
            break;
    }
}

int JointCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 6);
    const int groupIndex = ArgInt(L, 1);
    const int type = ArgInt(L, 2);
    if (!app) return PushNumber(L, -1);
    CPhysicObject* a = app->GetObjectArg(L, 3, 5);
    CPhysicObject* b = app->GetObjectArg(L, 4, 6);
    const dBodyID bodyA = a ? a->m_Body : nullptr;
    const dBodyID bodyB = b ? b->m_Body : nullptr;
    const math::Vec3 anchor = a ? PositionOf(a->m_World) : b ? PositionOf(b->m_World) : math::Vec3{};
    CPhysic& physic = app->m_Physic;
    if (!physic.GetWorld() || !physic.GetJointEmulator()) {
        app->NotFoundBox("World", __LINE__);
        return PushNumber(L, -1);
    }
    dJointGroupID group = physic.GetJointGroup(groupIndex);
    if (!group) app->NotFoundBox("JointGroup", __LINE__);
    // No joint for kinds outside the script's table, nor between a body and itself.
    if (!IsScriptJointKind(type)) {
        DebugTrace("JointCreate: joint type %d is not one scripts make.\n", type);
        return PushNumber(L, -1);
    }
    if (bodyA && bodyA == bodyB) {
        app->NotCreatedBox("Joint (both objects move as one body)", __LINE__);
        return PushNumber(L, -1);
    }
    // A joint holds bodies of its own world only: the camera's body lives
    // in a world of its own.
    const auto inWorld = [&physic](dBodyID body) {
        return !body || dBodyGetWorld(body) == physic.GetWorld();
    };
    if (!inWorld(bodyA) || !inWorld(bodyB)) {
        RefuseCall(L, "a joint cannot hold the camera's body");
        return PushNumber(L, -1);
    }
    const auto kind = static_cast<JointKind>(type);
    if (kind == JointKind::Hinge2 && !(bodyA && bodyB)) {
        RefuseCall(L, "a hinge-2 joint needs two bodies");
        return PushNumber(L, -1);
    }
    dJointID joint = physic.GetJointEmulator()->Create(kind, group);
    if (!joint) {
        app->NotCreatedBox("Joint", __LINE__);
        return PushNumber(L, -1);
    }
    dJointAttach(joint, bodyA, bodyB);
    SetUpJoint(joint, kind, anchor, b ? PositionOf(b->m_World) : anchor, bodyB != nullptr);
    return PushNumber(L, app->AddJoint(joint, kind));
}

int JointEnable(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    const int index = ArgInt(L, 1);
    const int on = ArgInt(L, 2);
    if (app) app->EnableJoint(index, on);
    return NoResult(L);
}

int JointGetForce(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    const SJointRecord* record = app ? app->GetJointRecord(ArgInt(L, 1)) : nullptr;
    if (!record) return PushNumber(L, 0);
    const dReal* f = record->m_Feedback.f1;
    return PushNumber(L, std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]));
}

// A joint that JointEnable detached holds no body: nothing of it can be
// measured or placed (the physics library reads its first body without
// looking).
bool IsDetached(dJointID joint) {
    return !dJointGetBody(joint, 0) && !dJointGetBody(joint, 1);
}

// 0 for a detached joint.
int JointGetPos(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1, 3);
    const int index = ArgInt(L, 1);
    dJointID joint = app ? app->GetJoint(index) : nullptr;
    if (!joint || IsDetached(joint)) return PushNumber(L, 0);
    switch (app->m_JointRecord[index].m_Kind) {
        case JointKind::Hinge:
            return PushNumber(L, dJointGetHingeAngle(joint));
        case JointKind::Slider:
            return PushNumber(L, dJointGetSliderPosition(joint));
        case JointKind::Hinge2:
            return PushNumber(L, dJointGetHinge2Angle1(joint));
        case JointKind::AngularMotor:
            return PushNumber(L, odeext::GetAMotorAngle(joint, std::clamp(ArgInt(L, 2), 0, 2)));
        case JointKind::LinearMotor:
            return PushNumber(L, dJointGetLMotorPosition(joint, ArgInt(L, 2)));
        default:
            return PushNumber(L, 0);
    }
}

// The joint of argument 1 with its kind; null (after the lookup box) when
// the index is outside the table.
dJointID JointArg(CZandrift* app, lua_State* L, JointKind* kind) {
    const int index = ArgInt(L, 1);
    dJointID joint = app ? app->GetJoint(index) : nullptr;
    if (joint) *kind = app->m_JointRecord[index].m_Kind;
    return joint;
}

// The world direction of axis 1 or 2 (any other number) of a hinge-2 or
// universal joint; none for other kinds.
std::optional<math::Vec3> JointAxis(dJointID joint, JointKind kind, int axis) {
    dVector3 a;
    if (kind == JointKind::Hinge2)
        (axis == 1 ? dJointGetHinge2Axis1 : dJointGetHinge2Axis2)(joint, a);
    else if (kind == JointKind::Universal)
        (axis == 1 ? dJointGetUniversalAxis1 : dJointGetUniversalAxis2)(joint, a);
    else
        return std::nullopt;
    return math::Vec3{static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
}

// Whether two directions (neither zero) are far enough from parallel for
// the physics library to build the frame between them.
bool AreApart(const math::Vec3& a, const math::Vec3& b) {
    constexpr float kMinSine = 1e-3f;
    const float la = math::Vec3Length(a), lb = math::Vec3Length(b);
    return la > 0 && lb > 0 && math::Vec3Length(math::Vec3Cross(a / la, b / lb)) >= kMinSine;
}

// The direction turned along with a body from one rotation to another.
math::Vec3 Turned(const math::Vec3& direction, const dReal* from, const dReal* to) {
    const dReal world[3] = {direction.x, direction.y, direction.z};
    dReal local[3], turned[3];
    dMultiply1_331(local, from, world);
    dMultiply0_331(turned, to, local);
    return {static_cast<float>(turned[0]), static_cast<float>(turned[1]), static_cast<float>(turned[2])};
}

// Whether the body, given the pose, keeps the two axes of every hinge-2 and
// universal joint on it apart. Each axis turns with its own body (the first
// axis with the joint's first body). The physics library stops the program
// when a stepped joint's axes coincide, and placing one body alone can line
// a wheel's axle up with its steering axis. Both kinds are stock joints,
// never emulated, so the library's own type tells them.
bool KeepsJointAxesApart(dBodyID body, const math::Matrix& pose) {
    dMatrix3 to;
    dVector3 position;
    MatrixToOde(pose, to, position);
    const dReal* from = dBodyGetRotation(body);
    for (int i = 0; i < dBodyGetNumJoints(body); ++i) {
        const dJointID joint = dBodyGetJoint(body, i);
        const int type = dJointGetType(joint);
        const dBodyID first = dJointGetBody(joint, 0);
        if ((type != dJointTypeHinge2 && type != dJointTypeUniversal) || first == dJointGetBody(joint, 1))
            continue;
        const JointKind kind = type == dJointTypeHinge2 ? JointKind::Hinge2 : JointKind::Universal;
        math::Vec3 a = *JointAxis(joint, kind, 1), b = *JointAxis(joint, kind, 2);
        math::Vec3& turning = first == body ? a : b;
        turning = Turned(turning, from, to);
        if (!AreApart(a, b)) return false;
    }
    return true;
}

// Why an axis cannot be set, or null: the physics library normalises every
// axis (a zero one ends the program), and it stops the program at once when
// a hinge-2's axes coincide.
const char* AxisFault(dJointID joint, JointKind kind, int axis, const math::Vec3& d) {
    const float length = math::Vec3Length(d);
    if (!(length > 0) || !std::isfinite(length)) return "the axis has no direction";
    if (kind != JointKind::Hinge2) return nullptr;
    const std::optional<math::Vec3> other = JointAxis(joint, kind, axis == 1 ? 2 : 1);
    return !other || AreApart(d, *other) ? nullptr : "the axis is parallel to the joint's other axis";
}

// A universal joint whose axes coincide cannot be stepped (the physics
// library stops the program), yet a script may swap its two axes one call
// at a time: the joint rests while its axes coincide.
void RestWhileAxesCoincide(dJointID joint) {
    const std::optional<math::Vec3> a = JointAxis(joint, JointKind::Universal, 1);
    const std::optional<math::Vec3> b = JointAxis(joint, JointKind::Universal, 2);
    if (a && b && AreApart(*a, *b)) {
        dJointEnable(joint);
        return;
    }
    DebugTrace("JointSetAxis: the universal joint's axes coincide; it holds nothing until they part.\n");
    dJointDisable(joint);
}

int JointSetAxis(lua_State* L) {
    CZandrift* app = CheckArgs(L, 7);
    JointKind kind{};
    dJointID joint = JointArg(app, L, &kind);
    const int axis = ArgInt(L, 2);
    CPhysicObject* object = joint ? app->GetObjectArg(L, 3) : nullptr;
    CCheckedArgs args(L);
    math::Vec3 d = args.Vector(5);
    if (!joint || !args.Ok() || IsDetached(joint)) return NoResult(L);
    if (object) d = math::Vec3TransformNormal(d, object->m_World);
    if (const char* fault = AxisFault(joint, kind, axis, d)) {
        args.Refuse(fault);
        return NoResult(L);
    }
    const dReal v[3] = {d.x, d.y, d.z};
    switch (kind) {
        case JointKind::Hinge:
            dJointSetHingeAxis(joint, d.x, d.y, d.z);
            break;
        case JointKind::Slider:
            dJointSetSliderAxis(joint, d.x, d.y, d.z);
            break;
        case JointKind::Universal:
            (axis == 1 ? dJointSetUniversalAxis1 : dJointSetUniversalAxis2)(joint, d.x, d.y, d.z);
            RestWhileAxesCoincide(joint);
            break;
        case JointKind::Hinge2:
            dJointSetHinge2Axes(joint, axis == 1 ? v : nullptr, axis == 1 ? nullptr : v);
            break;
        case JointKind::AngularMotor:
            odeext::SetAMotorAxis(joint, axis == 1 ? 0 : axis == 2 ? 1 : 2, 0, d.x, d.y, d.z);
            // Euler angles are measured from the first body; without one the
            // motor stays in its present mode.
            if (dJointGetBody(joint, 0))
                odeext::SetAMotorMode(joint, dAMotorEuler);
            else
                app->NotFoundBox("Body 1 of the angular motor", __LINE__);
            break;
        default:
            break;
    }
    return NoResult(L);
}

int JointSetAnchor(lua_State* L) {
    CZandrift* app = CheckArgs(L, 6);
    JointKind kind{};
    dJointID joint = JointArg(app, L, &kind);
    CPhysicObject* object = joint ? app->GetObjectArg(L, 2) : nullptr;
    CCheckedArgs args(L);
    math::Vec3 p = args.Vector(4);
    if (!joint || !args.Ok() || IsDetached(joint)) return NoResult(L);
    if (object) p = math::Vec3TransformCoord(p, object->m_World);
    if (!IsWorldCoordinate(p)) {
        args.Refuse("the anchor lies beyond the world's bounds");
        return NoResult(L);
    }
    switch (kind) {
        case JointKind::Ball:
            dJointSetBallAnchor(joint, p.x, p.y, p.z);
            break;
        case JointKind::Hinge:
            dJointSetHingeAnchor(joint, p.x, p.y, p.z);
            break;
        case JointKind::Universal:
            dJointSetUniversalAnchor(joint, p.x, p.y, p.z);
            break;
        case JointKind::Hinge2:
            dJointSetHinge2Anchor(joint, p.x, p.y, p.z);
            break;
        default:
            break;
    }
    return NoResult(L);
}

int JointSetParam(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    JointKind kind{};
    dJointID joint = JointArg(app, L, &kind);
    const int parameter = ArgInt(L, 2);
    CCheckedArgs args(L);
    const float value = args.Finite(3);
    if (args.Ok() && !odeext::IsJointParamValue(parameter, value)) {
        char reason[160];
        FormatString(reason, sizeof reason, "argument 3 (%g) is outside the range of joint parameter %d",
                     value, parameter);
        args.Refuse(reason);
    }
    if (joint && args.Ok()) odeext::SetJointParam(joint, kind, parameter, value);
    return NoResult(L);
}

// Moves the hinge-2's anchor on its second body by the offset (in that
// body's frame). The library sets both anchors together, so the second body
// is moved by the opposite offset and both anchors are set at the first
// body's anchor: the second body's anchor then lies at its old place plus
// the offset, as if the joint had pulled it there.
int JointTranslate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 4);
    JointKind kind{};
    dJointID joint = JointArg(app, L, &kind);
    CCheckedArgs args(L);
    const math::Vec3 offset = args.Vector(2);
    if (!joint || kind != JointKind::Hinge2 || !args.Ok()) return NoResult(L);
    dBodyID body2 = dJointGetBody(joint, 1);
    if (!body2) {
        DebugTrace("JointTranslate: the hinge-2 joint has no second body to move.\n");
        return NoResult(L);
    }
    dVector3 anchor, shift;
    dJointGetHinge2Anchor(joint, anchor);
    dBodyVectorToWorld(body2, offset.x, offset.y, offset.z, shift);
    const dReal* p = dBodyGetPosition(body2);
    const dReal moved[3] = {p[0] - shift[0], p[1] - shift[1], p[2] - shift[2]};
    if (!IsWorldCoordinate(
            {static_cast<float>(moved[0]), static_cast<float>(moved[1]), static_cast<float>(moved[2])})) {
        args.Refuse("the second body would move beyond the world's bounds");
        return NoResult(L);
    }
    dBodySetPosition(body2, moved[0], moved[1], moved[2]);
    dJointSetHinge2Anchor(joint, anchor[0], anchor[1], anchor[2]);
    return NoResult(L);
}

constexpr luaL_Reg kMeshFunctions[] = {
    {"MeshCreate", MeshCreate},
    {"MeshPreCreateObject", MeshPreCreateObject},
    {"MeshDumpHierarchy", MeshDumpHierarchy},
    {"MeshPlayAnimation", MeshPlayAnimation},
    {"MeshLoadAnimation", MeshLoadAnimation},
    {"MeshEnableRender", MeshEnableRender},
    {"MeshEnableRenderShadow", MeshEnableRenderShadow},
    {"MeshEnableRenderAsArrow", MeshEnableRenderAsArrow},
    {"MeshEnableRenderAsSky", MeshEnableRenderAsSky},
    {"MeshSetPriority", MeshSetPriority},
    {"MeshSetTransform", MeshSetTransform},
    {"MeshReplaceTexture", MeshReplaceTexture},
    {"MeshForAllObjects", MeshForAllObjects},
    {"FrameRotate", FrameRotate},
    {"FrameTranslate", FrameTranslate},
    {"ObjectPreCreate", ObjectPreCreate},
    {"ObjectsCreate", ObjectsCreate},
    {"ObjectEnableCollision", ObjectSwitch<&CPhysicObject::EnableCollision>},
    {"ObjectEnableCollisionAlways", ObjectSwitch<&CPhysicObject::EnableCollisionAlways>},
    {"ObjectEnableCollisionWithTerrain", ObjectSwitch<&CPhysicObject::EnableCollisionWithTerrain>},
    {"ObjectEnableDynamic", ObjectSwitch<&CPhysicObject::EnableDynamic>},
    {"ObjectEnableRender", ObjectSwitch<&CPhysicObject::EnableRender>},
    {"ObjectGetAngularVel", ObjectGetAngularVel},
    {"ObjectIsInContactWithTerrain", ObjectIsInContactWithTerrain},
    {"ObjectSetDensity", ObjectFloat<&CPhysicObject::SetDensity>},
    {"ObjectSetFriction", ObjectFloat<&CPhysicObject::SetFriction, true>},
    {"ObjectSetInitialVelocities", ObjectSetInitialVelocities},
    {"ObjectSetLength", ObjectVector<&CPhysicObject::SetLength>},
    {"ObjectSetMassWheel", ObjectVector<&CPhysicObject::SetMassWheel>},
    {"ObjectSetPosition", ObjectVector<&CPhysicObject::SetPosition>},
    {"ObjectSetTransform", ObjectSetTransform},
    {"ObjectsMerge", ObjectsMerge},
    {"JointCreate", JointCreate},
    {"JointEnable", JointEnable},
    {"JointGetForce", JointGetForce},
    {"JointGetPos", JointGetPos},
    {"JointSetAxis", JointSetAxis},
    {"JointSetAnchor", JointSetAnchor},
    {"JointSetParam", JointSetParam},
    {"JointTranslate", JointTranslate},
};

}  // namespace

lua_CFunction FindMeshScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kMeshFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
