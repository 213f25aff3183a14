#include "platform/input/keyboard.h"

#include <SDL.h>

#include "platform/input/keycodes.h"

namespace input {

Keyboard::Keyboard(Source source)
    : m_source(source), m_presses{dik::kLControl, dik::kRControl, dik::kLShift, dik::kRShift,
                                  dik::kLMenu,    dik::kRMenu,    dik::kLWin,   dik::kRWin} {}

void Keyboard::GetState(KeyboardState& state, KeyboardState* presses) {
    state = m_manual;
    ReadSdlKeys(state);
    const KeyboardState pressed = m_presses.Read(state);
    if (presses) *presses = pressed;
}

void Keyboard::ReadSdlKeys(KeyboardState& state) const {
    if (m_source != Source::Sdl || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (keys == nullptr) return;
    for (const ScancodeDik& key : KeyTable()) {
        if (key.scancode < count && keys[key.scancode] != 0) state[key.dik] = kKeyDownBit;
    }
}

void Keyboard::HandleEvent(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    if (event.key.repeat != 0) return;
    const int dik = ScancodeToDik(event.key.keysym.scancode);
    if (dik == 0) return;
    const bool down = event.type == SDL_KEYDOWN;
    if (down) {
        m_presses.Press(dik);
    } else {
        m_presses.Release(dik);
    }
    if (m_source == Source::Manual) SetKey(dik, down);
}

void Keyboard::ReleaseAll() {
    m_manual.fill(0);
    m_presses.ReleaseAll();
}

void Keyboard::SetKey(int dik, bool down) {
    m_manual[static_cast<unsigned>(dik) & 0xFFu] = down ? kKeyDownBit : 0;
}

}  // namespace input
