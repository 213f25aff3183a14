// Screenshots of the back buffer: the numbered frames a video playback asks
// for ("Video\Frame00000.bmp", ...) and single captures. A request is stored
// and carried out after the next frame has been rendered.
#pragma once

#include <string>

#include "platform/gfx/device.h"

// Saves the back buffer as a BMP file, resized to width x height when both
// are at least 1 (else at its own size). The file's folder is created. False,
// with a trace, when the back buffer cannot be read or the file written.
bool SaveBackBuffer(gfx::Device& device, const std::string& path, int width, int height);

class CScreenshotRequests {
public:
    // "<prefix>%05d.bmp" with the running counter when numbered, else
    // "<prefix>.bmp".
    void Request(const char* prefix, bool numbered, int width, int height);
    bool IsPending() const { return m_bPending; }
    // Saves the requested screenshot and advances the counter (wrapping at
    // 100000). Returns whether a file was written.
    bool Take(gfx::Device& device);
    int GetCounter() const { return m_nCounter; }

private:
    std::string m_FileName;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bPending = false;
    bool m_bNumbered = false;
    int m_nCounter = 0;
};
