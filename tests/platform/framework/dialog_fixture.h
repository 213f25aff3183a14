// A dialog bound to a manager with a recording renderer, placed at (100, 50)
// so screen and dialog coordinates differ, with a callback that records the
// events it receives.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogrecorder.h"
#include "platform/input/keycodes.h"
#include "platform/input/messages.h"

namespace framework::testing {

struct ReceivedEvent {
    std::uint32_t event;
    int id;
    bool operator==(const ReceivedEvent&) const = default;
};

inline void PrintTo(const ReceivedEvent& e, std::ostream* os) {
    *os << "{0x" << std::hex << e.event << std::dec << ", " << e.id << "}";
}

class DialogFixture : public ::testing::Test {
public:
    static constexpr int kDialogX = 100;
    static constexpr int kDialogY = 50;

    DialogFixture() : renderer(&manager) {
        manager.SetRenderer(&renderer);
        dialog.Init(&manager);
        dialog.SetLocation(kDialogX, kDialogY);
        dialog.SetSize(800, 600);
        dialog.SetCallback([this](std::uint32_t event, int id, Control*, void*) {
            events.push_back({event, id});
        });
    }

    bool Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return dialog.MsgProc({message, wParam, lParam});
    }
    // Mouse messages at a point in dialog coordinates.
    bool Mouse(std::uint32_t message, int x, int y) {
        return Send(message, 0, input::MakeMouseLParam(x + kDialogX, y + kDialogY));
    }
    void Click(int x, int y) {
        Mouse(input::wm::kLButtonDown, x, y);
        Mouse(input::wm::kLButtonUp, x, y);
    }
    bool KeyDown(int vk) { return Send(input::wm::kKeyDown, static_cast<std::uintptr_t>(vk)); }
    bool KeyUp(int vk) { return Send(input::wm::kKeyUp, static_cast<std::uintptr_t>(vk)); }
    bool Tab(bool shift = false) {
        if (shift) KeyDown(input::vk::kShift);
        const bool handled = KeyDown(input::vk::kTab);
        if (shift) KeyUp(input::vk::kShift);
        return handled;
    }
    int FocusedId() const {
        const Control* focus = dialog.GetFocusedControl();
        return focus ? focus->GetID() : -1;
    }
    std::vector<ReceivedEvent> TakeEvents() { return std::exchange(events, {}); }

    DialogResourceManager manager;
    RecordingDialogRenderer renderer;
    Dialog dialog;
    std::vector<ReceivedEvent> events;
};

}  // namespace framework::testing
