#include "Zandrift/frontend/webbanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Zandrift/app/zandrift.h"
#include "platform/core/settings.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/texturefile.h"

namespace {

constexpr std::uint32_t kScrambleKey = 0x5A3C96E1;
constexpr std::size_t kFirstScrambledWord = kBannerImageOffset / 4;
constexpr int kSpriteSize = 512;
constexpr int kPointFilter = 2;
constexpr float kBannerDepth = 0.1f;
constexpr gfx::Color kWhite = 0xFFFFFFFF;

std::uint32_t ReadWord(const std::string& bytes, std::size_t offset) {
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return word;
}

void WriteWord(std::string& bytes, std::size_t offset, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

std::int32_t ReadInt(const std::string& bytes, std::size_t offset) {
    return static_cast<std::int32_t>(ReadWord(bytes, offset));
}

float ReadFloat(const std::string& bytes, std::size_t offset) {
    const std::uint32_t word = ReadWord(bytes, offset);
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// A texture's top level set to transparent black.
bool ClearTopLevel(gfx::Texture& texture) {
    gfx::LockedRect locked;
    if (gfx::Failed(texture.LockRect(0, &locked, nullptr, 0))) return false;
    for (int row = 0; row < kSpriteSize; ++row)
        std::memset(static_cast<char*>(locked.bits) + static_cast<std::ptrdiff_t>(row) * locked.pitch, 0,
                    kSpriteSize * 4);
    texture.UnlockRect(0);
    return true;
}

}  // namespace

void UnscrambleBanner(std::string& bytes) {
    for (std::size_t k = kFirstScrambledWord; k < bytes.size() / 4; ++k)
        WriteWord(bytes, 4 * k,
                  ReadWord(bytes, 4 * k) ^ ((static_cast<std::uint32_t>(k) << 12) | kScrambleKey));
}

bool ParseBanner(std::string& bytes, SBannerHeader& header) {
    if (bytes.size() <= kBannerImageOffset) return false;
    if (bytes.compare(0, 4, std::string_view("adv\0", 4)) != 0) return false;
    constexpr std::size_t at = kBannerHeaderOffset;
    header = {ReadFloat(bytes, at),      ReadFloat(bytes, at + 4), ReadFloat(bytes, at + 8),
              ReadFloat(bytes, at + 12), ReadInt(bytes, at + 16),  ReadInt(bytes, at + 20),
              ReadInt(bytes, at + 24)};
    UnscrambleBanner(bytes);
    return true;
}

CWebBanner::~CWebBanner() {
    StopDownload();
}

void CWebBanner::StartDownload(CZandrift* app, int mode) {
    if (mode < 0 || mode > 1) return;
    platform::SettingsStore settings;
    if (!settings.Load()) return;
    StartDownload(app, settings.GetString(kSettingsSection, kAddressNames[mode]).value_or(""));
}

void CWebBanner::StartDownload(CZandrift* app, const std::string& address) {
    m_pApp = app;
    if (address.empty() || m_bStarted) return;
    m_bStarted = true;
    m_Address = address;
    m_Buffer.clear();
    m_Thread = std::thread(&CWebBanner::Download, this);
}

void CWebBanner::StopDownload() {
    m_bAbort.store(true, std::memory_order_relaxed);
    if (m_Thread.joinable()) m_Thread.join();
}

// Runs on the download thread: only a complete file within the bound is handed
// over; a failed, cut-off, oversized or aborted transfer leaves no banner.
void CWebBanner::Download() {
    net::FetchLimits limits = m_Limits;
    limits.maxBytes = std::min(limits.maxBytes, kBannerBufferSize);
    std::string body;
    const net::FetchResult result = m_Fetcher(m_Address, limits, m_bAbort, body);
    if (result == net::FetchResult::kOk && body.size() <= kBannerBufferSize) {
        m_Buffer = std::move(body);
        m_bDone.store(1, std::memory_order_release);
    }
    m_bFinished.store(true, std::memory_order_release);
}

void CWebBanner::Release() {
    m_bDone.store(0, std::memory_order_relaxed);
    m_pd3dDevice = nullptr;
    ReleaseTexture();
}

void CWebBanner::CreateTexture() {
    if (!m_pd3dDevice || !m_bDone.load(std::memory_order_acquire)) return;
    m_bDone.store(0, std::memory_order_relaxed);
    // The thread has handed the buffer over and ends without touching it.
    if (m_Thread.joinable()) m_Thread.join();
    std::string bytes = std::move(m_Buffer);
    m_Buffer = std::string();
    if (!ParseBanner(bytes, m_Header)) return;
    if (!MakeTexture(std::string_view(bytes).substr(kBannerImageOffset))) m_pTexture.reset();
}

bool CWebBanner::MakeTexture(std::string_view image) {
    gfx::Device& device = *m_pd3dDevice;
    gfx::ImageInfo info;
    if (!gfx::GetImageInfoFromMemory(image, info)) return false;
    m_nImageWidth = info.width;
    m_nImageHeight = info.height;
    if (m_Header.nQuad) return gfx::Succeeded(gfx::CreateTextureFromFileInMemory(device, image, &m_pTexture));
    if (gfx::Failed(device.CreateTexture(kSpriteSize, kSpriteSize, 0, 0, gfx::Format::A8R8G8B8,
                                         gfx::Pool::Managed, &m_pTexture)))
        return false;
    if (!ClearTopLevel(*m_pTexture)) return false;
    const gfx::Rect rect{0, 0, std::min(info.width, kSpriteSize), std::min(info.height, kSpriteSize)};
    if (gfx::Failed(gfx::LoadSurfaceFromFileInMemory(device, m_pTexture->GetSurfaceLevel(0), &rect, image,
                                                     nullptr, kPointFilter)))
        return false;
    m_pTexture->GenerateMipSubLevels();
    return true;
}

void CWebBanner::Render(float /*frameTime*/, int flag) {
    if (!m_pTexture || !m_pApp || m_Header.nMap != flag) return;
    CImmediateDraw& draw = m_pApp->m_Draw;
    const float width = static_cast<float>(draw.GetBackBufferWidth());
    const float height = static_cast<float>(draw.GetBackBufferHeight());
    if (width <= 0 || height <= 0) return;
    float x = m_Header.x, y = m_Header.y;
    if (m_Header.nScale) {
        x = x * width / 800.0f;
        y = y * height / 600.0f;
    }
    if (m_Header.nQuad) {
        draw.DrawRectangle(x / width, y / height, m_Header.w / 800.0f, m_Header.h / 600.0f, kBannerDepth,
                           kWhite, m_pTexture, false, true);
    } else {
        const float left = std::floor(x - static_cast<float>(m_nImageWidth) / 2) + 0.5f;
        const float top = std::floor(y - static_cast<float>(m_nImageHeight) / 2) + 0.5f;
        draw.DrawRectangle(left, top, kSpriteSize, kSpriteSize, kBannerDepth, kWhite, m_pTexture, true, true);
    }
}
