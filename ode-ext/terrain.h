// The terrain collision geoms: a height field and a track-and-perimeter pair
// of height fields behind one geom, both user geom classes (see
// geomclasses.h).
//
// A terrain holds its own copy of N x N heights (row-major by y: node (x, y)
// is heights[x + y N]) spread over a square of side S, so the node length is
// s = S / N; N must be a power of two. The surface is the two-triangle
// interpolation of the drawn terrain: cell (i, j) is split along the diagonal
// from node (i + 1, j) to node (i, j + 1). Node indices wrap, so the grid
// tiles the plane. The geoms are never moved (they stay at the origin) and
// their bounds are unbounded in x and y and, in z, reach from below
// everything up to the highest node: the terrain is solid beneath its
// surface, so a body sunk below it still meets it.
//
// Which cells a terrain collides with is its mode:
//   0  only cells inside the grid [0, N) x [0, N),
//   1  only cells outside it,
//   2  every cell (the grid tiled over the whole plane).
//
// They collide with spheres, boxes, capsules, rays and cones. The contact
// normals point from the other geom into the terrain (down on flat ground)
// when the terrain is the first geom; ODE negates them for the reverse
// order. Pairs with other classes produce no contacts.
#pragma once

#include <ode/ode.h>

namespace odeext {

enum TerrainMode : int {
    kTerrainInside = 0,
    kTerrainOutside = 1,
    kTerrainEverywhere = 2,
};

// Installs the terrain colliders, bounds and clean-up on the two registered
// terrain classes (done by InitLibrary; safe to call again).
void InstallTerrainGeoms();

}  // namespace odeext

// Creates a height-field terrain in mode 2 from a copy of `heights`, in
// `space` unless it is null. Null when the heights are missing, N is not a
// power of two, the side is not a positive finite number or a height is not
// finite.
dGeomID dCreateTerrain(dSpaceID space, const float* heights, dReal side, int n);

// Creates the pair: with perimeter heights, a track terrain in mode 0 and a
// perimeter terrain in mode 1, both outside any space; without, the track
// terrain alone in mode 2, tiling the whole plane. Same refusals as
// dCreateTerrain. Destroying the pair destroys its terrains.
dGeomID dCreateTerrainTrackAndPerimeter(dSpaceID space, const float* trackHeights,
                                        const float* perimeterHeights, dReal side, int n);

// The interpolated height at (x, y); 0 for a geom that is not a terrain or a
// non-finite position. The pair answers from the track terrain when it is in
// mode 2 or 0 <= x < S and 0 <= y < S, else from the perimeter.
dReal dGeomTerrainGetHeight(dGeomID terrain, dReal x, dReal y);
dReal dGeomTerrainTrackAndPerimeterGetHeight(dGeomID pair, dReal x, dReal y);

// The height at (x, y) minus z: positive below the surface.
dReal dGeomTerrainPointDepth(dGeomID terrain, dReal x, dReal y, dReal z);
dReal dGeomTerrainTrackAndPerimeterPointDepth(dGeomID pair, dReal x, dReal y, dReal z);

// A terrain's mode (0, 1 or 2; other values are ignored). GetMode answers -1
// for a geom that is not a terrain.
void dGeomTerrainSetMode(dGeomID terrain, int mode);
int dGeomTerrainGetMode(dGeomID terrain);

// The pair's terrains (geoms of the terrain class in no space, owned by the
// pair); the perimeter is null when the pair was made without one.
dGeomID dGeomTerrainTrackAndPerimeterGetTrack(dGeomID pair);
dGeomID dGeomTerrainTrackAndPerimeterGetPerimeter(dGeomID pair);

// The colliders in ODE's collider form (normally reached through dCollide):
// the low 16 bits of `flags` are the room in `contacts` (0 counts as 1),
// `skip` the byte stride between records. Contacts carry g1 = the terrain or
// pair passed, g2 = the other geom. Non-finite positions or bounds give no
// contacts, and so do bounds over more than 65536 cells (a bound on the work
// of one call; rays against the pair are marched instead).
int dCollideTerrain(dGeomID terrain, dGeomID other, int flags, dContactGeom* contacts, int skip);
int dCollideTerrainTrackAndPerimeter(dGeomID pair, dGeomID other, int flags, dContactGeom* contacts,
                                     int skip);
// A ray against the pair: marches from the ray's start in node-length steps
// (the last one ending at the ray's end, at most 65536 steps) and collides
// the first step that crosses the surface with it, so a ray starting below
// the surface meets it where it comes up through it. Depths are distances
// from the ray's start. The caller's ray is not modified.
int dCollideRayTerrainTrackAndPerimeter(dGeomID pair, dGeomID ray, int flags, dContactGeom* contacts,
                                        int skip);
