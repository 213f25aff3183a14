// Helpers of the application's lights, render lists and depth shading that
// need no application object.
#pragma once

#include <span>

#include "Zandrift/scene/renderable.h"
#include "platform/gfx/device.h"
#include "platform/math/types.h"

// A colour set as a 32-bit colour: each channel 255 at 1 and above, 0 at 0
// and below, else value x 255 + 0.5 truncated.
gfx::Color ColorFromValue(const gfx::ColorValue& c);

// The best skinning method the device runs: 3 with vertex shaders 2.0, 2
// with 1.1, else 0 (software).
int MaxSkinningMethod(const gfx::Caps& caps);

// The drawing order of a render list: higher priority first, then file names
// in ascending byte order, then addresses (so equal objects keep one order).
bool RenderOrderLess(const CRenderable* a, const CRenderable* b);

// The fog range of depth shading. Fitted to the bounding sphere (seen from
// `view`) when exactly one object is drawn; 400 to 1400 otherwise.
struct SFogRange {
    float start = 400;
    float end = 1400;
};
SFogRange DepthFogRange(std::span<CRenderable* const> objects, const math::Matrix& view);
