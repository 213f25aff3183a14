// The process-wide hold on the physics library.
#pragma once

namespace odeext {

// Initialises ODE once for the whole process and keeps that reference until
// the process ends, so a scene's own dInitODE2/dCloseODE pair never brings
// the library's count to zero (which would forget the registered geom
// classes and colliders). Also allocates the calling thread's collision
// data, routes ODE's error, debug and message handlers to the diagnostics
// module and registers the program's geom classes in a fixed order: the
// cone, the height-field terrain, the track-and-perimeter terrain, whose
// colliders, bounds and clean-up it then installs. Safe to call any number
// of times (main thread only).
void InitLibrary();

}  // namespace odeext
