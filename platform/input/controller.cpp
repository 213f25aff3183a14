#include "platform/input/controller.h"

#include <SDL.h>

#include <algorithm>

namespace input {
namespace {

constexpr SDL_GameControllerButton kGamepadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,  // left trigger, read as an axis
    SDL_CONTROLLER_BUTTON_INVALID,  // right trigger
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_GUIDE,
};
constexpr int kLeftTriggerButton = 6;
constexpr int kRightTriggerButton = 7;
constexpr Sint16 kTriggerPressed = 16384;

constexpr std::uint8_t Pressed(bool down) {
    return down ? 0x80 : 0;
}

}  // namespace

std::int32_t ScaleAxis(std::int16_t value) {
    const std::int32_t scaled = value * ControllerState::kAxisRange / 32767;
    return std::clamp(scaled, -ControllerState::kAxisRange, ControllerState::kAxisRange);
}

void GameController::SdlControllerCloser::operator()(_SDL_GameController* controller) const {
    SDL_GameControllerClose(controller);
}

void GameController::SdlJoystickCloser::operator()(_SDL_Joystick* joystick) const {
    SDL_JoystickClose(joystick);
}

GameController::GameController() = default;

GameController::~GameController() {
    Close();
}

bool GameController::Open() {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    m_subsystem = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            m_gamepad.reset(SDL_GameControllerOpen(i));
            if (!m_gamepad) continue;
            const char* name = SDL_GameControllerName(m_gamepad.get());
            m_name = name != nullptr ? name : "";
            return true;
        }
        m_joystick.reset(SDL_JoystickOpen(i));
        if (!m_joystick) continue;
        const char* name = SDL_JoystickName(m_joystick.get());
        m_name = name != nullptr ? name : "";
        return true;
    }
    QuitSubsystem();
    return false;
}

void GameController::Close() {
    m_gamepad.reset();
    m_joystick.reset();
    m_injected.reset();
    m_name.clear();
    m_presses = {};
    m_triggerDown = {};
    QuitSubsystem();
}

void GameController::QuitSubsystem() {
    if (!m_subsystem) return;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_subsystem = false;
}

bool GameController::IsPresent() const {
    if (m_injected) return true;
    if (m_gamepad) return SDL_GameControllerGetAttached(m_gamepad.get()) == SDL_TRUE;
    if (m_joystick) return SDL_JoystickGetAttached(m_joystick.get()) == SDL_TRUE;
    return false;
}

bool GameController::Poll(ControllerState& state) {
    if (m_injected) {
        state = *m_injected;
    } else {
        if (!m_gamepad && !m_joystick) return false;
        SDL_GameControllerUpdate();
        if (!IsPresent()) return false;
        if (m_gamepad) {
            ReadGamepad(state);
        } else {
            ReadJoystick(state);
        }
    }
    state.pressed = m_presses.Read(state.buttons);
    return true;
}

void GameController::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!TakesGamepadEvent(event.cbutton.which)) return;
            const auto* found = std::find(std::begin(kGamepadButtons), std::end(kGamepadButtons),
                                          static_cast<SDL_GameControllerButton>(event.cbutton.button));
            if (found == std::end(kGamepadButtons)) return;
            NoteButton(static_cast<int>(found - std::begin(kGamepadButtons)),
                       event.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (!TakesGamepadEvent(event.caxis.which)) return;
            const bool down = event.caxis.value > kTriggerPressed;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) NoteTrigger(kLeftTriggerButton, down);
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) NoteTrigger(kRightTriggerButton, down);
            return;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (TakesJoystickEvent(event.jbutton.which))
                NoteButton(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
            return;
        default:
            return;
    }
}

bool GameController::TakesGamepadEvent(std::int32_t instance) const {
    if (m_injected) return true;
    return m_gamepad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_gamepad.get())) == instance;
}

bool GameController::TakesJoystickEvent(std::int32_t instance) const {
    return m_joystick && SDL_JoystickInstanceID(m_joystick.get()) == instance;
}

void GameController::NoteButton(int button, bool down) {
    if (down) {
        m_presses.Press(static_cast<std::size_t>(button));
    } else {
        m_presses.Release(static_cast<std::size_t>(button));
    }
}

// A trigger sends a stream of motions; only its crossings of half way are
// presses and releases.
void GameController::NoteTrigger(int button, bool down) {
    bool& wasDown = m_triggerDown[button == kLeftTriggerButton ? 0 : 1];
    if (down == wasDown) return;
    wasDown = down;
    NoteButton(button, down);
}

void GameController::ReadGamepad(ControllerState& state) const {
    SDL_GameController* pad = m_gamepad.get();
    state.x = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    state.y = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state.z = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX));
    state.rz = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    state.buttons.fill(0);
    for (std::size_t i = 0; i < std::size(kGamepadButtons); ++i) {
        if (kGamepadButtons[i] == SDL_CONTROLLER_BUTTON_INVALID) continue;
        state.buttons[i] = Pressed(SDL_GameControllerGetButton(pad, kGamepadButtons[i]) != 0);
    }
    state.buttons[kLeftTriggerButton] =
        Pressed(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerPressed);
    state.buttons[kRightTriggerButton] =
        Pressed(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerPressed);
}

void GameController::ReadJoystick(ControllerState& state) const {
    SDL_Joystick* joystick = m_joystick.get();
    const int axes = SDL_JoystickNumAxes(joystick);
    std::int32_t* const targets[] = {&state.x, &state.y, &state.z, &state.rz};
    for (int i = 0; i < 4; ++i)
        *targets[i] = i < axes ? ScaleAxis(SDL_JoystickGetAxis(joystick, i)) : 0;
    state.buttons.fill(0);
    const int buttons = std::min<int>(SDL_JoystickNumButtons(joystick), ControllerState::kButtonCount);
    for (int i = 0; i < buttons; ++i)
        state.buttons[i] = Pressed(SDL_JoystickGetButton(joystick, i) != 0);
}

void GameController::Inject(const ControllerState& state) {
    m_gamepad.reset();
    m_joystick.reset();
    QuitSubsystem();
    m_injected = state;
    m_name = "injected";
}

}  // namespace input
