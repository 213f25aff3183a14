// Screenshots of the back buffer: the numbered frames a video playback asks
// for ("Video\Frame00000.bmp", ...), the captures of the screenshot key
// ("Captures\Capture00000.bmp", ...) and single captures. A request is stored
// and carried out after the next frame has been rendered.
#pragma once

#include <string>

#include "platform/gfx/device.h"

// Saves the back buffer as a BMP file, resized to width x height with the
// triangle filter when both are at least 1 (else at its own size). The file's
// folder is created. False, with a trace, when the back buffer cannot be read
// or the file written.
bool SaveBackBuffer(gfx::Device& device, const std::string& path, int width, int height);

class CScreenshotRequests {
public:
    static constexpr int kCounterWrap = 100000;

    // Names the files from the prefix and the running counter as it stands
    // now: "<prefix>%05d.bmp" and "<prefix>SIRDS%04d.bmp" when numbered, else
    // "<prefix>.bmp" and "<prefix>SIRDS.bmp". Sizes below 1 keep the back
    // buffer's size. A later request replaces a pending one.
    void Request(const char* prefix, bool numbered, int width, int height);
    bool IsPending() const { return m_bPending; }
    // Saves the requested screenshot and advances the counter (wrapping at
    // 100000). Returns whether a file was written.
    bool Take(gfx::Device& device);

    int GetCounter() const { return m_nCounter; }
    // Any value is brought into 0..99999.
    void SetCounter(int counter);
    const std::string& GetBitmapName() const { return m_BitmapName; }
    // The name a stereogram of the same request would carry.
    const std::string& GetStereogramName() const { return m_StereogramName; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

private:
    std::string m_BitmapName;
    std::string m_StereogramName;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bPending = false;
    int m_nCounter = 0;
};
