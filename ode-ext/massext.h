// Mass subtraction for ODE masses.
#pragma once

#include <ode/ode.h>

// a becomes a - b: mass ma - mb, centre (ma ca - mb cb) / (ma - mb) and the
// element-wise difference of the inertia matrices. The inertias are not
// shifted, so b must be given about a's reference point (as two coaxial
// wheel cylinders are). A b at least as heavy as a would leave no valid mass:
// a is then left unchanged, the case is traced, and false is returned.
bool dMassSubtract(dMass* a, const dMass* b);
