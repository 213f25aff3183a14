// Writes the track's models and textures into an install folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The files WriteTrackAssets makes, relative to the install folder.
std::vector<std::string> TrackAssetFiles();

// Writes every file of TrackAssetFiles under `folder`, making the folders it
// needs; each file is written atomically. On failure answers false with a
// message naming the file.
bool WriteTrackAssets(std::string_view folder, std::string& error);

}  // namespace tools
