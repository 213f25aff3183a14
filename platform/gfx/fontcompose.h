// Drawing laid-out text into a CPU image: the software path of text drawing
// and the way tests look at text pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/font.h"
#include "platform/gfx/image.h"

namespace gfx {

// Blends the layout's glyph quads into an A8R8G8B8 or X8R8G8B8 image, as a
// textured quad modulated by the colour with source-alpha blending would:
// source alpha = colour alpha x coverage / 255 (coverage sampled at the pixel
// centre, nearest texel), then every channel, alpha included, becomes
// (src x a + dst x (255 - a) + 127) / 255. Pixels outside the image are
// skipped. False (nothing drawn) for other pixel formats.
bool CompositeText(Image& target, const TextLayout& layout, const GlyphAtlas& atlas);

// Lays the text out with the font and composites it; returns the layout's
// height (the text drawing result), 0 when the image cannot be drawn into.
int DrawTextToImage(Image& target, Font& font, std::string_view text, const Rect& rect, std::uint32_t format,
                    std::uint32_t colour);

}  // namespace gfx
