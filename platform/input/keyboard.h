// The system keyboard as a device that reports a 256-byte state indexed by
// DirectInput key code, each byte 0x80 while the key is down.
#pragma once

#include <SDL_events.h>

#include <array>
#include <cstdint>

namespace input {

inline constexpr std::uint8_t kKeyDownBit = 0x80;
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

    explicit Keyboard(Source source = Source::Sdl) : m_source(source) {}

    // The keys down now. SDL's state is read only while its video subsystem
    // runs (without a window every SDL key reads up).
    void GetState(KeyboardState& state) const;

    // A key event of SDL (key down or up; other events are ignored) sets the
    // key's manual state. The game's window does not need to forward its
    // events: SDL's own state already holds them.
    void HandleEvent(const SDL_Event& event);

    // Sets a key's manual state; the key code is taken modulo 256.
    void SetKey(int dik, bool down);

    // Every manual key up (e.g. when the window loses the focus).
    void ReleaseAll() { m_manual.fill(0); }

private:
    Source m_source;
    KeyboardState m_manual{};
};

}  // namespace input
