// SDL's keyboard, text and mouse events as the window messages the game's
// message procedures handle: message number, wParam and lParam with the
// values and bit layouts those procedures decode.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <vector>

namespace input {

namespace wm {
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uint32_t kChar = 0x0102;
inline constexpr std::uint32_t kSysKeyDown = 0x0104;
inline constexpr std::uint32_t kSysKeyUp = 0x0105;
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kLButtonDown = 0x0201;
inline constexpr std::uint32_t kLButtonUp = 0x0202;
inline constexpr std::uint32_t kLButtonDblClk = 0x0203;
inline constexpr std::uint32_t kRButtonDown = 0x0204;
inline constexpr std::uint32_t kRButtonUp = 0x0205;
inline constexpr std::uint32_t kMButtonDown = 0x0207;
inline constexpr std::uint32_t kMButtonUp = 0x0208;
inline constexpr std::uint32_t kMouseWheel = 0x020A;
}  // namespace wm

// Key flags in the wParam of mouse messages.
namespace mk {
inline constexpr std::uint32_t kLButton = 0x0001;
inline constexpr std::uint32_t kRButton = 0x0002;
inline constexpr std::uint32_t kShift = 0x0004;
inline constexpr std::uint32_t kControl = 0x0008;
inline constexpr std::uint32_t kMButton = 0x0010;
}  // namespace mk

// One notch of the wheel.
inline constexpr int kWheelDelta = 120;

struct WindowMessage {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;

    bool operator==(const WindowMessage&) const = default;
};

// lParam of a mouse message: x in the low word, y in the high word.
constexpr std::intptr_t MakeMouseLParam(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(x & 0xFFFF));
}
// The signed coordinates of a mouse message's lParam.
constexpr int MouseX(std::intptr_t lParam) {
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}
constexpr int MouseY(std::intptr_t lParam) {
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}
// The signed wheel delta of a wheel message's wParam (multiples of 120).
constexpr int WheelDelta(std::uintptr_t wParam) {
    return static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
}

// The messages for one event, in the order a window receives them:
//  - key down: WM_KEYDOWN (WM_SYSKEYDOWN with Alt held, for Alt itself and
//    F10) with the virtual-key code; lParam holds repeat count 1, the scan
//    code in bits 16-23, the extended-key flag in bit 24, Alt in bit 29 and
//    "was down" (a repeat) in bit 30. Backspace, Tab, Enter, Escape and
//    Ctrl+letter also give the WM_CHAR the keyboard translation adds (8, 9,
//    13, 27, 1..26).
//  - key up: WM_KEYUP/WM_SYSKEYUP with bits 30 and 31 set.
//  - text input: one WM_CHAR per character, wParam the Unicode code point.
//  - mouse motion, buttons and wheel: WM_MOUSEMOVE, WM_xBUTTONDOWN/UP and
//    WM_MOUSEWHEEL (delta 120 per notch, up positive) with the MK_ flags of
//    the buttons and of Shift and Ctrl; lParam holds the window coordinates.
// Other events give nothing.
std::vector<WindowMessage> TranslateEvent(const SDL_Event& event);

}  // namespace input
