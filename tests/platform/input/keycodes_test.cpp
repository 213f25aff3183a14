#include "platform/input/keycodes.h"

#include <gtest/gtest.h>

#include <set>

namespace input {
namespace {

TEST(KeyCodes, RepresentativeKeysMapBothWays) {
    const struct {
        SDL_Scancode scancode;
        int dik;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},       {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_UP, 200},         {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_LEFT, 203},       {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_A, 30},           {SDL_SCANCODE_W, 17},
        {SDL_SCANCODE_S, 31},           {SDL_SCANCODE_D, 32},
        {SDL_SCANCODE_F1, 59},          {SDL_SCANCODE_F3, 61},
        {SDL_SCANCODE_F10, 68},         {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},         {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},           {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_LCTRL, 29},       {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_LSHIFT, 42},      {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_LALT, 56},        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_KP_PLUS, 78},     {SDL_SCANCODE_KP_MINUS, 74},
        {SDL_SCANCODE_KP_ENTER, 156},   {SDL_SCANCODE_KP_0, 82},
        {SDL_SCANCODE_KP_7, 71},        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_HOME, 199},
        {SDL_SCANCODE_PAGEDOWN, 209},   {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_PAUSE, 197},      {SDL_SCANCODE_GRAVE, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(ScancodeToDik(c.scancode), c.dik);
        EXPECT_EQ(DikToScancode(c.dik), c.scancode);
    }
}

TEST(KeyCodes, TableIsOneToOne) {
    std::set<int> diks;
    std::set<int> scancodes;
    for (const ScancodeDik& key : KeyTable()) {
        SCOPED_TRACE(SDL_GetScancodeName(key.scancode));
        EXPECT_NE(key.dik, 0);
        EXPECT_TRUE(diks.insert(key.dik).second) << "DIK code used twice: " << int(key.dik);
        EXPECT_TRUE(scancodes.insert(key.scancode).second);
    }
}

TEST(KeyCodes, EveryCodeTheGameBindsIsReachable) {
    // Steering, pitch, lean, throttle and restart of the bikes; the camera
    // modifiers; the game's hot keys (Ctrl+Shift combinations, P, F3, C, V,
    // Space, Tab, F5, B, F8, F, D, numpad + and -, F9) and Escape.
    const int bound[] = {205,  203,  31,   17,   32,   30,   208,  200,  28,   56,
                         29,   0x1D, 0x2A, 0x13, 0x19, 0x3D, 0x2E, 0x2F, 0x39, 0x0F,
                         0x3F, 0x30, 0x42, 0x21, 0x20, 0x4E, 0x4A, 0x43, 0x01};
    for (int dik : bound) {
        const SDL_Scancode scancode = DikToScancode(dik);
        EXPECT_NE(scancode, SDL_SCANCODE_UNKNOWN) << "DIK " << dik;
        EXPECT_EQ(ScancodeToDik(scancode), dik);
    }
}

TEST(KeyCodes, UnknownKeysHaveNoCode) {
    EXPECT_EQ(ScancodeToDik(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(ScancodeToDik(static_cast<SDL_Scancode>(-5)), 0);
    EXPECT_EQ(ScancodeToDik(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
    EXPECT_EQ(DikToScancode(0), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(DikToScancode(0x54), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(DikToScancode(256 + 28), SDL_SCANCODE_RETURN);  // taken modulo 256
}

TEST(KeyCodes, VirtualKeys) {
    const struct {
        SDL_Keycode keycode;
        int vk;
    } cases[] = {
        {SDLK_RETURN, 13},   {SDLK_ESCAPE, 27},    {SDLK_LEFT, 37},        {SDLK_UP, 38},
        {SDLK_RIGHT, 39},    {SDLK_DOWN, 40},      {SDLK_HOME, 36},        {SDLK_END, 35},
        {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34},  {SDLK_a, 'A'},          {SDLK_z, 'Z'},
        {SDLK_0, '0'},       {SDLK_9, '9'},        {SDLK_F1, 0x70},        {SDLK_F12, 0x7B},
        {SDLK_F13, 0x7C},    {SDLK_LSHIFT, 0x10},  {SDLK_RCTRL, 0x11},     {SDLK_LALT, 0x12},
        {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},        {SDLK_SPACE, 0x20},     {SDLK_DELETE, 0x2E},
        {SDLK_KP_5, 0x65},   {SDLK_KP_PLUS, 0x6B}, {SDLK_SEMICOLON, 0xBA}, {SDLK_MINUS, 0xBD},
        {SDLK_UNKNOWN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keycode);
        EXPECT_EQ(KeycodeToVk(c.keycode), c.vk);
    }
}

}  // namespace
}  // namespace input
