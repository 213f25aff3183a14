#include "ode-ext/massext.h"

#include "Neural/diagnostics.h"

bool dMassSubtract(dMass* a, const dMass* b) {
    if (!a || !b) return false;
    const dReal mass = a->mass - b->mass;
    if (!(mass > 0)) {
        DebugTrace("dMassSubtract: removing %g from %g leaves no mass; unchanged.\n",
                   static_cast<double>(b->mass), static_cast<double>(a->mass));
        return false;
    }
    for (int k = 0; k < 3; ++k)
        a->c[k] = (a->mass * a->c[k] - b->mass * b->c[k]) / mass;
    for (int k = 0; k < 12; ++k)
        a->I[k] -= b->I[k];
    a->mass = mass;
    return true;
}
