#include "tools/trackpreview/trackpreview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "tools/trackgen/coursedesign.h"

namespace trackpreview {

namespace {

constexpr std::uint32_t kBackground = 0xFF202020u;
constexpr std::uint32_t kStartColour = 0xFFFF3030u;
constexpr int kMargin = 8;

void SetPixel(gfx::Image& image, int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    std::uint8_t* pixel = image.pixels.data() + static_cast<std::size_t>(y) * image.pitch + 4 * x;
    pixel[0] = static_cast<std::uint8_t>(argb);
    pixel[1] = static_cast<std::uint8_t>(argb >> 8);
    pixel[2] = static_cast<std::uint8_t>(argb >> 16);
    pixel[3] = static_cast<std::uint8_t>(argb >> 24);
}

void FillDisc(gfx::Image& image, float cx, float cy, float radius, std::uint32_t argb) {
    const int r = static_cast<int>(std::ceil(radius));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (static_cast<float>(dx * dx + dy * dy) <= radius * radius)
                SetPixel(image, static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, argb);
}

}  // namespace

gfx::Image DrawPreview(const trackfile::TrackFileRecord& record) {
    gfx::Image image(kPreviewSize, kPreviewSize);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            SetPixel(image, x, y, kBackground);
    const std::vector<trackgen::CourseSample> samples = trackgen::WalkCourse(record.gates);
    if (samples.empty()) return image;
    // The course's ground inside a dark frame, as the terrain shows it.
    for (int y = kMargin; y < kPreviewSize - kMargin; ++y)
        for (int x = kMargin; x < kPreviewSize - kMargin; ++x)
            SetPixel(image, x, y, record.groundColor);

    float loX = std::numeric_limits<float>::max(), loY = loX, hiX = -loX, hiY = -loX;
    for (const trackgen::CourseSample& s : samples) {
        loX = std::min(loX, s.position.x - s.halfWidth);
        loY = std::min(loY, s.position.y - s.halfWidth);
        hiX = std::max(hiX, s.position.x + s.halfWidth);
        hiY = std::max(hiY, s.position.y + s.halfWidth);
    }
    const float span = std::max({hiX - loX, hiY - loY, 1.0f});
    const float scale = static_cast<float>(kPreviewSize - 2 * kMargin) / span;
    // Centred in the square; north (+y) up.
    const float offsetX =
        kMargin + (static_cast<float>(kPreviewSize - 2 * kMargin) - (hiX - loX) * scale) / 2;
    const float offsetY =
        kMargin + (static_cast<float>(kPreviewSize - 2 * kMargin) - (hiY - loY) * scale) / 2;
    const auto toX = [&](float x) { return offsetX + (x - loX) * scale; };
    const auto toY = [&](float y) {
        return static_cast<float>(kPreviewSize) - (offsetY + (y - loY) * scale);
    };
    for (const trackgen::CourseSample& s : samples)
        FillDisc(image, toX(s.position.x), toY(s.position.y), std::max(1.0f, s.halfWidth * scale * 0.5f),
                 record.roadColor);
    FillDisc(image, toX(samples.front().position.x), toY(samples.front().position.y), 4.0f, kStartColour);
    return image;
}

bool WritePreviews(std::string_view installFolder, std::string& error) {
    const std::string tracks = std::string(installFolder) + "/tracks";
    for (const std::string& file : platform::ListDirectory(tracks + "/*.tra")) {
        const std::string source = tracks + "/" + file;
        std::string bytes;
        if (!platform::ReadFileBytes(source, bytes)) {
            error = "cannot read " + source;
            return false;
        }
        const trackfile::TrackFileResult track = trackfile::ReadTrackFile(bytes, source);
        if (track.status != trackfile::ReadStatus::Ok) {
            error = track.error;
            return false;
        }
        const std::string target = tracks + "/" + file.substr(0, file.rfind('.')) + ".bmp";
        if (!gfx::SaveImageToFile(target, DrawPreview(track.record), gfx::ImageFileType::Bmp, &error)) {
            error = "cannot write " + target + ": " + error;
            return false;
        }
    }
    return true;
}

}  // namespace trackpreview
