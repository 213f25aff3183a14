// The game controller ("paddle"): the first attached controller, read as a
// joystick with four axes in -30000..30000 and up to 128 buttons whose bytes
// are 0x80 while pressed.
//
// A controller SDL recognises as a gamepad is read through its gamepad
// mapping, so every pad gives the same layout:
//   axes:    X = left stick X, Y = left stick Y (down positive),
//            Z = right stick X, Rz = right stick Y
//   buttons: 0 A, 1 B, 2 X, 3 Y, 4 left shoulder, 5 right shoulder,
//            6 left trigger, 7 right trigger (pressed beyond half way),
//            8 back, 9 start, 10 left stick, 11 right stick,
//            12 d-pad up, 13 d-pad down, 14 d-pad left, 15 d-pad right,
//            16 guide
// Any other joystick gives its first four axes as X, Y, Z, Rz and its
// buttons in SDL's order.
//
// Button events fed to it (the window's event pump forwards them) are kept
// as presses until the next poll: a button pressed and let go between two
// polls reads down once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/presslatch.h"

struct _SDL_GameController;
struct _SDL_Joystick;
union SDL_Event;

namespace input {

struct ControllerState {
    static constexpr std::int32_t kAxisRange = 30000;
    static constexpr std::size_t kButtonCount = 128;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t rz = 0;
    std::array<std::uint8_t, kButtonCount> buttons{};
    // Set by a poll: the buttons pressed since the previous poll (0x80 each;
    // each also reads down in `buttons`), see PressLatch.
    std::array<std::uint8_t, kButtonCount> pressed{};
};

// SDL's axis value (-32768..32767) in the controller range, clamped.
std::int32_t ScaleAxis(std::int16_t value);

class GameController {
public:
    GameController();
    ~GameController();
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // Opens the first attached controller; false (and not present) when there
    // is none or SDL cannot run its controller subsystem. An open controller
    // is closed first.
    bool Open();
    void Close();
    bool IsPresent() const;
    const std::string& Name() const { return m_name; }

    // Reads the controller, with the buttons pressed since the previous poll
    // read down. False, with the state left as it was, when no controller is
    // present or it has been unplugged.
    bool Poll(ControllerState& state);

    // A button event of SDL from this controller (gamepad button, trigger
    // past half way, or a plain joystick's button) is noted for the next
    // poll. An injected controller takes the gamepad events of any
    // controller. Other events are ignored.
    void HandleEvent(const SDL_Event& event);

    // Makes this a present controller whose every poll answers the given
    // state, without SDL (tests, scripted runs). Open or Close ends it.
    void Inject(const ControllerState& state);

private:
    struct SdlControllerCloser {
        void operator()(_SDL_GameController* controller) const;
    };
    struct SdlJoystickCloser {
        void operator()(_SDL_Joystick* joystick) const;
    };

    void ReadGamepad(ControllerState& state) const;
    void ReadJoystick(ControllerState& state) const;
    void QuitSubsystem();
    // Whether an event of the given controller instance is this one's.
    bool TakesGamepadEvent(std::int32_t instance) const;
    bool TakesJoystickEvent(std::int32_t instance) const;
    void NoteButton(int button, bool down);
    void NoteTrigger(int button, bool down);

    bool m_subsystem = false;
    std::unique_ptr<_SDL_GameController, SdlControllerCloser> m_gamepad;
    std::unique_ptr<_SDL_Joystick, SdlJoystickCloser> m_joystick;
    std::optional<ControllerState> m_injected;
    std::string m_name;
    PressLatch<ControllerState::kButtonCount> m_presses;
    std::array<bool, 2> m_triggerDown{};  // left, right, as their events left them
};

}  // namespace input
