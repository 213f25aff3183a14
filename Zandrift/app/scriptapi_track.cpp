// The `zd` functions that create the track and its terrain, choose the gate
// meshes of the waypoint table, place meshes on the track, and set up,
// record and play back the physics world.
#include <lua.hpp>

#include <algorithm>
#include <optional>

#include "Neural/diagnostics.h"
#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

namespace {

// Creates the track of a kind and hands it the application's device.
CDirtBike& CreateTrack(CZandrift* app, int kind) {
    app->m_DirtBike.Create(app, kind);
    app->m_DirtBike.SetDevice(app->m_pd3dDevice);
    return app->m_DirtBike;
}

int DirtBikeCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    CreateTrack(app, ArgInt(L, 1));
    return NoResult(L);
}

int DirtBikeEnableClose(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_DirtBike.m_bCloseLoop = ArgInt(L, 1);
    return NoResult(L);
}

// Answers 1 when the track loaded. The file is read and checked before the
// track is created anew: a missing or refused file is reported and leaves
// the track that was loaded before as it was, and answers 0, so that the
// scene does not race on nothing.
int TerrainCreateDB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    const char* fileName = luaL_checkstring(L, 1);
    const std::optional<SCheckedTrackFile> file = CDirtBike::CheckTrackFile(fileName);
    if (!file) return PushNumber(L, 0);
    return PushNumber(L, CreateTrack(app, CDirtBike::kKindGates).LoadCheckedFile(*file, 1));
}

int TerrainCreateFlat(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0);
    CreateTrack(app, CDirtBike::kKindGates).CreateFlat();
    return NoResult(L);
}

int TerrainSetDetail(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_fTerrainDetail = ArgFloat(L, 1);
    return NoResult(L);
}

// gravity z, default density, depth limit, collisions between objects[,
// CFM, ERP]: four arguments, or six. A density that is not positive would
// give objects no mass (the physics library then stops the program) and a
// negative depth limit would turn contacts into pulls: both are refused
// with an argument error before anything is set. Numbers that are not
// finite, a negative CFM and an ERP outside [0, 1] (the world would fly
// apart) refuse the call: nothing is set.
int PhysicSetProperties(lua_State* L) {
    constexpr int kWithoutSoftness = 4;
    constexpr int kWithSoftness = 6;
    CZandrift* app = CheckArgs(L, lua_gettop(L) > kWithoutSoftness ? kWithSoftness : kWithoutSoftness);
    CCheckedArgs args(L);
    const float gravity = args.Finite(1);
    const float density = ArgFloat(L, 2);
    const float depthLimit = ArgFloat(L, 3);
    const int objectCollisions = ArgInt(L, 4);
    luaL_argcheck(L, density > 0, 2, "density must be positive");
    luaL_argcheck(L, depthLimit >= 0, 3, "depth limit must not be negative");
    // Not an infinity either.
    args.Finite(2);
    args.Finite(3);
    const bool softness = lua_gettop(L) > kWithoutSoftness;
    const float cfm = softness ? args.NonNegative(5) : 0;
    const float erp = softness ? args.InRange(6, 0, 1) : 0;
    if (!args.Ok()) return NoResult(L);

    CPhysic& physic = app->m_Physic;
    physic.SetGravity(gravity);
    physic.m_fDefaultDensity = density;
    physic.m_fDepthLimit = depthLimit;
    physic.m_bObjectCollisions = objectCollisions;
    if (softness) {
        physic.SetCFM(cfm);
        physic.SetERP(erp);
    }
    return NoResult(L);
}

int PhysicEnableCollisionBetweenObjects(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_Physic.m_bObjectCollisions = ArgInt(L, 1);
    return NoResult(L);
}

int PhysicRecordIsStopped(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0);
    return PushNumber(L, app->m_Physic.IsRecordStopped());
}

// The three starts of a record file: the name, then the world's operation.
template <auto Start>
int PhysicRecordStart(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    const char* fileName = luaL_checkstring(L, 1);
    (app->m_Physic.*Start)(fileName);
    return NoResult(L);
}

// Any number of mesh indices, each handed to the waypoint table in order; a
// mesh that does not exist (the lookup reports an index out of range, the
// log an empty one) is skipped.
int GateSetGates(lua_State* L) {
    CZandrift* app = CZandrift::FromLua(L);
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        const int index = ArgInt(L, i);
        CMesh* mesh = app->GetMesh(index);
        if (!mesh) {
            DebugTrace("GateSetGates: no mesh %d.\n", index);
            continue;
        }
        app->m_WayPoints.SetGates(mesh);
    }
    return NoResult(L);
}

math::Vec3 Origin(const math::Matrix& m) {
    return {m[3][0], m[3][1], m[3][2]};
}

// Turns the frame about the vertical so that it faces the point; a point
// straight above or below leaves it as it is.
void FaceHorizontally(math::Matrix& frame, const math::Vec3& point) {
    math::Vec3 d = point - Origin(frame);
    d.z = 0;
    const float length = math::Vec3Length(d);
    if (!(length > 0)) return;
    d = d / length;
    const math::Vec3 axes[3] = {{d.y, -d.x, 0}, d, {0, 0, 1}};
    for (int row = 0; row < 3; ++row) {
        frame[row][0] = axes[row].x;
        frame[row][1] = axes[row].y;
        frame[row][2] = axes[row].z;
        frame[row][3] = 0;
    }
}

// mesh, waypoint, height[, face start]: the mesh at the waypoint's frame,
// lifted by the height above the ground there, optionally turned to face
// waypoint 0.
int MeshSetTransformDB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3, 4);
    CMesh* mesh = app->GetMesh(ArgInt(L, 1));
    const int waypoint = ArgInt(L, 2);
    CCheckedArgs args(L);
    const float height = args.Bounded(3);
    const bool faceStart = lua_gettop(L) == 4 && ArgInt(L, 4) != 0;
    if (!mesh || !args.Ok()) return NoResult(L);
    math::Matrix frame;
    app->m_WayPoints.GetWayPointTransform(&frame, waypoint, 0);
    CDirtBike& track = app->m_DirtBike;
    float z = frame[3][2];
    if (track.HasTerrain())
        z = std::max(track.GetHeight(frame[3][0], frame[3][1]) - app->m_Camera.GetTerrainClearance(),
                     -track.m_fHeightRange);
    if (faceStart) {
        math::Matrix start;
        app->m_WayPoints.GetWayPointTransform(&start, 0, 0);
        FaceHorizontally(frame, Origin(start));
    }
    frame[3][2] = z + height;
    mesh->SetTransform(frame);
    return NoResult(L);
}

constexpr luaL_Reg kTrackFunctions[] = {
    {"DirtBikeCreate", DirtBikeCreate},
    {"DirtBikeEnableClose", DirtBikeEnableClose},
    {"TerrainCreateDB", TerrainCreateDB},
    {"TerrainCreateFlat", TerrainCreateFlat},
    {"GateSetGates", GateSetGates},
    {"MeshSetTransformDB", MeshSetTransformDB},
    {"TerrainSetDetail", TerrainSetDetail},
    {"PhysicSetProperties", PhysicSetProperties},
    {"PhysicEnableCollisionBetweenObjects", PhysicEnableCollisionBetweenObjects},
    {"PhysicRecordIsStopped", PhysicRecordIsStopped},
    {"PhysicRecordStartPlaying", PhysicRecordStart<&CPhysic::StartPlaying>},
    {"PhysicRecordStartPlayingAndMakeVideo", PhysicRecordStart<&CPhysic::StartPlayingAndMakeVideo>},
    {"PhysicRecordStartRecording", PhysicRecordStart<&CPhysic::StartRecording>},
};

}  // namespace

lua_CFunction FindTrackScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kTrackFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
