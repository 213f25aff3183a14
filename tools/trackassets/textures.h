// The track's textures, painted from seeded value noise (the platform's
// random generator), so every build paints the same pixels.
#pragma once

#include "platform/gfx/image.h"

namespace tools {

// The sky cap seen from below: deep blue at the zenith (the middle),
// paler towards the cap's edge (the inscribed circle), with soft clouds.
gfx::Image PaintSkyTexture();

// The horizon band: sky at the top row (matching the cap's edge), haze at
// the horizon and a line of distant hills below it; tiles left to right.
gfx::Image PaintHorizonTexture();

// A grey-brown dirt detail texture that tiles in both directions.
gfx::Image PaintDetailTexture();

// The loading screen's picture: sky over distant hills and a dirt road
// winding from the foreground to the horizon.
gfx::Image PaintSplashTexture();

}  // namespace tools
