// Textures and surfaces from image files and back: loading from a file or
// from memory with a size, mip-level, format, filter and colour-key choice,
// copying a rectangle of one surface into another with resampling, and
// saving a surface or a texture as BMP, PNG, TGA or JPG.
//
// Surfaces are read and written through the device: texture levels through
// their CPU copy, render targets (the back buffer, render-target textures)
// through GetRenderTargetData and UpdateSurface.
//
// Sizes: kDefault (and kDefaultNonPow2) keep the image's own size; the device
// draws textures of any size, so nothing is rounded to powers of two. A size
// above the device's largest texture is brought down to it.
//
// Failures return a failed Result and, when asked, a text naming the file
// and the reason; the destination (texture pointer, surface, file) is left as
// it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/device.h"
#include "platform/gfx/imagefile.h"

namespace gfx {

// Results beyond the device's: a file that does not exist, and data that is
// not an image the loader reads.
constexpr Result kNotFound = static_cast<int>(0x88760866u);
constexpr Result kInvalidData = static_cast<int>(0x88760B59u);

// Size and level arguments: the image's own size, a full mip chain.
constexpr int kDefault = -1;
constexpr int kDefaultNonPow2 = -2;
// Mip levels: only the levels the file holds (one for every format read here).
constexpr int kFromFile = -3;

// Filter arguments carry the numbers the program passes: 1 none (no scaling:
// the image is copied at its size, what lies outside it is transparent
// black), 2 point, 3 linear, 4 triangle, 5 box, in the low byte; higher flag
// bits (mirroring, dithering) are accepted and ignored. kDefault is triangle
// for images and box for mip levels.
constexpr int kFilterNone = 1;

struct TextureLoadParams {
    int width = kDefault;
    int height = kDefault;
    int mipLevels = kDefault;  // kDefault or 0: full chain
    std::uint32_t usage = 0;
    Format format = Format::Unknown;  // Unknown: A8R8G8B8
    Pool pool = Pool::Managed;
    int filter = kDefault;
    int mipFilter = kDefault;
    // Pixels of exactly this ARGB value become transparent black before any
    // scaling; 0 disables the key.
    Color colorKey = 0;
};

// ---- Textures from files ------------------------------------------------------

Result CreateTextureFromFile(Device& device, std::string_view path, TexturePtr* out,
                             std::string* error = nullptr);
Result CreateTextureFromFileEx(Device& device, std::string_view path, const TextureLoadParams& params,
                               TexturePtr* out, ImageInfo* info = nullptr, std::string* error = nullptr);
Result CreateTextureFromFileInMemory(Device& device, std::string_view bytes, TexturePtr* out,
                                     std::string* error = nullptr);
Result CreateTextureFromFileInMemoryEx(Device& device, std::string_view bytes,
                                       const TextureLoadParams& params, TexturePtr* out,
                                       ImageInfo* info = nullptr, std::string* error = nullptr);
// A texture holding the image, built as the loaders above build it.
Result CreateTextureFromImage(Device& device, const Image& image, const TextureLoadParams& params,
                              TexturePtr* out, std::string* error = nullptr);

// ---- Surfaces -----------------------------------------------------------------

// The pixels of a surface (a texture level or a render target) as a CPU image.
Result ReadSurface(Device& device, const SurfacePtr& surface, Image* out);
// Replaces the pixels of a surface with an image of its size (any colour
// format; converted to the surface's).
Result WriteSurface(Device& device, const Image& image, const SurfacePtr& surface);

// Loads a rectangle of the source into a rectangle of the destination
// surface (null rectangles: the whole surface), converting and resampling
// with the filter; the rest of the destination keeps its pixels.
Result LoadSurfaceFromImage(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                            const Image& source, const Rect* sourceRect, int filter, Color colorKey = 0);
Result LoadSurfaceFromSurface(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                              const SurfacePtr& source, const Rect* sourceRect, int filter,
                              Color colorKey = 0);
Result LoadSurfaceFromFile(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                           std::string_view path, const Rect* sourceRect, int filter, Color colorKey = 0,
                           ImageInfo* info = nullptr, std::string* error = nullptr);
Result LoadSurfaceFromFileInMemory(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                                   std::string_view bytes, const Rect* sourceRect, int filter,
                                   Color colorKey = 0, ImageInfo* info = nullptr,
                                   std::string* error = nullptr);

// ---- Saving -------------------------------------------------------------------

// A rectangle of the surface (null: all of it) written as an image file.
Result SaveSurfaceToFile(Device& device, std::string_view path, ImageFileType type, const SurfacePtr& surface,
                         const Rect* sourceRect = nullptr, std::string* error = nullptr);
// Level 0 of the texture.
Result SaveTextureToFile(Device& device, std::string_view path, ImageFileType type, const TexturePtr& texture,
                         std::string* error = nullptr);
Result SaveTextureToFileInMemory(Device& device, ImageFileType type, const TexturePtr& texture,
                                 std::string* bytes, std::string* error = nullptr);

}  // namespace gfx
