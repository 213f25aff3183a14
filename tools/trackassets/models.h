// The track's models: the start gate, the course markers, the sky dome and
// the next-gate arrow. World units are centimetres; z is up.
#pragma once

#include <vector>

#include "tools/trackassets/xwriter.h"

namespace tools {

// The start/finish gate: two posts standing just outside a road of the
// given width (centimetres) and a banner across them, one frame per rigid
// part. x runs across the road, y along it (the thin axis), z up. The
// banner is the last frame, so the extent the track reads from the gate
// (the size of the last part) is as wide as the post centres are apart and
// as deep as a post: the posts' obstacles sit at +/- extent.x / 2 with
// radius extent.y.
std::vector<ModelFrame> MakeGateModel(float roadWidth);
// The texture the gate's banner names: a chequered start/finish flag.
inline constexpr char kGateBannerTexture[] = "checker.png";

// Course markers, stood beside the road: x across the road, y along it, the
// origin on the ground at the marker's foot. Every marker is one frame with
// one material whose texture is the colour strip kMarkerTexture, so a
// marker is a single draw. An edge post is a thin white post with a red
// head; a tyre stack is three tyres painted white, red, white, set on the
// outside of bends.
std::vector<ModelFrame> MakeEdgePostModel();
std::vector<ModelFrame> MakeTyreStackModel();
inline constexpr char kMarkerTexture[] = "markers.png";

// The sky dome: a hemisphere seen from inside, whose cap uses the texture
// file "sky41.png" and whose horizon band (reaching a little below the
// horizon) uses "sky40.png". Its radius keeps it inside the default far
// plane; it follows the eye and is drawn without depth test.
std::vector<ModelFrame> MakeSkyModel();
inline constexpr float kSkyRadius = 5000.0f;

// The next-gate arrow: a flat, thick arrow centred on its origin that
// points along its local +z axis, the axis that the arrow's placement
// (scaling, a half turn about x and the inverse of a right-handed look-at
// towards the target) turns towards the target. Local x is its width.
std::vector<ModelFrame> MakeArrowModel();

}  // namespace tools
