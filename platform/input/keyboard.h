// The system keyboard as a device that reports a 256-byte state indexed by
// DirectInput key code, each byte 0x80 while the key is down.
//
// Key events fed to it (the window's event pump forwards them) are kept as
// presses until the next read: a key pressed and let go between two reads
// reads down once. The Ctrl, Shift, Alt and Windows keys held when another
// key goes down read down with it at that read, even when they are let go
// before it: a quick tap of a combination reads as the combination.
#pragma once

#include <SDL_events.h>

#include <array>
#include <cstdint>

#include "platform/input/presslatch.h"

namespace input {

using KeyboardState = std::array<std::uint8_t, 256>;

class Keyboard {
public:
    enum class Source {
        // SDL's keyboard state (kept current by the window's event pump),
        // plus any key set by hand.
        Sdl,
        // Only keys set by hand or fed as events: tests and headless runs.
        Manual,
    };

    explicit Keyboard(Source source = Source::Sdl);

    // Reads the keys: those down now, and each key a press event brought
    // since the previous read even when it is up again. `presses`, when
    // given, receives the presses since the previous read (see PressLatch).
    // SDL's state is read only while its video subsystem runs (without a
    // window every SDL key reads up).
    void GetState(KeyboardState& state, KeyboardState* presses = nullptr);

    // A key event of SDL (key down or up; auto-repeats and other events are
    // ignored) is noted for the next read. With the manual source it also
    // sets the key's manual state; with SDL's, SDL's state holds the key.
    void HandleEvent(const SDL_Event& event);

    // Sets a key's manual state; the key code is taken modulo 256. A key set
    // by hand is a level, not an event: only a read that finds it down sees it.
    void SetKey(int dik, bool down);

    // Every key up, as if each held one was let go (e.g. when the window
    // loses the focus).
    void ReleaseAll();

private:
    // Adds the keys SDL holds down (SDL source with a window only).
    void ReadSdlKeys(KeyboardState& state) const;

    Source m_source;
    KeyboardState m_manual{};
    PressLatch<256> m_presses;
};

}  // namespace input
