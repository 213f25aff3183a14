// The program's own geom classes and the colliders of their pairs.
//
// The cone, the terrain and the track-and-perimeter terrain are ODE user
// classes. Their class numbers are handed out by ODE at run time in the
// order of registration, so code must compare a geom's class with
// GeomClassOf(...) and never with a literal. Each kind is registered once per
// process together with its pair colliders; the first collider set for a
// pair wins, as does every pair the library itself already handles (its
// own classes among themselves and the geometry transform with everything).
// Pairs without a collider produce no contacts.
#pragma once

#include <ode/ode.h>

#include <initializer_list>

namespace odeext {

enum class GeomKind { Cone, Terrain, TerrainTrackAndPerimeter };

// One pair collider of a class being registered: `fn` collides (first,
// second) where `first` is either the new class (classIsFirst) or `other`.
struct PairCollider {
    int other;
    dColliderFn* fn;
    bool classIsFirst;
};

// Registers the class of `kind` with ODE (first call only) and then sets the
// pair colliders, each unless its pair already has one. Returns the class
// number; a later call for the same kind returns the first number and sets
// nothing. Returns -1 when ODE has no user-class slot left.
int RegisterGeomClass(GeomKind kind, const dGeomClass& description,
                      std::initializer_list<PairCollider> pairs);

// The class number of `kind`, -1 while it is not registered. The cone class
// is registered on first use (see ConeClass in cone.h).
int GeomClassOf(GeomKind kind);

// Whether `geomClass` is one of the two terrain classes.
bool IsTerrainClass(int geomClass);

// The two terrain classes are registered when the library starts
// (InitLibrary), after the cone, so that every class number and collider
// pair is fixed before any scene exists. Each has a collider slot for the
// sphere, box, capsule, ray and cone, holding a placeholder that produces no
// contacts until the terrain installs its own collider; terrain against
// plane, triangle mesh or terrain has no slot. A terrain geom's class data
// is one pointer (zero when created) for the terrain's own object, and its
// bounds and clean-up come from the behaviour the terrain installs.
constexpr int kTerrainClassBytes = static_cast<int>(sizeof(void*));
void RegisterTerrainClasses();

// Installs the collider of a terrain class against `otherClass` (null puts
// the placeholder back). Refused (false) for a kind that is not a terrain
// or a pair without a slot.
bool SetTerrainCollider(GeomKind kind, int otherClass, dColliderFn* fn);

// The bounds and clean-up of a terrain class's geoms. A null bounds
// function makes the geom unbounded on every axis; a null clean-up does
// nothing. Ignored for a kind that is not a terrain.
void SetTerrainBehaviour(GeomKind kind, dGetAABBFn* bounds, dGeomDtorFn* cleanup);

// Sets the collider of (a, b) and, reversed, of (b, a) unless that pair has
// one already. Returns whether it was set.
bool SetPairCollider(int a, int b, dColliderFn* fn);

// A class's collider lookup for ODE: every pair the registry did not set has
// no collider.
dColliderFn* NoColliderFor(int otherClass);

}  // namespace odeext
