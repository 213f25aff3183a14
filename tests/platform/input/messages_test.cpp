#include "platform/input/messages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/keycodes.h"

namespace input {
namespace {

SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod = KMOD_NONE,
              Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.repeat = repeat;
    event.key.keysym = {scancode, keycode, mod, 0};
    return event;
}

TEST(WindowMessages, KeysCarryVirtualKeyAndScanCode) {
    const struct {
        const char* name;
        SDL_Event event;
        std::vector<WindowMessage> expected;
    } cases[] = {
        {"left arrow down (extended key)",
         Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT),
         {{wm::kKeyDown, vk::kLeft, 1 | (0x4B << 16) | (1 << 24)}}},
        {"A held (repeat)",
         Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 1),
         {{wm::kKeyDown, 'A', 1 | (0x1E << 16) | (1 << 30)}}},
        {"A up",
         Key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a),
         {{wm::kKeyUp, 'A', static_cast<std::intptr_t>(1 | (0x1Eu << 16) | (3u << 30))}}},
        {"Enter adds its character",
         Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN),
         {{wm::kKeyDown, vk::kReturn, 1 | (0x1C << 16)}, {wm::kChar, 13, 1 | (0x1C << 16)}}},
        {"Ctrl+C adds character 3",
         Key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
         {{wm::kKeyDown, 'C', 1 | (0x2E << 16)}, {wm::kChar, 3, 1 | (0x2E << 16)}}},
        {"Alt+F4 is a system key",
         Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT),
         {{wm::kSysKeyDown, vk::kF1 + 3, 1 | (0x3E << 16) | (1 << 29)}}},
        {"Alt+Enter is a system key and types no character",
         Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
         {{wm::kSysKeyDown, vk::kReturn, 1 | (0x1C << 16) | (1 << 29)}}},
        {"unknown key gives nothing", Key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranslateEvent(c.event), c.expected);
    }
}

TEST(WindowMessages, TextBecomesOneCharacterPerCodePoint) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF");  // a é € 😀 and a bad byte
    const std::vector<WindowMessage> messages = TranslateEvent(event);
    const std::uintptr_t expected[] = {'a', 0xE9, 0x20AC, 0x1F600, 0xFFFD};
    ASSERT_EQ(messages.size(), std::size(expected));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].message, wm::kChar);
        EXPECT_EQ(messages[i].wParam, expected[i]);
    }
}

TEST(WindowMessages, Mouse) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 640;
    motion.motion.y = 7;
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    const auto moved = TranslateEvent(motion);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].message, wm::kMouseMove);
    EXPECT_EQ(moved[0].wParam, mk::kLButton | mk::kRButton);
    EXPECT_EQ(MouseX(moved[0].lParam), 640);
    EXPECT_EQ(MouseY(moved[0].lParam), 7);

    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_MIDDLE;
    button.button.x = -3;  // captured drags may leave the window
    button.button.y = 20;
    const auto pressed = TranslateEvent(button);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].message, wm::kMButtonDown);
    EXPECT_EQ(pressed[0].wParam & mk::kMButton, mk::kMButton);
    EXPECT_EQ(MouseX(pressed[0].lParam), -3);

    const struct {
        Sint32 y;
        Uint32 direction;
        int delta;
    } wheels[] = {{3, SDL_MOUSEWHEEL_NORMAL, 360},
                  {-1, SDL_MOUSEWHEEL_NORMAL, -120},
                  {1, SDL_MOUSEWHEEL_FLIPPED, -120}};
    for (const auto& w : wheels) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = w.y;
        wheel.wheel.direction = w.direction;
        const auto turned = TranslateEvent(wheel);
        ASSERT_EQ(turned.size(), 1u);
        EXPECT_EQ(turned[0].message, wm::kMouseWheel);
        EXPECT_EQ(WheelDelta(turned[0].wParam), w.delta);
    }
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;
    EXPECT_TRUE(TranslateEvent(sideways).empty());
}

}  // namespace
}  // namespace input
