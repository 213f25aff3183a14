#include "platform/input/keycodes.h"

#include <array>

namespace input {
namespace {

constexpr ScancodeDik kKeys[] = {
    {SDL_SCANCODE_ESCAPE, dik::kEscape},
    {SDL_SCANCODE_1, dik::k1},
    {SDL_SCANCODE_2, dik::k2},
    {SDL_SCANCODE_3, dik::k3},
    {SDL_SCANCODE_4, dik::k4},
    {SDL_SCANCODE_5, dik::k5},
    {SDL_SCANCODE_6, dik::k6},
    {SDL_SCANCODE_7, dik::k7},
    {SDL_SCANCODE_8, dik::k8},
    {SDL_SCANCODE_9, dik::k9},
    {SDL_SCANCODE_0, dik::k0},
    {SDL_SCANCODE_MINUS, dik::kMinus},
    {SDL_SCANCODE_EQUALS, dik::kEquals},
    {SDL_SCANCODE_BACKSPACE, dik::kBack},
    {SDL_SCANCODE_TAB, dik::kTab},
    {SDL_SCANCODE_Q, dik::kQ},
    {SDL_SCANCODE_W, dik::kW},
    {SDL_SCANCODE_E, dik::kE},
    {SDL_SCANCODE_R, dik::kR},
    {SDL_SCANCODE_T, dik::kT},
    {SDL_SCANCODE_Y, dik::kY},
    {SDL_SCANCODE_U, dik::kU},
    {SDL_SCANCODE_I, dik::kI},
    {SDL_SCANCODE_O, dik::kO},
    {SDL_SCANCODE_P, dik::kP},
    {SDL_SCANCODE_LEFTBRACKET, dik::kLBracket},
    {SDL_SCANCODE_RIGHTBRACKET, dik::kRBracket},
    {SDL_SCANCODE_RETURN, dik::kReturn},
    {SDL_SCANCODE_LCTRL, dik::kLControl},
    {SDL_SCANCODE_A, dik::kA},
    {SDL_SCANCODE_S, dik::kS},
    {SDL_SCANCODE_D, dik::kD},
    {SDL_SCANCODE_F, dik::kF},
    {SDL_SCANCODE_G, dik::kG},
    {SDL_SCANCODE_H, dik::kH},
    {SDL_SCANCODE_J, dik::kJ},
    {SDL_SCANCODE_K, dik::kK},
    {SDL_SCANCODE_L, dik::kL},
    {SDL_SCANCODE_SEMICOLON, dik::kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, dik::kApostrophe},
    {SDL_SCANCODE_GRAVE, dik::kGrave},
    {SDL_SCANCODE_LSHIFT, dik::kLShift},
    {SDL_SCANCODE_BACKSLASH, dik::kBackslash},
    {SDL_SCANCODE_Z, dik::kZ},
    {SDL_SCANCODE_X, dik::kX},
    {SDL_SCANCODE_C, dik::kC},
    {SDL_SCANCODE_V, dik::kV},
    {SDL_SCANCODE_B, dik::kB},
    {SDL_SCANCODE_N, dik::kN},
    {SDL_SCANCODE_M, dik::kM},
    {SDL_SCANCODE_COMMA, dik::kComma},
    {SDL_SCANCODE_PERIOD, dik::kPeriod},
    {SDL_SCANCODE_SLASH, dik::kSlash},
    {SDL_SCANCODE_RSHIFT, dik::kRShift},
    {SDL_SCANCODE_KP_MULTIPLY, dik::kMultiply},
    {SDL_SCANCODE_LALT, dik::kLMenu},
    {SDL_SCANCODE_SPACE, dik::kSpace},
    {SDL_SCANCODE_CAPSLOCK, dik::kCapital},
    {SDL_SCANCODE_F1, dik::kF1},
    {SDL_SCANCODE_F2, dik::kF2},
    {SDL_SCANCODE_F3, dik::kF3},
    {SDL_SCANCODE_F4, dik::kF4},
    {SDL_SCANCODE_F5, dik::kF5},
    {SDL_SCANCODE_F6, dik::kF6},
    {SDL_SCANCODE_F7, dik::kF7},
    {SDL_SCANCODE_F8, dik::kF8},
    {SDL_SCANCODE_F9, dik::kF9},
    {SDL_SCANCODE_F10, dik::kF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, dik::kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, dik::kScroll},
    {SDL_SCANCODE_KP_7, dik::kNumpad7},
    {SDL_SCANCODE_KP_8, dik::kNumpad8},
    {SDL_SCANCODE_KP_9, dik::kNumpad9},
    {SDL_SCANCODE_KP_MINUS, dik::kSubtract},
    {SDL_SCANCODE_KP_4, dik::kNumpad4},
    {SDL_SCANCODE_KP_5, dik::kNumpad5},
    {SDL_SCANCODE_KP_6, dik::kNumpad6},
    {SDL_SCANCODE_KP_PLUS, dik::kAdd},
    {SDL_SCANCODE_KP_1, dik::kNumpad1},
    {SDL_SCANCODE_KP_2, dik::kNumpad2},
    {SDL_SCANCODE_KP_3, dik::kNumpad3},
    {SDL_SCANCODE_KP_0, dik::kNumpad0},
    {SDL_SCANCODE_KP_PERIOD, dik::kDecimal},
    {SDL_SCANCODE_NONUSBACKSLASH, dik::kOem102},
    {SDL_SCANCODE_F11, dik::kF11},
    {SDL_SCANCODE_F12, dik::kF12},
    {SDL_SCANCODE_F13, dik::kF13},
    {SDL_SCANCODE_F14, dik::kF14},
    {SDL_SCANCODE_F15, dik::kF15},
    {SDL_SCANCODE_INTERNATIONAL2, dik::kKana},
    {SDL_SCANCODE_INTERNATIONAL1, dik::kAbntC1},
    {SDL_SCANCODE_INTERNATIONAL4, dik::kConvert},
    {SDL_SCANCODE_INTERNATIONAL5, dik::kNoConvert},
    {SDL_SCANCODE_INTERNATIONAL3, dik::kYen},
    {SDL_SCANCODE_KP_EQUALS, dik::kNumpadEquals},
    {SDL_SCANCODE_AUDIOPREV, dik::kPrevTrack},
    {SDL_SCANCODE_AUDIONEXT, dik::kNextTrack},
    {SDL_SCANCODE_KP_ENTER, dik::kNumpadEnter},
    {SDL_SCANCODE_RCTRL, dik::kRControl},
    {SDL_SCANCODE_AUDIOMUTE, dik::kMute},
    {SDL_SCANCODE_CALCULATOR, dik::kCalculator},
    {SDL_SCANCODE_AUDIOPLAY, dik::kPlayPause},
    {SDL_SCANCODE_AUDIOSTOP, dik::kMediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, dik::kVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, dik::kVolumeUp},
    {SDL_SCANCODE_AC_HOME, dik::kWebHome},
    {SDL_SCANCODE_KP_COMMA, dik::kNumpadComma},
    {SDL_SCANCODE_KP_DIVIDE, dik::kDivide},
    {SDL_SCANCODE_PRINTSCREEN, dik::kSysRq},
    {SDL_SCANCODE_RALT, dik::kRMenu},
    {SDL_SCANCODE_PAUSE, dik::kPause},
    {SDL_SCANCODE_HOME, dik::kHome},
    {SDL_SCANCODE_UP, dik::kUp},
    {SDL_SCANCODE_PAGEUP, dik::kPrior},
    {SDL_SCANCODE_LEFT, dik::kLeft},
    {SDL_SCANCODE_RIGHT, dik::kRight},
    {SDL_SCANCODE_END, dik::kEnd},
    {SDL_SCANCODE_DOWN, dik::kDown},
    {SDL_SCANCODE_PAGEDOWN, dik::kNext},
    {SDL_SCANCODE_INSERT, dik::kInsert},
    {SDL_SCANCODE_DELETE, dik::kDelete},
    {SDL_SCANCODE_LGUI, dik::kLWin},
    {SDL_SCANCODE_RGUI, dik::kRWin},
    {SDL_SCANCODE_APPLICATION, dik::kApps},
    {SDL_SCANCODE_POWER, dik::kPower},
    {SDL_SCANCODE_SLEEP, dik::kSleep},
    {SDL_SCANCODE_AC_SEARCH, dik::kWebSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, dik::kWebFavorites},
    {SDL_SCANCODE_AC_REFRESH, dik::kWebRefresh},
    {SDL_SCANCODE_AC_STOP, dik::kWebStop},
    {SDL_SCANCODE_AC_FORWARD, dik::kWebForward},
    {SDL_SCANCODE_AC_BACK, dik::kWebBack},
    {SDL_SCANCODE_COMPUTER, dik::kMyComputer},
    {SDL_SCANCODE_MAIL, dik::kMail},
    {SDL_SCANCODE_MEDIASELECT, dik::kMediaSelect},
};

struct Lookup {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> toDik{};
    std::array<SDL_Scancode, 256> toScancode{};

    Lookup() {
        toScancode.fill(SDL_SCANCODE_UNKNOWN);
        for (const ScancodeDik& key : kKeys) {
            toDik[key.scancode] = key.dik;
            toScancode[key.dik] = key.scancode;
        }
    }
};

const Lookup& Tables() {
    static const Lookup lookup;
    return lookup;
}

struct KeycodeVk {
    SDL_Keycode keycode;
    int vk;
};

// Keys whose virtual-key code is not their character.
constexpr KeycodeVk kVirtualKeys[] = {
    {SDLK_BACKSPACE, vk::kBack},
    {SDLK_TAB, vk::kTab},
    {SDLK_CLEAR, vk::kClear},
    {SDLK_RETURN, vk::kReturn},
    {SDLK_RETURN2, vk::kReturn},
    {SDLK_KP_ENTER, vk::kReturn},
    {SDLK_LSHIFT, vk::kShift},
    {SDLK_RSHIFT, vk::kShift},
    {SDLK_LCTRL, vk::kControl},
    {SDLK_RCTRL, vk::kControl},
    {SDLK_LALT, vk::kMenu},
    {SDLK_RALT, vk::kMenu},
    {SDLK_PAUSE, vk::kPause},
    {SDLK_CAPSLOCK, vk::kCapital},
    {SDLK_ESCAPE, vk::kEscape},
    {SDLK_SPACE, vk::kSpace},
    {SDLK_PAGEUP, vk::kPrior},
    {SDLK_PAGEDOWN, vk::kNext},
    {SDLK_END, vk::kEnd},
    {SDLK_HOME, vk::kHome},
    {SDLK_LEFT, vk::kLeft},
    {SDLK_UP, vk::kUp},
    {SDLK_RIGHT, vk::kRight},
    {SDLK_DOWN, vk::kDown},
    {SDLK_PRINTSCREEN, vk::kSnapshot},
    {SDLK_INSERT, vk::kInsert},
    {SDLK_DELETE, vk::kDelete},
    {SDLK_HELP, vk::kHelp},
    {SDLK_LGUI, vk::kLWin},
    {SDLK_RGUI, vk::kRWin},
    {SDLK_APPLICATION, vk::kApps},
    {SDLK_SLEEP, vk::kSleep},
    {SDLK_KP_0, vk::kNumpad0},
    {SDLK_KP_1, vk::kNumpad0 + 1},
    {SDLK_KP_2, vk::kNumpad0 + 2},
    {SDLK_KP_3, vk::kNumpad0 + 3},
    {SDLK_KP_4, vk::kNumpad0 + 4},
    {SDLK_KP_5, vk::kNumpad0 + 5},
    {SDLK_KP_6, vk::kNumpad0 + 6},
    {SDLK_KP_7, vk::kNumpad0 + 7},
    {SDLK_KP_8, vk::kNumpad0 + 8},
    {SDLK_KP_9, vk::kNumpad0 + 9},
    {SDLK_KP_MULTIPLY, vk::kMultiply},
    {SDLK_KP_PLUS, vk::kAdd},
    {SDLK_KP_COMMA, vk::kSeparator},
    {SDLK_KP_MINUS, vk::kSubtract},
    {SDLK_KP_PERIOD, vk::kDecimal},
    {SDLK_KP_DECIMAL, vk::kDecimal},
    {SDLK_KP_DIVIDE, vk::kDivide},
    {SDLK_NUMLOCKCLEAR, vk::kNumLock},
    {SDLK_SCROLLLOCK, vk::kScroll},
    {SDLK_AUDIOMUTE, vk::kVolumeMute},
    {SDLK_MUTE, vk::kVolumeMute},
    {SDLK_VOLUMEDOWN, vk::kVolumeDown},
    {SDLK_VOLUMEUP, vk::kVolumeUp},
    {SDLK_AUDIONEXT, vk::kMediaNextTrack},
    {SDLK_AUDIOPREV, vk::kMediaPrevTrack},
    {SDLK_AUDIOSTOP, vk::kMediaStop},
    {SDLK_AUDIOPLAY, vk::kMediaPlayPause},
    {SDLK_SEMICOLON, vk::kOem1},
    {SDLK_EQUALS, vk::kOemPlus},
    {SDLK_PLUS, vk::kOemPlus},
    {SDLK_COMMA, vk::kOemComma},
    {SDLK_MINUS, vk::kOemMinus},
    {SDLK_PERIOD, vk::kOemPeriod},
    {SDLK_SLASH, vk::kOem2},
    {SDLK_BACKQUOTE, vk::kOem3},
    {SDLK_LEFTBRACKET, vk::kOem4},
    {SDLK_BACKSLASH, vk::kOem5},
    {SDLK_RIGHTBRACKET, vk::kOem6},
    {SDLK_QUOTE, vk::kOem7},
    {SDLK_LESS, vk::kOem102},
};

}  // namespace

std::span<const ScancodeDik> KeyTable() {
    return kKeys;
}

int ScancodeToDik(SDL_Scancode scancode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
    return Tables().toDik[scancode];
}

SDL_Scancode DikToScancode(int dik) {
    return Tables().toScancode[static_cast<unsigned>(dik) & 0xFFu];
}

int KeycodeToVk(SDL_Keycode keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return keycode - SDLK_a + 'A';
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return keycode;
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return vk::kF1 + (keycode - SDLK_F1);
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return vk::kF1 + 12 + (keycode - SDLK_F13);
    for (const KeycodeVk& key : kVirtualKeys) {
        if (key.keycode == keycode) return key.vk;
    }
    return 0;
}

}  // namespace input
