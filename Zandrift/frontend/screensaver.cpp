#include "Zandrift/frontend/screensaver.h"

#include <algorithm>
#include <cstdlib>

#include "Neural/diagnostics.h"
#include "platform/core/rand.h"
#include "platform/core/settings.h"
#include "platform/framework/monitors.h"
#include "platform/framework/window.h"
#include "platform/gfx/fontcompose.h"

CScreenSaverSettings g_ScreenSaver;

namespace {

constexpr char kTitle[] = "Zandrift";
constexpr int kTitleBox = 500;
// The extra displays' back buffers are this many times smaller than the
// display in each direction.
constexpr int kBackBufferDivisor = 4;
// The non-client activation message, which some window systems send alone.
constexpr std::uint32_t kNcActivate = 0x0086;

// Reads a value of the store into `value` where present.
void ReadInt(const platform::SettingsStore& store, const char* section, const char* name, int& value) {
    if (const auto stored = store.GetDword(section, name)) value = static_cast<int>(*stored);
}

// A black window on an extra display with its quarter-size back buffer and
// the title font.
class CBlackMonitorWindow final : public CMonitorSurface {
public:
    explicit CBlackMonitorWindow(std::unique_ptr<framework::BlackWindow> window)
        : m_pWindow(std::move(window)),
          m_BackBuffer(std::max(m_pWindow->Width() / kBackBufferDivisor, 1),
                       std::max(m_pWindow->Height() / kBackBufferDivisor, 1), gfx::Format::X8R8G8B8) {
        std::string error;
        if (!m_Font.Create({"Arial", 15, 700, false}, error))
            DebugTrace("The screensaver's title font: %s\n", error.c_str());
        m_pWindow->Present(m_BackBuffer);
    }

    int WindowWidth() const override { return m_pWindow->Width(); }
    int WindowHeight() const override { return m_pWindow->Height(); }

    void DrawTitle(int x, int y) override {
        std::fill(m_BackBuffer.pixels.begin(), m_BackBuffer.pixels.end(), 0);
        if (m_Font.IsValid())
            gfx::DrawTextToImage(m_BackBuffer, m_Font, kTitle, {x, y, x + kTitleBox, y + kTitleBox},
                                 gfx::DT_LEFT | gfx::DT_TOP, 0xFFFFFFFFu);
        m_pWindow->Present(m_BackBuffer);
    }

    void Repaint() override { m_pWindow->Repaint(); }

private:
    std::unique_ptr<framework::BlackWindow> m_pWindow;
    gfx::Image m_BackBuffer;
    gfx::Font m_Font;
};

// A black window on every display but the primary one. A display whose
// window cannot be made gets none.
std::vector<std::unique_ptr<CMonitorSurface>> CreateBlackWindows() {
    std::vector<std::unique_ptr<CMonitorSurface>> windows;
    for (const framework::DisplayBounds& display : framework::EnumerateDisplays()) {
        if (display.primary) continue;
        std::string error;
        if (auto window = CreateMonitorWindow(display, &error)) {
            windows.push_back(std::move(window));
        } else {
            DebugTrace("No black window on the display at (%d, %d): %s\n", display.x, display.y,
                       error.c_str());
        }
    }
    return windows;
}

bool IsMouseButtonMessage(std::uint32_t message) {
    return message > input::wm::kMouseMove && message <= input::wm::kMouseWheel;
}

}  // namespace

std::unique_ptr<CMonitorSurface> CreateMonitorWindow(const framework::DisplayBounds& display,
                                                     std::string* error) {
    auto window = framework::BlackWindow::Create(display, kBlackWindowTitle, error);
    if (!window) return nullptr;
    return std::make_unique<CBlackMonitorWindow>(std::move(window));
}

SScreenSaverSystem DefaultScreenSaverSystem() {
    SScreenSaverSystem system;
    system.createMonitorWindows = CreateBlackWindows;
    system.moveCursor = [](int x, int y, int* placedX, int* placedY) {
        if (!framework::MoveCursorGlobal(x, y, placedX, placedY)) *placedX = x, *placedY = y;
    };
    system.postClose = [] {};
    return system;
}

// ---- Settings -------------------------------------------------------------------------

void CScreenSaverSettings::ReadSystemSettings(const platform::SettingsStore& store) {
    m_nPasswordDelay = 15;
    m_nMouseThreshold = 50;
    ReadInt(store, kSystemSection, "Password Delay", m_nPasswordDelay);
    ReadInt(store, kSystemSection, "Mouse Threshold", m_nMouseThreshold);
}

void CScreenSaverSettings::Read(const platform::SettingsStore& store) {
    if (const auto bikes = store.GetDword(kSettingsSection, "nNumBikes"))
        m_nNumBikes = static_cast<int>(std::clamp<std::uint32_t>(*bikes, kMinBikes, kMaxBikes));
    if (const auto track = store.GetString(kSettingsSection, "TrackName"); track && !track->empty())
        m_szTrackName = track->substr(0, kMaxTrackName);
    ReadInt(store, kSettingsSection, "bSound", m_bSound);
    ReadInt(store, kSettingsSection, "bFastMotion", m_bFastMotion);
    ReadInt(store, kSettingsSection, "bMapMode", m_bMapMode);
}

void CScreenSaverSettings::Write(platform::SettingsStore& store) const {
    store.SetDword(kSettingsSection, "nNumBikes", static_cast<std::uint32_t>(m_nNumBikes));
    store.SetString(kSettingsSection, "TrackName", m_szTrackName);
    store.SetDword(kSettingsSection, "bSound", static_cast<std::uint32_t>(m_bSound));
    store.SetDword(kSettingsSection, "bFastMotion", static_cast<std::uint32_t>(m_bFastMotion));
    store.SetDword(kSettingsSection, "bMapMode", static_cast<std::uint32_t>(m_bMapMode));
}

bool CScreenSaverSettings::Load() {
    platform::SettingsStore store;
    const bool loaded = store.Load();
    if (!loaded) DebugTrace("The settings file \"%s\" cannot be read.\n", store.Path().c_str());
    ReadSystemSettings(store);
    Read(store);
    return loaded;
}

bool CScreenSaverSettings::Save() const {
    platform::SettingsStore store;
    // A file that cannot be read is not overwritten with only these values.
    if (!store.Load()) return false;
    Write(store);
    return store.Save();
}

// ---- Full-screen run --------------------------------------------------------------------

void CScreenSaverSettings::SetSystem(SScreenSaverSystem system) {
    m_System = std::move(system);
}

void CScreenSaverSettings::CreateWindows() {
    if (m_System.moveCursor)
        m_System.moveCursor(kCursorPark, kCursorPark, &m_nCursorStartX, &m_nCursorStartY);
    DestroyWindows();
    if (m_System.createMonitorWindows) {
        for (auto& window : m_System.createMonitorWindows())
            m_MonitorWindows.push_back({std::move(window), 0, 0});
    }
    Update(0);
}

void CScreenSaverSettings::Update(float elapsedTime) {
    m_fTextTimer += elapsedTime;
    if (m_bCloseRequested && m_System.postClose) m_System.postClose();
    if (m_fTextTimer <= kTextInterval) return;
    MoveTitles();
    m_fTextTimer -= kTextInterval;
}

void CScreenSaverSettings::MoveTitles() {
    for (SMonitorWindow& monitor : m_MonitorWindows) {
        CMonitorSurface& window = *monitor.m_pWindow;
        monitor.m_nTextX = platform::rand() % std::max((window.WindowWidth() - 100) / kBackBufferDivisor, 1);
        monitor.m_nTextY = platform::rand() % std::max((window.WindowHeight() - 10) / kBackBufferDivisor, 1);
        window.DrawTitle(monitor.m_nTextX, monitor.m_nTextY);
    }
}

void CScreenSaverSettings::DestroyWindows() {
    m_MonitorWindows.clear();
}

void CScreenSaverSettings::RepaintWindows() {
    for (SMonitorWindow& monitor : m_MonitorWindows)
        monitor.m_pWindow->Repaint();
}

void CScreenSaverSettings::HandleMessage(const input::WindowMessage& message, int cursorX, int cursorY) {
    if (m_nMode == kGame) return;
    switch (message.message) {
        case framework::wm::kActivate:
        case framework::wm::kActivateApp:
        case kNcActivate: {
            const bool active = message.wParam != 0;
            if (active) m_bWasActive = true;
            if (active || m_bWasActive) RequestClose(active ? 0 : 1);
            return;
        }
        default:
            break;
    }
    if (m_nMode != kFullScreen) return;
    if (IsMouseButtonMessage(message.message)) {
        RequestClose(1);
    } else if (message.message == input::wm::kMouseMove) {
        if (std::abs(cursorX - m_nCursorStartX) > m_nMouseThreshold ||
            std::abs(cursorY - m_nCursorStartY) > m_nMouseThreshold)
            RequestClose(1);
    }
}
