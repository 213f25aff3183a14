// The race as a player meets it in the real window: the options set to six
// bikes with the player, through the bike, rider and track pages into the
// race, a ride at full throttle with steering and a respawn, Tab through
// every bike, then C, V and Space; and the screensaver's run. The game's
// race trace (ZANDRIFT_TRACE_RACE: a line per frame with the bikes, the
// camera, map and pause state and whether the followed bike is in view)
// shows what each key did. Screenshots go to "shots/" of the test's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "xvfbfixture.h"

namespace {

using namespace xvfbtest;

constexpr int kRaceBikes = 6, kMaxBikes = 20;
constexpr int kNumberOfBikesSlider = 24, kHumanPlayerSlider = 27;
constexpr double kTraceSeconds = 60;  // a generous bound for the simulated seconds the waits ask for
constexpr double kRideSeconds = 20;
constexpr double kRespawnAt = 12;
constexpr double kSecondsPerBike = 3;  // simulated seconds each bike is followed after Tab
constexpr int kCameraModes = 3;

// One frame of the game's race trace.
struct RaceFrame {
    double time = 0;
    int bikes = 0, player = 0, riding = 0, moving = 0, camera = 0, map = 0, followed = 0, paused = 0,
        seen = 0;
};

std::vector<RaceFrame> ParseRaceFrames(const std::string& output) {
    std::vector<RaceFrame> frames;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        RaceFrame f;
        if (std::sscanf(line.c_str(),
                        "race time=%lf bikes=%d player=%d riding=%d moving=%d camera=%d map=%d followed=%d "
                        "paused=%d seen=%d",
                        &f.time, &f.bikes, &f.player, &f.riding, &f.moving, &f.camera, &f.map, &f.followed,
                        &f.paused, &f.seen) == 10)
            frames.push_back(f);
    }
    return frames;
}

class RaceXvfbTest : public FrontEndXvfbTest {
protected:
    // Starts the game with the race trace on.
    void StartTraced(const std::vector<std::string>& arguments = {}) {
        m_game = std::make_unique<GameRun>(m_server->Display(), arguments,
                                           std::map<std::string, std::string>{{"ZANDRIFT_TRACE_RACE", "1"}});
        ASSERT_TRUE(m_game->IsStarted());
        ASSERT_TRUE(m_driver->WaitForWindow("Zandrift", kStartSeconds)) << Diagnostics();
    }

    // The first traced frame after the ones already taken that meets the
    // condition; it and the frames before it are taken. Nullopt (a failure)
    // when none comes within `seconds` of wall time.
    std::optional<RaceFrame> WaitForFrame(const std::string& what,
                                          const std::function<bool(const RaceFrame&)>& met,
                                          double seconds = kTraceSeconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            m_frames = ParseRaceFrames(m_game->Output());
            for (; m_taken < m_frames.size(); ++m_taken) {
                if (met(m_frames[m_taken])) return m_frames[m_taken++];
            }
            Settle(0.1);
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << "no race frame with " << what << "\n" << Diagnostics();
        return std::nullopt;
    }

    // Waits until the race's simulated time has reached `time`.
    std::optional<RaceFrame> WaitForTime(double time) {
        return WaitForFrame("time " + std::to_string(time),
                            [time](const RaceFrame& f) { return f.time >= time; });
    }

    // Presses the key and waits for the frame whose state the key changed,
    // then for two more frames: the game has seen the key up before the
    // next press (a release and a press within one frame would read as the
    // key held down, and the press would do nothing).
    std::optional<RaceFrame> PressAndWait(const std::string& what, const char* key,
                                          const std::function<bool(const RaceFrame&)>& met) {
        m_driver->Key(key, false, 0.2);  // the race polls the keyboard once a frame
        const std::size_t released = ParseRaceFrames(m_game->Output()).size();
        const std::optional<RaceFrame> changed = WaitForFrame(what, met);
        if (!changed) return changed;
        if (m_taken < released + 2) {
            const std::size_t later = released + 2 - m_taken;
            std::size_t seen = 0;
            WaitForFrame("frames after the key",
                         [&seen, later](const RaceFrame&) { return ++seen >= later; });
        }
        return changed;
    }

    // Sets a slider of the options page with clicks: a click on the slider
    // beside its thumb moves the value one step toward the click, a click
    // on the thumb moves nothing. Clicks at the left end bring it down to its
    // least value, then `steps` clicks at the right end move it up.
    void SetSlider(const PageLayout& page, int id, int fromLeast, int steps) {
        const auto it = page.controls.find(id);
        ASSERT_NE(it, page.controls.end()) << "the options page has no control " << id;
        const ControlRect& slider = it->second;
        for (int i = 0; i < fromLeast; ++i)
            m_driver->Click(slider.x + 1, slider.CentreY());
        for (int i = 0; i < steps; ++i)
            m_driver->Click(slider.x + slider.width - 2, slider.CentreY());
    }

    std::vector<RaceFrame> m_frames;
    std::size_t m_taken = 0;
};

// The share of the frames in [from, to) where the followed bike was in view.
double SeenShare(const std::vector<RaceFrame>& frames, std::size_t from, std::size_t to) {
    int seen = 0;
    for (std::size_t i = from; i < to; ++i)
        seen += frames[i].seen;
    return to > from ? static_cast<double>(seen) / static_cast<double>(to - from) : 0;
}

TEST_F(RaceXvfbTest, SixBikesFromTheMenusRaceAndTheRaceKeysAct) {
    StartTraced();
    PageLayout page = Expect(kBike, kStartSeconds);
    Shoot("race-1-bike");
    page = Press(page, kOptionsButton, kOptions);
    SetSlider(page, kNumberOfBikesSlider, kMaxBikes, kRaceBikes - 1);
    SetSlider(page, kHumanPlayerSlider, 0, 1);
    Shoot("race-2-options");
    page = Press(page, kGo, kBike);  // back to the page the options were opened from
    page = Press(page, kGo, kRider);
    Shoot("race-3-rider");
    page = Press(page, kGo, kTrack);
    Shoot("race-4-track");
    page = Press(page, kGo, kRace, kRaceSeconds);  // the race interface is up
    ASSERT_EQ(page.kind, kRace);

    const std::optional<RaceFrame> first = WaitForFrame("the race", [](const RaceFrame&) { return true; });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bikes, kRaceBikes);
    EXPECT_EQ(first->player, 1);
    EXPECT_EQ(first->followed, 0) << "the camera starts on the player";
    const int followMode = first->camera;
    const std::size_t rideStart = m_taken - 1;
    Shoot("race-5-start");

    // The ride: full throttle, a steer left and a longer one right every few
    // seconds, a respawn on the way.
    m_driver->SetKey("Up", true);
    bool respawned = false;
    for (double t = 1; t <= kRideSeconds; t += 1) {
        if (!WaitForTime(t)) break;
        const int inCycle = static_cast<int>(t) % 6;
        if (inCycle == 2) m_driver->Key("Left", false, 0.4);
        if (inCycle == 4) m_driver->Key("Right", false, 0.6);
        if (!respawned && t >= kRespawnAt) {
            m_driver->Key("Return", false, 0.2);
            respawned = true;
        }
    }
    Shoot("race-6-after-20s");

    // Tab follows every bike in turn and comes round to the player.
    for (int i = 1; i <= kRaceBikes; ++i) {
        const int next = i % kRaceBikes;
        const std::optional<RaceFrame> tabbed =
            PressAndWait("bike " + std::to_string(next) + " followed", "Tab",
                         [next](const RaceFrame& f) { return f.followed == next; });
        ASSERT_TRUE(tabbed);
        ASSERT_TRUE(WaitForTime(tabbed->time + kSecondsPerBike));
    }
    const std::size_t rideEnd = m_taken;
    m_driver->SetKey("Up", false);

    // Six bikes race: all of them ride and move at some point.
    int mostMoving = 0, mostRiding = 0;
    for (std::size_t i = rideStart; i < rideEnd; ++i) {
        EXPECT_EQ(m_frames[i].bikes, kRaceBikes);
        EXPECT_EQ(m_frames[i].camera, followMode) << "the ride keeps the follow camera";
        mostMoving = std::max(mostMoving, m_frames[i].moving);
        mostRiding = std::max(mostRiding, m_frames[i].riding);
    }
    EXPECT_EQ(mostMoving, kRaceBikes);
    EXPECT_EQ(mostRiding, kRaceBikes);
    // The follow camera keeps the followed bike in view.
    EXPECT_GE(SeenShare(m_frames, rideStart, rideEnd), 0.95) << rideEnd - rideStart << " frames";

    // C goes through the camera modes and back to the follow camera.
    for (int i = 1; i <= kCameraModes; ++i) {
        const int mode = (followMode + i) % kCameraModes;
        ASSERT_TRUE(PressAndWait("camera mode " + std::to_string(mode), "c",
                                 [mode](const RaceFrame& f) { return f.camera == mode; }));
    }
    // V shows the map and hides it again.
    ASSERT_TRUE(PressAndWait("map mode", "v", [](const RaceFrame& f) { return f.map == 1; }));
    Shoot("race-7-map-mode");
    ASSERT_TRUE(PressAndWait("map mode off", "v", [](const RaceFrame& f) { return f.map == 0; }));
    // Space pauses: the simulated time stands while frames go on.
    const std::optional<RaceFrame> paused =
        PressAndWait("pause", "space", [](const RaceFrame& f) { return f.paused == 1; });
    ASSERT_TRUE(paused);
    Settle(2.0);
    const std::optional<RaceFrame> later =
        WaitForFrame("a paused frame", [](const RaceFrame&) { return true; });
    ASSERT_TRUE(later);
    EXPECT_EQ(later->paused, 1);
    EXPECT_DOUBLE_EQ(later->time, paused->time);
    Shoot("race-8-paused");
    const std::optional<RaceFrame> resumed =
        PressAndWait("the race going on", "space", [](const RaceFrame& f) { return f.paused == 0; });
    ASSERT_TRUE(resumed);
    EXPECT_TRUE(WaitForTime(resumed->time + 1));

    m_driver->Key("Escape", false, 0.3);
    Expect(kTrack, kRaceSeconds);
}

// The screensaver's run shows the race in map mode, its default.
TEST_F(RaceXvfbTest, TheScreensaverShowsTheRaceOnTheMap) {
    StartTraced({"/s"});
    const std::optional<RaceFrame> riding =
        WaitForFrame("riders moving", [](const RaceFrame& f) { return f.map == 1 && f.moving > 0; });
    ASSERT_TRUE(riding);
    EXPECT_EQ(riding->player, 0);
    ASSERT_TRUE(WaitForTime(riding->time + 3));
    const gfx::Image shot = Shoot("race-9-screensaver");
    EXPECT_GT(ColourCount(shot), 8) << "the screensaver is blank";
}

}  // namespace
