#include "system/input.h"

#include <algorithm>
#include <cmath>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"
#include "platform/input/keycodes.h"
#include "platform/input/messages.h"

void KeyStateDown(std::uint8_t& state) {
    state &= static_cast<std::uint8_t>(~kKeyStateJustReleased);
    if (state & kKeyStateDown) {
        state &= static_cast<std::uint8_t>(~kKeyStateJustPressed);
    } else {
        state |= kKeyStateDown | kKeyStateJustPressed;
    }
}

void KeyStateUp(std::uint8_t& state) {
    state = (state & kKeyStateDown) ? kKeyStateJustReleased : 0;
}

void KeyStatePressedAgain(std::uint8_t& state) {
    state &= static_cast<std::uint8_t>(~kKeyStateDown);
}

// ---- Keyboard -------------------------------------------------------------------

CInput::~CInput() {
    Release();
}

int CInput::Create(input::Keyboard::Source source) {
    m_Keyboard = input::Keyboard(source);
    m_Key.fill(0);
    m_Noted.Clear();
    m_nRecordMode = kNone;
    m_bCreated = true;
    return kInputOk;
}

void CInput::Release() {
    if (!m_bCreated) return;
    StopRecord();
    m_bCreated = false;
}

void CInput::KeyDown(int key) {
    std::uint8_t& state = m_Key[Index(key)];
    const bool wasDown = (state & kKeyStateDown) != 0;
    KeyStateDown(state);
    FlagAnyKey(key, wasDown);
}

void CInput::KeyUp(int key) {
    KeyStateUp(m_Key[Index(key)]);
}

void CInput::FlagAnyKey(int key, bool wasDown) {
    const int code = key & 0xFF;
    if (m_pAnyKeyFlag && !wasDown && code != input::dik::kLControl && code != input::dik::kLShift) {
        *m_pAnyKeyFlag = 1;
    }
}

void CInput::ApplyState(const input::KeyboardState& state, bool skipRecordKeys) {
    for (int key = 0; key < 256; ++key) {
        if (skipRecordKeys && IsRecordKey(key)) continue;
        if (state[key] & input::kKeyDownBit) {
            KeyDown(key);
        } else {
            KeyUp(key);
        }
    }
}

bool CInput::IsRecordKey(int key) const {
    return std::find(m_RecordKey.begin(), m_RecordKey.begin() + kStopSlot, static_cast<std::uint8_t>(key)) !=
           m_RecordKey.begin() + kStopSlot;
}

bool CInput::ReadKeyboard(int keysFlag, input::KeyboardState& down, input::KeyboardState& presses) {
    m_Keyboard.GetState(down, &presses);
    if (!ReadsKeys(keysFlag)) {
        down.fill(0);
        presses.fill(0);
        return false;
    }
    if (m_nRecordMode != kPlaying) return true;
    for (int slot = 0; slot < kStopSlot; ++slot) {
        const std::uint8_t key = m_RecordKey[slot];
        if (key != m_RecordKey[kStopSlot]) down[key] = presses[key] = 0;
    }
    return true;
}

int CInput::Update(int keysFlag) {
    if (!m_bCreated) return kInputFail;
    input::KeyboardState state{};
    input::KeyboardState presses{};
    if (ReadKeyboard(keysFlag, state, presses)) {
        const input::KeyboardState noted = m_Noted.MergeInto(state);
        for (int key = 0; key < 256; ++key)
            if (noted[key] || presses[key]) KeyStatePressedAgain(m_Key[key]);
    } else {
        m_Noted.Clear();  // a step that reads no keys drops them
    }
    if (m_nRecordMode == kPlaying) {
        ApplyState(state, true);
        if (state[m_RecordKey[kStopSlot]] & input::kKeyDownBit) {
            StopRecord();
            HoldRecordKeys();
            return kInputOk;
        }
        if (!PlayStep()) HoldRecordKeys();
        return kInputOk;
    }
    ApplyState(state, false);
    if (m_nRecordMode == kRecording) RecordStep();
    return kInputOk;
}

void CInput::NoteKeys(int keysFlag) {
    if (!m_bCreated) return;
    input::KeyboardState state{};
    input::KeyboardState presses{};
    if (!ReadKeyboard(keysFlag, state, presses)) return;
    const input::KeyboardState pressed = m_Noted.Note(state, presses);
    for (int key = 0; key < 256; ++key)
        if (pressed[key]) FlagAnyKey(key, false);
}

void CInput::RecordStep() {
    if (IsPressed(m_RecordKey[kStopSlot])) {
        AppendRecordByte(kEndOfRecording);
        StopRecord();
        return;
    }
    std::uint8_t keys = 0;
    for (int i = 0; i < kStopSlot; ++i) {
        if (IsPressed(m_RecordKey[i])) keys |= static_cast<std::uint8_t>(1u << i);
    }
    // All eight keys down: the byte is doubled so that it does not read back
    // as the end of the recording.
    const bool stored = AppendRecordByte(keys) && (keys != kEndOfRecording || AppendRecordByte(keys));
    if (stored) return;
    DebugTrace("Key recording %s is full (%d bytes); recording stopped.\n", m_szRecordPath.c_str(),
               kRecordSize);
    StopRecord();
}

bool CInput::AppendRecordByte(std::uint8_t value) {
    if (static_cast<int>(m_Record.size()) >= kRecordSize) return false;
    m_Record.push_back(value);
    m_nRecordPosition = static_cast<int>(m_Record.size());
    return true;
}

bool CInput::PlayStep() {
    const int size = static_cast<int>(m_Record.size());
    if (m_nRecordPosition >= size) {
        StopRecord();
        return false;
    }
    std::uint8_t keys = m_Record[m_nRecordPosition++];
    if (keys == kEndOfRecording) {
        const bool doubled = m_nRecordPosition < size && m_Record[m_nRecordPosition] == kEndOfRecording;
        if (!doubled) {
            StopRecord();
            return false;
        }
        ++m_nRecordPosition;
    }
    for (int i = 0; i < kStopSlot; ++i)
        ApplyRecordKey(i, (keys & (1u << i)) != 0);
    return true;
}

void CInput::ApplyRecordKey(int slot, bool down) {
    if (down) {
        KeyDown(m_RecordKey[slot]);
    } else {
        KeyUp(m_RecordKey[slot]);
    }
}

// The step that ends a playback takes no byte: the record keys stay down or
// up as the last byte left them, and their edges end as a held key's do (the
// recorded run saw each press once).
void CInput::HoldRecordKeys() {
    for (int i = 0; i < kStopSlot; ++i)
        ApplyRecordKey(i, IsPressed(m_RecordKey[i]) != 0);
}

void CInput::SetRecordKey(int slot, int key) {
    if (slot < 0 || slot >= kRecordKeys) return;
    m_RecordKey[slot] = static_cast<std::uint8_t>(key & 0xFF);
}

int CInput::StartRecording(const char* path) {
    StopRecord();
    const std::string name = path ? path : "";
    if (name.empty() || name.size() > kMaxPathLength) {
        DebugTrace("Key recording refused: the file name \"%s\" is empty or longer than %d bytes.\n",
                   name.c_str(), static_cast<int>(kMaxPathLength));
        return kInputFail;
    }
    m_szRecordPath = name;
    m_Record.clear();
    m_Record.reserve(kRecordSize);
    m_nRecordPosition = 0;
    m_nRecordMode = kRecording;
    return kInputOk;
}

int CInput::StartPlaying(const char* path) {
    StopRecord();
    const std::string name = path ? path : "";
    if (name.empty() || name.size() > kMaxPathLength) {
        DebugTrace("Key playback refused: the file name \"%s\" is empty or longer than %d bytes.\n",
                   name.c_str(), static_cast<int>(kMaxPathLength));
        return kInputFail;
    }
    std::string bytes;
    // Only the first kRecordSize bytes can be played: a longer file is not
    // read beyond them.
    if (!platform::ReadFileBytes(name, bytes, kRecordSize)) {
        DebugTrace("Key recording %s cannot be read; nothing is played.\n", name.c_str());
        return kInputFail;
    }
    m_szRecordPath = name;
    m_Record.assign(bytes.begin(), bytes.end());
    m_nRecordPosition = 0;
    m_nRecordMode = kPlaying;
    return kInputOk;
}

void CInput::StopRecord() {
    if (m_nRecordMode == kRecording) {
        const std::string_view bytes(reinterpret_cast<const char*>(m_Record.data()), m_Record.size());
        if (!platform::WriteFileAtomic(m_szRecordPath, bytes)) {
            DebugTrace("Key recording %s could not be written.\n", m_szRecordPath.c_str());
        }
    }
    m_Record.clear();
    m_Record.shrink_to_fit();
    m_nRecordPosition = 0;
    m_nRecordMode = kNone;
}

// ---- Mouse ----------------------------------------------------------------------

int CMouse::HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    struct ButtonMessage {
        std::uint32_t message;
        int button;
        bool down;
    };
    static constexpr ButtonMessage kButtonMessages[] = {
        {input::wm::kLButtonDown, 0, true}, {input::wm::kLButtonUp, 0, false},
        {input::wm::kMButtonDown, 1, true}, {input::wm::kMButtonUp, 1, false},
        {input::wm::kRButtonDown, 2, true}, {input::wm::kRButtonUp, 2, false},
    };
    if (message == input::wm::kMouseMove) {
        m_bDown = {(wParam & input::mk::kLButton) != 0, (wParam & input::mk::kMButton) != 0,
                   (wParam & input::mk::kRButton) != 0};
        m_nX = input::MouseX(lParam);
        m_nY = input::MouseY(lParam);
        return 1;
    }
    if (message == input::wm::kMouseWheel) {
        m_nWheel += input::WheelDelta(wParam) > 0 ? 1 : -1;
        return 1;
    }
    for (const ButtonMessage& entry : kButtonMessages) {
        if (entry.message != message) continue;
        m_bDown[entry.button] = entry.down;
        return 1;
    }
    return 0;
}

void CMouse::Update() {
    for (int i = 0; i < kButtons; ++i) {
        if (m_bDown[i]) {
            KeyStateDown(m_Button[i]);
        } else {
            KeyStateUp(m_Button[i]);
        }
    }
}

// ---- Game controller ------------------------------------------------------------

float ApplyDeadZone(float value, float deadZone) {
    if (value > deadZone) return value > 1 ? 1.0f : (value - deadZone) / (1 - deadZone);
    if (value >= -deadZone) return 0.0f;
    return value < -1 ? -1.0f : (value + deadZone) / (1 - deadZone);
}

int CPaddle::Create(CInput* keyboard) {
    Release();
    m_pInput = keyboard;
    if (!m_Controller.IsPresent() && !m_Controller.Open()) return kInputFail;
    m_State.fill(0);
    m_Analog.fill(0);
    m_bCreated = true;
    return kInputOk;
}

void CPaddle::Release() {
    if (m_bCreated) m_Controller.Close();
    m_bCreated = false;
    m_State.fill(0);
    m_Analog.fill(0);
    m_Noted.Clear();
}

void CPaddle::Update() {
    if (m_bCreated) Poll();
}

void CPaddle::Poll() {
    input::ControllerState state;
    if (!m_Controller.Poll(state)) return;  // a failed read keeps the previous values
    const auto noted = m_Noted.MergeInto(state.buttons);
    const float range = static_cast<float>(input::ControllerState::kAxisRange);
    m_Analog[4] = static_cast<float>(state.x) / range;
    m_Analog[5] = static_cast<float>(state.y) / range;
    m_Analog[6] = static_cast<float>(state.z) / range;
    m_Analog[7] = static_cast<float>(state.rz) / range;
    for (int button = 0; button < 16; ++button) {
        const int index = button < 12 ? 264 + button : 260 + (button - 12);
        if (state.buttons[button] & 0x80) {
            if (noted[button] || state.pressed[button]) KeyStatePressedAgain(m_State[index]);
            KeyStateDown(m_State[index]);
        } else {
            KeyStateUp(m_State[index]);
        }
    }
}

void CPaddle::NoteButtons() {
    input::ControllerState state;
    if (m_bCreated && m_Controller.Poll(state)) m_Noted.Note(state.buttons, state.pressed);
}

float CPaddle::GetAnalogValue(int index, float deadZone) const {
    if (!m_bCreated || index < 0 || index >= kAnalogValues) return 0.0f;
    const float value = m_Analog[index];
    return deadZone > 0 ? ApplyDeadZone(value, deadZone) : value;
}
