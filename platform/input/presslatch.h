// Presses that a device's events bring between two reads of its state.
//
// A read of what is down now misses a key that was pressed and let go since
// the read before; the events still tell of it. The latch keeps each press
// until the next read, which then reads the key down once.
//
// A combination is a press made while modifier keys are held. A quick tap of
// one lets the modifiers go a few milliseconds after the key, often before
// the next read: the latch keeps every modifier that is held when another
// key goes down until that read as well, so the read finds the combination
// that was pressed, not the key alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace input {

inline constexpr std::uint8_t kKeyDownBit = 0x80;

template <std::size_t N>
class PressLatch {
public:
    using State = std::array<std::uint8_t, N>;

    PressLatch() = default;
    // `modifiers`: the keys that make combinations with the others (out of
    // range ones are ignored).
    explicit PressLatch(std::initializer_list<std::size_t> modifiers) {
        for (std::size_t i : modifiers)
            if (i < N) m_Modifier[i] = 1;
    }

    // A press event of key i (an auto-repeat of a held key is none). Out of
    // range keys are ignored.
    void Press(std::size_t i) {
        if (i >= N) return;
        m_WentDown[i] = kKeyDownBit;
        // A key that the last read saw down is pressed anew only after a
        // release; without one, this is the press that read already saw.
        if (m_Released[i] || !m_LastDown[i]) m_Pressed[i] = kKeyDownBit;
        m_Held[i] = 1;
        // The modifiers held now read down with this key; they are no new
        // presses of their own.
        for (std::size_t m = 0; m < N; ++m)
            if (m_Modifier[m] && m_Held[m]) m_WentDown[m] = kKeyDownBit;
    }
    void Release(std::size_t i) {
        if (i >= N) return;
        m_Released[i] = 1;
        m_Held[i] = 0;
    }
    // A release of every key that is held (e.g. when the keyboard is taken
    // away from the program).
    void ReleaseAll() {
        for (std::size_t i = 0; i < N; ++i)
            if (m_Held[i]) Release(i);
    }

    // Completes a read whose down bytes are `down`: each key that went down
    // since the previous read is read down, even when it is up again by now.
    // Returns the presses since the previous read (0x80 each): keys that went
    // down from up, including one that read down then and was let go and
    // pressed again meanwhile. The events are then forgotten.
    State Read(State& down) {
        const State pressed = m_Pressed;
        for (std::size_t i = 0; i < N; ++i) {
            down[i] |= m_WentDown[i];
            m_LastDown[i] = down[i] & kKeyDownBit;
        }
        m_WentDown.fill(0);
        m_Released.fill(0);
        m_Pressed.fill(0);
        return pressed;
    }

private:
    State m_WentDown{};
    State m_Released{};
    State m_Pressed{};
    State m_LastDown{};  // the down bits of the last read
    State m_Held{};      // down as the events tell, read or not
    State m_Modifier{};
};

}  // namespace input
