#include "Zandrift/scene/screenshots.h"

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/resample.h"

namespace {

constexpr int kCounterWrap = 100000;

void MakeFolderOf(const std::string& path) {
    const std::string resolved = platform::ResolvePath(path);
    const std::size_t slash = resolved.find_last_of('/');
    if (slash != std::string::npos && slash > 0) platform::MakeDirectories(resolved.substr(0, slash));
}

}  // namespace

bool SaveBackBuffer(gfx::Device& device, const std::string& path, int width, int height) {
    gfx::SurfacePtr backBuffer;
    gfx::Image image;
    if (gfx::Failed(device.GetBackBuffer(&backBuffer)) ||
        gfx::Failed(device.GetRenderTargetData(backBuffer, &image)) || image.Empty()) {
        DebugTrace("Screenshot %s: the back buffer cannot be read.\n", path.c_str());
        return false;
    }
    if (width >= 1 && height >= 1 && (width != image.width || height != image.height))
        image = gfx::ResampleImage(image, width, height, gfx::Filter::Box);
    MakeFolderOf(path);
    std::string error;
    if (!gfx::SaveImageToFile(path, image, gfx::ImageFileType::Bmp, &error)) {
        DebugTrace("Screenshot %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void CScreenshotRequests::Request(const char* prefix, bool numbered, int width, int height) {
    m_FileName = prefix ? prefix : "";
    m_bNumbered = numbered;
    m_nWidth = width;
    m_nHeight = height;
    m_bPending = true;
}

bool CScreenshotRequests::Take(gfx::Device& device) {
    if (!m_bPending) return false;
    m_bPending = false;
    char name[512];
    if (m_bNumbered)
        FormatString(name, sizeof name, "%s%05d.bmp", m_FileName.c_str(), m_nCounter);
    else
        FormatString(name, sizeof name, "%s.bmp", m_FileName.c_str());
    const bool saved = SaveBackBuffer(device, name, m_nWidth, m_nHeight);
    if (m_bNumbered) m_nCounter = (m_nCounter + 1) % kCounterWrap;
    return saved;
}
