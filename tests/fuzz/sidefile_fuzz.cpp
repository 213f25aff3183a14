// Side files (a track's terrain data) through the side-file reader. The
// track file gives the grid size the side file must match and the key it
// must carry: the first input byte chooses the size among the sizes a track
// may have, the next eight are the key (length and checksum, little-endian),
// the rest is the file.
#include "Zandrift/track/trackfile.h"
#include "fuzz_support.h"
#include "platform/gfx/imagefile.h"

namespace {

constexpr std::size_t kHeader = 9;

std::uint32_t Word(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    int gridSize = trackfile::kMinGridSize;
    for (int shift = data[0] % 9; shift > 0 && gridSize < trackfile::kMaxGridSize; --shift)
        gridSize *= 2;
    const trackfile::SideFileKey key{Word(data + 1), Word(data + 5)};
    std::string error;
    const std::optional<trackfile::TerrainData> side = trackfile::ReadSideFile(
        fuzz::Bytes(data + kHeader, size - kHeader), gridSize, key, "input.dat", &error);
    if (!side) return 0;
    // The loader checks the image blobs before it uses the data.
    for (const std::string* blob : {&side->detailImage, &side->colorImage, &side->groundImage}) {
        gfx::ImageInfo info;
        if (!blob->empty()) gfx::GetImageInfoFromMemory(*blob, info);
    }
    return 0;
}
