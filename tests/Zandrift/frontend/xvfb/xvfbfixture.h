// The fixture of the tests that drive the staged game's window on a
// private Xvfb server: the server, the game on it (with its race trace on)
// and the driver of its window, waits for the pages the game lists and the
// race frames it traces, clicks on their controls and screenshots into
// "shots/" of the test's folder. Every wait is for a condition, bounded
// generously: a slow machine only makes it take longer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gamerun.h"
#include "platform/gfx/imagefile.h"
#include "tests/support/racetracereader.h"
#include "tests/support/xvfbserver.h"
#include "xdriver.h"

namespace xvfbtest {

constexpr int kScreenWidth = 1600, kScreenHeight = 1200;
// Bounds of the waits in seconds of wall time, generous for a loaded machine
// and a sanitized build: each wait ends as soon as what it waits for comes.
constexpr double kStartSeconds = 60;   // the first page: window, device, scene
constexpr double kPageSeconds = 30;    // from a click to the next page's layout
constexpr double kRaceSeconds = 90;    // loading the track, the bike and the rider
constexpr double kTraceSeconds = 120;  // a wait on the race trace
constexpr double kShotSeconds = 15;    // the window showing what a screenshot waits for

// Interface kinds of the pages.
constexpr int kRace = 1, kBike = 3, kRider = 4, kTrack = 5, kDetails = 6, kAdvancedAI = 7, kOptions = 8;
// Controls the test presses.
constexpr int kNextBike = 6;
constexpr int kGo = 11, kBack = 12, kScreenSize = 19, kFullScreenButton = 20, kDetailsButton = 25,
              kPlayerName = 31, kAdvancedAIButton = 81, kOptionsButton = 82;

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void Settle(double seconds = 1.0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Pixels that differ between two captures of the same size, as a fraction.
inline double DifferingFraction(const gfx::Image& a, const gfx::Image& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::uint8_t* p = a.Row(y) + 4 * x;
            const std::uint8_t* q = b.Row(y) + 4 * x;
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.width) * a.height);
}

// Colours in the capture (counted up to a limit): a blank or one-colour
// window has one or two.
inline int ColourCount(const gfx::Image& image, int limit = 64) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < image.height && static_cast<int>(colours.size()) < limit; ++y) {
        const std::uint8_t* row = image.Row(y);
        for (int x = 0; x < image.width; ++x)
            colours.insert(static_cast<std::uint32_t>(row[4 * x]) | (row[4 * x + 1] << 8) |
                           (row[4 * x + 2] << 16));
    }
    return static_cast<int>(colours.size());
}

inline bool NotBlank(const gfx::Image& image) {
    return ColourCount(image) > 8;
}

// A condition for a capture that shows something else than each of
// `before`: more than `fraction` of its pixels differ from every one, and it
// is not blank. A page listed by the game may not be drawn yet (a loaded
// machine draws late, and a click may lead on before a page was ever
// shown), so a page's shot waits until the window differs from every page
// shot before it, not only from the last one.
inline std::function<bool(const gfx::Image&)> ChangedFromEach(std::vector<gfx::Image> before,
                                                              double fraction = 0.002) {
    return [before = std::move(before), fraction](const gfx::Image& image) {
        if (!NotBlank(image)) return false;
        for (const gfx::Image& earlier : before)
            if (DifferingFraction(image, earlier) <= fraction) return false;
        return true;
    };
}

inline std::function<bool(const gfx::Image&)> ChangedFrom(const gfx::Image& before, double fraction = 0.002) {
    return ChangedFromEach({before}, fraction);
}

// One X server, the game on it and the driver of its window.
class FrontEndXvfbTest : public testing::Test {
protected:
    FrontEndXvfbTest() = default;
    // A screen of another size, for a fixture of its own.
    FrontEndXvfbTest(int screenWidth, int screenHeight)
        : m_screenWidth(screenWidth), m_screenHeight(screenHeight) {}

    void SetUp() override {
        m_server = std::make_unique<ScopedXvfbServer>(std::vector<std::string>{
            std::to_string(m_screenWidth) + "x" + std::to_string(m_screenHeight) + "x24"});
        ASSERT_FALSE(m_server->Display().empty()) << m_server->Error();
        m_driver = std::make_unique<Driver>(m_server->Display());
        ASSERT_TRUE(m_driver->IsConnected()) << "no XTEST on " << m_server->Display();
    }

    void TearDown() override {
        m_game.reset();
        m_driver.reset();
        m_server.reset();
    }

    // Starts the game with its race trace on and waits for its window.
    void Launch(const std::vector<std::string>& arguments = {}) {
        m_game = std::make_unique<GameRun>(m_server->Display(), arguments,
                                           std::map<std::string, std::string>{{"ZANDRIFT_TRACE_RACE", "1"}});
        ASSERT_TRUE(m_game->IsStarted());
        m_trace.emplace("game.out", [this] { return m_game->IsRunning(); });
        ASSERT_TRUE(m_driver->WaitForWindow("Zandrift", kStartSeconds)) << Diagnostics();
    }

    // Starts the game and waits for its first page, the bike page.
    PageLayout Start(const std::vector<std::string>& arguments = {}) {
        Launch(arguments);
        return Expect(kBike, kStartSeconds);
    }

    // The first traced race frame after the ones already taken that meets
    // the condition; it and the frames before it are taken. Nullopt (a
    // failure) when none comes in time.
    std::optional<RaceFrame> WaitForFrame(const std::string& what, const RaceTraceReader::Condition& met) {
        std::optional<RaceFrame> frame = m_trace->WaitFor(met, kTraceSeconds);
        if (!frame) ADD_FAILURE() << "no race frame with " << what << "\n" << Diagnostics();
        return frame;
    }

    // Waits until the race's simulated time has reached `time`.
    std::optional<RaceFrame> WaitForTime(double time) {
        return WaitForFrame("time " + std::to_string(time),
                            [time](const RaceFrame& f) { return f.time >= time; });
    }

    // The next layout of the page; a failure (with the game's output) when
    // none comes.
    PageLayout Expect(int kind, double seconds = kPageSeconds, int width = 0, int height = 0) {
        std::optional<PageLayout> page = m_game->WaitForPage(kind, seconds, width, height);
        if (page) return *page;
        ADD_FAILURE() << "page " << kind << " did not come\n" << Diagnostics();
        m_game->Stop();  // the steps after this one fail at once
        return PageLayout{};
    }

    void ClickControl(const PageLayout& page, int id) {
        const auto it = page.controls.find(id);
        ASSERT_NE(it, page.controls.end()) << "page " << page.kind << " has no control " << id;
        ASSERT_TRUE(it->second.visible) << "control " << id << " is hidden";
        m_driver->Click(it->second.CentreX(), it->second.CentreY());
    }

    // Clicks the control and returns the page it leads to.
    PageLayout Press(const PageLayout& page, int id, int next, double seconds = kPageSeconds) {
        ClickControl(page, id);
        return Expect(next, seconds);
    }

    // Holds the key down until the page comes (a race reads the keyboard
    // once a step, which a slow frame may put far apart), then lets it go.
    // The driver's keys do not repeat: the page gets no press of its own.
    // A press that lands on a frame that runs a loading job and no race
    // step is read there and never reaches the race script (seen right
    // after a resize); the key is then let go and pressed again, as a
    // player would, until the page comes or the time is up.
    PageLayout HoldUntilPage(const char* key, int kind, double seconds, int width = 0, int height = 0) {
        constexpr double kPressSeconds = 5;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
            m_driver->SetKey(key, true);
            std::optional<PageLayout> page =
                m_game->WaitForPage(kind, std::max(0.0, std::min(kPressSeconds, left)), width, height);
            m_driver->SetKey(key, false);
            if (page) return *page;
            if (left <= kPressSeconds) return Expect(kind, 0, width, height);
            Settle(0.5);
        }
    }

    // Captures the window once it shows what `shown` asks for (the last
    // capture when it does not in time) and saves it.
    gfx::Image Shoot(const std::string& name,
                     const std::function<bool(const gfx::Image&)>& shown = NotBlank) {
        gfx::Image image = m_driver->Capture();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kShotSeconds);
        while (!shown(image) && std::chrono::steady_clock::now() < end) {
            Settle(0.1);
            image = m_driver->Capture();
        }
        std::filesystem::create_directories("shots");
        std::string error;
        EXPECT_TRUE(gfx::SaveImageToFile("shots/" + name + ".png", image, gfx::ImageFileType::Png, &error))
            << error;
        return image;
    }

    void ExpectCleanExit() {
        const std::optional<int> code = m_game->WaitForExit(kPageSeconds);
        ASSERT_TRUE(code.has_value()) << "the game did not end\n" << Diagnostics();
        EXPECT_EQ(*code, 0) << Diagnostics();
        const std::string log = m_game->Log();
        for (const char* fault : {"LUA_ERR", "PANIC", "ASSERT"})
            EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    }

    std::string Diagnostics() const {
        return m_game ? "--- output:\n" + m_game->Output() + "\n--- log:\n" + m_game->Log() : "";
    }

    const int m_screenWidth = kScreenWidth, m_screenHeight = kScreenHeight;
    std::unique_ptr<ScopedXvfbServer> m_server;
    std::unique_ptr<Driver> m_driver;
    std::unique_ptr<GameRun> m_game;
    std::optional<RaceTraceReader> m_trace;
};

}  // namespace xvfbtest
