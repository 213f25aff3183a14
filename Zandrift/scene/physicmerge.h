// Merging physic objects into one rigid body: the objects' bodies give way
// to one shared body carrying all their geoms (each in a geom transform at
// its present pose) and the sum of their masses, placed at the centre of
// mass, so nothing moves. The first object owns the shared body.
#pragma once

#include <span>

class CPhysic;
class CPhysicObject;

// Every object must have a body and a geom of its own (distinct objects, not
// merged before). Returns false, changing nothing, when the merge cannot be
// made.
bool MergeObjects(CPhysic& physic, std::span<CPhysicObject* const> objects);
