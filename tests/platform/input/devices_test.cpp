#include <gtest/gtest.h>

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
