// The texture-matting tool: fully transparent texels of a texture take the
// alpha-weighted mean colour of the texture (keeping alpha 0), so filtering
// and mip levels no longer bleed the colour of the transparent part (often
// black or white) into the edges of the visible part.
#pragma once

#include <string>
#include <string_view>

#include "platform/gfx/device.h"
#include "platform/gfx/image.h"

// Mattes an A8R8G8B8 image in place. False, leaving it unchanged, when it is
// wholly transparent (there is no colour to spread) or of another format.
bool MatteImage(gfx::Image& image);

// "<folder>/<name>_Matted.tga" for "<folder>/<name>.<extension>".
std::string MattedFileName(std::string_view path);

// Loads the texture file as one A8R8G8B8 level, mattes it and saves the copy
// under MattedFileName(path). A file that cannot be read or written is
// reported in a box captioned "Error"; its result is returned. A wholly
// transparent texture is saved unchanged.
gfx::Result MakeMattedTexture(gfx::Device& device, std::string_view path);
