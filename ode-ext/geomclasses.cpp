#include "ode-ext/geomclasses.h"

#include "Neural/diagnostics.h"
#include "ode-ext/odelibrary.h"

namespace odeext {
namespace {

constexpr int kKinds = 3;

struct Registry {
    int classOf[kKinds] = {-1, -1, -1};
    // Pairs given a collider through SetPairCollider, in both orders.
    bool pairSet[dGeomNumClasses][dGeomNumClasses] = {};
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool IsUserClass(int c) {
    return c >= dFirstUserClass && c <= dLastUserClass;
}
bool IsValidClass(int c) {
    return c >= 0 && c < dGeomNumClasses;
}

const char* KindName(GeomKind kind) {
    switch (kind) {
        case GeomKind::Cone:
            return "cone";
        case GeomKind::Terrain:
            return "terrain";
        case GeomKind::TerrainTrackAndPerimeter:
            return "track-and-perimeter terrain";
    }
    return "?";
}

}  // namespace

dColliderFn* NoColliderFor(int) {
    return nullptr;
}

bool SetPairCollider(int a, int b, dColliderFn* fn) {
    if (!IsValidClass(a) || !IsValidClass(b) || !fn) return false;
    // The library's own pairs and its geometry transform (whose collider
    // covers every class) were registered before any of ours.
    if (!IsUserClass(a) && !IsUserClass(b)) return false;
    if (a == dGeomTransformClass || b == dGeomTransformClass) return false;
    Registry& registry = TheRegistry();
    if (registry.pairSet[a][b]) return false;
    registry.pairSet[a][b] = registry.pairSet[b][a] = true;
    dSetColliderOverride(a, b, fn);
    return true;
}

int RegisterGeomClass(GeomKind kind, const dGeomClass& description,
                      std::initializer_list<PairCollider> pairs) {
    InitLibrary();
    Registry& registry = TheRegistry();
    int& slot = registry.classOf[static_cast<int>(kind)];
    if (slot >= 0) return slot;
    // Checked here because ODE itself ends the program when it runs out.
    int used = 0;
    for (int c : registry.classOf)
        used += c >= 0;
    if (used >= dMaxUserClasses) {
        DebugTrace("No geom class slot left for the %s geom.\n", KindName(kind));
        return -1;
    }
    slot = dCreateGeomClass(&description);
    for (const PairCollider& pair : pairs) {
        if (pair.classIsFirst)
            SetPairCollider(slot, pair.other, pair.fn);
        else
            SetPairCollider(pair.other, slot, pair.fn);
    }
    return slot;
}

int GeomClassOf(GeomKind kind) {
    return TheRegistry().classOf[static_cast<int>(kind)];
}

namespace {

// The behaviour the terrain installs, per terrain kind (index 0 the height
// field, 1 the track and perimeter).
struct TerrainBehaviour {
    dGetAABBFn* bounds = nullptr;
    dGeomDtorFn* cleanup = nullptr;
};
TerrainBehaviour g_terrainBehaviour[2];

int TerrainIndex(GeomKind kind) {
    if (kind == GeomKind::Terrain) return 0;
    if (kind == GeomKind::TerrainTrackAndPerimeter) return 1;
    return -1;
}

void UnboundedBox(dReal aabb[6]) {
    for (int i = 0; i < 6; ++i)
        aabb[i] = i % 2 ? dInfinity : -dInfinity;
}

template <int Index>
void TerrainBounds(dGeomID geom, dReal aabb[6]) {
    if (dGetAABBFn* bounds = g_terrainBehaviour[Index].bounds)
        bounds(geom, aabb);
    else
        UnboundedBox(aabb);
}

template <int Index>
void TerrainCleanup(dGeomID geom) {
    if (dGeomDtorFn* cleanup = g_terrainBehaviour[Index].cleanup) cleanup(geom);
}

int NoContacts(dGeomID, dGeomID, int, dContactGeom*, int) {
    return 0;
}

// The classes a terrain collides with (its slots).
int TerrainPartner(int index) {
    const int partners[] = {dSphereClass, dBoxClass, dCapsuleClass, dRayClass, GeomClassOf(GeomKind::Cone)};
    return partners[index];
}
constexpr int kTerrainPartners = 5;

template <int Index>
void RegisterTerrain(GeomKind kind) {
    const dGeomClass description = {kTerrainClassBytes, &NoColliderFor, &TerrainBounds<Index>, nullptr,
                                    &TerrainCleanup<Index>};
    const std::initializer_list<PairCollider> none = {};
    const int terrain = RegisterGeomClass(kind, description, none);
    if (terrain < 0) return;
    for (int i = 0; i < kTerrainPartners; ++i)
        SetPairCollider(terrain, TerrainPartner(i), &NoContacts);
}

}  // namespace

void RegisterTerrainClasses() {
    if (GeomClassOf(GeomKind::Cone) < 0) return;  // the cone's slot comes first
    RegisterTerrain<0>(GeomKind::Terrain);
    RegisterTerrain<1>(GeomKind::TerrainTrackAndPerimeter);
}

bool SetTerrainCollider(GeomKind kind, int otherClass, dColliderFn* fn) {
    const int terrain = TerrainIndex(kind) >= 0 ? GeomClassOf(kind) : -1;
    if (terrain < 0 || !IsValidClass(otherClass)) return false;
    // Only the slots fixed at registration may change.
    if (!TheRegistry().pairSet[terrain][otherClass] || IsTerrainClass(otherClass)) return false;
    dSetColliderOverride(terrain, otherClass, fn ? fn : &NoContacts);
    return true;
}

void SetTerrainBehaviour(GeomKind kind, dGetAABBFn* bounds, dGeomDtorFn* cleanup) {
    const int index = TerrainIndex(kind);
    if (index < 0) return;
    g_terrainBehaviour[index] = {bounds, cleanup};
}

bool IsTerrainClass(int geomClass) {
    if (geomClass < 0) return false;
    return geomClass == GeomClassOf(GeomKind::Terrain) ||
           geomClass == GeomClassOf(GeomKind::TerrainTrackAndPerimeter);
}

}  // namespace odeext
