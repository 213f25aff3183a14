// Random-dot stereograms of a depth-shaded frame (near objects white, far
// ones black): each row becomes a pattern of two-coloured random dots whose
// repeat distance shrinks where the scene comes nearer, so that a viewer who
// looks through the screen sees the scene in depth.
#pragma once

#include "platform/gfx/device.h"
#include "platform/gfx/image.h"

// The depth index of a pixel of the depth-shaded frame: its blue channel,
// 0 (black, far) to 255 (white, near).
int StereogramDepth(std::uint32_t argb);

// Repeat distance of the dots, in oversampled columns (three per pixel), at
// a depth index for a frame `width` pixels wide.
int StereogramSeparation(int width, int depth);

// Replaces an A8R8G8B8 image of a depth-shaded frame with its stereogram.
// The dots are drawn with platform::rand(). Other formats are left as they
// are (false).
bool MakeStereogramImage(gfx::Image& image);

// Replaces the frame in the device's back buffer with its stereogram; timed
// in profiler slot 0. The read-back or write-back failure, else kOk.
gfx::Result MakeStereogram(gfx::Device& device);
