// Key numbers the game's code, scripts and data carry: DirectInput keyboard
// codes (indices of the 256-byte keyboard state) and Windows virtual-key
// codes (the key of a window key message), with their mapping from SDL's
// scancodes and keycodes.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <span>

namespace input {

// DirectInput keyboard codes. A key's code is its set-1 scan code, with 0x80
// added for the keys that send the 0xE0 prefix.
namespace dik {
inline constexpr int kEscape = 0x01;
inline constexpr int k1 = 0x02;
inline constexpr int k2 = 0x03;
inline constexpr int k3 = 0x04;
inline constexpr int k4 = 0x05;
inline constexpr int k5 = 0x06;
inline constexpr int k6 = 0x07;
inline constexpr int k7 = 0x08;
inline constexpr int k8 = 0x09;
inline constexpr int k9 = 0x0A;
inline constexpr int k0 = 0x0B;
inline constexpr int kMinus = 0x0C;
inline constexpr int kEquals = 0x0D;
inline constexpr int kBack = 0x0E;
inline constexpr int kTab = 0x0F;
inline constexpr int kQ = 0x10;
inline constexpr int kW = 0x11;
inline constexpr int kE = 0x12;
inline constexpr int kR = 0x13;
inline constexpr int kT = 0x14;
inline constexpr int kY = 0x15;
inline constexpr int kU = 0x16;
inline constexpr int kI = 0x17;
inline constexpr int kO = 0x18;
inline constexpr int kP = 0x19;
inline constexpr int kLBracket = 0x1A;
inline constexpr int kRBracket = 0x1B;
inline constexpr int kReturn = 0x1C;
inline constexpr int kLControl = 0x1D;
inline constexpr int kA = 0x1E;
inline constexpr int kS = 0x1F;
inline constexpr int kD = 0x20;
inline constexpr int kF = 0x21;
inline constexpr int kG = 0x22;
inline constexpr int kH = 0x23;
inline constexpr int kJ = 0x24;
inline constexpr int kK = 0x25;
inline constexpr int kL = 0x26;
inline constexpr int kSemicolon = 0x27;
inline constexpr int kApostrophe = 0x28;
inline constexpr int kGrave = 0x29;
inline constexpr int kLShift = 0x2A;
inline constexpr int kBackslash = 0x2B;
inline constexpr int kZ = 0x2C;
inline constexpr int kX = 0x2D;
inline constexpr int kC = 0x2E;
inline constexpr int kV = 0x2F;
inline constexpr int kB = 0x30;
inline constexpr int kN = 0x31;
inline constexpr int kM = 0x32;
inline constexpr int kComma = 0x33;
inline constexpr int kPeriod = 0x34;
inline constexpr int kSlash = 0x35;
inline constexpr int kRShift = 0x36;
inline constexpr int kMultiply = 0x37;  // numpad *
inline constexpr int kLMenu = 0x38;     // left Alt
inline constexpr int kSpace = 0x39;
inline constexpr int kCapital = 0x3A;
inline constexpr int kF1 = 0x3B;
inline constexpr int kF2 = 0x3C;
inline constexpr int kF3 = 0x3D;
inline constexpr int kF4 = 0x3E;
inline constexpr int kF5 = 0x3F;
inline constexpr int kF6 = 0x40;
inline constexpr int kF7 = 0x41;
inline constexpr int kF8 = 0x42;
inline constexpr int kF9 = 0x43;
inline constexpr int kF10 = 0x44;
inline constexpr int kNumLock = 0x45;
inline constexpr int kScroll = 0x46;
inline constexpr int kNumpad7 = 0x47;
inline constexpr int kNumpad8 = 0x48;
inline constexpr int kNumpad9 = 0x49;
inline constexpr int kSubtract = 0x4A;  // numpad -
inline constexpr int kNumpad4 = 0x4B;
inline constexpr int kNumpad5 = 0x4C;
inline constexpr int kNumpad6 = 0x4D;
inline constexpr int kAdd = 0x4E;  // numpad +
inline constexpr int kNumpad1 = 0x4F;
inline constexpr int kNumpad2 = 0x50;
inline constexpr int kNumpad3 = 0x51;
inline constexpr int kNumpad0 = 0x52;
inline constexpr int kDecimal = 0x53;  // numpad .
inline constexpr int kOem102 = 0x56;   // the extra key beside left Shift
inline constexpr int kF11 = 0x57;
inline constexpr int kF12 = 0x58;
inline constexpr int kF13 = 0x64;
inline constexpr int kF14 = 0x65;
inline constexpr int kF15 = 0x66;
inline constexpr int kKana = 0x70;
inline constexpr int kAbntC1 = 0x73;
inline constexpr int kConvert = 0x79;
inline constexpr int kNoConvert = 0x7B;
inline constexpr int kYen = 0x7D;
inline constexpr int kNumpadEquals = 0x8D;
inline constexpr int kPrevTrack = 0x90;
inline constexpr int kNextTrack = 0x99;
inline constexpr int kNumpadEnter = 0x9C;
inline constexpr int kRControl = 0x9D;
inline constexpr int kMute = 0xA0;
inline constexpr int kCalculator = 0xA1;
inline constexpr int kPlayPause = 0xA2;
inline constexpr int kMediaStop = 0xA4;
inline constexpr int kVolumeDown = 0xAE;
inline constexpr int kVolumeUp = 0xB0;
inline constexpr int kWebHome = 0xB2;
inline constexpr int kNumpadComma = 0xB3;
inline constexpr int kDivide = 0xB5;  // numpad /
inline constexpr int kSysRq = 0xB7;
inline constexpr int kRMenu = 0xB8;  // right Alt
inline constexpr int kPause = 0xC5;
inline constexpr int kHome = 0xC7;
inline constexpr int kUp = 0xC8;
inline constexpr int kPrior = 0xC9;  // Page Up
inline constexpr int kLeft = 0xCB;
inline constexpr int kRight = 0xCD;
inline constexpr int kEnd = 0xCF;
inline constexpr int kDown = 0xD0;
inline constexpr int kNext = 0xD1;  // Page Down
inline constexpr int kInsert = 0xD2;
inline constexpr int kDelete = 0xD3;
inline constexpr int kLWin = 0xDB;
inline constexpr int kRWin = 0xDC;
inline constexpr int kApps = 0xDD;
inline constexpr int kPower = 0xDE;
inline constexpr int kSleep = 0xDF;
inline constexpr int kWebSearch = 0xE5;
inline constexpr int kWebFavorites = 0xE6;
inline constexpr int kWebRefresh = 0xE7;
inline constexpr int kWebStop = 0xE8;
inline constexpr int kWebForward = 0xE9;
inline constexpr int kWebBack = 0xEA;
inline constexpr int kMyComputer = 0xEB;
inline constexpr int kMail = 0xEC;
inline constexpr int kMediaSelect = 0xED;
}  // namespace dik

// Windows virtual-key codes. Letters and digits are their upper-case ASCII
// codes ('A' = 0x41, '0' = 0x30).
namespace vk {
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kClear = 0x0C;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kMenu = 0x12;  // Alt
inline constexpr int kPause = 0x13;
inline constexpr int kCapital = 0x14;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPrior = 0x21;
inline constexpr int kNext = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kSnapshot = 0x2C;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kHelp = 0x2F;
inline constexpr int kLWin = 0x5B;
inline constexpr int kRWin = 0x5C;
inline constexpr int kApps = 0x5D;
inline constexpr int kSleep = 0x5F;
inline constexpr int kNumpad0 = 0x60;  // numpad 1..9 follow
inline constexpr int kMultiply = 0x6A;
inline constexpr int kAdd = 0x6B;
inline constexpr int kSeparator = 0x6C;
inline constexpr int kSubtract = 0x6D;
inline constexpr int kDecimal = 0x6E;
inline constexpr int kDivide = 0x6F;
inline constexpr int kF1 = 0x70;  // F2..F24 follow
inline constexpr int kNumLock = 0x90;
inline constexpr int kScroll = 0x91;
inline constexpr int kLShift = 0xA0;
inline constexpr int kRShift = 0xA1;
inline constexpr int kLControl = 0xA2;
inline constexpr int kRControl = 0xA3;
inline constexpr int kLMenu = 0xA4;
inline constexpr int kRMenu = 0xA5;
inline constexpr int kVolumeMute = 0xAD;
inline constexpr int kVolumeDown = 0xAE;
inline constexpr int kVolumeUp = 0xAF;
inline constexpr int kMediaNextTrack = 0xB0;
inline constexpr int kMediaPrevTrack = 0xB1;
inline constexpr int kMediaStop = 0xB2;
inline constexpr int kMediaPlayPause = 0xB3;
inline constexpr int kOem1 = 0xBA;       // ;:
inline constexpr int kOemPlus = 0xBB;    // =+
inline constexpr int kOemComma = 0xBC;   // ,<
inline constexpr int kOemMinus = 0xBD;   // -_
inline constexpr int kOemPeriod = 0xBE;  // .>
inline constexpr int kOem2 = 0xBF;       // /?
inline constexpr int kOem3 = 0xC0;       // `~
inline constexpr int kOem4 = 0xDB;       // [{
inline constexpr int kOem5 = 0xDC;       // backslash |
inline constexpr int kOem6 = 0xDD;       // ]}
inline constexpr int kOem7 = 0xDE;       // '"
inline constexpr int kOem102 = 0xE2;     // the extra key beside left Shift
}  // namespace vk

struct ScancodeDik {
    SDL_Scancode scancode;
    std::uint8_t dik;
};

// Every physical key this layer knows, one entry per key.
std::span<const ScancodeDik> KeyTable();

// The DirectInput code of a physical key; 0 when the key has none.
int ScancodeToDik(SDL_Scancode scancode);

// The physical key with a DirectInput code (taken modulo 256);
// SDL_SCANCODE_UNKNOWN when no key has it.
SDL_Scancode DikToScancode(int dik);

// The virtual-key code a window key message carries for an SDL keycode (the
// layout-dependent key). Shift, Ctrl and Alt give the side-less codes
// (0x10, 0x11, 0x12) as key messages do. 0 when the key has none.
int KeycodeToVk(SDL_Keycode keycode);

}  // namespace input
