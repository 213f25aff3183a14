// Temporary do-nothing definitions of the track operations still being
// written, so that every branch links meanwhile. Each block goes when its
// operations are implemented.
#include "Zandrift/track/dirtbike.h"

// waypoints
void CDirtBike::BuildWayPoints(int) {}
