// Image files: BMP, PNG, JPG and TGA read into A8R8G8B8 images, and BMP,
// PNG, TGA and JPG written from them, to files or to memory.
//
// Reading: the type is recognised from the content, not the name. Images
// without alpha read with alpha 255. 32-bit BMP files that declare an alpha
// mask (as this module writes them) keep their alpha bytes exactly, zeros
// included. Corrupt, truncated or unknown input gives false and an error
// text; nothing is shown to the user here (callers decide). An image larger
// than 8192 pixels on either edge, or whose header promises more pixel data
// than the file holds, is refused before anything is allocated for it.
//
// Writing: BMP is 32 bits per pixel with an alpha mask, rows bottom-up; PNG
// and TGA keep alpha; JPG drops it. Files are written atomically: a failed
// save leaves an existing file untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/image.h"

namespace gfx {

// File types with the numbers scripts and files use for them.
enum class ImageFileType : int {
    Bmp = 0,
    Jpg = 1,
    Tga = 2,
    Png = 3,
};

struct ImageInfo {
    int width = 0;
    int height = 0;
    ImageFileType type = ImageFileType::Bmp;
};

// The type named by a file name's extension (".bmp", ".png", ".tga", ".jpg"
// or ".jpeg", any case); nullopt for others.
std::optional<ImageFileType> ImageFileTypeFromExtension(std::string_view path);

// Size and type of an encoded image without decoding its pixels.
bool GetImageInfoFromMemory(std::string_view bytes, ImageInfo& info, std::string* error = nullptr);
bool GetImageInfoFromFile(std::string_view path, ImageInfo& info, std::string* error = nullptr);

// Decodes into an A8R8G8B8 image; `image` is replaced only on success.
bool LoadImageFromMemory(std::string_view bytes, Image& image, std::string* error = nullptr,
                         ImageInfo* info = nullptr);
bool LoadImageFromFile(std::string_view path, Image& image, std::string* error = nullptr,
                       ImageInfo* info = nullptr);

// Encodes an image of any colour format (see resample.h). `bytes` is replaced
// only on success.
bool SaveImageToMemory(const Image& image, ImageFileType type, std::string& bytes,
                       std::string* error = nullptr);
bool SaveImageToFile(std::string_view path, const Image& image, ImageFileType type,
                     std::string* error = nullptr);

}  // namespace gfx
