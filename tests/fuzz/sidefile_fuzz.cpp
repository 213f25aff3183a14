// Side files (a track's terrain data) through the side-file reader. The
// track file gives the grid size the side file must match: the first input
// byte chooses it among the sizes a track may have, the rest is the file.
#include "Zandrift/track/trackfile.h"
#include "fuzz_support.h"
#include "platform/gfx/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int gridSize = trackfile::kMinGridSize;
    for (int shift = data[0] % 9; shift > 0 && gridSize < trackfile::kMaxGridSize; --shift)
        gridSize *= 2;
    std::string error;
    const std::optional<trackfile::TerrainData> side =
        trackfile::ReadSideFile(fuzz::Bytes(data + 1, size - 1), gridSize, "input.dat", &error);
    if (!side) return 0;
    // The loader checks the image blobs before it uses the data.
    for (const std::string* blob : {&side->detailImage, &side->colorImage, &side->groundImage}) {
        gfx::ImageInfo info;
        if (!blob->empty()) gfx::GetImageInfoFromMemory(*blob, info);
    }
    return 0;
}
