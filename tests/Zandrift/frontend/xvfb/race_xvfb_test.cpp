// The race as a player meets it in the real window: the options set to six
// bikes with the player, through the bike, rider and track pages into the
// race, a ride at full throttle with steering and a respawn, Tab through
// every bike, then C, V and Space; and the screensaver's run. The game's
// race trace (ZANDRIFT_TRACE_RACE: a line per frame with the bikes, the
// camera, map and pause state, whether the followed bike is in view and the
// keys the race read down) shows what each key did. The race reads the
// keyboard once a step, and a loaded machine may draw a frame only every
// few tenths of a second: every key is held until the trace shows the race
// read it down and acted, then let go until the trace shows it read up, so
// no press falls between two reads. Other tests tap keys instead, with no
// time between press and release: a press between two reads counts as
// well, and so do the modifiers held when it was made. Screenshots go to
// "shots/" of the test's folder.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xvfbfixture.h"

namespace {

using namespace xvfbtest;

constexpr int kRaceBikes = 6, kMaxBikes = 20;
constexpr int kNumberOfBikesSlider = 24, kHumanPlayerSlider = 27;
constexpr double kRideSeconds = 20;
constexpr double kRespawnAt = 12;
constexpr double kSecondsPerBike = 3;  // simulated seconds each bike is followed after Tab
constexpr int kCameraModes = 3;
constexpr int kPausedFrames = 10;  // frames that must show the simulated time standing
constexpr int kPressAttempts = 3;  // presses of a key before it counts as doing nothing
constexpr int kTaps = 6;
constexpr int kFramesAfterTap = 5;

class RaceXvfbTest : public FrontEndXvfbTest {
protected:
    void HoldKey(const char* key, bool down) {
        m_driver->SetKey(key, down);
        m_keysHeld += down ? 1 : -1;
    }

    // Presses the key until it acts: holds it down until a frame shows the
    // race read it down (with the keys held across presses), lets it go and
    // waits until a frame shows it read up, so that the next press of the
    // same key is a new press to the game. A key acts in the step that reads
    // it down, and that frame shows it; when the frame does not, the press
    // went to a frame that ran no step of the race (the race reads the key
    // as held from then on), and the key is pressed again. The frame that
    // acted.
    std::optional<RaceFrame> PressUntil(const std::string& what, const char* key,
                                        const RaceTraceReader::Condition& acted) {
        for (int attempt = 0; attempt < kPressAttempts; ++attempt) {
            const std::optional<RaceFrame> frame = Hold(key, [](const RaceFrame&) { return true; });
            if (!frame) return frame;
            if (acted(*frame)) return frame;
        }
        ADD_FAILURE() << "no race frame with " << what << " after " << kPressAttempts << " presses of " << key
                      << "\n"
                      << Diagnostics();
        return std::nullopt;
    }

    // Holds the key until the race has read it down and `seconds` of
    // simulated time have passed since the last frame printed before it.
    void HoldFor(const char* key, double seconds) {
        const std::optional<RaceFrame> now = m_trace->TakeAll();
        const double until = (now ? now->time : 0) + seconds;
        Hold(key, [until](const RaceFrame& f) { return f.time >= until; });
    }

    // Holds the key down until a frame shows the race read it down and meets
    // `until`, then lets it go until a frame shows the race read it up. The
    // first of those frames; nullopt (a failure) when one does not come.
    std::optional<RaceFrame> Hold(const char* key, const RaceTraceReader::Condition& until) {
        HoldKey(key, true);
        const std::optional<RaceFrame> frame =
            WaitForFrame(std::string(key) + " read down",
                         [this, &until](const RaceFrame& f) { return f.keys == m_keysHeld && until(f); });
        HoldKey(key, false);
        if (!WaitForFrame(std::string(key) + " read up",
                          [this](const RaceFrame& f) { return f.keys == m_keysHeld; }))
            return std::nullopt;
        return frame;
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

    // From the first page into a race of the default choices, running.
    void EnterRace() {
        Launch();
        PageLayout page = Expect(kBike, kStartSeconds);
        page = Press(page, kGo, kRider);
        page = Press(page, kGo, kTrack);
        Press(page, kGo, kRace, kRaceSeconds);
        ASSERT_TRUE(
            WaitForFrame("the race", [](const RaceFrame& f) { return f.time >= 1 && f.paused == 0; }));
    }

    // Sends the key events at once and waits for a frame that meets
    // `acted`, or for one a simulated second later than the last frame
    // before them (the running race reads them at its next step): that frame.
    std::optional<RaceFrame> TapAndWait(const std::string& what,
                                        const std::vector<std::pair<std::string, bool>>& events,
                                        const RaceTraceReader::Condition& acted) {
        const std::optional<RaceFrame> before = m_trace->TakeAll();
        const double until = (before ? before->time : 0) + 1;
        m_driver->KeyEvents(events);
        return WaitForFrame(what,
                            [&acted, until](const RaceFrame& f) { return acted(f) || f.time >= until; });
    }

    int m_keysHeld = 0;  // keys this test holds down now
};

// The share of the frames in [from, to) where the followed bike was in view.
double SeenShare(const std::vector<RaceFrame>& frames, std::size_t from, std::size_t to) {
    int seen = 0;
    for (std::size_t i = from; i < to; ++i)
        seen += frames[i].seen;
    return to > from ? static_cast<double>(seen) / static_cast<double>(to - from) : 0;
}

TEST_F(RaceXvfbTest, SixBikesFromTheMenusRaceAndTheRaceKeysAct) {
    Launch();
    PageLayout page = Expect(kBike, kStartSeconds);
    const gfx::Image bikeShot = Shoot("race-1-bike");
    page = Press(page, kOptionsButton, kOptions);
    SetSlider(page, kNumberOfBikesSlider, kMaxBikes, kRaceBikes - 1);
    SetSlider(page, kHumanPlayerSlider, 0, 1);
    const gfx::Image optionsShot = Shoot("race-2-options", ChangedFrom(bikeShot));
    page = Press(page, kGo, kBike);  // back to the page the options were opened from
    page = Press(page, kGo, kRider);
    const gfx::Image riderShot = Shoot("race-3-rider", ChangedFromEach({bikeShot, optionsShot}));
    page = Press(page, kGo, kTrack);
    const gfx::Image trackShot = Shoot("race-4-track", ChangedFromEach({bikeShot, optionsShot, riderShot}));
    page = Press(page, kGo, kRace, kRaceSeconds);  // the race interface is up
    ASSERT_EQ(page.kind, kRace);

    const std::optional<RaceFrame> first = WaitForFrame("the race", [](const RaceFrame&) { return true; });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bikes, kRaceBikes);
    EXPECT_EQ(first->player, 1);
    EXPECT_EQ(first->followed, 0) << "the camera starts on the player";
    const int followMode = first->camera;
    const std::size_t rideStart = m_trace->Taken() - 1;
    // The start as the player sees it once the camera has settled behind the
    // bike; the trace line of a frame can come before the frame is on screen.
    ASSERT_TRUE(WaitForFrame("the bike in view", [](const RaceFrame& f) { return f.time >= 1 && f.seen; }));
    Shoot("race-5-start", ChangedFrom(trackShot, 0.2));

    // The ride: full throttle, a steer left and a longer one right every few
    // seconds, a respawn on the way.
    HoldKey("Up", true);
    bool respawned = false;
    for (double t = 1; t <= kRideSeconds; t += 1) {
        if (!WaitForTime(t)) break;
        const int inCycle = static_cast<int>(t) % 6;
        if (inCycle == 2) HoldFor("Left", 0.4);
        if (inCycle == 4) HoldFor("Right", 0.6);
        if (!respawned && t >= kRespawnAt) {
            ASSERT_TRUE(Hold("Return", [](const RaceFrame&) { return true; }));
            respawned = true;
        }
    }
    const gfx::Image rideShot = Shoot("race-6-after-20s");

    // Tab follows every bike in turn and comes round to the player.
    for (int i = 1; i <= kRaceBikes; ++i) {
        const int next = i % kRaceBikes;
        const std::optional<RaceFrame> tabbed =
            PressUntil("bike " + std::to_string(next) + " followed", "Tab",
                       [next](const RaceFrame& f) { return f.followed == next; });
        ASSERT_TRUE(tabbed);
        ASSERT_TRUE(WaitForTime(tabbed->time + kSecondsPerBike));
    }
    const std::size_t rideEnd = m_trace->Taken();
    HoldKey("Up", false);
    // Up read down also ends a pause: it must be read up before Space.
    ASSERT_TRUE(WaitForFrame("the throttle read up", [](const RaceFrame& f) { return f.keys == 0; }));

    // Six bikes race: all of them ride and move at some point.
    const std::vector<RaceFrame>& frames = m_trace->Frames();
    int mostMoving = 0, mostRiding = 0;
    for (std::size_t i = rideStart; i < rideEnd; ++i) {
        EXPECT_EQ(frames[i].bikes, kRaceBikes);
        EXPECT_EQ(frames[i].camera, followMode) << "the ride keeps the follow camera";
        mostMoving = std::max(mostMoving, frames[i].moving);
        mostRiding = std::max(mostRiding, frames[i].riding);
    }
    EXPECT_EQ(mostMoving, kRaceBikes);
    EXPECT_EQ(mostRiding, kRaceBikes);
    // The follow camera keeps the followed bike in view.
    EXPECT_GE(SeenShare(frames, rideStart, rideEnd), 0.95) << rideEnd - rideStart << " frames";

    // C goes through the camera modes and back to the follow camera.
    for (int i = 1; i <= kCameraModes; ++i) {
        const int mode = (followMode + i) % kCameraModes;
        ASSERT_TRUE(PressUntil("camera mode " + std::to_string(mode), "c",
                               [mode](const RaceFrame& f) { return f.camera == mode; }));
    }
    // V shows the map and hides it again.
    ASSERT_TRUE(PressUntil("map mode", "v", [](const RaceFrame& f) { return f.map == 1; }));
    const gfx::Image mapShot = Shoot("race-7-map-mode", ChangedFrom(rideShot, 0.2));
    ASSERT_TRUE(PressUntil("map mode off", "v", [](const RaceFrame& f) { return f.map == 0; }));
    // Space pauses: the simulated time stands while frames go on.
    const std::optional<RaceFrame> paused =
        PressUntil("pause", "space", [](const RaceFrame& f) { return f.paused == 1; });
    ASSERT_TRUE(paused);
    for (int i = 0; i < kPausedFrames; ++i) {
        const std::optional<RaceFrame> later =
            WaitForFrame("a paused frame", [](const RaceFrame&) { return true; });
        ASSERT_TRUE(later);
        EXPECT_EQ(later->paused, 1);
        EXPECT_DOUBLE_EQ(later->time, paused->time);
    }
    Shoot("race-8-paused", ChangedFrom(mapShot, 0.2));
    const std::optional<RaceFrame> resumed =
        PressUntil("the race going on", "space", [](const RaceFrame& f) { return f.paused == 0; });
    ASSERT_TRUE(resumed);
    EXPECT_TRUE(WaitForTime(resumed->time + 1));

    // Escape goes back to the menus.
    HoldUntilPage("Escape", kTrack, kRaceSeconds);
}

// At the smallest window the race's texts show whole (see the shots), and
// while the race is paused the riding keys fly the camera: the picture
// changes while the simulated time stands.
TEST_F(RaceXvfbTest, AtTheSmallestWindowTheRaceShowsAndThePausedCameraFlies) {
    Launch({"-width:640", "-height:480"});
    PageLayout page = Expect(kBike, kStartSeconds, 640, 480);
    page = Press(page, kGo, kRider);
    page = Press(page, kGo, kTrack);
    Press(page, kGo, kRace, kRaceSeconds);
    ASSERT_TRUE(WaitForFrame("the bike in view", [](const RaceFrame& f) { return f.time >= 1 && f.seen; }));
    Shoot("small-1-race");
    const std::optional<RaceFrame> paused =
        PressUntil("pause", "space", [](const RaceFrame& f) { return f.paused == 1; });
    ASSERT_TRUE(paused);
    const gfx::Image still = Shoot("small-2-paused");
    for (const char* key : {"w", "Left"}) {
        int frames = 0;
        const std::optional<RaceFrame> flown =
            Hold(key, [&frames](const RaceFrame& f) { return f.paused == 1 && ++frames >= 30; });
        ASSERT_TRUE(flown);
        EXPECT_DOUBLE_EQ(flown->time, paused->time);
        EXPECT_GT(
            DifferingFraction(still, Shoot(std::string("small-3-paused-") + key, ChangedFrom(still, 0.05))),
            0.05)
            << key << " did not move the paused camera";
    }
    ASSERT_TRUE(PressUntil("the race going on", "Escape", [](const RaceFrame& f) { return f.paused == 0; }));
    HoldUntilPage("Escape", kTrack, kRaceSeconds);
}

// A tap of Space with no time between press and release (the key is up
// again before the race reads the keyboard) still pauses or resumes the
// race, once: each tap flips the pause, and the frames after it keep it.
TEST_F(RaceXvfbTest, EveryInstantTapOfSpacePausesOrResumesTheRaceOnce) {
    EnterRace();
    for (int tap = 1; tap <= kTaps; ++tap) {
        m_driver->Key("space", false, 0);
        const int paused = tap % 2;
        const std::string what = "paused=" + std::to_string(paused) + " after tap " + std::to_string(tap);
        ASSERT_TRUE(WaitForFrame(what, [paused](const RaceFrame& f) { return f.paused == paused; }));
        for (int i = 0; i < kFramesAfterTap; ++i) {
            const std::optional<RaceFrame> later = WaitForFrame(what, [](const RaceFrame&) { return true; });
            ASSERT_TRUE(later);
            EXPECT_EQ(later->paused, paused) << what << ": the tap acted more than once";
        }
    }
}

// A rider on the throttle pauses with a tap of Space: the race stays paused
// while Up is held, and goes on at a new press of Up.
TEST_F(RaceXvfbTest, SpacePausesARiderOnTheThrottleUntilUpIsPressedAgain) {
    EnterRace();
    HoldKey("Up", true);
    ASSERT_TRUE(WaitForFrame("the throttle read down", [](const RaceFrame& f) { return f.keys == 1; }));
    const std::optional<RaceFrame> paused = TapAndWait("Space's tap", {{"space", true}, {"space", false}},
                                                       [](const RaceFrame& f) { return f.paused == 1; });
    ASSERT_TRUE(paused);
    ASSERT_EQ(paused->paused, 1) << "Space did not pause while Up was held";
    for (int i = 0; i < kPausedFrames; ++i) {
        const std::optional<RaceFrame> later =
            WaitForFrame("a paused frame", [](const RaceFrame&) { return true; });
        ASSERT_TRUE(later);
        EXPECT_EQ(later->paused, 1) << "the held throttle ended the pause";
        EXPECT_DOUBLE_EQ(later->time, paused->time);
    }
    Shoot("throttle-1-paused");
    HoldKey("Up", false);
    const std::optional<RaceFrame> letGo =
        WaitForFrame("the throttle read up", [](const RaceFrame& f) { return f.keys == 0; });
    ASSERT_TRUE(letGo);
    EXPECT_EQ(letGo->paused, 1);
    m_driver->Key("Up", false, 0);
    ASSERT_TRUE(WaitForFrame("a press of Up going on", [](const RaceFrame& f) { return f.paused == 0; }));
}

// Quick taps of Left Ctrl + Left Shift + F each toggle the frame
// information once. Odd taps hold the modifiers until the race has read
// them down and then tap F and let everything go at once, so that F's press
// reaches a later step than the modifiers' and the modifiers are up before
// it; even taps send the whole combination at once.
TEST_F(RaceXvfbTest, EveryQuickTapOfCtrlShiftFTogglesTheFrameInformation) {
    EnterRace();
    const std::vector<std::pair<std::string, bool>> tapF = {
        {"f", true}, {"f", false}, {"Shift_L", false}, {"Control_L", false}};
    std::vector<std::pair<std::string, bool>> wholeTap = {{"Control_L", true}, {"Shift_L", true}};
    wholeTap.insert(wholeTap.end(), tapF.begin(), tapF.end());
    for (int tap = 1; tap <= kTaps; ++tap) {
        const int info = tap % 2;
        if (info) {
            m_driver->SetKey("Control_L", true);
            m_driver->SetKey("Shift_L", true);
            ASSERT_TRUE(
                WaitForFrame("Ctrl and Shift read down", [](const RaceFrame& f) { return f.keys == 2; }));
        }
        const std::string what = "info=" + std::to_string(info) + " after tap " + std::to_string(tap);
        const std::optional<RaceFrame> tapped =
            TapAndWait(what, info ? tapF : wholeTap, [info](const RaceFrame& f) { return f.info == info; });
        ASSERT_TRUE(tapped);
        EXPECT_EQ(tapped->info, info) << what;
        Shoot("frameinfo-" + std::to_string(tap));
        const std::optional<RaceFrame> letGo =
            WaitForFrame("the keys read up", [](const RaceFrame& f) { return f.keys == 0; });
        ASSERT_TRUE(letGo);
        EXPECT_EQ(letGo->info, info) << what << ": the tap acted more than once";
    }
}

// The screensaver's run shows the race in map mode, its default.
TEST_F(RaceXvfbTest, TheScreensaverShowsTheRaceOnTheMap) {
    Launch({"/s"});
    const std::optional<RaceFrame> riding =
        WaitForFrame("riders moving", [](const RaceFrame& f) { return f.map == 1 && f.moving > 0; });
    ASSERT_TRUE(riding);
    EXPECT_EQ(riding->player, 0);
    ASSERT_TRUE(WaitForTime(riding->time + 3));
    const gfx::Image shot = Shoot("race-9-screensaver");
    EXPECT_GT(ColourCount(shot), 8) << "the screensaver is blank";
}

}  // namespace
