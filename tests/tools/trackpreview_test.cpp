// The track menu's preview images: the course is drawn inside the square,
// the start is marked, and every staged track has its preview.
#include "tools/trackpreview/trackpreview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"

namespace {

using trackfile::GateRecord;

std::uint32_t Pixel(const gfx::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(y) * image.pitch + 4 * x;
    return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// A straight course runs up the middle column from its start at the bottom.
TEST(TrackPreview, AStraightCourseRunsUpTheMiddle) {
    trackfile::TrackFileRecord record;
    record.gates = {GateRecord{0, 4000, 0, 800, 0, 0}};
    const gfx::Image image = trackpreview::DrawPreview(record);
    const int size = trackpreview::kPreviewSize, mid = size / 2;
    ASSERT_EQ(image.width, size);
    EXPECT_EQ(Pixel(image, mid, mid), record.roadColor);
    EXPECT_NE(Pixel(image, 2, 2), record.roadColor);  // margin
    EXPECT_NE(Pixel(image, 2, 2), record.groundColor);
    EXPECT_EQ(Pixel(image, mid / 4, mid), record.groundColor);  // beside the road
    // The start mark is at the bottom end.
    int startRow = -1;
    for (int y = 0; y < size; ++y)
        if (Pixel(image, mid, y) == 0xFFFF3030u) startRow = y;
    EXPECT_GT(startRow, size * 3 / 4);
}

TEST(TrackPreview, NoGatesGiveTheEmptySquare) {
    const gfx::Image image = trackpreview::DrawPreview({});
    EXPECT_EQ(Pixel(image, 128, 128), Pixel(image, 0, 0));
}

TEST(TrackPreview, EveryStagedTrackHasItsPreview) {
    const std::string stage = ZD_STAGE_DIR;
    const auto tracks = platform::ListDirectory(stage + "/tracks/*.tra");
    ASSERT_FALSE(tracks.empty());
    for (const std::string& track : tracks) {
        gfx::ImageInfo info;
        const std::string preview = stage + "/tracks/" + track.substr(0, track.rfind('.')) + ".bmp";
        ASSERT_TRUE(gfx::GetImageInfoFromFile(preview, info)) << preview;
        EXPECT_EQ(info.width, trackpreview::kPreviewSize);
    }
}

TEST(TrackPreview, ADamagedTrackFileIsNamed) {
    platform::MakeDirectories("install/tracks");
    ASSERT_TRUE(platform::WriteFileAtomic("install/tracks/bad.tra", std::string("tra\0\x01", 5)));
    std::string error;
    EXPECT_FALSE(trackpreview::WritePreviews("install", error));
    EXPECT_NE(error.find("bad.tra"), std::string::npos) << error;
}

}  // namespace
