// The `zd` functions that create bikes, hand them their objects, joints,
// meshes and tuning values, place them and start their training sets. Bike
// arguments count from 1 (table index = argument - 1); joint, mesh and
// object arguments count from 0.
#include <lua.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

namespace {

// The bike of argument 1; null (after the lookup box) for a bad number.
CBike* BikeArg(CZandrift* app, lua_State* L) {
    return app ? app->GetBike(ArgBikeIndex(L, 1)) : nullptr;
}

// The joint index of an argument; -1 (after the lookup box) when the joint
// table has no such joint.
int JointIndexArg(CZandrift* app, lua_State* L, int arg) {
    const int index = ArgInt(L, arg);
    return app->GetJoint(index) ? index : -1;
}

// A wheel joint's index, or -1 when its wheel shares a merged body: the
// bike could not tell the wheel from the objects merged with it.
int WheelJointArg(CZandrift* app, lua_State* L, int arg) {
    const int index = JointIndexArg(app, L, arg);
    if (index < 0) return -1;
    const dBodyID body = app->m_JointRecord[index].m_Body1;
    const auto* wheel = body ? static_cast<const CPhysicObject*>(dBodyGetData(body)) : nullptr;
    if (wheel && wheel->m_bMerged) {
        app->NotCreatedBox("Wheel (its body is merged with other objects)", __LINE__);
        return -1;
    }
    return index;
}

int BikeCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    const int kind = ArgInt(L, 1);
    const int number = ArgInt(L, 2);
    const char* name = luaL_checkstring(L, 3);
    const int index = app->CreateBike(kind);
    if (index >= 0) app->m_pBike[index]->SetIndexAndName(number, name);
    return PushNumber(L, index + 1);
}

int BikeGetCameraState(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0);
    const int index = app->m_nFollowedBike;
    if (index < 0 || index >= app->m_pBike.GetSize()) return PushNumber(L, CBike::kWaiting);
    const CBike* bike = app->m_pBike[index];
    return PushNumber(L, bike->TestCameraState() ? CBike::kCrashed : bike->GetStateValue());
}

int BikeInit(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    if (CBike* bike = BikeArg(app, L)) bike->CreateRiderJoints();
    return NoResult(L);
}

// Stores the objects of the frames (arguments 3 on) of the mesh (argument 2)
// from the entry `first` on; objects past the list's end are dropped.
void StoreObjects(CZandrift* app, lua_State* L, std::array<CPhysicObject*, CBike::kListSize>& list,
                  std::size_t first) {
    for (int arg = 3; arg <= lua_gettop(L) && first < list.size(); ++arg)
        if (CPhysicObject* object = app->GetObjectArg(L, 2, arg)) list[first++] = object;
}

std::size_t FirstEmpty(const std::array<CPhysicObject*, CBike::kListSize>& list) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), nullptr) - list.begin());
}

template <std::array<CPhysicObject*, CBike::kListSize> CBike::*List, bool Append>
int BikeStoreObjects(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2, 18);
    CBike* bike = BikeArg(app, L);
    if (!bike) return NoResult(L);
    auto& list = bike->*List;
    if (!Append) list.fill(nullptr);
    StoreObjects(app, L, list, FirstEmpty(list));
    return NoResult(L);
}

int BikeSetControlJoints(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2, 17);
    CBike* bike = BikeArg(app, L);
    if (!bike) return NoResult(L);
    bike->m_nControlJoint.fill(-1);
    std::size_t next = 0;
    for (int arg = 2; arg <= std::min(lua_gettop(L), 17); ++arg) {
        const int joint = JointIndexArg(app, L, arg);
        if (joint >= 0) bike->m_nControlJoint[next++] = joint;
    }
    return NoResult(L);
}

// The launch speed sets the bodies' velocities at a respawn.
int BikeSetRespawnParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3);
    CBike* bike = BikeArg(app, L);
    CCheckedArgs args(L);
    const float launch = args.Finite(2);
    const float respawn = args.Finite(3);
    if (!bike || !args.Ok()) return NoResult(L);
    bike->m_fLaunchSpeed = launch;
    bike->m_fRespawnSpeed = respawn;
    return NoResult(L);
}

// Values first .. first + count - 1 of a tuning block from the arguments
// starting at `arg`, each Bounded: the tuning values scale the forces,
// stops and frictions of every step.
template <std::size_t N>
void ReadValues(CCheckedArgs& args, std::array<float, N>& block, int first, int count, int arg) {
    for (int i = 0; i < count; ++i)
        block[first + i] = args.Bounded(arg + i);
}

int BikeSetParametersControlModelA(lua_State* L) {
    CZandrift* app = CheckArgs(L, 9);
    CBike* bike = BikeArg(app, L);
    CCheckedArgs args(L);
    decltype(CBike::m_fA) a{};
    ReadValues(args, a, 1, 8, 2);
    if (bike && args.Ok()) std::copy(a.begin() + 1, a.end(), bike->m_fA.begin() + 1);
    return NoResult(L);
}

// B1 .. B6 are the angular motor's stop ERPs (0 to 1), B24 and B25 the
// tyres' frictions (not negative).
int BikeSetParametersControlModelB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 30);
    CBike* bike = BikeArg(app, L);
    CCheckedArgs args(L);
    decltype(CBike::m_fB) b{};
    ReadValues(args, b, 1, 15, 2);
    ReadValues(args, b, 16, 10, 19);
    b[26] = args.Bounded(30);
    const auto isErp = [](float erp) { return erp >= 0 && erp <= 1; };
    if (!std::all_of(b.begin() + 1, b.begin() + 7, isErp))
        args.Refuse("B1 to B6 (stop ERPs) must lie from 0 to 1");
    if (!(b[24] >= 0 && b[25] >= 0)) args.Refuse("B24 and B25 (frictions) must not be negative");
    if (!bike || !args.Ok()) return NoResult(L);
    std::copy(b.begin() + 1, b.end(), bike->m_fB.begin() + 1);
    bike->m_nBJoint = JointIndexArg(app, L, 29);
    return NoResult(L);
}

int BikeSetReferenceObjectAndJoints(lua_State* L) {
    CZandrift* app = CheckArgs(L, 11);
    CBike* bike = BikeArg(app, L);
    CCheckedArgs args(L);
    const float headLimit = args.Finite(9);
    if (!bike || !args.Ok()) return NoResult(L);
    bike->m_pBikeObject = app->GetObjectArg(L, 2);
    bike->m_nFrontWheelJoint = WheelJointArg(app, L, 4);
    bike->m_nForkJoint = JointIndexArg(app, L, 5);
    bike->m_nRearWheelJoint = WheelJointArg(app, L, 6);
    bike->m_pHeadObject = app->GetObjectArg(L, 7);
    bike->m_fHeadCrashLimit = headLimit;
    bike->m_pRiderObject = app->GetObjectArg(L, 10);
    return NoResult(L);
}

int BikeSetAnimatedCharacterJoint(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    CBike* bike = BikeArg(app, L);
    // The gain times the steering is the joint's stop.
    CCheckedArgs args(L);
    const float gain = args.Bounded(3);
    if (!bike || !args.Ok()) return NoResult(L);
    bike->m_nCharacterJoint = JointIndexArg(app, L, 2);
    bike->m_fCharacterGain = gain;
    bike->m_fCharacterUnused = {ArgFloat(L, 4), ArgFloat(L, 5)};
    return NoResult(L);
}

int BikeSetMeshesAndFrames(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    CBike* bike = BikeArg(app, L);
    if (!bike) return NoResult(L);
    const int bikeMesh = ArgInt(L, 2), riderMesh = ArgInt(L, 4);
    bike->m_pBikeMesh = app->GetMesh(bikeMesh);
    bike->m_pBikeFrame = app->FindFrame(L, bike->m_pBikeMesh, bikeMesh, 3);
    bike->m_pRiderMesh = app->GetMesh(riderMesh);
    bike->m_pRiderFrame = app->FindFrame(L, bike->m_pRiderMesh, riderMesh, 5);
    bike->SetTransform(math::Matrix(), 0);
    return NoResult(L);
}

// x, y, (not read), angle about Z, offset turned by the angle.
int BikeSetTransform(lua_State* L) {
    CZandrift* app = CheckArgs(L, 8);
    CBike* bike = BikeArg(app, L);
    if (!bike) return NoResult(L);
    CCheckedArgs args(L);
    const float x = args.Bounded(2);
    const float y = args.Bounded(3);
    const float angle = args.Finite(5);
    const math::Vec3 turned = args.Vector(6);
    if (!args.Ok()) return NoResult(L);
    math::Matrix transform = math::MatrixRotationZ(angle);
    const math::Vec3 offset = math::Vec3TransformNormal(turned, transform);
    transform[3][0] = x + offset.x;
    transform[3][1] = y + offset.y;
    transform[3][2] = offset.z;
    bike->SetTransform(transform, 1);
    return NoResult(L);
}

int BikeSetTransformDB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 6);
    CBike* bike = BikeArg(app, L);
    if (bike) bike->PlaceOnTrack(ArgInt(L, 2), ArgInt(L, 3), 1, 1, 0.0f);
    return NoResult(L);
}

// joint, axis 1 to 3, the stop while riding and after a crash.
int BikeAddStop(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    CBike* bike = BikeArg(app, L);
    const int joint = ArgInt(L, 2);
    const int axis = ArgInt(L, 3);
    CCheckedArgs args(L);
    if (axis < 1 || axis > 3) args.Refuse("the axis (argument 3) must be 1, 2 or 3");
    const float riding = args.Finite(4);
    const float crashed = args.Finite(5);
    if (bike && args.Ok()) bike->AddStop(joint, axis, riding, crashed);
    return NoResult(L);
}

int BikeSetCameraTarget(lua_State* L) {
    CZandrift* app = CheckArgs(L, 5);
    CBike* bike = BikeArg(app, L);
    if (bike) bike->m_pCameraTarget = {app->GetObjectArg(L, 2), app->GetObjectArg(L, 4)};
    return NoResult(L);
}

int BikeSaveTrainingSet(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    const char* fileName = luaL_checkstring(L, 1);
    const char* trackName = luaL_checkstring(L, 2);
    if (app->m_pPlayerBike) app->m_pPlayerBike->StartTrainingSet(fileName, trackName);
    return NoResult(L);
}

int BikeGetId(lua_State* L) {
    CheckArgs(L, 3);
    return PushNumber(L, CZandrift::GetBikeIdValue(ArgInt(L, 1), ArgInt(L, 2), ArgInt(L, 3)));
}

constexpr luaL_Reg kBikeFunctions[] = {
    {"BikeCreate", BikeCreate},
    {"BikeGetCameraState", BikeGetCameraState},
    {"BikeInit", BikeInit},
    {"BikeSetContactNoControlObjects", BikeStoreObjects<&CBike::m_pContactNoControl, false>},
    {"BikeSetControlJoints", BikeSetControlJoints},
    {"BikeSetControlNoCollisionObjects", BikeStoreObjects<&CBike::m_pControlNoCollision, false>},
    {"BikeAddControlNoCollisionObjects", BikeStoreObjects<&CBike::m_pControlNoCollision, true>},
    {"BikeSetRespawnParameters", BikeSetRespawnParameters},
    {"BikeSetParametersControlModelA", BikeSetParametersControlModelA},
    {"BikeSetParametersControlModelB", BikeSetParametersControlModelB},
    {"BikeSetReferenceObjectAndJoints", BikeSetReferenceObjectAndJoints},
    {"BikeSetAnimatedCharacterJoint", BikeSetAnimatedCharacterJoint},
    {"BikeSetMeshesAndFrames", BikeSetMeshesAndFrames},
    {"BikeSetTransform", BikeSetTransform},
    {"BikeSetTransformDB", BikeSetTransformDB},
    {"BikeAddStop", BikeAddStop},
    {"BikeSetCameraTarget", BikeSetCameraTarget},
    {"BikeSaveTrainingSet", BikeSaveTrainingSet},
    {"BikeGetId", BikeGetId},
};

}  // namespace

lua_CFunction FindBikeScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kBikeFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
