#include "platform/input/messages.h"

#include <SDL.h>

#include "platform/input/keycodes.h"

namespace input {
namespace {

constexpr std::intptr_t kExtendedBit = 1 << 24;
constexpr std::intptr_t kAltBit = 1 << 29;
constexpr std::intptr_t kWasDownBit = 1 << 30;
constexpr std::intptr_t kReleasedBit = static_cast<std::intptr_t>(1u << 31);

std::uint32_t ModifierFlags(Uint16 modifiers) {
    std::uint32_t flags = 0;
    if (modifiers & KMOD_SHIFT) flags |= mk::kShift;
    if (modifiers & KMOD_CTRL) flags |= mk::kControl;
    return flags;
}

std::uint32_t ButtonFlags(Uint32 buttons) {
    std::uint32_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= mk::kLButton;
    if (buttons & SDL_BUTTON_MMASK) flags |= mk::kMButton;
    if (buttons & SDL_BUTTON_RMASK) flags |= mk::kRButton;
    return flags;
}

// The character the keyboard translation adds for a key that types no text.
int ControlCharacter(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        default:
            break;
    }
    const bool ctrlOnly = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
    if (ctrlOnly && key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a + 1;
    return 0;
}

void TranslateKey(const SDL_KeyboardEvent& key, std::vector<WindowMessage>& out) {
    const int vkCode = KeycodeToVk(key.keysym.sym);
    if (vkCode == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vkCode == vk::kMenu;
    const bool system = alt || vkCode == vk::kF1 + 9;
    const int dik = ScancodeToDik(key.keysym.scancode);

    std::intptr_t lParam = 1 | (static_cast<std::intptr_t>(dik & 0x7F) << 16);
    if (dik & 0x80) lParam |= kExtendedBit;
    if (alt && (down || vkCode != vk::kMenu)) lParam |= kAltBit;
    if (!down) lParam |= kWasDownBit | kReleasedBit;
    if (down && key.repeat != 0) lParam |= kWasDownBit;

    const std::uint32_t message =
        down ? (system ? wm::kSysKeyDown : wm::kKeyDown) : (system ? wm::kSysKeyUp : wm::kKeyUp);
    out.push_back({message, static_cast<std::uintptr_t>(vkCode), lParam});
    // A system key (with Alt: Alt+Enter toggles full screen) types nothing,
    // so an edit box with the focus does not take it for its own Enter.
    if (!down || system) return;
    if (const int character = ControlCharacter(key.keysym); character != 0) {
        out.push_back({wm::kChar, static_cast<std::uintptr_t>(character), lParam});
    }
}

// Decodes UTF-8; an invalid byte becomes U+FFFD.
void TranslateText(const char* text, std::vector<WindowMessage>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        std::uint32_t code = *p;
        int extra = 0;
        if (code >= 0xF0 && code < 0xF8) {
            code &= 0x07;
            extra = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            extra = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            extra = 1;
        } else if (code >= 0x80) {
            code = 0xFFFD;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (*p & 0x3F);
        }
        out.push_back({wm::kChar, code, 1});
    }
}

void TranslateButton(const SDL_MouseButtonEvent& button, std::vector<WindowMessage>& out) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    std::uint32_t message = 0;
    std::uint32_t flag = 0;
    switch (button.button) {
        case SDL_BUTTON_LEFT:
            message = down ? wm::kLButtonDown : wm::kLButtonUp;
            flag = mk::kLButton;
            break;
        case SDL_BUTTON_MIDDLE:
            message = down ? wm::kMButtonDown : wm::kMButtonUp;
            flag = mk::kMButton;
            break;
        case SDL_BUTTON_RIGHT:
            message = down ? wm::kRButtonDown : wm::kRButtonUp;
            flag = mk::kRButton;
            break;
        default:
            return;
    }
    // The flags describe the buttons after this change.
    std::uint32_t flags = ButtonFlags(SDL_GetMouseState(nullptr, nullptr)) | ModifierFlags(SDL_GetModState());
    flags = down ? (flags | flag) : (flags & ~flag);
    out.push_back({message, flags, MakeMouseLParam(button.x, button.y)});
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel, std::vector<WindowMessage>& out) {
    int notches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    int x = 0;
    int y = 0;
    const std::uint32_t flags = ButtonFlags(SDL_GetMouseState(&x, &y)) | ModifierFlags(SDL_GetModState());
    const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * kWheelDelta));
    out.push_back(
        {wm::kMouseWheel, (static_cast<std::uintptr_t>(delta) << 16) | flags, MakeMouseLParam(x, y)});
}

}  // namespace

std::vector<WindowMessage> TranslateEvent(const SDL_Event& event) {
    std::vector<WindowMessage> out;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key, out);
            break;
        case SDL_TEXTINPUT:
            TranslateText(event.text.text, out);
            break;
        case SDL_MOUSEMOTION:
            out.push_back({wm::kMouseMove, ButtonFlags(event.motion.state) | ModifierFlags(SDL_GetModState()),
                           MakeMouseLParam(event.motion.x, event.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateButton(event.button, out);
            break;
        case SDL_MOUSEWHEEL:
            TranslateWheel(event.wheel, out);
            break;
        default:
            break;
    }
    return out;
}

}  // namespace input
