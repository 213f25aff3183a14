#include "Zandrift/scene/screenshots.h"

#include <cstdio>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/resample.h"

namespace {

void MakeFolderOf(const std::string& path) {
    const std::string resolved = platform::ResolvePath(path);
    const std::size_t slash = resolved.find_last_of('/');
    if (slash != std::string::npos && slash > 0) platform::MakeDirectories(resolved.substr(0, slash));
}

// printf into a std::string of any length (the prefix is not bounded).
template <class... Args>
std::string Format(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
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
        image = gfx::ResampleImage(image, width, height, gfx::Filter::Triangle);
    MakeFolderOf(path);
    std::string error;
    if (!gfx::SaveImageToFile(path, image, gfx::ImageFileType::Bmp, &error)) {
        DebugTrace("Screenshot %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void CScreenshotRequests::Request(const char* prefix, bool numbered, int width, int height) {
    const char* p = prefix ? prefix : "";
    if (numbered) {
        m_BitmapName = Format("%s%05d.bmp", p, m_nCounter);
        m_StereogramName = Format("%sSIRDS%04d.bmp", p, m_nCounter);
    } else {
        m_BitmapName = Format("%s.bmp", p);
        m_StereogramName = Format("%sSIRDS.bmp", p);
    }
    m_nWidth = width;
    m_nHeight = height;
    m_bPending = true;
}

void CScreenshotRequests::SetCounter(int counter) {
    m_nCounter = ((counter % kCounterWrap) + kCounterWrap) % kCounterWrap;
}

bool CScreenshotRequests::Take(gfx::Device& device) {
    if (!m_bPending) return false;
    m_bPending = false;
    const bool saved = SaveBackBuffer(device, m_BitmapName, m_nWidth, m_nHeight);
    m_nCounter = (m_nCounter + 1) % kCounterWrap;
    return saved;
}
