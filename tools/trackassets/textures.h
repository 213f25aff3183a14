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

// The terrain's detail texture, multiplied into the track's colour image:
// a light, nearly neutral grain that tiles in both directions, so the road
// and ground colours of the track keep their hue and most of their
// brightness.
gfx::Image PaintDetailTexture();

// The course markers' colour strip: kMarkerColours as equal vertical
// stripes, left to right; a marker face takes the colour of the stripe its
// texture coordinates point into.
gfx::Image PaintMarkerTexture();
enum class MarkerColour { White, Red, Rubber, Yellow };
inline constexpr int kMarkerColours = 4;
// The texture coordinates of the middle of a colour's stripe.
float MarkerColourU(MarkerColour colour);

// The start gate's banner: a chequered flag of two rows of squares.
gfx::Image PaintCheckerTexture();

// The loading screen's picture: sky over distant hills and a dirt road
// winding from the foreground to the horizon.
gfx::Image PaintSplashTexture();

}  // namespace tools
