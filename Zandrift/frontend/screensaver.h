// The screensaver: its mode (chosen by the command line), its settings in the
// settings store, the close rules of the full-screen run and the black
// windows with the title text on every display but the primary one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/monitors.h"
#include "platform/input/messages.h"

namespace platform {
class SettingsStore;
}

// A black window on an extra display, drawn into by the screensaver: its
// back buffer is a quarter of the window in each direction.
class CMonitorSurface {
public:
    virtual ~CMonitorSurface() = default;
    // The window's size in pixels (the display's).
    virtual int WindowWidth() const = 0;
    virtual int WindowHeight() const = 0;
    // Clears to opaque black, draws the white title text into the rectangle
    // (x, y, x + 500, y + 500) of the back buffer and shows the result.
    virtual void DrawTitle(int x, int y) = 0;
    // Shows the last drawing again (the window system lost the window's
    // contents).
    virtual void Repaint() = 0;
};

struct SMonitorWindow {
    std::unique_ptr<CMonitorSurface> m_pWindow;
    int m_nTextX = 0;
    int m_nTextY = 0;
};

// What the screensaver asks of the window system; tests replace it.
struct SScreenSaverSystem {
    // A black window on every display but the primary one.
    std::function<std::vector<std::unique_ptr<CMonitorSurface>>()> createMonitorWindows;
    // Moves the cursor to (x, y) and returns where the system put it.
    std::function<void(int x, int y, int* placedX, int* placedY)> moveCursor;
    // Asks the game's window to close.
    std::function<void()> postClose;
};

// The black window over a display: borderless, titled kBlackWindowTitle, its
// back buffer drawn in software and stretched over the window. Null and
// *error when the window cannot be made.
inline constexpr char kBlackWindowTitle[] = "Black Window";
std::unique_ptr<CMonitorSurface> CreateMonitorWindow(const framework::DisplayBounds& display,
                                                     std::string* error);

// The real window system (SDL): a black window on every display but the
// primary one; every part does nothing without a display.
SScreenSaverSystem DefaultScreenSaverSystem();

class CScreenSaverSettings {
public:
    enum Mode { kGame = 0, kConfiguration = 1, kPreview = 2, kFullScreen = 3 };

    // Where the values live in the settings store.
    static constexpr const char* kSettingsSection = "Screen Saver";
    static constexpr const char* kSystemSection = "System Screen Saver";
    static constexpr int kMinBikes = 1;
    static constexpr int kMaxBikes = 20;
    static constexpr int kDefaultBikes = 10;
    static constexpr const char* kDefaultTrack = "long.tra";
    // Longest track name kept, in bytes.
    static constexpr std::size_t kMaxTrackName = 259;
    // Seconds between moves of the title text on the extra displays.
    static constexpr float kTextInterval = 10.0f;
    // Where the cursor is sent at the start of a run (the system keeps it
    // on the screen).
    static constexpr int kCursorPark = 5000;

    // "Password Delay" 15 and "Mouse Threshold" 50, then the store's values
    // where present.
    void ReadSystemSettings(const platform::SettingsStore& store);
    // The race settings where present: nNumBikes (kept within 1..20),
    // TrackName (cut to kMaxTrackName bytes; empty keeps the current one),
    // bSound, bFastMotion, bMapMode.
    void Read(const platform::SettingsStore& store);
    // Sets all five race values in the store (the caller saves it).
    void Write(platform::SettingsStore& store) const;
    // Loads the default store and reads both parts; false (defaults kept)
    // when the file exists but cannot be read.
    bool Load();
    // Writes the race values into the default store and saves it atomically;
    // false when it cannot be saved.
    bool Save() const;

    // ---- Full-screen run ------------------------------------------------
    void SetSystem(SScreenSaverSystem system);
    // Once the game's window is full screen: the cursor goes far away and
    // the place the system keeps it at is the cursor start; black windows on
    // the other displays (earlier ones are destroyed first); then Update.
    void CreateWindows();
    // Every rendered frame: the text timer grows by the frame's time; while
    // a close is requested the game's window is asked to close (every
    // frame); every kTextInterval seconds the title text of each extra
    // display moves to a new random place.
    void Update(float elapsedTime);
    void DestroyWindows();
    // The extra displays' windows show their last drawing again: X11 keeps
    // no contents of a window that was covered.
    void RepaintWindows();
    void RequestClose(int flag = 1) { m_bCloseRequested = flag; }

    // A window message of the game's window (or an extra display's) in a
    // screensaver mode, with the cursor's position on the desktop:
    //  - full-screen run: any mouse button or wheel message closes, so does
    //    a move of more than the mouse threshold from the cursor start in x
    //    or in y;
    //  - every screensaver mode: losing the activation closes, gaining it
    //    clears the close request again. A loss before the window was ever
    //    active is ignored: window managers take the focus from a new
    //    full-screen window once while they set it up.
    void HandleMessage(const input::WindowMessage& message, int cursorX, int cursorY);

    std::uintptr_t m_hWnd = 0;  // the preview's (or dialog's) parent window
    std::vector<SMonitorWindow> m_MonitorWindows;
    int m_nPasswordDelay = 15;
    int m_nMouseThreshold = 50;
    int m_nCursorStartX = 0;
    int m_nCursorStartY = 0;
    int m_nMode = kGame;
    int m_nNumBikes = kDefaultBikes;
    std::string m_szTrackName = kDefaultTrack;
    int m_bSound = 0;
    int m_bFastMotion = 1;
    int m_bMapMode = 1;
    int m_bCloseRequested = 0;
    float m_fTextTimer = 0;
    // Set by any key the keyboard sees in the full-screen run; the key
    // bindings clear it for the keys they use, and what is left closes.
    int m_bAnyKey = 0;
    bool m_bWasActive = false;

private:
    void MoveTitles();

    SScreenSaverSystem m_System = DefaultScreenSaverSystem();
};

extern CScreenSaverSettings g_ScreenSaver;
