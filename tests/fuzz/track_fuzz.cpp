// Track files as a race scene loads them: the scene's InitScene loads the
// file (binary or text form) into the track object of a headless game,
// which runs the track's script and builds the track, then the first frames.
// Binary files of a grid larger than kLargestGrid that the reader accepts
// are left to the format harness: the load budget lets them through up to
// grid 1024, and building those under the sanitizers takes longer than an
// input may. Files the reader refuses go to the game, which must refuse
// them the same way.
#include <cstdio>
#include <filesystem>

#include "Zandrift/track/trackfile.h"
#include "app_support.h"
#include "fuzz_support.h"

namespace {

constexpr int kLargestGrid = 512;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv, {"skinning"});
    std::filesystem::create_directories("models/gates");
    std::filesystem::copy_file(ZD_SOURCE_DIR "/tests/Zandrift/track/fixtures/gate.x",
                               "models/gates/gatelarge.x");
    fuzz::WriteInput("scripts/track.lua",
                     "function InitScene() zd.TerrainCreateDB('tracks/input.tra') end\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (trackfile::IsBinaryTrackFile(bytes)) {
        const trackfile::TrackFileResult read = trackfile::ReadTrackFile(bytes, "input.tra");
        if (read.status == trackfile::ReadStatus::Ok && read.record.gridSize > kLargestGrid) return 0;
    }
    fuzz::WriteInput("tracks/input.tra", bytes);
    // The side file is a cache the build writes; each input starts without one.
    std::remove("tracks/input.dat");
    fuzz::HeadlessApp game;
    game.Start("scripts/track.lua", "");
    game.Frames(2);
    return 0;
}
