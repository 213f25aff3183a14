#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/input/controller.h"
#include "platform/input/keyboard.h"
#include "platform/input/keycodes.h"

namespace input {
namespace {

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.scancode = scancode;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

TEST(Keyboard, StateFollowsKeyEvents) {
    Keyboard keyboard(Keyboard::Source::Manual);
    KeyboardState state;
    keyboard.GetState(state);
    EXPECT_EQ(std::count(state.begin(), state.end(), 0), 256);

    keyboard.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP));
    keyboard.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LCTRL));
    keyboard.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN));
    keyboard.GetState(state);
    EXPECT_EQ(state[dik::kUp], kKeyDownBit);
    EXPECT_EQ(state[dik::kLControl], kKeyDownBit);
    EXPECT_EQ(std::count(state.begin(), state.end(), kKeyDownBit), 2);

    keyboard.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_UP));
    keyboard.GetState(state);
    EXPECT_EQ(state[dik::kUp], 0);
    EXPECT_EQ(state[dik::kLControl], kKeyDownBit);

    keyboard.SetKey(256 + dik::kReturn, true);  // modulo 256
    keyboard.GetState(state);
    EXPECT_EQ(state[dik::kReturn], kKeyDownBit);

    keyboard.ReleaseAll();
    keyboard.GetState(state);
    EXPECT_EQ(std::count(state.begin(), state.end(), 0), 256);
}

TEST(Keyboard, SdlSourceWithoutWindowReadsOnlyManualKeys) {
    Keyboard keyboard;  // SDL's video subsystem is not running in tests
    keyboard.SetKey(dik::kSpace, true);
    KeyboardState state;
    keyboard.GetState(state);
    EXPECT_EQ(state[dik::kSpace], kKeyDownBit);
    EXPECT_EQ(std::count(state.begin(), state.end(), 0), 255);
}

// What happens to a key before a read: "d" a press event, "u" a release
// event, "r" an auto-repeat of a held key, "s" the key set down by hand.
// What the read gives: "D" down, "P" pressed since the read before.
struct SRead {
    const char* before;
    const char* read;
};

std::vector<std::string> ReadKeys(Keyboard& keyboard, SDL_Scancode scancode,
                                  const std::vector<SRead>& reads) {
    const int dik = ScancodeToDik(scancode);
    std::vector<std::string> results;
    for (const SRead& read : reads) {
        for (const char* c = read.before; *c; ++c) {
            SDL_Event event = KeyEvent(*c == 'u' ? SDL_KEYUP : SDL_KEYDOWN, scancode);
            event.key.repeat = *c == 'r';
            if (*c == 's') {
                keyboard.SetKey(dik, true);
            } else {
                keyboard.HandleEvent(event);
            }
        }
        KeyboardState state;
        KeyboardState presses;
        keyboard.GetState(state, &presses);
        std::string result;
        if (state[dik] == kKeyDownBit) result += 'D';
        if (presses[dik] == kKeyDownBit) result += 'P';
        results.push_back(result.empty() ? "-" : result);
    }
    return results;
}

std::vector<std::string> Expected(const std::vector<SRead>& reads) {
    std::vector<std::string> expected;
    for (const SRead& read : reads)
        expected.push_back(read.read);
    return expected;
}

// A press between two reads is read down once, whether the key is still
// down or already up; a held key reads down without new presses until it is
// let go and pressed again.
TEST(Keyboard, PressEventsBetweenReadsAreReadOnce) {
    const struct {
        const char* name;
        std::vector<SRead> reads;
    } cases[] = {
        {"a tap between two reads", {{"", "-"}, {"du", "DP"}, {"", "-"}}},
        {"two taps between two reads: one press", {{"dudu", "DP"}, {"", "-"}}},
        {"held across reads, auto-repeating", {{"d", "DP"}, {"r", "D"}, {"", "D"}, {"rr", "D"}, {"u", "-"}}},
        {"let go and pressed again between reads",
         {{"d", "DP"}, {"ud", "DP"}, {"", "D"}, {"udu", "DP"}, {"", "-"}}},
        {"held by hand: a level, no press", {{"s", "D"}, {"", "D"}}},
        // The press event of a key the read already found down (its event
        // came late) is that same press, not a new one.
        {"a late event of a press already read", {{"s", "D"}, {"d", "D"}, {"u", "-"}}},
    };
    for (const auto& c : cases) {
        Keyboard keyboard(Keyboard::Source::Manual);
        EXPECT_EQ(ReadKeys(keyboard, SDL_SCANCODE_SPACE, c.reads), Expected(c.reads)) << c.name;
    }
    // SDL's source keeps the presses its events bring but leaves the level
    // to SDL's state (which reads up here, without a window).
    Keyboard sdl;
    const std::vector<SRead> reads = {{"d", "DP"}, {"", "-"}, {"du", "DP"}, {"", "-"}};
    EXPECT_EQ(ReadKeys(sdl, SDL_SCANCODE_SPACE, reads), Expected(reads));
}

// Key events between reads as a plan: a letter presses its key (c Left
// Ctrl, s Left Shift, a Left Alt, f F, u Up), the capital lets it go, "|"
// reads the keyboard. Each read gives the letters of the keys it found down
// ("-" for none), blank-separated.
std::string ReadCombination(Keyboard& keyboard, const std::string& plan) {
    static const std::map<char, SDL_Scancode> kKeys = {{'c', SDL_SCANCODE_LCTRL},
                                                       {'s', SDL_SCANCODE_LSHIFT},
                                                       {'a', SDL_SCANCODE_LALT},
                                                       {'f', SDL_SCANCODE_F},
                                                       {'u', SDL_SCANCODE_UP}};
    std::string reads;
    for (char c : plan) {
        if (c == '|') {
            KeyboardState state;
            keyboard.GetState(state);
            std::string down;
            for (const auto& [letter, scancode] : kKeys)
                if (state[ScancodeToDik(scancode)] == kKeyDownBit) down += letter;
            reads += (reads.empty() ? "" : " ") + (down.empty() ? "-" : down);
        } else if (c != ' ') {
            const auto key = kKeys.find(static_cast<char>(std::tolower(c)));
            if (key == kKeys.end()) continue;
            keyboard.HandleEvent(KeyEvent(std::islower(c) ? SDL_KEYDOWN : SDL_KEYUP, key->second));
        }
    }
    return reads;
}

// A quick tap of a combination lets the modifiers go right after its key,
// often before the next read: the modifiers held when the key went down
// read down with it, once. Other held keys, and modifiers let go before the
// key went down, read as they are.
TEST(Keyboard, TheModifiersHeldAtAPressReadDownWithIt) {
    const struct {
        const char* name;
        const char* plan;
        const char* reads;
    } cases[] = {
        {"the modifiers read before their key's tap", "cs | fFSC | |", "cs cfs -"},
        {"the whole combination tapped between reads", "csfFSC | |", "cfs -"},
        {"a modifier held since reads before", "c | | fFC |", "c c cf"},
        {"Alt is a modifier too", "a | fFA |", "a af"},
        {"the modifiers let go before the key", "cs | SCfF |", "cs f"},
        {"a modifier pressed after the key", "f | cFC |", "f c"},
        {"a held key that is no modifier", "u | fUF |", "u f"},
    };
    for (const auto& c : cases) {
        Keyboard keyboard(Keyboard::Source::Manual);
        EXPECT_EQ(ReadCombination(keyboard, c.plan), c.reads) << c.name;
    }
    // SDL's source keeps them from the events alone (its state reads up
    // here, without a window).
    Keyboard sdl;
    EXPECT_EQ(ReadCombination(sdl, "cs | fFSC | |"), "cs cfs -");
    // Keys let go all at once are held no more.
    Keyboard keyboard(Keyboard::Source::Manual);
    EXPECT_EQ(ReadCombination(keyboard, "cs |"), "cs");
    keyboard.ReleaseAll();
    EXPECT_EQ(ReadCombination(keyboard, "fF |"), "f");
}

TEST(GameController, AxisScaling) {
    const struct {
        std::int16_t sdl;
        std::int32_t expected;
    } cases[] = {{0, 0}, {32767, 30000}, {-32767, -30000}, {-32768, -30000}, {16384, 15000}, {-3277, -3000}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleAxis(c.sdl), c.expected) << c.sdl;
}

TEST(GameController, AbsentControllerIsNotPresentAndKeepsState) {
    GameController controller;
    ControllerState state;
    state.x = 1234;
    state.buttons[3] = 0x80;
    EXPECT_FALSE(controller.IsPresent());
    EXPECT_FALSE(controller.Poll(state));
    if (!controller.Open()) {  // a test machine normally has no controller
        EXPECT_FALSE(controller.IsPresent());
        EXPECT_FALSE(controller.Poll(state));
        EXPECT_EQ(state.x, 1234);
        EXPECT_EQ(state.buttons[3], 0x80);
    }
    controller.Close();
    EXPECT_FALSE(controller.IsPresent());
}

SDL_Event PadButton(bool down, SDL_GameControllerButton button) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.button = static_cast<Uint8>(button);
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event PadAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = value;
    return event;
}

// The buttons a poll reads down ("D") and pressed ("P"), as "index:DP".
std::string PollButtons(GameController& controller) {
    ControllerState state;
    if (!controller.Poll(state)) return "absent";
    std::string result;
    for (std::size_t i = 0; i < ControllerState::kButtonCount; ++i) {
        if (!state.buttons[i] && !state.pressed[i]) continue;
        result += (result.empty() ? "" : " ") + std::to_string(i) + ":";
        if (state.buttons[i] == kKeyDownBit) result += 'D';
        if (state.pressed[i] == kKeyDownBit) result += 'P';
    }
    return result;
}

// Button presses between two polls are read down once; a trigger is a
// button while past half way, so its stream of motions makes one press.
TEST(GameController, ButtonEventsBetweenPollsAreReadOnce) {
    GameController controller;
    controller.Inject(ControllerState{});
    for (const SDL_Event& event :
         {PadButton(true, SDL_CONTROLLER_BUTTON_A), PadButton(false, SDL_CONTROLLER_BUTTON_A),
          PadButton(true, SDL_CONTROLLER_BUTTON_GUIDE), PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 10000),
          PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000), PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767),
          PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767)})
        controller.HandleEvent(event);
    EXPECT_EQ(PollButtons(controller), "0:DP 7:DP 16:DP");
    EXPECT_EQ(PollButtons(controller), "") << "each press is read once";

    // A button the poll reads held is pressed anew only after a release.
    ControllerState held;
    held.buttons[1] = kKeyDownBit;
    controller.Inject(held);
    EXPECT_EQ(PollButtons(controller), "1:D");
    controller.HandleEvent(PadButton(true, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(PollButtons(controller), "1:D") << "the press that poll already read";
    controller.HandleEvent(PadButton(false, SDL_CONTROLLER_BUTTON_B));
    controller.HandleEvent(PadButton(true, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(PollButtons(controller), "1:DP");

    controller.Close();
    controller.HandleEvent(PadButton(true, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(PollButtons(controller), "absent");
    controller.Inject(ControllerState{});
    EXPECT_EQ(PollButtons(controller), "") << "a closed controller takes no events";
}

TEST(GameController, InjectedStateIsPolledUntilClosed) {
    GameController controller;
    ControllerState injected;
    injected.x = -30000;
    injected.rz = 15000;
    injected.buttons[0] = 0x80;
    injected.buttons[15] = 0x80;
    controller.Inject(injected);
    EXPECT_TRUE(controller.IsPresent());

    ControllerState polled;
    ASSERT_TRUE(controller.Poll(polled));
    EXPECT_EQ(polled.x, -30000);
    EXPECT_EQ(polled.y, 0);
    EXPECT_EQ(polled.rz, 15000);
    EXPECT_EQ(polled.buttons[0], 0x80);
    EXPECT_EQ(polled.buttons[15], 0x80);
    EXPECT_EQ(polled.buttons[1], 0);

    controller.Close();
    EXPECT_FALSE(controller.IsPresent());
    EXPECT_FALSE(controller.Poll(polled));
}

}  // namespace
}  // namespace input
