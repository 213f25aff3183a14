// The cone geom: a placeable geom whose base disc of the given radius lies in
// its local plane z = 0, centred on the geom's position, with the apex at
// z = length on the local z axis.
//
// Its colliders: ray-cone (mantle and base disc), cone-plane (the apex and
// two base-rim points), and cone against sphere, box, triangle mesh and cone,
// for which a sphere of the cone's radius at the base centre stands in. Any
// other pair (cone-capsule, cone-cylinder, ...) produces no contacts.
#pragma once

#include <ode/ode.h>

namespace odeext {

// The cone's class number; registers the class and its colliders on the
// first call (initialising the library).
int ConeClass();

}  // namespace odeext

// Creates a cone, in `space` unless it is null.
dGeomID dCreateCone(dSpaceID space, dReal radius, dReal length);
// Stores new dimensions and marks the geom moved so its bounds are redone.
void dGeomConeSetParams(dGeomID cone, dReal radius, dReal length);
void dGeomConeGetParams(dGeomID cone, dReal* radius, dReal* length);

// Depth of a world point inside the cone: min(h, r - r h / length - rho,
// length - h) with h its height above the base along the axis and rho its
// distance from the axis. Positive inside, 0 on the surface, negative outside.
dReal dGeomConePointDepth(dGeomID cone, dReal x, dReal y, dReal z);

// The cone's colliders in ODE's collider form (exposed for the terrain
// colliders and for tests; normally reached through dCollide).
int dCollideConePlane(dGeomID cone, dGeomID plane, int flags, dContactGeom* contacts, int skip);
int dCollideRayCone(dGeomID ray, dGeomID cone, int flags, dContactGeom* contacts, int skip);
int dCollideConeSphere(dGeomID cone, dGeomID sphere, int flags, dContactGeom* contacts, int skip);
int dCollideConeBox(dGeomID cone, dGeomID box, int flags, dContactGeom* contacts, int skip);
int dCollideConeTriMesh(dGeomID cone, dGeomID mesh, int flags, dContactGeom* contacts, int skip);
int dCollideConeCone(dGeomID cone1, dGeomID cone2, int flags, dContactGeom* contacts, int skip);
