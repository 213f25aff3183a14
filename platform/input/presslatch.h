// Presses that a device's events bring between two reads of its state.
//
// A read of what is down now misses a key that was pressed and let go since
// the read before; the events still tell of it. The latch keeps each press
// until the next read, which then reads the key down once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace input {

inline constexpr std::uint8_t kKeyDownBit = 0x80;

template <std::size_t N>
class PressLatch {
public:
    using State = std::array<std::uint8_t, N>;

    // A press event of key i (an auto-repeat of a held key is none). Out of
    // range keys are ignored.
    void Press(std::size_t i) {
        if (i >= N) return;
        m_WentDown[i] = kKeyDownBit;
        // A key that the last read saw down is pressed anew only after a
        // release; without one, this is the press that read already saw.
        if (m_Released[i] || !m_LastDown[i]) m_Pressed[i] = kKeyDownBit;
    }
    void Release(std::size_t i) {
        if (i < N) m_Released[i] = 1;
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
};

}  // namespace input
