// The control texture: every element the dialogs draw (button face and
// highlight, check box and radio button boxes and marks, combo box parts,
// slider and scroll bar parts, the edit box frame, list box and selection
// bars) painted as shaded, anti-aliased shapes with alpha into an A8R8G8B8
// image, at the rectangles of platform/framework/dialogtexture.h.
//
// Colours are mostly light: the dialogs tint and fade every element with
// their state colours, so the texture gives shape and shading, and the
// highlight parts are near white so that a tint can brighten or darken them.
// The painting is deterministic: the same bytes on every run.
#pragma once

#include "platform/gfx/image.h"

namespace tools {

// Width and height of the texture (a power of two that holds every
// element rectangle).
inline constexpr int kControlTextureSize = 512;

gfx::Image PaintControlTexture();

}  // namespace tools
