// The whole math layer: value types, vectors, matrices, quaternions and
// planes. (The ODE conversions live apart, in ode_convert.h, so that code
// without the physics engine can use everything here.)
#pragma once

#include "platform/math/matrix.h"
#include "platform/math/plane.h"
#include "platform/math/quaternion.h"
#include "platform/math/scalar.h"
#include "platform/math/types.h"
#include "platform/math/vector.h"
