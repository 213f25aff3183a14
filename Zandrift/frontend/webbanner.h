// The banner: a small file fetched once at start-up on a background thread,
// whose image is shown on the race screen at the place its header gives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/gfx/device.h"
#include "platform/net/fetch.h"

class CZandrift;

// The placement header at byte 8 of the banner file (28 bytes).
struct SBannerHeader {
    float x = 0, y = 0, w = 0, h = 0;
    std::int32_t nScale = 0;  // x and y are for an 800 x 600 screen
    std::int32_t nQuad = 0;   // 1: the image is the texture, drawn as a rectangle
    std::int32_t nMap = 0;    // drawn only when equal to the renderer's flag
};

// The banner file's layout and its download bound.
constexpr std::size_t kBannerHeaderOffset = 8;
constexpr std::size_t kBannerImageOffset = 68;
constexpr std::size_t kBannerBufferSize = 1048576;

// Undoes (or applies: the operation is its own inverse) the scrambling of the
// banner file in place: every whole little-endian word k from 17 on is XORed
// with (k << 12) | 0x5A3C96E1; a trailing partial word is left alone.
void UnscrambleBanner(std::string& bytes);

// Checks the "adv" mark, reads the header and unscrambles the file in place.
// False for files that are not banners or carry no image (68 bytes or fewer).
bool ParseBanner(std::string& bytes, SBannerHeader& header);

class CWebBanner {
public:
    CWebBanner() = default;
    ~CWebBanner();
    CWebBanner(const CWebBanner&) = delete;
    CWebBanner& operator=(const CWebBanner&) = delete;

    // Starts the download of the address the settings file gives for the
    // mode (0 the screensaver's run, 1 the game); none set: nothing happens.
    void StartDownload(CZandrift* app, int mode);
    // Starts fetching `address` on the download thread (at most once per
    // banner; empty: none).
    void StartDownload(CZandrift* app, const std::string& address);
    // Ends a running download and waits for its thread.
    void StopDownload();

    void SetDevice(gfx::Device* device) { m_pd3dDevice = device; }
    // Clears the done flag, forgets the device and releases the texture.
    void Release();
    void ReleaseTexture() { m_pTexture.reset(); }

    // Polled every frame: builds the texture once the download is done.
    void CreateTexture();
    // Draws the banner when its map flag equals `flag`.
    void Render(float frameTime, int flag);

    // Replaces the fetcher and limits (tests).
    void SetFetcher(net::Fetcher fetcher) { m_Fetcher = std::move(fetcher); }
    void SetLimits(const net::FetchLimits& limits) { m_Limits = limits; }

    const gfx::TexturePtr& GetTexture() const { return m_pTexture; }
    const SBannerHeader& GetHeader() const { return m_Header; }
    bool IsDownloading() const { return m_Thread.joinable() && !m_bFinished.load(std::memory_order_acquire); }

    // The settings file's section and names of the two addresses.
    static constexpr const char* kSettingsSection = "Banner";
    static constexpr const char* kAddressNames[2] = {"ScreenSaverAddress", "GameAddress"};

private:
    void Download();
    bool MakeTexture(std::string_view image);

    CZandrift* m_pApp = nullptr;
    gfx::Device* m_pd3dDevice = nullptr;
    gfx::TexturePtr m_pTexture;
    int m_nImageWidth = 0, m_nImageHeight = 0;
    // Written by the download thread only until it sets the done flag with
    // release ordering; the main thread reads it after an acquire load.
    std::string m_Buffer;
    std::atomic<int> m_bDone{0};
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bAbort{false};
    bool m_bStarted = false;  // the file is fetched at most once
    std::string m_Address;
    SBannerHeader m_Header;
    net::Fetcher m_Fetcher = net::HttpGet;
    net::FetchLimits m_Limits;
    std::thread m_Thread;
};
