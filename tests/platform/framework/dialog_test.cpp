// Dialog input: mouse clicks with capture, hot keys, keyboard focus, events
// and their callback, removal from inside an event, fonts and layout.
#include <string>

#include "tests/platform/framework/dialog_fixture.h"

namespace framework::testing {
namespace {

using input::wm::kKeyDown;
using input::wm::kLButtonDown;
using input::wm::kLButtonUp;
using input::wm::kMouseMove;
namespace vk = input::vk;

constexpr ReceivedEvent Clicked(int id) {
    return {event::kButtonClicked, id};
}

// A stand-in for an edit box: a focusable control of that type.
class FakeEditBox : public Control {
public:
    explicit FakeEditBox(Dialog* dialog) : Control(dialog, ControlType::EditBox) {}
    bool CanHaveFocus() const override { return GetEnabled() && GetVisible(); }
};

using DialogInput = DialogFixture;

TEST_F(DialogInput, MouseClickNeedsPressAndReleaseOverTheButton) {
    struct Case {
        const char* name;
        Point down, up;
        bool clicked;
    };
    const Case cases[] = {
        {"inside, inside", {15, 15}, {95, 35}, true},
        {"inside, released outside", {15, 15}, {200, 15}, false},
        {"outside, released inside", {200, 15}, {15, 15}, false},
        {"at the right edge (exclusive)", {100, 15}, {100, 15}, false},
    };
    Button* button = dialog.AddButton(7, "Go", 10, 10, 90, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mouse(kLButtonDown, c.down.x, c.down.y);
        Mouse(kMouseMove, c.up.x, c.up.y);
        Mouse(kLButtonUp, c.up.x, c.up.y);
        EXPECT_EQ(TakeEvents(), c.clicked ? std::vector{Clicked(7)} : std::vector<ReceivedEvent>{});
        EXPECT_FALSE(button->IsPressed());
    }
}

TEST_F(DialogInput, PressedButtonKeepsTheMouseUntilReleased) {
    dialog.AddButton(1, "A", 0, 0, 50, 20);
    dialog.AddButton(2, "B", 100, 0, 50, 20);
    // Pressed on A, dragged over B and back: A still clicks, B never does.
    EXPECT_TRUE(Mouse(kLButtonDown, 10, 10));
    Mouse(kMouseMove, 110, 10);
    EXPECT_TRUE(dialog.GetButton(1)->IsPressed());
    Mouse(kMouseMove, 10, 10);
    EXPECT_TRUE(Mouse(kLButtonUp, 10, 10));
    EXPECT_EQ(TakeEvents(), std::vector{Clicked(1)});
    // Pressed on A and released over B: nobody clicks, and the release is
    // taken by A.
    Mouse(kLButtonDown, 10, 10);
    EXPECT_TRUE(Mouse(kLButtonUp, 110, 10));
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DialogInput, EventReachesTheCallbackWithControlAndUserContext) {
    int context = 0;
    Control* received = nullptr;
    void* receivedContext = nullptr;
    dialog.SetCallback(
        [&](std::uint32_t, int, Control* control, void* user) {
            received = control;
            receivedContext = user;
        },
        &context);
    Button* button = dialog.AddButton(42, "OK", 0, 0, 50, 20);
    Click(5, 5);
    EXPECT_EQ(received, button);
    EXPECT_EQ(receivedContext, &context);
}

TEST_F(DialogInput, NonUserEventsReachTheCallbackOnlyWhenEnabled) {
    Button* button = dialog.AddButton(3, "x", 0, 0, 10, 10);
    dialog.SendEvent(event::kButtonClicked, false, button);
    EXPECT_TRUE(TakeEvents().empty());
    dialog.EnableNonUserEvents(true);
    dialog.SendEvent(event::kButtonClicked, false, button);
    EXPECT_EQ(TakeEvents(), std::vector{Clicked(3)});
}

TEST_F(DialogInput, StaticsDoNotHideControlsFromTheMouse) {
    dialog.AddButton(82, "Options...", 10, 10, 80, 40);
    dialog.AddStatic(80, "overlay", 0, 0, 800, 600);  // added later: on top
    Click(20, 20);
    EXPECT_EQ(TakeEvents(), std::vector{Clicked(82)});
}

TEST_F(DialogInput, DisabledAndHiddenControlsIgnoreInput) {
    struct Case {
        const char* name;
        void (*make)(Control&);
    };
    const Case cases[] = {
        {"disabled", [](Control& c) { c.SetEnabled(false); }},
        {"hidden", [](Control& c) { c.SetVisible(false); }},
    };
    dialog.EnableKeyboardInput(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.RemoveAllControls();
        Button* button = dialog.AddButton(5, "x", 0, 0, 50, 20, vk::kReturn);
        c.make(*button);
        Click(10, 10);
        EXPECT_FALSE(KeyDown(vk::kReturn));
        EXPECT_FALSE(Tab());
        EXPECT_EQ(FocusedId(), -1);
        EXPECT_TRUE(TakeEvents().empty());

        // A control with the same hot key further down still gets it.
        dialog.AddButton(6, "y", 0, 100, 50, 20, vk::kReturn);
        EXPECT_TRUE(KeyDown(vk::kReturn));
        EXPECT_EQ(TakeEvents(), std::vector{Clicked(6)});
    }
}

TEST_F(DialogInput, HotKeysClickOnKeyDownUnlessAnEditBoxHasTheFocus) {
    dialog.AddButton(11, "GO !", 0, 0, 50, 20, vk::kReturn);
    dialog.AddButton(12, "Back", 100, 0, 50, 20, vk::kEscape);
    auto* edit = dialog.AddControl(std::make_unique<FakeEditBox>(&dialog));
    edit->SetID(31);

    EXPECT_TRUE(KeyDown(vk::kEscape));
    EXPECT_FALSE(KeyUp(vk::kEscape));
    EXPECT_TRUE(KeyDown(vk::kReturn));
    EXPECT_FALSE(KeyDown('Q'));
    EXPECT_EQ(TakeEvents(), (std::vector{Clicked(12), Clicked(11)}));

    dialog.RequestFocus(edit);
    EXPECT_TRUE(dialog.IsEditBoxFocused());
    EXPECT_FALSE(KeyDown(vk::kReturn));
    EXPECT_TRUE(TakeEvents().empty());

    edit->SetEnabled(false);
    EXPECT_FALSE(dialog.IsEditBoxFocused());
    dialog.RequestFocus(dialog.GetButton(11));
    EXPECT_FALSE(dialog.IsEditBoxFocused());
}

TEST_F(DialogInput, TabAndArrowsCycleTheFocusOverFocusableControls) {
    dialog.EnableKeyboardInput(true);
    dialog.AddButton(1, "A", 0, 0, 10, 10);
    dialog.AddStatic(2, "text", 0, 20, 10, 10);
    dialog.AddButton(3, "B", 0, 40, 10, 10)->SetEnabled(false);
    dialog.AddButton(4, "C", 0, 60, 10, 10);
    dialog.AddButton(5, "D", 0, 80, 10, 10)->SetVisible(false);
    dialog.AddCheckBox(6, "E", 0, 100, 10, 10);

    struct Step {
        const char* name;
        bool (*press)(DialogFixture&);
        int focused;
    };
    const Step steps[] = {
        {"Tab from nothing", [](DialogFixture& f) { return f.Tab(); }, 1},
        {"Tab", [](DialogFixture& f) { return f.Tab(); }, 4},
        {"Tab", [](DialogFixture& f) { return f.Tab(); }, 6},
        {"Tab wraps", [](DialogFixture& f) { return f.Tab(); }, 1},
        {"Shift+Tab wraps back", [](DialogFixture& f) { return f.Tab(true); }, 6},
        {"Shift+Tab", [](DialogFixture& f) { return f.Tab(true); }, 4},
        {"Up", [](DialogFixture& f) { return f.KeyDown(vk::kUp); }, 1},
        {"Down", [](DialogFixture& f) { return f.KeyDown(vk::kDown); }, 4},
        {"Right", [](DialogFixture& f) { return f.KeyDown(vk::kRight); }, 6},
        {"Left", [](DialogFixture& f) { return f.KeyDown(vk::kLeft); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(step.press(*this));
        EXPECT_EQ(FocusedId(), step.focused);
    }
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DialogInput, WithoutKeyboardInputTabDoesNothingAndClicksLeaveNoFocus) {
    dialog.AddButton(1, "A", 0, 0, 10, 10);
    EXPECT_FALSE(Tab());
    EXPECT_EQ(FocusedId(), -1);
    Click(5, 5);
    EXPECT_EQ(FocusedId(), -1);

    dialog.EnableKeyboardInput(true);
    Click(5, 5);
    EXPECT_EQ(FocusedId(), 1);
    // Arrows only move a focus that exists; a click on nothing removes it.
    Mouse(kLButtonDown, 300, 300);
    EXPECT_EQ(FocusedId(), -1);
    EXPECT_FALSE(KeyDown(vk::kDown));
}

TEST_F(DialogInput, FocusedButtonClicksWhenSpaceIsReleased) {
    dialog.EnableKeyboardInput(true);
    Button* button = dialog.AddButton(1, "A", 0, 0, 10, 10);
    dialog.AddButton(2, "GO", 20, 0, 10, 10, vk::kReturn);
    Tab();
    EXPECT_TRUE(KeyDown(vk::kSpace));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(KeyUp(vk::kSpace));
    EXPECT_EQ(TakeEvents(), std::vector{Clicked(1)});
    // Enter is not the focused button's: it stays the GO button's hot key.
    EXPECT_TRUE(KeyDown(vk::kReturn));
    EXPECT_EQ(TakeEvents(), std::vector{Clicked(2)});
    // Moving the focus away drops a press in progress.
    dialog.RequestFocus(button);
    KeyDown(vk::kSpace);
    dialog.RequestFocus(dialog.GetButton(2));
    KeyUp(vk::kSpace);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DialogInput, FocusDefaultControlAndRemovalOfTheFocusedControl) {
    dialog.EnableKeyboardInput(true);
    dialog.AddButton(1, "A", 0, 0, 10, 10);
    dialog.AddButton(2, "B", 0, 20, 10, 10, 0, true);
    dialog.FocusDefaultControl();
    EXPECT_EQ(FocusedId(), 2);
    dialog.RemoveControl(2);
    EXPECT_EQ(dialog.GetFocusedControl(), nullptr);
    EXPECT_EQ(manager.FocusedControl(), nullptr);
    EXPECT_EQ(dialog.GetControl(2), nullptr);
    EXPECT_TRUE(Tab());
    EXPECT_EQ(FocusedId(), 1);
}

TEST_F(DialogInput, OneFocusAcrossTheDialogsOfAManager) {
    Dialog other;
    other.Init(&manager);
    Button* mine = dialog.AddButton(1, "A", 0, 0, 10, 10);
    Button* theirs = other.AddButton(1, "B", 0, 0, 10, 10);
    dialog.RequestFocus(mine);
    other.RequestFocus(theirs);
    EXPECT_FALSE(mine->HasFocus());
    EXPECT_EQ(dialog.GetFocusedControl(), nullptr);
    EXPECT_EQ(other.GetFocusedControl(), theirs);
}

TEST_F(DialogInput, CallbackMayRebuildTheDialogFromInsideAnEvent) {
    // The page's event handler installs itself again, removes every control
    // (the one being clicked included) and adds new ones.
    int rebuilds = 0;
    std::function<void(std::uint32_t, int, Control*, void*)> rebuild;
    rebuild = [&](std::uint32_t, int id, Control*, void*) {
        dialog.SetCallback(rebuild);  // replaces the very function running now
        ++rebuilds;
        dialog.RemoveAllControls();
        dialog.AddButton(id + 1, "again", 0, 0, 50, 20, vk::kReturn);
    };
    dialog.SetCallback(rebuild);
    dialog.EnableKeyboardInput(true);
    dialog.AddButton(1, "Rebuild All", 0, 0, 50, 20, vk::kReturn);

    Click(10, 10);                      // by mouse
    EXPECT_TRUE(KeyDown(vk::kReturn));  // by hot key
    Tab();
    KeyDown(vk::kSpace);  // by key on the focused button
    KeyUp(vk::kSpace);
    EXPECT_EQ(rebuilds, 3);
    ASSERT_EQ(dialog.GetControlCount(), 1);
    EXPECT_EQ(dialog.GetControlByIndex(0)->GetID(), 4);
    dialog.OnRender(0.1f);  // the removed controls are released here
    EXPECT_EQ(renderer.Begins(), 1);
}

TEST_F(DialogInput, CheckBoxesToggleAndRadioButtonsClearTheirGroup) {
    CheckBox* check = dialog.AddCheckBox(110, "Yes !", 0, 0, 100, 20, false, 'Y');
    Click(5, 5);
    EXPECT_TRUE(check->GetChecked());
    KeyDown('Y');
    EXPECT_FALSE(check->GetChecked());
    check->SetChecked(true);  // by the program: no event
    EXPECT_EQ(TakeEvents(),
              (std::vector<ReceivedEvent>{{event::kCheckBoxChanged, 110}, {event::kCheckBoxChanged, 110}}));

    RadioButton* a = dialog.AddRadioButton(1, 7, "a", 0, 100, 100, 20, true);
    RadioButton* b = dialog.AddRadioButton(2, 7, "b", 0, 120, 100, 20);
    RadioButton* other = dialog.AddRadioButton(3, 8, "c", 0, 140, 100, 20, true);
    Click(5, 125);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(other->GetChecked());
    Click(5, 125);  // clicking a checked radio button keeps it checked
    EXPECT_TRUE(b->GetChecked());
    EXPECT_EQ(TakeEvents(),
              (std::vector<ReceivedEvent>{{event::kRadioButtonChanged, 2}, {event::kRadioButtonChanged, 2}}));
}

TEST_F(DialogInput, CaptionMovesTheControlsDown) {
    dialog.EnableCaption(true);
    dialog.SetCaptionHeight(20);
    dialog.AddButton(1, "A", 0, 0, 50, 10);
    Send(kLButtonDown, 0, input::MakeMouseLParam(kDialogX + 5, kDialogY + 5));  // on the caption
    Send(kLButtonUp, 0, input::MakeMouseLParam(kDialogX + 5, kDialogY + 5));
    EXPECT_TRUE(TakeEvents().empty());
    Send(kLButtonDown, 0, input::MakeMouseLParam(kDialogX + 5, kDialogY + 25));
    Send(kLButtonUp, 0, input::MakeMouseLParam(kDialogX + 5, kDialogY + 25));
    EXPECT_EQ(TakeEvents(), std::vector{Clicked(1)});
}

TEST_F(DialogInput, HiddenDialogTakesNoMessages) {
    dialog.AddButton(1, "A", 0, 0, 50, 10, vk::kReturn);
    dialog.SetVisible(false);
    EXPECT_FALSE(KeyDown(vk::kReturn));
    Click(5, 5);
    EXPECT_TRUE(TakeEvents().empty());
}

// ---- Static text, layout and fonts ------------------------------------------

TEST(DialogStatic, TextKeepsItsFirst2599Characters) {
    Dialog dialog;
    Static text(&dialog);
    text.SetText(std::string(3000, 'a'));
    EXPECT_EQ(text.GetText(), std::string(2599, 'a'));
    // Characters, not bytes: a two-byte character is kept whole or dropped.
    const std::string e = "\xC3\xA9";
    std::string wide;
    for (int i = 0; i < 2600; ++i)
        wide += e;
    text.SetText(wide);
    EXPECT_EQ(text.GetText().size(), 2599u * 2);
    text.SetText(std::string(2598, 'a') + e + "xyz");
    EXPECT_EQ(text.GetText(), std::string(2598, 'a') + e);
}

TEST(DialogLayout, RelativePlacementTruncatesFractionsOfTheLayoutSize) {
    Dialog dialog;
    dialog.SetLayoutSize(1024, 768);
    Button button(&dialog);
    button.SetRelativeLocation(0.85f, 0.75f);
    button.SetRelativeSize(0.1f, 0.05f);
    EXPECT_EQ(button.GetX(), 870);
    EXPECT_EQ(button.GetY(), 576);
    EXPECT_EQ(button.GetWidth(), 102);
    EXPECT_EQ(button.GetHeight(), 38);
    const gfx::Rect box = button.GetBoundingBox();
    EXPECT_EQ(box.right, 972);
    EXPECT_EQ(box.bottom, 614);
    EXPECT_EQ(Dialog().GetLayoutWidth(), 1);
}

TEST(DialogFonts, NodesAreSharedByFaceHeightWeightAndItalic) {
    DialogResourceManager manager;
    Dialog dialog;
    dialog.Init(&manager);
    const int before = manager.FontCount();
    dialog.SetFont(1, "Arial", 20, 700, false);
    dialog.SetFont(2, "Arial", 20, 700, true);
    dialog.SetFont(4, "ARIAL", 20, 700, true);
    EXPECT_EQ(manager.FontCount(), before + 2);
    EXPECT_NE(dialog.GetFontNodeIndex(1), dialog.GetFontNodeIndex(2));
    EXPECT_EQ(dialog.GetFontNodeIndex(2), dialog.GetFontNodeIndex(4));
    // Index 3 was padded: unset fonts fall back to font 0.
    EXPECT_EQ(dialog.GetFontNodeIndex(3), dialog.GetFontNodeIndex(0));
    EXPECT_EQ(dialog.GetFontNodeIndex(99), dialog.GetFontNodeIndex(0));
    EXPECT_NE(dialog.GetFontNodeIndex(0), -1);
}

TEST(DialogFonts, FontsAreCreatedWhileADeviceIsSet) {
    DialogResourceManager manager;
    Dialog dialog;
    dialog.Init(&manager);
    EXPECT_EQ(dialog.GetFont(0)->font, nullptr);
    ASSERT_TRUE(manager.OnCreateDevice(nullptr));
    ASSERT_NE(dialog.GetFont(0)->font, nullptr);
    EXPECT_EQ(dialog.GetFont(0)->font->LineHeight(), 22);
    // Text is measured with the font, in dialog coordinates.
    RecordingDialogRenderer renderer(&manager);
    manager.SetRenderer(&renderer);
    dialog.SetLocation(100, 50);
    Element element = *dialog.GetDefaultElement(ControlType::Static, 0);
    element.textFormat = gfx::DT_LEFT | gfx::DT_TOP;
    gfx::Rect rect{10, 10, 10, 10};
    EXPECT_EQ(dialog.CalcTextRect("Hello\nWorld", element, rect), 44);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.bottom, 54);
    EXPECT_GT(rect.right, 40);

    dialog.SetFont(1, "Arial", 30, 700, true);  // created at once
    ASSERT_NE(dialog.GetFont(1)->font, nullptr);
    EXPECT_TRUE(dialog.GetFont(1)->font->Desc().italic);
    manager.OnDestroyDevice();
    EXPECT_EQ(dialog.GetFont(1)->font, nullptr);
    EXPECT_FALSE(manager.HasDevice());
}

TEST(DialogFonts, RenderingRebuildsTheFontsAfterSixSecondsOfDrawing) {
    DialogResourceManager manager;
    Dialog dialog;
    dialog.Init(&manager);
    manager.OnCreateDevice(nullptr);
    int rebuilds = 0;
    for (int call = 1; call <= 27; ++call) {
        dialog.OnRender(0.5f);
        // The timer restarts at the rebuild, then the frame's time is added.
        if (dialog.GetFontRebuildTimer() == 0.5 && call > 1) {
            ++rebuilds;
            EXPECT_TRUE(call == 14 || call == 27) << call;
        }
    }
    EXPECT_EQ(rebuilds, 2);
    const int heights[] = {15, 20, 30, 40, 15};
    for (int i = 0; i < 5; ++i) {
        const FontNode* node = dialog.GetFont(i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->faceName, "Arial");
        EXPECT_EQ(node->height, heights[i]);
        EXPECT_EQ(node->weight, 700);
        EXPECT_TRUE(node->italic);
        EXPECT_NE(node->font, nullptr);
    }
    EXPECT_EQ(manager.FontCount(), 4);  // fonts 0 and 4 share a node
}

}  // namespace
}  // namespace framework::testing
