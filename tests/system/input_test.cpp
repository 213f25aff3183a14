#include "system/input.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/input/keycodes.h"
#include "platform/input/messages.h"

namespace {

namespace dik = input::dik;

// The key bits after each step, as "DPR" letters (down, just pressed, just
// released) or "-" for a key that is up and quiet.
std::string Bits(const CInput& keys, int key) {
    std::string s;
    if (keys.IsPressed(key)) s += 'D';
    if (keys.IsJustPressed(key)) s += 'P';
    if (keys.IsJustReleased(key)) s += 'R';
    return s.empty() ? "-" : s;
}

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override { keys.Create(input::Keyboard::Source::Manual); }
    void Step(std::initializer_list<int> down) {
        keys.GetKeyboard().ReleaseAll();
        for (int key : down)
            keys.GetKeyboard().SetKey(key, true);
        keys.Update(1);
    }
    void Record(const std::vector<std::vector<int>>& steps) {
        for (const auto& step : steps) {
            keys.GetKeyboard().ReleaseAll();
            for (int key : step)
                keys.GetKeyboard().SetKey(key, true);
            keys.Update(1);
        }
    }
    std::string FileBytes(const char* name) {
        std::string bytes;
        EXPECT_TRUE(platform::ReadFileBytes(name, bytes));
        return bytes;
    }
    void SetRecordKeys(const std::array<int, CInput::kRecordKeys>& recordKeys) {
        for (int slot = 0; slot < CInput::kRecordKeys; ++slot)
            keys.SetRecordKey(slot, recordKeys[slot]);
    }
    void SetEightKeys() {
        SetRecordKeys({dik::kUp, dik::kDown, dik::kLeft, dik::kRight, dik::kA, dik::kS, dik::kD, dik::kW,
                       dik::kEscape});
    }

    CInput keys;
};

TEST_F(KeyboardTest, TransitionsFollowTheStepsAKeyIsHeldAndReleased) {
    const std::vector<std::pair<bool, std::string>> steps = {
        {true, "DP"}, {true, "D"}, {true, "D"}, {false, "R"}, {false, "-"}, {true, "DP"}, {false, "R"},
    };
    for (const auto& [down, expected] : steps) {
        if (down) {
            Step({dik::kA});
        } else {
            Step({});
        }
        EXPECT_EQ(Bits(keys, dik::kA), expected);
    }
    // Key codes are taken by their low eight bits.
    Step({dik::kA});
    EXPECT_EQ(keys.IsPressed(dik::kA + 256), 1);
    EXPECT_EQ(keys.IsPressed(dik::kA - 256), 1);
}

TEST_F(KeyboardTest, UpdateFailsUntilCreatedAndKeysReadUpWhileTheFlagIsClear) {
    CInput fresh;
    EXPECT_EQ(fresh.Update(1), kInputFail);
    keys.GetKeyboard().SetKey(dik::kB, true);
    keys.Update(1);
    EXPECT_EQ(keys.IsPressed(dik::kB), 1);
    keys.Update(0);  // an edit box has the focus
    EXPECT_EQ(Bits(keys, dik::kB), "R");
}

TEST_F(KeyboardTest, AnyKeyFlagIgnoresLeftCtrlAndLeftShiftAndHeldKeys) {
    int anyKey = 0;
    keys.SetAnyKeyFlag(&anyKey);
    Step({dik::kLControl, dik::kLShift});
    EXPECT_EQ(anyKey, 0);
    Step({dik::kLControl, dik::kLShift, dik::kX});
    EXPECT_EQ(anyKey, 1);
    anyKey = 0;
    Step({dik::kX});  // still held: not a new press
    EXPECT_EQ(anyKey, 0);
}

// Frames as a plan: "S" a step's update, "N" a frame that only notes the
// keys, each with the keys down at its read; "s" a step while a menu edit box
// has the focus.
struct SFrame {
    char kind;
    std::vector<int> down;
};

class NotedKeysTest : public KeyboardTest {
protected:
    // The bits of `key` after each step of the plan.
    std::vector<std::string> Run(const std::vector<SFrame>& frames, int key) {
        std::vector<std::string> bits;
        for (const SFrame& frame : frames) {
            keys.GetKeyboard().ReleaseAll();
            for (int down : frame.down)
                keys.GetKeyboard().SetKey(down, true);
            if (frame.kind == 'N') {
                keys.NoteKeys(1);
                continue;
            }
            keys.Update(frame.kind == 'S' ? 1 : 0);
            bits.push_back(Bits(keys, key));
        }
        return bits;
    }
};

// A key read only by frames that run no step still gives the next step one
// press; the step states move once a step whatever frames come between.
TEST_F(NotedKeysTest, KeysFoundDownBetweenStepsReachTheNextStepOnce) {
    const int a = dik::kA;
    const struct {
        const char* name;
        std::vector<SFrame> frames;
        std::vector<std::string> bits;
    } cases[] = {
        {"pressed between steps and held", {{'S', {}}, {'N', {a}}, {'S', {a}}, {'S', {a}}}, {"-", "DP", "D"}},
        {"pressed and let go between steps: down for one step",
         {{'S', {}}, {'N', {}}, {'N', {a}}, {'N', {}}, {'S', {}}, {'S', {}}},
         {"-", "DP", "R"}},
        {"held across frames without a step", {{'S', {a}}, {'N', {a}}, {'N', {a}}, {'S', {a}}}, {"DP", "D"}},
        {"let go between steps", {{'S', {a}}, {'N', {}}, {'S', {}}}, {"DP", "R"}},
        {"let go and pressed again between steps: a new press",
         {{'S', {a}}, {'N', {}}, {'N', {a}}, {'S', {a}}, {'S', {a}}},
         {"DP", "DP", "D"}},
        {"let go, pressed again and let go between steps",
         {{'S', {a}}, {'N', {}}, {'N', {a}}, {'N', {}}, {'S', {}}, {'S', {}}},
         {"DP", "DP", "R"}},
        {"up at a step that a note read down, then down again",
         {{'S', {}}, {'N', {a}}, {'S', {}}, {'N', {a}}, {'S', {a}}},
         {"-", "DP", "DP"}},
        {"a note counts for one step only", {{'S', {}}, {'N', {a}}, {'S', {}}, {'S', {}}}, {"-", "DP", "R"}},
        {"dropped by a step whose keys read up",
         {{'S', {}}, {'N', {a}}, {'s', {a}}, {'S', {}}},
         {"-", "-", "-"}},
    };
    for (const auto& c : cases) {
        Step({});
        Step({});
        EXPECT_EQ(Run(c.frames, a), c.bits) << c.name;
    }
    // With the keys flag clear nothing is noted.
    Step({});
    keys.GetKeyboard().SetKey(a, true);
    keys.NoteKeys(0);
    EXPECT_EQ(keys.IsNoted(a), 0);
    keys.GetKeyboard().ReleaseAll();
    keys.Update(1);
    EXPECT_EQ(Bits(keys, a), "-");
}

TEST_F(NotedKeysTest, ANotedPressSetsTheAnyKeyFlagOnce) {
    int anyKey = 0;
    keys.SetAnyKeyFlag(&anyKey);
    Step({dik::kX});
    anyKey = 0;
    Run({{'N', {dik::kX, dik::kLControl, dik::kLShift}}}, dik::kX);
    EXPECT_EQ(anyKey, 0) << "X was down at the last step; Left Ctrl and Left Shift never count";
    Run({{'N', {dik::kK}}}, dik::kK);
    EXPECT_EQ(anyKey, 1);
    EXPECT_EQ(keys.IsNotedPress(dik::kK), 1);
    EXPECT_EQ(keys.IsNotedPress(dik::kX), 0);
    EXPECT_EQ(keys.IsNoted(dik::kX), 1);
    anyKey = 0;
    Run({{'N', {dik::kK}}}, dik::kK);
    EXPECT_EQ(anyKey, 0) << "already noted";
}

// A press that only a frame without a step saw is recorded in the byte of
// the step that reads it, so playing the recording gives the same presses at
// the same steps, whatever frames without a step the playback meets.
TEST_F(NotedKeysTest, ARecordingPlaysBackThePressesTheStepsRead) {
    SetEightKeys();
    ASSERT_EQ(keys.StartRecording("noted.rec"), kInputOk);
    const int up = dik::kUp;
    const std::vector<std::string> live = Run(
        {{'S', {}}, {'N', {up}}, {'N', {}}, {'S', {}}, {'S', {}}, {'N', {up}}, {'S', {up}}, {'S', {}}}, up);
    Record({{dik::kEscape}});
    EXPECT_EQ(FileBytes("noted.rec"), std::string("\x00\x01\x00\x01\x00\xFF", 6));

    ASSERT_EQ(keys.StartPlaying("noted.rec"), kInputOk);
    // Live record keys noted while playing do not count: the recording alone
    // sets them.
    const std::vector<std::string> played =
        Run({{'S', {}}, {'S', {}}, {'N', {up}}, {'S', {}}, {'S', {}}, {'N', {up}}, {'S', {}}}, up);
    EXPECT_EQ(played, live);
    EXPECT_EQ(live, (std::vector<std::string>{"-", "DP", "R", "DP", "R"}));
    // The live stop key, let go before the step, still ends the playback.
    ASSERT_EQ(keys.StartPlaying("noted.rec"), kInputOk);
    Run({{'N', {dik::kEscape}}, {'S', {}}}, up);
    EXPECT_EQ(keys.IsRecordStopped(), 1);
}

// Key events and reads as a plan: "d", "u" and "r" deliver a press, a
// release and an auto-repeat of the key; then "S" runs a step's update, "N"
// a frame that only notes the keys, "s" and "n" the same while a menu edit
// box has the focus. Blanks are for the eye.
class KeyEventsTest : public KeyboardTest {
protected:
    // The bits of `key` after each step, blank-separated.
    std::string Run(const std::string& plan, int key) {
        std::string bits;
        for (char c : plan) {
            if (c == 'd' || c == 'u' || c == 'r') {
                keys.GetKeyboard().HandleEvent(Event(c, key));
            } else if (c == 'N' || c == 'n') {
                keys.NoteKeys(c == 'N' ? 1 : 0);
            } else if (c == 'S' || c == 's') {
                keys.Update(c == 'S' ? 1 : 0);
                bits += (bits.empty() ? "" : " ") + Bits(keys, key);
            }
        }
        return bits;
    }
    static SDL_Event Event(char c, int key) {
        SDL_Event event{};
        event.type = c == 'u' ? SDL_KEYUP : SDL_KEYDOWN;
        event.key.keysym.scancode = input::DikToScancode(key);
        event.key.repeat = c == 'r';
        return event;
    }
};

// A press delivered between two reads acts once at the next step, even when
// the key is up again by then; a key held across many reads stays held.
TEST_F(KeyEventsTest, ATapBetweenStepsActsOnceAndAHeldKeyStaysHeld) {
    const struct {
        const char* name;
        const char* plan;
        const char* bits;
    } cases[] = {
        {"a tap between steps", "S du S S", "- DP R"},
        {"a tap over frames without a step", "S dN uN S S", "- DP R"},
        {"a tap within a frame without a step", "S duN N S S", "- DP R"},
        {"held across many steps, auto-repeating", "dS rS S rrS N S uS", "DP D D D D R"},
        {"let go and pressed again between steps", "dS udS S uS", "DP DP D R"},
        {"let go and pressed again within a frame without a step", "dS S udN S S", "DP D DP D"},
        {"tapped twice between steps: one press", "S dudu S S", "- DP R"},
        {"a tap while an edit box has the focus is dropped", "S du s S", "- - -"},
        {"a tap noted while an edit box has the focus is dropped", "S du n S", "- -"},
    };
    for (const auto& c : cases) {
        keys.Create(input::Keyboard::Source::Manual);
        EXPECT_EQ(Run(c.plan, dik::kSpace), c.bits) << c.name;
    }
}

// What a step read is what is recorded: a tap becomes one step with the key
// down, and plays back as the same press at the same step.
TEST_F(KeyEventsTest, ATapIsRecordedAsTheStepThatReadItAndPlayedBack) {
    SetEightKeys();
    ASSERT_EQ(keys.StartRecording("tapped.rec"), kInputOk);
    const std::string live = Run("S du S S du N S S", dik::kUp);
    Record({{dik::kEscape}});
    EXPECT_EQ(live, "- DP R DP R");
    EXPECT_EQ(FileBytes("tapped.rec"), std::string("\x00\x01\x00\x01\x00\xFF", 6));

    keys.Create(input::Keyboard::Source::Manual);
    SetEightKeys();
    ASSERT_EQ(keys.StartPlaying("tapped.rec"), kInputOk);
    // Live taps of a record key do not count while playing.
    EXPECT_EQ(Run("S S du S S duN S", dik::kUp), live);
}

// Events of Left Ctrl (c), Left Shift (s) and F (f) as a plan: the letter
// presses the key, the capital lets it go; "|" runs a step's update, "." a
// frame that only notes the keys. After each step the bits of the three
// keys, "Ctrl/Shift/F", blank-separated.
class CombinationTest : public KeyEventsTest {
protected:
    std::string Run(const std::string& plan) {
        std::string bits;
        for (char c : plan) {
            if (c == '|') {
                keys.Update(1);
                bits += (bits.empty() ? "" : " ") + Bits(keys, dik::kLControl) + "/" +
                        Bits(keys, dik::kLShift) + "/" + Bits(keys, dik::kF);
            } else if (c == '.') {
                keys.NoteKeys(1);
            } else if (c != ' ') {
                const char lower = static_cast<char>(std::tolower(c));
                const int key = lower == 'c' ? dik::kLControl : lower == 's' ? dik::kLShift : dik::kF;
                keys.GetKeyboard().HandleEvent(Event(c == lower ? 'd' : 'u', key));
            }
        }
        return bits;
    }
    void SetCombinationKeys() {
        SetRecordKeys({dik::kLControl, dik::kLShift, dik::kF, dik::kUp, dik::kDown, dik::kLeft, dik::kRight,
                       dik::kA, dik::kEscape});
    }
};

// A combination tapped quickly has its modifiers let go right after its key,
// before the next step: that step still reads them down with the key's
// press, whether they were read down before or pressed since, and over frames
// without a step too. Modifiers let go before the key was pressed read up.
TEST_F(CombinationTest, AQuickTapReadsTheModifiersDownWithTheKeysPress) {
    const struct {
        const char* name;
        const char* plan;
        const char* bits;
    } cases[] = {
        {"the modifiers read at a step before the key", "cs | fFSC | |", "DP/DP/- D/D/DP R/R/R"},
        {"the whole tap between two steps", "| csfFSC | |", "-/-/- DP/DP/DP R/R/R"},
        {"the modifiers noted before the key", "| cs . fFSC . |", "-/-/- DP/DP/DP"},
        {"the modifiers let go before the key", "cs | SCfF | |", "DP/DP/- R/R/DP -/-/R"},
    };
    for (const auto& c : cases) {
        keys.Create(input::Keyboard::Source::Manual);
        EXPECT_EQ(Run(c.plan), c.bits) << c.name;
    }
}

// The step that read a quick combination records its modifiers down with
// the key's press, and plays back the same.
TEST_F(CombinationTest, AQuickTapIsRecordedAndPlayedBackAsTheCombination) {
    SetCombinationKeys();
    ASSERT_EQ(keys.StartRecording("combination.rec"), kInputOk);
    const std::string live = Run("cs | fFSC | |");
    Record({{dik::kEscape}});
    EXPECT_EQ(live, "DP/DP/- D/D/DP R/R/R");
    EXPECT_EQ(FileBytes("combination.rec"), std::string("\x03\x07\x00\xFF", 4));

    keys.Create(input::Keyboard::Source::Manual);
    SetCombinationKeys();
    ASSERT_EQ(keys.StartPlaying("combination.rec"), kInputOk);
    EXPECT_EQ(Run("| | |"), live);
}

TEST_F(KeyboardTest, RecordingRoundTripsOneBytePerStepAndEndsWithTheStopKey) {
    SetEightKeys();
    ASSERT_EQ(keys.StartRecording("keys.rec"), kInputOk);
    Record({{dik::kUp}, {dik::kUp, dik::kD}, {}, {dik::kW, dik::kX}, {dik::kEscape, dik::kUp}});
    EXPECT_EQ(keys.IsRecordStopped(), 1);
    EXPECT_EQ(FileBytes("keys.rec"), std::string("\x01\x41\x00\x80\xFF", 5));

    Step({});
    Step({});
    ASSERT_EQ(keys.StartPlaying("keys.rec"), kInputOk);
    std::vector<std::string> played;
    for (int step = 0; step < 5; ++step) {
        Step({});
        played.push_back(Bits(keys, dik::kUp) + Bits(keys, dik::kD) + Bits(keys, dik::kW));
    }
    // The end byte leaves W down, held: its press was the step before.
    EXPECT_EQ(played, (std::vector<std::string>{"DP--", "DDP-", "RR-", "--DP", "--D"}));
    EXPECT_EQ(keys.IsRecordStopped(), 1);
}

TEST_F(KeyboardTest, AStepWithAllEightKeysDownIsNotTakenForTheEnd) {
    SetEightKeys();
    ASSERT_EQ(keys.StartRecording("all.rec"), kInputOk);
    const std::vector<int> all = {dik::kUp, dik::kDown, dik::kLeft, dik::kRight,
                                  dik::kA,  dik::kS,    dik::kD,    dik::kW};
    Record({all, {dik::kA}, all, {dik::kEscape}});
    EXPECT_EQ(FileBytes("all.rec"), std::string("\xFF\xFF\x10\xFF\xFF\xFF", 6));

    ASSERT_EQ(keys.StartPlaying("all.rec"), kInputOk);
    std::vector<int> downCount;
    for (int step = 0; step < 4; ++step) {
        Step({});
        int count = 0;
        for (int key : all)
            count += keys.IsPressed(key);
        downCount.push_back(count);
    }
    EXPECT_EQ(downCount, (std::vector<int>{8, 1, 8, 8}));  // the fourth step is the end: nothing changes
    EXPECT_EQ(keys.IsRecordStopped(), 1);
}

TEST_F(KeyboardTest, PlaybackIgnoresLiveRecordKeysKeepsOtherKeysAndStopsOnTheLiveStopKey) {
    SetEightKeys();
    ASSERT_TRUE(platform::WriteFileAtomic("play.rec", std::string("\x00\x00\x00\x00", 4)));
    ASSERT_EQ(keys.StartPlaying("play.rec"), kInputOk);
    Step({dik::kUp, dik::kSpace});
    EXPECT_EQ(keys.IsPressed(dik::kUp), 0);
    EXPECT_EQ(keys.IsPressed(dik::kSpace), 1);
    Step({dik::kEscape});
    EXPECT_EQ(keys.IsRecordStopped(), 1);
}

// However the playback ends, the record keys stay as the last byte left
// them, and a press of the last byte is not reported a second time.
TEST_F(KeyboardTest, TheStepThatEndsAPlaybackHoldsTheRecordKeys) {
    SetEightKeys();
    const struct {
        const char* name;
        std::string bytes;
        std::initializer_list<int> live;  // the keys down at the second step
    } cases[] = {
        {"the end byte", std::string("\x01\xFF", 2), {}},
        {"the end of the data", std::string("\x01", 1), {}},
        {"the live stop key", std::string("\x01\x00", 2), {dik::kEscape}},
    };
    for (const auto& c : cases) {
        Step({});
        ASSERT_TRUE(platform::WriteFileAtomic("end.rec", c.bytes));
        ASSERT_EQ(keys.StartPlaying("end.rec"), kInputOk);
        Step({});
        EXPECT_EQ(Bits(keys, dik::kUp), "DP") << c.name;
        Step(c.live);
        EXPECT_EQ(keys.IsRecordStopped(), 1) << c.name;
        EXPECT_EQ(Bits(keys, dik::kUp), "D") << c.name;
        Step({});
        EXPECT_EQ(Bits(keys, dik::kUp), "R") << c.name << ": the live key, up";
    }
}

TEST_F(KeyboardTest, PlaybackEndsAtTheEndOfTheDataWithoutAnEndByte) {
    SetEightKeys();
    ASSERT_TRUE(platform::WriteFileAtomic("short.rec", std::string("\x01", 1)));
    ASSERT_EQ(keys.StartPlaying("short.rec"), kInputOk);
    Step({});
    EXPECT_EQ(keys.IsPressed(dik::kUp), 1);
    EXPECT_EQ(keys.IsRecordStopped(), 0);
    Step({});
    EXPECT_EQ(keys.IsRecordStopped(), 1);
}

TEST_F(KeyboardTest, RefusedRecordingsLeaveTheModeAtZero) {
    EXPECT_EQ(keys.StartPlaying("missing.rec"), kInputFail);
    EXPECT_EQ(keys.GetRecordMode(), CInput::kNone);
    ASSERT_TRUE(platform::MakeDirectories("folder.rec"));
    EXPECT_EQ(keys.StartPlaying("folder.rec"), kInputFail);  // not a file to play
    EXPECT_EQ(keys.GetRecordMode(), CInput::kNone);
    EXPECT_EQ(keys.StartRecording(std::string(80, 'x').c_str()), kInputFail);
    EXPECT_EQ(keys.GetRecordMode(), CInput::kNone);
    EXPECT_EQ(keys.StartRecording(std::string(79, 'x').c_str()), kInputOk);
}

TEST_F(KeyboardTest, ARecordingInProgressIsSavedWhenAnotherStartsOrTheDeviceIsReleased) {
    SetEightKeys();
    ASSERT_EQ(keys.StartRecording("first.rec"), kInputOk);
    Record({{dik::kUp}, {dik::kDown}});
    ASSERT_EQ(keys.StartRecording("second.rec"), kInputOk);
    EXPECT_EQ(FileBytes("first.rec"), "\x01\x02");
    Record({{dik::kA}});
    keys.Release();
    EXPECT_EQ(FileBytes("second.rec"), "\x10");
}

TEST_F(KeyboardTest, RecordingStopsAndIsSavedWhenTheBufferIsFull) {
    SetEightKeys();
    ASSERT_EQ(keys.StartRecording("full.rec"), kInputOk);
    keys.GetKeyboard().SetKey(dik::kUp, true);
    for (int step = 0; step < CInput::kRecordSize + 10; ++step)
        keys.Update(1);
    EXPECT_EQ(keys.IsRecordStopped(), 1);
    EXPECT_EQ(FileBytes("full.rec").size(), static_cast<std::size_t>(CInput::kRecordSize));
}

TEST(MouseTest, MessagesFeedButtonsPositionAndWheel) {
    CMouse mouse;
    EXPECT_EQ(mouse.HandleMessage(input::wm::kLButtonDown, 0, 0), 1);
    mouse.Update();
    EXPECT_EQ(mouse.IsButtonJustPressed(0), 1);
    EXPECT_EQ(mouse.HandleMessage(input::wm::kMouseMove, input::mk::kRButton, input::MakeMouseLParam(-5, 40)),
              1);
    mouse.Update();
    EXPECT_EQ(mouse.IsButtonJustReleased(0), 1);
    EXPECT_EQ(mouse.IsButtonJustPressed(2), 1);
    EXPECT_EQ(mouse.m_nX, -5);
    EXPECT_EQ(mouse.m_nY, 40);
    for (int notch = 0; notch < 3; ++notch)
        mouse.HandleMessage(input::wm::kMouseWheel, static_cast<std::uintptr_t>(input::kWheelDelta) << 16, 0);
    EXPECT_EQ(mouse.m_nWheel, 3);
    for (int notch = 0; notch < 3; ++notch)
        mouse.HandleMessage(input::wm::kMouseWheel, static_cast<std::uintptr_t>(0xFF88u) << 16, 0);
    EXPECT_EQ(mouse.m_nWheel, 0);
    EXPECT_EQ(mouse.HandleMessage(input::wm::kKeyDown, 0, 0), 0);
    EXPECT_EQ(mouse.IsButtonPressed(7), 0);
}

TEST(PaddleTest, DeadZoneTable) {
    const struct {
        float value, zone, expected;
    } cases[] = {{0.1f, 0.2f, 0.0f}, {0.6f, 0.2f, 0.5f},   {-0.6f, 0.2f, -0.5f},
                 {2.0f, 0.2f, 1.0f}, {-2.0f, 0.2f, -1.0f}, {-0.2f, 0.2f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ApplyDeadZone(c.value, c.zone), c.expected) << c.value;
}

TEST(PaddleTest, ButtonsAndAxesLandAtTheirStateIndicesAndBadIndicesReadZero) {
    CPaddle paddle;
    EXPECT_EQ(paddle.IsButtonPressed(264), 0);
    EXPECT_EQ(paddle.GetAnalogValue(4, 0), 0.0f);
    input::ControllerState state;
    state.x = 15000;
    state.rz = -30000;
    state.buttons[0] = 0x80;
    state.buttons[13] = 0x80;
    paddle.GetController().Inject(state);
    ASSERT_EQ(paddle.Create(nullptr), kInputOk);
    paddle.Update();
    EXPECT_EQ(paddle.IsButtonJustPressed(264), 1);
    EXPECT_EQ(paddle.IsButtonPressed(261), 1);
    EXPECT_EQ(paddle.IsButtonPressed(0), 0);
    EXPECT_FLOAT_EQ(paddle.GetAnalogValue(4, 0), 0.5f);
    EXPECT_FLOAT_EQ(paddle.GetAnalogValue(7, 0), -1.0f);
    EXPECT_EQ(paddle.GetAnalogValue(12, 0), 0.0f);
    EXPECT_EQ(paddle.GetAnalogValue(-1, 0), 0.0f);
    EXPECT_EQ(paddle.IsButtonPressed(276), 0);
    EXPECT_EQ(paddle.IsButtonPressed(-1), 0);
    paddle.Update();
    EXPECT_EQ(paddle.IsButtonJustPressed(264), 0);
    EXPECT_EQ(paddle.IsButtonPressed(264), 1);
}

// A button found down by a frame without a step gives the next poll one
// press, even when it is up again by then.
TEST(PaddleTest, AButtonNotedBetweenStepsIsReadDownByTheNextStep) {
    CPaddle paddle;
    input::ControllerState state;
    paddle.GetController().Inject(state);
    ASSERT_EQ(paddle.Create(nullptr), kInputOk);
    paddle.Update();
    state.buttons[0] = 0x80;
    paddle.GetController().Inject(state);
    paddle.NoteButtons();
    state.buttons[0] = 0;
    paddle.GetController().Inject(state);
    paddle.NoteButtons();
    EXPECT_EQ(paddle.IsButtonPressed(264), 0) << "noting changes no state";
    paddle.Update();
    EXPECT_EQ(paddle.IsButtonJustPressed(264), 1);
    paddle.Update();
    EXPECT_EQ(paddle.IsButtonJustReleased(264), 1);
}

// A button held at a step, let go and pressed again before the next, is
// pressed anew at that step.
TEST(PaddleTest, AButtonLetGoAndPressedAgainBetweenStepsIsANewPress) {
    CPaddle paddle;
    input::ControllerState state;
    state.buttons[0] = 0x80;
    paddle.GetController().Inject(state);
    ASSERT_EQ(paddle.Create(nullptr), kInputOk);
    paddle.Update();
    paddle.Update();
    ASSERT_EQ(paddle.IsButtonJustPressed(264), 0) << "held";
    for (std::uint8_t down : {0x00, 0x80}) {
        state.buttons[0] = down;
        paddle.GetController().Inject(state);
        paddle.NoteButtons();
    }
    paddle.Update();
    EXPECT_EQ(paddle.IsButtonPressed(264), 1);
    EXPECT_EQ(paddle.IsButtonJustPressed(264), 1);
    paddle.Update();
    EXPECT_EQ(paddle.IsButtonJustPressed(264), 0) << "held again";
}

SDL_Event PadButtonA(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// A controller button pressed and let go between two steps (or over frames
// without a step) acts once at the next step.
TEST(PaddleTest, AButtonTappedBetweenStepsActsOnce) {
    CPaddle paddle;
    paddle.GetController().Inject(input::ControllerState{});
    ASSERT_EQ(paddle.Create(nullptr), kInputOk);
    input::GameController& controller = paddle.GetController();
    for (bool noted : {false, true}) {
        paddle.Update();
        controller.HandleEvent(PadButtonA(true));
        if (noted) paddle.NoteButtons();
        controller.HandleEvent(PadButtonA(false));
        if (noted) paddle.NoteButtons();
        paddle.Update();
        EXPECT_EQ(paddle.IsButtonJustPressed(264), 1) << noted;
        paddle.Update();
        EXPECT_EQ(paddle.IsButtonJustReleased(264), 1) << noted;
    }
}

}  // namespace
