#include "Zandrift/scene/physic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/physicmesh.h"
#include "Zandrift/scene/physicobject.h"
#include "ode-ext/geomclasses.h"
#include "ode-ext/odelibrary.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/math/math.h"

namespace {

constexpr dReal kMaxAngularVelocity = 200;
constexpr dReal kMaxLinearVelocity = 8000;
constexpr int kObjectTableGrowStep = 2048;
constexpr int kRecordHeaderBytes = 12;
// Contacts bounce a little and use friction proportional to the normal force.
constexpr int kContactMode = dContactBounce | dContactApprox1_1 | dContactApprox1_2;
constexpr dReal kBounce = 0.1;
constexpr dReal kBounceVelocity = 1.0;
// The world's step in the library's precision.
constexpr dReal kWorldStep = 0.01;

// Where a pair's contacts go: the world they are made in and its contact
// group.
struct SContactTarget {
    CPhysic* physic;
    dWorldID world;
    dJointGroupID group;
};

// The world settings the scene's and the camera's worlds share.
void SetUpWorld(dWorldID world) {
    dWorldSetAutoDisableFlag(world, 1);
    dWorldSetAutoDisableTime(world, 1.0);
    dWorldSetAutoDisableSteps(world, 100);
    dWorldSetAutoDisableAngularThreshold(world, 10);
    dWorldSetAutoDisableLinearThreshold(world, 10);
    dWorldSetGravity(world, 0, 0, -981);
    dWorldSetCFM(world, 0.00001);
    dWorldSetERP(world, 0.2);
}

// The friction of a contact between two objects (either may be null). The
// unset friction on either side gives the largest float, which grips
// without bound yet stays finite: the solver multiplies the friction by the
// normal impulse, and an infinite friction times a zero impulse (a body
// leaving the ground) would be NaN and hold the body as if in contact.
float PairFriction(const CPhysicObject* o1, const CPhysicObject* o2) {
    if (o1 && o2) {
        if (o1->m_fFriction == kNoFriction || o2->m_fFriction == kNoFriction) return kNoFriction;
        // Halved first: the sum of two large frictions would overflow.
        return o1->m_fFriction / 2 + o2->m_fFriction / 2;
    }
    if (o1) return o1->m_fFriction;
    if (o2) return o2->m_fFriction;
    return kNoFriction;
}

// The library marks geometry transforms deprecated, but they are the one way
// to give a body several geoms at their own offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dGeomID WrapInTransform(dSpaceID space, dGeomID geom) {
    dGeomID transform = dCreateGeomTransform(space);
    dGeomTransformSetCleanup(transform, 1);
    dGeomTransformSetGeom(transform, geom);
    return transform;
}
dGeomID InnerGeom(dGeomID geom) {
    return dGeomGetClass(geom) == dGeomTransformClass ? dGeomTransformGetGeom(geom) : geom;
}
#pragma GCC diagnostic pop

bool IsTerrain(dGeomID geom) {
    return odeext::IsTerrainClass(dGeomGetClass(geom));
}

void MarkContact(CPhysicObject* object, CPhysicObject* partner) {
    if (!object) return;
    object->m_bInContact = 1;
    object->m_pContactPartner = partner;
}

// A contact that acts on the one-sided object alone, through its centre and
// without friction.
void MakeOneSided(dContact& contact, dBodyID body) {
    contact.surface.mu = 0;
    contact.surface.mode = dContactBounce;
    const dReal* p = dBodyGetPosition(body);
    for (int k = 0; k < 3; ++k)
        contact.geom.pos[k] = p[k];
}

void ReportRecordProblem(const std::string& file, const char* problem) {
    char text[512];
    FormatString(text, sizeof text, "The physics record \"%s\" %s.", file.c_str(), problem);
    DebugTrace("%s\n", text);
    platform::ShowMessage("Physics record", text);
}

// Limits of what playback can apply. Beyond kMaxRecordedCoordinate float
// positions no longer resolve a unit, and the collision space's integer
// cells overflow. A quaternion is normalised when applied, and two are
// interpolated in float: its length must stay well away from zero and its
// squares well inside the float range.
constexpr float kMaxRecordedCoordinate = 1e7f;
constexpr double kMinQuaternionSquaredLength = 1e-6;
constexpr double kMaxQuaternionSquaredLength = 1e6;

bool IsPlayablePose(const SPoseRecord& r) {
    double squaredLength = 0;
    for (float f : r.q) {
        if (!std::isfinite(f)) return false;
        squaredLength += static_cast<double>(f) * f;
    }
    for (float f : r.position)
        if (!(std::fabs(f) <= kMaxRecordedCoordinate)) return false;
    return squaredLength >= kMinQuaternionSquaredLength && squaredLength <= kMaxQuaternionSquaredLength;
}

// Recorded random numbers replace the runtime generator's, 0..32767.
bool IsRecordedRandom(std::int32_t value) {
    return value >= 0 && value <= 32767;
}

std::uint32_t FloatBitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const std::string& in, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    return v;
}

bool ContinuityOf(const SPoseRecord& record) {
    return (FloatBitsOf(record.position[0]) & 1u) != 0;
}

// A collider can hand back a contact it could not work out: a sphere on a
// triangle mesh's edge can get a depth that is not a number. One such
// contact turns the solver's velocities, then the bodies' orientations,
// into non-numbers, and the physics library stops the program. Contacts
// whose depth, position or normal is not finite (or whose normal has no
// length) are dropped; the rest keep their order.
int KeepSoundContacts(dContact* contacts, int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const dContactGeom& g = contacts[i].geom;
        const dReal normal =
            g.normal[0] * g.normal[0] + g.normal[1] * g.normal[1] + g.normal[2] * g.normal[2];
        const bool sound = std::isfinite(g.depth) && std::isfinite(g.pos[0] + g.pos[1] + g.pos[2]) &&
                           std::isfinite(normal) && normal > 0.25;
        if (!sound) continue;
        if (kept != i) contacts[kept].geom = g;
        ++kept;
    }
    return kept;
}

}  // namespace

// ---- World ------------------------------------------------------------------

CPhysic::CPhysic() = default;

CPhysic::~CPhysic() {
    Destroy();
}

void CPhysic::Create(CPhysicHost* application) {
    Destroy();
    odeext::InitLibrary();
    dInitODE2(0);
    // The solver shuffles its constraints with the library's one random
    // state: every world starts it afresh, so a scene steps the same way
    // whatever ran before it in the program (key and physics replays).
    dRandSetSeed(0);
    m_pApplication = application;
    m_World = dWorldCreate();
    m_Space = dHashSpaceCreate(nullptr);
    m_ContactGroup = dJointGroupCreate(0);
    m_nRingIndex = 0;
    SetUpWorld(m_World);
    CreateCameraWorld();
    m_fDefaultDensity = 0.001f;
    m_fDepthLimit = 10.0f;
    for (dJointGroupID& group : m_JointGroups)
        group = dJointGroupCreate(0);
    m_JointEmulator = std::make_unique<odeext::JointEmulator>(m_World);
    m_Objects.SetSize(0, kObjectTableGrowStep);
    m_fAccumulator = 0;
    m_bObjectCollisions = 1;
    m_bHalted = false;
    m_bCreated = 1;
}

void CPhysic::Destroy() {
    if (!m_bCreated) return;
    StopRecord();
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        if (m_Objects[i]) m_Objects[i]->ForgetWorld();
    }
    m_Objects.SetSize(0);
    DestroyCameraWorld();
    m_JointEmulator.reset();
    dJointGroupDestroy(m_ContactGroup);
    for (dJointGroupID& group : m_JointGroups) {
        dJointGroupDestroy(group);
        group = nullptr;
    }
    dSpaceDestroy(m_Space);
    dWorldDestroy(m_World);
    m_Bodies.clear();
    dCloseODE();
    m_ContactGroup = nullptr;
    m_Space = nullptr;
    m_World = nullptr;
    m_bCreated = 0;
}

int CPhysic::AddObject(CPhysicObject* object) {
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        if (!m_Objects[i]) {
            m_Objects[i] = object;
            return i;
        }
    }
    const int index = m_Objects.GetSize();
    m_Objects.SetAtGrow(index, object);
    return index;
}

void CPhysic::RemoveObject(CPhysicObject* object) {
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        CPhysicObject*& slot = m_Objects[i];
        if (slot == object) slot = nullptr;
        // A partner of the last step must not outlive the object.
        if (slot && slot->m_pContactPartner == object) slot->m_pContactPartner = nullptr;
    }
}

dJointGroupID CPhysic::GetJointGroup(int index) const {
    if (index < 0 || index >= kJointGroups) return nullptr;
    return m_JointGroups[index];
}

void CPhysic::EmptyJointGroup(int index) {
    dJointGroupID group = GetJointGroup(index);
    if (!group) return;
    m_JointEmulator->EmptyGroup(group);
}

namespace {

// A world property outside what the world can take is traced and ignored.
bool CheckWorldProperty(bool valid, const char* name, float value) {
    if (!valid) DebugTrace("The physics world keeps its %s: %g cannot be used.\n", name, value);
    return valid;
}

}  // namespace

bool CPhysic::SetGravity(float z) {
    if (!CheckWorldProperty(std::isfinite(z), "gravity", z)) return false;
    if (!m_World) return true;
    dWorldSetGravity(m_World, 0, 0, z);
    dWorldSetGravity(m_CameraWorld, 0, 0, z);
    return true;
}

// A negative constraint-force mixing makes the solver's matrix indefinite.
bool CPhysic::SetCFM(float cfm) {
    if (!CheckWorldProperty(std::isfinite(cfm) && cfm >= 0, "CFM", cfm)) return false;
    if (!m_World) return true;
    dWorldSetCFM(m_World, cfm);
    dWorldSetCFM(m_CameraWorld, cfm);
    return true;
}

// An error reduction above 1 overshoots every joint error each step, and the
// bodies fly apart within a few frames.
bool CPhysic::SetERP(float erp) {
    if (!CheckWorldProperty(erp >= 0 && erp <= 1, "ERP", erp)) return false;
    if (!m_World) return true;
    dWorldSetERP(m_World, erp);
    dWorldSetERP(m_CameraWorld, erp);
    return true;
}

// ---- The camera's world ---------------------------------------------------------

void CPhysic::CreateCameraWorld() {
    m_CameraWorld = dWorldCreate();
    SetUpWorld(m_CameraWorld);
    m_CameraSpace = dSimpleSpaceCreate(nullptr);
    m_CameraContactGroup = dJointGroupCreate(0);
    m_CameraJointGroup = dJointGroupCreate(0);
    m_CameraJointEmulator = std::make_unique<odeext::JointEmulator>(m_CameraWorld);
}

void CPhysic::DestroyCameraWorld() {
    m_CameraJointEmulator.reset();
    dJointGroupDestroy(m_CameraContactGroup);
    dJointGroupDestroy(m_CameraJointGroup);
    dSpaceDestroy(m_CameraSpace);
    dWorldDestroy(m_CameraWorld);
    m_CameraContactGroup = m_CameraJointGroup = nullptr;
    m_CameraSpace = nullptr;
    m_CameraWorld = nullptr;
}

std::optional<CPhysic::SCameraMotors> CPhysic::MoveToCameraWorld(CPhysicObject& object, dJointID linear,
                                                                 dJointID angular) {
    const dBodyID old = object.m_Body;
    if (!m_bCreated || !old || dBodyGetWorld(old) != m_World || object.m_bMerged) return std::nullopt;
    const dBodyID body = CreateBody(m_CameraWorld);
    dMass mass;
    dBodyGetMass(old, &mass);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, dBodyGetPosition(old)[0], dBodyGetPosition(old)[1], dBodyGetPosition(old)[2]);
    dBodySetQuaternion(body, dBodyGetQuaternion(old));
    const dReal* v = dBodyGetLinearVel(old);
    dBodySetLinearVel(body, v[0], v[1], v[2]);
    const dReal* w = dBodyGetAngularVel(old);
    dBodySetAngularVel(body, w[0], w[1], w[2]);
    dBodySetData(body, &object);
    if (object.m_Geom) {
        dSpaceRemove(dGeomGetSpace(object.m_Geom), object.m_Geom);
        dSpaceAdd(m_CameraSpace, object.m_Geom);
        dGeomSetBody(object.m_Geom, body);
    }
    object.m_Body = body;
    object.EnableOneSidedContact(1);

    SCameraMotors copies;
    for (auto [from, to] : {std::pair{linear, &copies.linear}, std::pair{angular, &copies.angular}}) {
        if (!from || dJointGetBody(from, 0) != old || dJointGetBody(from, 1)) continue;
        *to = m_CameraJointEmulator->CreateMotorCopy(from, m_CameraJointGroup, body, nullptr);
        dJointDisable(from);
    }
    dBodySetData(old, nullptr);
    dBodyDisable(old);
    return copies;
}

// The camera's world takes its step with the random state put back after
// it, so that what it draws never reaches the scene's next step.
void CPhysic::StepCameraWorld() {
    m_CameraJointEmulator->Update(m_CameraContactGroup);
    const unsigned long seed = dRandGetSeed();
    dWorldQuickStep(m_CameraWorld, kWorldStep);
    dRandSetSeed(seed);
    dJointGroupEmpty(m_CameraContactGroup);
}

// ---- Collision ----------------------------------------------------------------

int CountContactsKept(const dVector3* normals, int n) {
    int count = n;
    for (int i = n - 1; i >= 0; --i) {
        for (int j = 0; j <= i - 2; ++j) {
            const dReal dot =
                normals[i][0] * normals[j][0] + normals[i][1] * normals[j][1] + normals[i][2] * normals[j][2];
            if (dot < 0) {
                --count;
                break;
            }
        }
    }
    return count;
}

int CPhysic::PrepareContacts(dGeomID geom1, dGeomID geom2, SPairContacts& out) {
    out.count = 0;
    dBodyID b1 = dGeomGetBody(geom1);
    dBodyID b2 = dGeomGetBody(geom2);
    auto* o1 = static_cast<CPhysicObject*>(dGeomGetData(geom1));
    auto* o2 = static_cast<CPhysicObject*>(dGeomGetData(geom2));
    if (!b1 && !b2) return 0;
    const bool always = (o1 && o1->m_bCollideAlways) || (o2 && o2->m_bCollideAlways);
    if (!always && b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return 0;
    const bool terrain1 = IsTerrain(geom1);
    const bool terrain2 = IsTerrain(geom2);
    if (terrain1 && o2 && !o2->m_bCollideWithTerrain) return 0;
    if (terrain2 && o1 && !o1->m_bCollideWithTerrain) return 0;

    const int n = KeepSoundContacts(out.contact, dCollide(geom1, geom2, SPairContacts::kMaxContacts,
                                                          &out.contact[0].geom, sizeof(dContact)));
    if (n <= 0) return 0;

    dVector3 normals[SPairContacts::kMaxContacts];
    dReal sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const dContactGeom& g = out.contact[i].geom;
        for (int k = 0; k < 3; ++k) {
            normals[i][k] = g.normal[k];
            sum[k] += g.depth * g.normal[k];
        }
    }
    const int kept = CountContactsKept(normals, n);
    const dReal summed = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    const dReal mu = PairFriction(o1, o2);

    // Terrain contacts are marked whether or not they get joints.
    if (terrain1 && o2) o2->m_bTerrainContact = 1;
    if (terrain2 && o1) o1->m_bTerrainContact = 1;
    const bool mesh =
        dGeomGetClass(InnerGeom(geom1)) == dTriMeshClass || dGeomGetClass(InnerGeom(geom2)) == dTriMeshClass;
    if (!m_bObjectCollisions && !terrain1 && !terrain2 && !mesh) return 0;
    const bool oneSided1 = o1 && o1->m_bOneSidedContact && b1;
    const bool oneSided2 = o2 && o2->m_bOneSidedContact && b2;
    // A one-sided object (the camera's ball) acts on nothing, so what it
    // touches is not in contact: a rider it brushes does not crash.
    if (!oneSided2) MarkContact(o1, o2);
    if (!oneSided1) MarkContact(o2, o1);

    out.body1 = b1;
    out.body2 = b2;
    if (oneSided1) out.body2 = nullptr;
    if (oneSided2) out.body1 = nullptr;
    for (int i = 0; i < kept; ++i) {
        dContact& c = out.contact[i];
        if (m_fDepthLimit < summed) c.geom.depth = c.geom.depth * m_fDepthLimit / summed;
        c.surface = dSurfaceParameters{};
        c.surface.mode = kContactMode;
        c.surface.mu = mu;
        c.surface.bounce = kBounce;
        c.surface.bounce_vel = kBounceVelocity;
        if (oneSided1) MakeOneSided(c, b1);
        if (oneSided2) MakeOneSided(c, b2);
    }
    out.count = kept;
    return kept;
}

void CPhysic::NearCallback(void* data, dGeomID geom1, dGeomID geom2) {
    const auto& target = *static_cast<const SContactTarget*>(data);
    // One array reused for every pair of the step: nothing allocated per pair.
    static thread_local SPairContacts pair;
    const int n = target.physic->PrepareContacts(geom1, geom2, pair);
    // A joint holds bodies of its own world only.
    const auto own = [&target](dBodyID body) {
        return body && dBodyGetWorld(body) == target.world ? body : nullptr;
    };
    for (int i = 0; i < n; ++i) {
        dJointID joint = dJointCreateContact(target.world, target.group, &pair.contact[i]);
        dJointAttach(joint, own(pair.body1), own(pair.body2));
    }
}

// ---- Stepping -------------------------------------------------------------------

void ClampVector(dReal* vector, dReal limit) {
    for (int k = 0; k < 3; ++k) {
        if (vector[k] > limit) vector[k] = limit;
        if (vector[k] < -limit) vector[k] = -limit;
    }
}

namespace {

// Every component of the n-vector within [-limit, limit] (not a NaN).
bool IsWithin(const dReal* v, int n, dReal limit) {
    for (int k = 0; k < n; ++k)
        if (!(std::fabs(v[k]) <= limit)) return false;
    return true;
}

bool IsSaneBody(dBodyID body) {
    return IsWithin(dBodyGetPosition(body), 3, CPhysic::kMaxWorldCoordinate) &&
           IsWithin(dBodyGetQuaternion(body), 4, 2) &&
           IsWithin(dBodyGetLinearVel(body), 3, CPhysic::kMaxWorldSpeed) &&
           IsWithin(dBodyGetAngularVel(body), 3, CPhysic::kMaxWorldSpeed);
}

}  // namespace

bool CPhysic::IsSanePose(const math::Matrix& pose) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!(std::fabs(pose[row][column]) <= kMaxWorldCoordinate)) return false;
    return true;
}

bool CPhysic::HasWholeAxes(const math::Matrix& pose) {
    const math::Vec3 x = math::MatrixRow(pose, 0), y = math::MatrixRow(pose, 1), z = math::MatrixRow(pose, 2);
    // The volume the axes span against the volume of a box of their lengths:
    // 1 for perpendicular axes, 0 for a flat or doubled set.
    const double box = static_cast<double>(math::Vec3Length(x)) * math::Vec3Length(y) * math::Vec3Length(z);
    const double volume = std::fabs(static_cast<double>(math::Vec3Dot(math::Vec3Cross(x, y), z)));
    constexpr double kMinSpan = 1e-3;
    return box > 0 && volume >= kMinSpan * box;
}

dBodyID CPhysic::FindInsaneBody() const {
    const auto insane =
        std::find_if(m_Bodies.begin(), m_Bodies.end(), [](dBodyID b) { return !IsSaneBody(b); });
    return insane == m_Bodies.end() ? nullptr : *insane;
}

// Every body of an object goes back to its object's pose of the last sound
// step (the objects' matrices are only updated after a whole frame's
// steps); a body no object holds any more (its object was deleted, its
// joints keep it) goes to the origin when it is wild. All rest, so that
// nothing reads a wild state from the bodies while the physics stands
// still.
void CPhysic::Halt(dBodyID culprit) {
    m_bHalted = true;
    m_fAccumulator = 0;
    const dReal* p = dBodyGetPosition(culprit);
    char text[512];
    FormatString(text, sizeof text,
                 "A body of the physics went beyond the world's bounds (at %g, %g, %g): the settings of the "
                 "scene's world or joints cannot be solved. The physics is stopped until the scene is made "
                 "again.",
                 p[0], p[1], p[2]);
    DebugTrace("%s\n", text);
    platform::ShowMessage("Physics", text);
    for (dBodyID body : m_Bodies) {
        if (!IsSaneBody(body)) {
            dBodySetPosition(body, 0, 0, 0);
            const dQuaternion identity = {1, 0, 0, 0};
            dBodySetQuaternion(body, identity);
        }
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
    }
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        CPhysicObject* o = m_Objects[i];
        if (o && o->m_Body) o->SetTransform(o->m_World, 1, 0, 0, 0);
    }
}

dBodyID CPhysic::CreateBody(dWorldID world) {
    const dBodyID body = dBodyCreate(world);
    m_Bodies.push_back(body);
    return body;
}

void CPhysic::DestroyBody(dBodyID body) {
    m_Bodies.erase(std::remove(m_Bodies.begin(), m_Bodies.end(), body), m_Bodies.end());
    dBodyDestroy(body);
}

void CPhysic::Step(float dt) {
    if (!m_bCreated || m_bHalted) return;
    m_nRingIndex = (m_nRingIndex + 1) % kRingSize;
    // Every object's contact fields describe the latest world step only.
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        if (m_Objects[i]) m_Objects[i]->ClearContacts();
    }
    if (m_nRecordState != kPlaying) {
        for (int i = 0; i < m_Objects.GetSize(); ++i) {
            CPhysicObject* o = m_Objects[i];
            if (!o || !o->m_Body) continue;
            dReal v[3];
            std::memcpy(v, dBodyGetAngularVel(o->m_Body), sizeof v);
            ClampVector(v, kMaxAngularVelocity);
            dBodySetAngularVel(o->m_Body, v[0], v[1], v[2]);
            std::memcpy(v, dBodyGetLinearVel(o->m_Body), sizeof v);
            ClampVector(v, kMaxLinearVelocity);
            dBodySetLinearVel(o->m_Body, v[0], v[1], v[2]);
        }
        m_fAccumulator += dt;
        SContactTarget scene{this, m_World, m_ContactGroup};
        SContactTarget camera{this, m_CameraWorld, m_CameraContactGroup};
        while (kFixedStep < m_fAccumulator) {
            // Both worlds' contacts are found before either moves.
            dSpaceCollide(m_Space, &scene, &CPhysic::NearCallback);
            dSpaceCollide2(reinterpret_cast<dGeomID>(m_CameraSpace), reinterpret_cast<dGeomID>(m_Space),
                           &camera, &CPhysic::NearCallback);
            m_JointEmulator->Update(m_ContactGroup);
            dWorldQuickStep(m_World, kWorldStep);
            dJointGroupEmpty(m_ContactGroup);
            StepCameraWorld();
            m_fAccumulator -= kFixedStep;
            // Checked before the next collision: the collision space is
            // where a body gone wild ends the program.
            if (const dBodyID culprit = FindInsaneBody()) {
                Halt(culprit);
                return;
            }
        }
    }
    if (m_nRecordState == kRecording) RecordBlock();
    if (m_nRecordState == kPlaying) PlayBlock();
    UpdateObjectsFromBodies();
    m_fLastStepTime = dt;
}

void CPhysic::UpdateObjectsFromBodies() {
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        CPhysicObject* o = m_Objects[i];
        if (!o || !o->m_Body) continue;
        const dReal* p = dBodyGetPosition(o->m_Body);
        o->m_Ring[m_nRingIndex] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                   static_cast<float>(p[2])};
        math::Matrix body;
        OdeToMatrix(&body, dBodyGetRotation(o->m_Body), p);
        o->SetTransform(o->GetBodyToFrame() * body, 0, 1, 1, 0);
    }
}

void CPhysic::ResetMeshObjects(const CPhysicMesh* mesh) {
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        CPhysicObject* o = m_Objects[i];
        if (!o || o->m_pMesh != mesh) continue;
        const math::Matrix& pose = o->m_pFrame ? o->m_pFrame->combined : o->m_Local;
        o->SetTransform(pose, 1, 1, 0, 0);
        o->ClearContacts();
    }
}

float CPhysic::GetTimeStep(float frameTime) const {
    if (m_nRecordState == kPlaying && m_bMakeVideo) return 2 * m_fLastStepTime;
    return frameTime;
}

// ---- Recording and playback ---------------------------------------------------------

template <class Fn>
void CPhysic::ForEachRecordedBody(Fn fn) const {
    for (int i = 0; i < m_Objects.GetSize(); ++i) {
        CPhysicObject* o = m_Objects[i];
        if (o && o->m_Body && o->m_bBodyOwner) {
            if (!fn(o)) return;
        }
    }
}

int CPhysic::CountRecordedBodies() const {
    int n = 0;
    ForEachRecordedBody([&n](CPhysicObject*) {
        ++n;
        return true;
    });
    return n;
}

void CPhysic::ClearRecordBuffers() {
    std::vector<SPoseRecord>().swap(m_Records);
    std::vector<std::int32_t>().swap(m_Randoms);
}

void CPhysic::StartRecording(const char* file) {
    StopRecord();
    m_RecordFileName = file ? file : "";
    m_Records.reserve(kMaxRecords);
    m_Randoms.reserve(kMaxRandoms);
    m_nRecordState = kRecording;
    m_nRecordCount = 0;
    m_nStepCounter = 0;
    m_nRecordsPerBlock = 0;
    m_nRandomCount = 0;
}

void CPhysic::RecordBlock() {
    if (m_nStepCounter % 2 == 0) {
        const int blockStart = static_cast<int>(m_Records.size());
        const std::uint32_t continuity = m_bContinuity ? 1u : 0u;
        bool full = false;
        ForEachRecordedBody([&](CPhysicObject* o) {
            const dReal* q = dBodyGetQuaternion(o->m_Body);
            const dReal* p = dBodyGetPosition(o->m_Body);
            SPoseRecord r;
            for (int k = 0; k < 4; ++k)
                r.q[k] = static_cast<float>(q[k]);
            for (int k = 0; k < 3; ++k)
                r.position[k] = static_cast<float>(p[k]);
            r.position[0] = std::bit_cast<float>((FloatBitsOf(r.position[0]) & ~1u) | continuity);
            m_Records.push_back(r);
            full = static_cast<int>(m_Records.size()) >= kMaxRecords;
            return !full;
        });
        const int inBlock = static_cast<int>(m_Records.size()) - blockStart;
        if (full) {
            StopRecord();
            return;
        }
        // Blocks of different sizes could never be played back in step: a
        // change of the recorded bodies ends the recording there.
        if (blockStart > 0 && inBlock != m_nRecordsPerBlock) {
            DebugTrace("Physics recording stopped: the number of bodies changed from %d to %d.\n",
                       m_nRecordsPerBlock, inBlock);
            m_Records.resize(blockStart);
            StopRecord();
            return;
        }
        m_nRecordsPerBlock = inBlock;
        m_bContinuity = 1;
    }
    ++m_nStepCounter;
}

bool CPhysic::WriteRecordFile() const {
    std::string bytes;
    bytes.reserve(kRecordHeaderBytes + m_Records.size() * sizeof(SPoseRecord) + m_Randoms.size() * 4);
    PutU32(bytes, static_cast<std::uint32_t>(m_nRecordCount));
    PutU32(bytes, static_cast<std::uint32_t>(m_nRecordsPerBlock));
    PutU32(bytes, static_cast<std::uint32_t>(m_Randoms.size()));
    for (const SPoseRecord& r : m_Records) {
        for (float f : r.q)
            PutU32(bytes, FloatBitsOf(f));
        for (float f : r.position)
            PutU32(bytes, FloatBitsOf(f));
    }
    for (std::int32_t v : m_Randoms)
        PutU32(bytes, static_cast<std::uint32_t>(v));
    return platform::WriteFileAtomic(m_RecordFileName, bytes);
}

void CPhysic::StopRecord() {
    if (m_nRecordState == kRecording && !m_Records.empty()) {
        m_nRecordCount = static_cast<int>(m_Records.size());
        if (!WriteRecordFile()) ReportRecordProblem(m_RecordFileName, "could not be written");
    }
    ClearRecordBuffers();
    m_nRecordState = kIdle;
}

bool CPhysic::ReadRecordFile(const char* file) {
    std::string bytes;
    if (!platform::ReadFileBytes(file, bytes)) {
        ReportRecordProblem(file, "cannot be opened");
        return false;
    }
    if (bytes.size() < kRecordHeaderBytes) {
        ReportRecordProblem(file, "is too short to be a physics record");
        return false;
    }
    const auto n = static_cast<std::int32_t>(GetU32(bytes, 0));
    const auto p = static_cast<std::int32_t>(GetU32(bytes, 4));
    const auto r = static_cast<std::int32_t>(GetU32(bytes, 8));
    if (p <= 0 || n < p || n > kMaxRecords || r < 0 || r > kMaxRandoms) {
        ReportRecordProblem(file, "has counts no recording can have");
        return false;
    }
    const std::size_t expected = kRecordHeaderBytes + static_cast<std::size_t>(n) * sizeof(SPoseRecord) +
                                 static_cast<std::size_t>(r) * 4;
    if (bytes.size() != expected) {
        ReportRecordProblem(file, bytes.size() < expected ? "is truncated" : "has data beyond its records");
        return false;
    }
    if (p != CountRecordedBodies()) {
        char problem[160];
        FormatString(problem, sizeof problem, "holds %d bodies per step, but this scene has %d", p,
                     CountRecordedBodies());
        ReportRecordProblem(file, problem);
        return false;
    }
    m_Records.resize(n);
    std::size_t at = kRecordHeaderBytes;
    for (SPoseRecord& rec : m_Records) {
        for (float& f : rec.q) {
            f = std::bit_cast<float>(GetU32(bytes, at));
            at += 4;
        }
        for (float& f : rec.position) {
            f = std::bit_cast<float>(GetU32(bytes, at));
            at += 4;
        }
    }
    m_Randoms.resize(r);
    for (std::int32_t& v : m_Randoms) {
        v = static_cast<std::int32_t>(GetU32(bytes, at));
        at += 4;
    }
    // Every pose is checked before any is applied: a rotation of zero length
    // or a value that is not a number would stop the physics library.
    if (!std::all_of(m_Records.begin(), m_Records.end(), IsPlayablePose)) {
        ReportRecordProblem(file,
                            "holds a pose that is not a number, too far out or a rotation without length");
        return false;
    }
    if (!std::all_of(m_Randoms.begin(), m_Randoms.end(), IsRecordedRandom)) {
        ReportRecordProblem(file, "holds random numbers outside 0 to 32767");
        return false;
    }
    m_nRecordCount = n;
    m_nRecordsPerBlock = p;
    return true;
}

bool CPhysic::StartPlaying(const char* file) {
    StopRecord();
    m_RecordFileName = file ? file : "";
    m_bMakeVideo = 0;
    if (!ReadRecordFile(m_RecordFileName.c_str())) {
        ClearRecordBuffers();
        return false;
    }
    DebugTrace("Record %d %d.\n", m_nRecordCount, m_nRecordsPerBlock);
    m_nRecordState = kPlaying;
    m_nStepCounter = 0;
    m_nRandomCount = 0;
    m_bRandomsExhaustedTraced = false;
    return true;
}

bool CPhysic::StartPlayingAndMakeVideo(const char* file) {
    if (!StartPlaying(file)) return false;
    m_bMakeVideo = 1;
    return true;
}

void CPhysic::PlayBlock() {
    const int base = (m_nStepCounter / 2) * m_nRecordsPerBlock;
    const float f = (m_nStepCounter % 2) / 2.0f;
    int k = 0;
    bool ended = false;
    ForEachRecordedBody([&](CPhysicObject* o) {
        if (base + m_nRecordsPerBlock + k >= m_nRecordCount) {
            ended = true;
            return false;
        }
        const SPoseRecord& current = m_Records[base + k];
        const SPoseRecord& next = m_Records[base + m_nRecordsPerBlock + k];
        SPoseRecord pose = next;
        if (ContinuityOf(next)) {
            for (int c = 0; c < 3; ++c)
                pose.position[c] = current.position[c] + (next.position[c] - current.position[c]) * f;
            // The four stored floats in their stored order: slerp does not
            // care which of them is the scalar part.
            const math::Quat a{current.q[0], current.q[1], current.q[2], current.q[3]};
            const math::Quat b{next.q[0], next.q[1], next.q[2], next.q[3]};
            const math::Quat s = f == 0 ? a : math::QuaternionSlerp(a, b, f);
            pose.q[0] = s.x;
            pose.q[1] = s.y;
            pose.q[2] = s.z;
            pose.q[3] = s.w;
        }
        const dQuaternion q = {pose.q[0], pose.q[1], pose.q[2], pose.q[3]};
        dBodySetQuaternion(o->m_Body, q);
        dBodySetPosition(o->m_Body, pose.position[0], pose.position[1], pose.position[2]);
        ++k;
        return true;
    });
    if (ended) {
        StopRecord();
        return;
    }
    if (f == 0 && m_bMakeVideo && m_pApplication)
        m_pApplication->RequestScreenshot("Video\\Frame", true, 400, 300);
    ++m_nStepCounter;
}

int CPhysic::Rand() {
    if (m_nRandomCount >= kMaxRandoms) return platform::rand();
    if (m_nRecordState == kRecording) {
        const int value = platform::rand();
        m_Randoms.push_back(value);
        ++m_nRandomCount;
        return value;
    }
    if (m_nRecordState == kPlaying) {
        if (m_nRandomCount < static_cast<int>(m_Randoms.size())) return m_Randoms[m_nRandomCount++];
        if (!m_bRandomsExhaustedTraced) {
            DebugTrace("The physics record holds no more random numbers; drawing fresh ones.\n");
            m_bRandomsExhaustedTraced = true;
        }
        return platform::rand();
    }
    return platform::rand();
}

// ---- Angles and contacts ----------------------------------------------------------

void QuaternionToEuler(float angles[3], const math::Quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float s = 2 * (x * z - w * y);
    if (std::fabs(s) <= 0.999999f) {
        angles[0] = std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z);
        angles[1] = std::asin(-s);
        angles[2] = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
        return;
    }
    // Looking straight up or down: the turn about x folds into the one about z.
    angles[0] = 0;
    angles[1] = -1.5707964f * s / std::fabs(s);
    angles[2] = std::atan2(-2 * (x * y - w * z), -s * 2 * (x * z + w * y));
}

math::Quat EulerToQuaternion(float a, float b, float c) {
    const float ca = std::cos(a / 2), sa = std::sin(a / 2);
    const float cb = std::cos(b / 2), sb = std::sin(b / 2);
    const float cc = std::cos(c / 2), sc = std::sin(c / 2);
    return {sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
            ca * cb * cc + sa * sb * sc};
}

int CompareContactsByDepth(const void* a, const void* b) {
    const dReal da = static_cast<const dContact*>(a)->geom.depth;
    const dReal db = static_cast<const dContact*>(b)->geom.depth;
    if (da > db) return -1;
    if (db > da) return 1;
    return 0;
}

// ---- Merging objects into one body ---------------------------------------------------

namespace {

void ReportMergeProblem(const char* problem, int index) {
    char text[512];
    FormatString(text, sizeof text, "Objects cannot be merged: object %d %s. Nothing was changed.", index + 1,
                 problem);
    DebugTrace("%s\n", text);
    platform::ShowMessage("ObjectsMerge", text);
}

}  // namespace

bool CPhysic::CheckMergeable(std::span<CPhysicObject* const> objects) const {
    if (!m_bCreated) {
        ReportMergeProblem("has no physics world", 0);
        return false;
    }
    if (objects.empty()) {
        ReportMergeProblem("is missing (no objects were given)", 0);
        return false;
    }
    std::vector<dBodyID> bodies;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        const CPhysicObject* o = objects[k];
        const int index = static_cast<int>(k);
        const char* problem = nullptr;
        if (!o)
            problem = "does not exist";
        else if (!o->m_bCreated || !o->m_pApplication || &o->m_pApplication->GetPhysic() != this)
            problem = "is not created in this physics world";
        else if (o->m_bMerged)
            problem = "is merged already";
        else if (!o->m_Body)
            problem = "has no body";
        else if (dBodyGetWorld(o->m_Body) != m_World)
            problem = "rides the camera's world (its joints cannot move to the scene's)";
        else if (!o->m_Geom)
            problem = "has no geom";
        else if (std::find(objects.begin(), objects.begin() + index, o) != objects.begin() + index)
            problem = "is listed twice";
        else if (std::find(bodies.begin(), bodies.end(), o->m_Body) != bodies.end())
            problem = "shares its body with an object listed before it";
        if (problem) {
            ReportMergeProblem(problem, index);
            return false;
        }
        bodies.push_back(o->m_Body);
    }
    dJointType refused = dJointTypeNone;
    if (!odeext::CanMoveJoints(bodies, &refused)) {
        char problem[160];
        FormatString(problem, sizeof problem,
                     "has a joint (physics type %d) that cannot move to a shared body",
                     static_cast<int>(refused));
        ReportMergeProblem(problem, 0);
        return false;
    }
    return true;
}

bool CPhysic::MergeObjects(std::span<CPhysicObject* const> objects) {
    if (!CheckMergeable(objects)) return false;
    dBodyID shared = CreateBody(m_World);
    dMass total;
    dMassSetZero(&total);
    std::vector<dBodyID> oldBodies;
    std::vector<dGeomID> transforms;
    for (CPhysicObject* o : objects) {
        dMass mass;
        dBodyGetMass(o->m_Body, &mass);
        oldBodies.push_back(o->m_Body);
        math::Matrix pose;
        o->GetBodyMatrix(&pose);
        dMatrix3 R;
        dVector3 p;
        MatrixToOde(pose, R, p);

        dGeomID geom = o->m_Geom;
        const bool enabled = dGeomIsEnabled(geom) != 0;
        dGeomSetBody(geom, nullptr);
        if (dSpaceID space = dGeomGetSpace(geom)) dSpaceRemove(space, geom);
        dGeomID transform = WrapInTransform(m_Space, geom);
        dGeomSetData(transform, o);
        dGeomSetBody(transform, shared);
        if (!enabled) dGeomDisable(transform);
        dGeomSetPosition(geom, p[0], p[1], p[2]);
        dGeomSetRotation(geom, R);
        transforms.push_back(transform);

        dMassRotate(&mass, R);
        dMassTranslate(&mass, p[0], p[1], p[2]);
        dMassAdd(&total, &mass);
    }
    // The body sits at the centre of mass, so its mass is centred on it.
    const dReal c[3] = {total.c[0], total.c[1], total.c[2]};
    dBodySetPosition(shared, c[0], c[1], c[2]);
    for (dGeomID transform : transforms) {
        dGeomID geom = InnerGeom(transform);
        const dReal* p = dGeomGetPosition(geom);
        dGeomSetPosition(geom, p[0] - c[0], p[1] - c[1], p[2] - c[2]);
    }
    dMassTranslate(&total, -c[0], -c[1], -c[2]);
    dBodySetMass(shared, &total);
    dBodySetData(shared, objects[0]);

    math::Matrix bodyPose;
    OdeToMatrix(&bodyPose, dBodyGetRotation(shared), dBodyGetPosition(shared));
    for (std::size_t k = 0; k < objects.size(); ++k) {
        CPhysicObject* o = objects[k];
        const math::Matrix frameToBody =
            bodyPose * math::MatrixInverse(o->m_World).value_or(math::MatrixIdentity());
        o->SetMerged(shared, transforms[k], frameToBody, k == 0 ? 1 : 0);
    }

    // Nothing may name the old bodies once they are gone.
    const int detached = odeext::MoveJointsToBody(oldBodies, shared);
    if (detached > 0)
        DebugTrace("ObjectsMerge: %d joint(s) between merged objects were detached and disabled.\n",
                   detached);
    if (m_pApplication) m_pApplication->OnBodiesMerged(oldBodies, shared);
    for (dBodyID body : oldBodies)
        DestroyBody(body);
    return true;
}
