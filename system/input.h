// The game's input devices: the keyboard (CInput), the mouse (CMouse) and the
// optional game controller, the paddle (CPaddle). Each keeps one state byte
// per key or button that the fixed step updates once, so "just pressed" and
// "just released" mean: since the previous step.
//
// A key or button that went down since the last read of its device (the
// device keeps the presses its events bring, see input::PressLatch) reads
// down at the next read, even when it is up again by then; one that was down
// at the last read and was let go and pressed again since is pressed anew.
// The keyboard's modifiers held when another key went down read down with
// it, so a quick tap of a combination reaches the step (and a recording) as
// the combination. A frame that runs no step (one that works on a loading job, or one too
// short for a step) only notes the keys and buttons it finds down and the
// presses; the next step reads each noted one down. So a press made between
// two steps reaches the next step as one press, and the states still move
// once a step.
//
// The keyboard can record eight chosen keys into a file, one byte per step
// (bit i set while record key i is down), and play such a file back. The
// byte 255 ends a recording. A step in which all eight keys are down is
// written as the pair 255 255, so it can never be taken for the end: a 255
// followed by another 255 is one such step, any other 255 is the end.
// Recordings without such steps are byte for byte what they always were.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/controller.h"
#include "platform/input/keyboard.h"

// Bits of a key state byte.
inline constexpr std::uint8_t kKeyStateDown = 0x01;
inline constexpr std::uint8_t kKeyStateJustPressed = 0x02;
inline constexpr std::uint8_t kKeyStateJustReleased = 0x04;

// The transitions of one update for a key found down, respectively up.
void KeyStateDown(std::uint8_t& state);
void KeyStateUp(std::uint8_t& state);
// Before an update that finds a key down: the key was let go and pressed
// again since the last update, so the update makes it a press although it
// was down then.
void KeyStatePressedAgain(std::uint8_t& state);

// Down bytes (0x80) of a device read on frames that run no step, kept until
// the next step's read takes them, and the presses among them: a key found
// down that was up at the read before (a note's or the last step's), or that
// the device reports pressed since that read.
template <std::size_t N>
class CDownLatch {
public:
    using State = std::array<std::uint8_t, N>;

    // Notes a read and the presses the device reported with it; returns the
    // presses it found.
    State Note(const State& read, const State& devicePresses) {
        State pressed{};
        for (std::size_t i = 0; i < N; ++i) {
            const std::uint8_t down = read[i] & input::kKeyDownBit;
            if (down && (!m_Last[i] || devicePresses[i])) pressed[i] = m_Pressed[i] = input::kKeyDownBit;
            m_Down[i] |= down;
            m_Last[i] = down;
        }
        return pressed;
    }
    bool IsNoted(std::size_t i) const { return i < N && m_Down[i] != 0; }
    // Whether a note found the key going down since the last step.
    bool IsPressNoted(std::size_t i) const { return i < N && m_Pressed[i] != 0; }
    // Adds the noted bytes to a step's read, which the next note compares
    // with, and forgets them. Returns the presses noted: a key among them
    // that the last step read down was let go and pressed again meanwhile,
    // and goes down anew.
    State MergeInto(State& read) {
        const State pressed = m_Pressed;
        for (std::size_t i = 0; i < N; ++i) {
            m_Last[i] = read[i] & input::kKeyDownBit;
            read[i] |= m_Down[i];
        }
        m_Down.fill(0);
        m_Pressed.fill(0);
        return pressed;
    }
    void Clear() {
        m_Down.fill(0);
        m_Pressed.fill(0);
        m_Last.fill(0);
    }

private:
    State m_Down{};
    State m_Pressed{};
    State m_Last{};  // the down bits of the latest read
};

// Result codes of the devices.
inline constexpr int kInputOk = 0;
inline constexpr int kInputFail = static_cast<int>(0x80004005u);

class CInput {
public:
    enum RecordMode { kNone = 0, kRecording = 1, kPlaying = 2 };
    static constexpr int kRecordSize = 100000;
    static constexpr int kRecordKeys = 9;  // slots 0..7 recorded, slot 8 the stop key
    static constexpr int kStopSlot = 8;
    static constexpr std::size_t kMaxPathLength = 79;
    static constexpr std::uint8_t kEndOfRecording = 255;

    CInput() = default;
    ~CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    // Makes the keyboard ready, reading the given key source (SDL's keyboard
    // in the game, a manual source in tests and scripted runs). Returns 0.
    int Create(input::Keyboard::Source source = input::Keyboard::Source::Sdl);
    // Stops any recording (writing it) and forgets the device.
    void Release();
    bool IsCreated() const { return m_bCreated; }

    // Once per step. With the keys flag clear (a menu edit box has the focus)
    // every key reads up, and the keys noted and pressed since the last step
    // are dropped. Returns kInputFail when not created.
    int Update(int keysFlag);
    // On a frame that runs no step: reads the keys as Update would, but
    // changes no key state and records or plays nothing; each key found down
    // is noted and reads down at the next Update. A key found going down
    // (up at the read before, or pressed since) is a press: the next Update
    // reads it just pressed, even if it was down at the last step, and it
    // sets the any-key flag as KeyDown does. With the keys flag clear the
    // presses read are dropped.
    void NoteKeys(int keysFlag);
    // Whether the key was found down by NoteKeys since the last step, and
    // whether that makes a press: the next step reads it just pressed.
    int IsNoted(int key) const { return m_Noted.IsNoted(Index(key)) ? 1 : 0; }
    int IsNotedPress(int key) const { return m_Noted.IsPressNoted(Index(key)) ? 1 : 0; }

    int IsPressed(int key) const { return (State(key) & kKeyStateDown) ? 1 : 0; }
    int IsJustPressed(int key) const { return (State(key) & kKeyStateJustPressed) ? 1 : 0; }
    int IsJustReleased(int key) const { return (State(key) & kKeyStateJustReleased) ? 1 : 0; }
    void KeyDown(int key);
    void KeyUp(int key);

    void SetRecordKey(int slot, int key);
    // Both stop (and save) a recording in progress first. A path longer than
    // 79 bytes is refused (logged), as is a playback file that cannot be
    // read; the mode then stays 0. Return 0 on success, kInputFail otherwise.
    int StartRecording(const char* path);
    int StartPlaying(const char* path);
    // Recording: the file is written; playing: the data is dropped. Mode 0.
    void StopRecord();
    int IsRecordStopped() const { return m_nRecordMode == kNone ? 1 : 0; }
    int GetRecordMode() const { return m_nRecordMode; }

    // The key source, for feeding keys by hand and key events.
    input::Keyboard& GetKeyboard() { return m_Keyboard; }

    // While set, a key going down that is neither Left Ctrl nor Left Shift
    // sets *flag to 1 (the full-screen screensaver's any-key flag).
    void SetAnyKeyFlag(int* flag) { m_pAnyKeyFlag = flag; }

private:
    static unsigned Index(int key) { return static_cast<unsigned>(key) & 0xFFu; }
    std::uint8_t State(int key) const { return m_Key[Index(key)]; }
    // Whether a read takes the keyboard's keys: always while playing, else
    // only with the keys flag set.
    bool ReadsKeys(int keysFlag) const { return keysFlag || m_nRecordMode == kPlaying; }
    // Reads the keyboard (always, so that a read which takes no keys drops
    // the presses) into the keys down and the presses since the last read;
    // false, with both all up, when the read takes no keys. While playing,
    // the record keys (but the stop key) read up: they come from the
    // recording alone.
    bool ReadKeyboard(int keysFlag, input::KeyboardState& down, input::KeyboardState& presses);
    void FlagAnyKey(int key, bool wasDown);
    void ApplyState(const input::KeyboardState& state, bool skipRecordKeys);
    bool IsRecordKey(int key) const;
    void RecordStep();
    // Applies the next byte of the recording; false when the recording ended
    // instead (no key changed).
    bool PlayStep();
    void ApplyRecordKey(int slot, bool down);
    void HoldRecordKeys();
    bool AppendRecordByte(std::uint8_t value);

    input::Keyboard m_Keyboard;
    std::array<std::uint8_t, 256> m_Key{};
    CDownLatch<256> m_Noted;  // keys found down since the last step by NoteKeys
    int m_nRecordMode = kNone;
    std::vector<std::uint8_t> m_Record;  // the bytes recorded or read for playing
    int m_nRecordPosition = 0;
    std::string m_szRecordPath;
    std::array<std::uint8_t, kRecordKeys> m_RecordKey{};
    bool m_bCreated = false;
    int* m_pAnyKeyFlag = nullptr;
};

class CMouse {
public:
    static constexpr int kButtons = 3;  // 0 left, 1 middle, 2 right

    // Takes a window message; returns 1 for the messages it uses, else 0.
    int HandleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // Once per step: each button goes through the key transitions.
    void Update();

    int IsButtonPressed(int i) const { return (Button(i) & kKeyStateDown) ? 1 : 0; }
    int IsButtonJustPressed(int i) const { return (Button(i) & kKeyStateJustPressed) ? 1 : 0; }
    int IsButtonJustReleased(int i) const { return (Button(i) & kKeyStateJustReleased) ? 1 : 0; }

    int m_nX = 0;
    int m_nY = 0;
    int m_nWheel = 0;

private:
    std::uint8_t Button(int i) const { return i >= 0 && i < kButtons ? m_Button[i] : 0; }

    std::array<std::uint8_t, kButtons> m_Button{};
    std::array<bool, kButtons> m_bDown{};
};

// Maps a stick value with a dead zone d: 0 inside [-d, d], the rest scaled
// to reach 1 at 1, and values beyond 1 clamped.
float ApplyDeadZone(float value, float deadZone);

class CPaddle {
public:
    // State indices 260..263 hold controller buttons 12..15 and 264..275
    // buttons 0..11, so paddle indices never overlap keyboard codes.
    static constexpr int kStates = 276;
    static constexpr int kAnalogValues = 12;  // 4..7: X, Y, Z, Rz in -1..1

    CPaddle() = default;
    CPaddle(const CPaddle&) = delete;
    CPaddle& operator=(const CPaddle&) = delete;

    // Opens the first attached controller; kInputFail when there is none.
    int Create(CInput* keyboard);
    void Release();
    bool IsCreated() const { return m_bCreated; }
    // Once per step: polls when created.
    void Update();
    void Poll();
    // On a frame that runs no step: the buttons found down are noted and
    // read down by the next poll, as CInput::NoteKeys notes keys (the analog
    // values stay as they were).
    void NoteButtons();

    // 0 when not created or for an index outside the tables.
    int IsButtonPressed(int i) const { return (State(i) & kKeyStateDown) ? 1 : 0; }
    int IsButtonJustPressed(int i) const { return (State(i) & kKeyStateJustPressed) ? 1 : 0; }
    int IsButtonJustReleased(int i) const { return (State(i) & kKeyStateJustReleased) ? 1 : 0; }
    float GetAnalogValue(int index, float deadZone) const;

    // The controller, for its button events and for injecting a state
    // (tests, scripted runs).
    input::GameController& GetController() { return m_Controller; }

private:
    std::uint8_t State(int i) const { return m_bCreated && i >= 0 && i < kStates ? m_State[i] : 0; }

    CInput* m_pInput = nullptr;
    bool m_bCreated = false;
    std::array<std::uint8_t, kStates> m_State{};
    std::array<float, kAnalogValues> m_Analog{};
    CDownLatch<input::ControllerState::kButtonCount> m_Noted;
    input::GameController m_Controller;
};
