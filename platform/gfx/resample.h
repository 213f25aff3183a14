// Pixel format conversion and resampling of CPU images: copies between
// images of different formats and sizes, and mip chains.
//
// Every conversion passes through 32-bit ARGB. Reading R5G6B5 widens each
// field by bit replication (31 -> 255, 63 -> 255); writing it rounds to the
// nearest field value. Formats without alpha read as alpha 255; A8 reads as
// black with its alpha, and X8R8G8B8 is always written with alpha 255.
// Filters work on each of the four channels independently (no alpha
// weighting) and round each result to the nearest byte, so a colour code that
// is linear in its channels stays linear through any resample.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/states.h"

namespace gfx {

// Filters with the numbers scripts and files use for them.
enum class Filter : int {
    Point = 2,     // nearest source pixel
    Linear = 3,    // bilinear: tent of one source pixel radius
    Triangle = 4,  // tent as wide as the destination pixel's footprint (at least one source pixel):
                   // every source pixel contributes equally; area-weighted when shrinking
    Box = 5,       // area average of the footprint: 2 x 2 for a halving
};

// Formats that ReadARGB/WriteARGB and the functions below handle:
// A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5 and A8.
bool IsColorFormat(Format format);

// One pixel as ARGB; the coordinates must lie inside the image and its format
// must be a colour format.
std::uint32_t ReadARGB(const Image& image, int x, int y);
void WriteARGB(Image& image, int x, int y, std::uint32_t argb);

// The image in another format; an empty image when either format is not a
// colour format.
Image ConvertImage(const Image& source, Format format);

// The image scaled to width x height with the filter, in the source's format.
// An empty image when a size is not positive or the format is not a colour
// format.
Image ResampleImage(const Image& source, int width, int height, Filter filter);

// Loads a rectangle of the source into a rectangle of the destination,
// converting the format and scaling with the filter when the sizes differ.
// A null rectangle stands for the whole image. False, with the destination
// untouched, when a rectangle is empty or reaches outside its image, or a
// format is not a colour format.
bool LoadImageFromImage(Image& destination, const Rect* destinationRect, const Image& source,
                        const Rect* sourceRect, Filter filter);

// Number of levels of a full mip chain: down to 1 x 1, each level halving
// both sizes (rounding down, never below 1).
int MipLevelCount(int width, int height);

// The next smaller mip level: each size halved (never below 1) with the box
// filter; 2 x 2 averages, and at odd sizes the area weights of the footprint.
Image NextMipLevel(const Image& level);

// Level 0 (a copy of the image) and the box-filtered levels below it: all the
// way to 1 x 1 when levelCount is 0, else at most levelCount levels.
std::vector<Image> GenerateMipChain(const Image& level0, int levelCount = 0);

}  // namespace gfx
