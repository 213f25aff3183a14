// Pixel and index formats, numbered as the program's data and scripts number
// them.
#pragma once

namespace gfx {

enum class Format : int {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    A8 = 28,
    D24S8 = 75,
    D24X8 = 77,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
};

// Bytes per pixel (or index); 0 for Unknown.
constexpr int BytesPerPixel(Format format) {
    switch (format) {
        case Format::R8G8B8:
            return 3;
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::D24S8:
        case Format::D24X8:
        case Format::Index32:
            return 4;
        case Format::R5G6B5:
        case Format::D16:
        case Format::Index16:
            return 2;
        case Format::A8:
            return 1;
        case Format::Unknown:
            break;
    }
    return 0;
}

}  // namespace gfx
