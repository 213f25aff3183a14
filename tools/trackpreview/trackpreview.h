// Preview images of the shipped tracks for the track menu: the course seen
// from above, its road drawn on its ground colour in a dark frame, the
// start marked.
#pragma once

#include <string>
#include <string_view>

#include "Zandrift/track/trackfile.h"
#include "platform/gfx/image.h"

namespace trackpreview {

// Side of the square preview in pixels (the menu shows up to 512).
inline constexpr int kPreviewSize = 256;

// The course of a track record drawn to fit the square with a margin.
gfx::Image DrawPreview(const trackfile::TrackFileRecord& record);

// Writes "tracks/<name>.bmp" beside every "tracks/<name>.tra" of the
// install folder. On the first failure answers false with a message naming
// the file.
bool WritePreviews(std::string_view installFolder, std::string& error);

}  // namespace trackpreview
