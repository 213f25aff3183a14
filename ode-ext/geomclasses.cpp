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

bool IsTerrainClass(int geomClass) {
    if (geomClass < 0) return false;
    return geomClass == GeomClassOf(GeomKind::Terrain) ||
           geomClass == GeomClassOf(GeomKind::TerrainTrackAndPerimeter);
}

}  // namespace odeext
