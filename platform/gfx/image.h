// A CPU image: the pixels behind textures and surfaces, image files and the
// software target. Rows are top to bottom; a 32-bit pixel is one
// little-endian word 0xAARRGGBB (bytes B, G, R, A in memory).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/format.h"

namespace gfx {

struct Image {
    int width = 0;
    int height = 0;
    Format format = Format::A8R8G8B8;
    int pitch = 0;  // bytes per row
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, Format f = Format::A8R8G8B8)
        : width(w),
          height(h),
          format(f),
          pitch(w * BytesPerPixel(f)),
          pixels(static_cast<std::size_t>(pitch) * h) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
    const std::uint8_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
};

}  // namespace gfx
