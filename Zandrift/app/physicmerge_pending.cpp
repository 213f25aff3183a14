// Stands in for the physics' object merge until it is built: refuses every
// merge, so scripts that merge objects keep separate bodies meanwhile.
#include "Neural/diagnostics.h"
#include "Zandrift/scene/physicmerge.h"

bool MergeObjects(CPhysic&, std::span<CPhysicObject* const> objects) {
    DebugTrace("Merging %d physic objects is not available yet.\n", static_cast<int>(objects.size()));
    return false;
}
