// The value and list controls: combo box, sliders, scroll bar, list box
// and edit box, driven with synthetic window messages on a headless dialog.
#include <string>

#include "platform/framework/dialogedit.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "tests/platform/framework/dialog_fixture.h"

namespace framework::testing {
namespace {

using input::wm::kChar;
using input::wm::kLButtonDblClk;
using input::wm::kLButtonDown;
using input::wm::kLButtonUp;
using input::wm::kMouseMove;
using input::wm::kMouseWheel;
namespace vk = input::vk;

using Events = std::vector<ReceivedEvent>;

class DialogControls : public DialogFixture {
public:
    bool Wheel(int x, int y, int notches) {
        const auto delta =
            static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * input::kWheelDelta));
        return Send(kMouseWheel, static_cast<std::uintptr_t>(delta) << 16,
                    input::MakeMouseLParam(x + kDialogX, y + kDialogY));
    }
    bool Char(std::uint32_t codePoint) { return Send(kChar, codePoint); }
    void Type(std::u32string_view text) {
        for (char32_t c : text)
            Char(static_cast<std::uint32_t>(c));
    }
    void WithShift(auto action) {
        KeyDown(vk::kShift);
        action();
        KeyUp(vk::kShift);
    }
};

// ---- Which changes send events -------------------------------------------------

TEST_F(DialogControls, ProgramChangesSendNoEventsExceptListBoxSelection) {
    struct Case {
        const char* name;
        void (*change)(Dialog&);
        Events expected;
    };
    const Case cases[] = {
        {"combo AddItem into an empty box", [](Dialog& d) { d.GetComboBox(1)->AddItem("x", 9); }, {}},
        {"combo SetSelectedByIndex", [](Dialog& d) { d.GetComboBox(1)->SetSelectedByIndex(2); }, {}},
        {"combo SetSelectedByText", [](Dialog& d) { d.GetComboBox(1)->SetSelectedByText("b"); }, {}},
        {"combo SetSelectedByData", [](Dialog& d) { d.GetComboBox(1)->SetSelectedByData(3); }, {}},
        {"slider SetValue", [](Dialog& d) { d.GetSlider(2)->SetValue(7); }, {}},
        {"slider SetRange clamping the value", [](Dialog& d) { d.GetSlider(2)->SetRange(0, 3); }, {}},
        {"AddVertSlider", [](Dialog& d) { d.AddVertSlider(9, 0, 0, 20, 200, -100, 100, 30); }, {}},
        {"check box SetChecked", [](Dialog& d) { d.GetCheckBox(3)->SetChecked(true); }, {}},
        {"edit SetText", [](Dialog& d) { d.GetEditBox(4)->SetText("name"); }, {}},
        {"list AddItem", [](Dialog& d) { d.GetListBox(5)->AddItem("t", 1); }, {}},
        {"list SelectItem",
         [](Dialog& d) { d.GetListBox(5)->SelectItem(1); },
         {{event::kListBoxSelection, 5}}},
        {"list SelectItem past the end",
         [](Dialog& d) { d.GetListBox(5)->SelectItem(99); },
         {{event::kListBoxSelection, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.RemoveAllControls();
        ComboBox* combo = dialog.AddComboBox(1, 0, 0, 200, 30);
        if (std::string(c.name) != "combo AddItem into an empty box") {
            combo->AddItem("a", 1);
            combo->AddItem("b", 2);
            combo->AddItem("c", 3);
        }
        dialog.AddSlider(2, 0, 40, 200, 20, 0, 10, 5);
        dialog.AddCheckBox(3, "c", 0, 70, 100, 20);
        dialog.AddEditBox(4, "", 0, 100, 200, 30);
        ListBox* list = dialog.AddListBox(5, 0, 140, 200, 100);
        list->AddItem("a", 1);
        list->AddItem("b", 2);
        TakeEvents();
        c.change(dialog);
        EXPECT_EQ(TakeEvents(), c.expected);
    }
    EXPECT_EQ(dialog.GetListBox(5)->GetSelectedIndex(), 1);  // clamped to the last item
}

TEST_F(DialogControls, EventsMayRebuildTheDialogUnderTheControlThatSentThem) {
    struct Case {
        const char* name;
        void (*act)(DialogControls&);
    };
    const Case cases[] = {
        {"combo wheel", [](DialogControls& f) { f.Wheel(20, 15, -1); }},
        {"combo item click",
         [](DialogControls& f) {
             f.Click(20, 15);
             f.Click(20, 30 + 4 + 22 + 5);
         }},
        {"list double click", [](DialogControls& f) { f.Mouse(kLButtonDblClk, 20, 60); }},
        {"slider drag",
         [](DialogControls& f) { f.Mouse(kLButtonDown, 100, 210), f.Mouse(kMouseMove, 150, 210); }},
        {"edit enter", [](DialogControls& f) { f.Click(20, 260), f.Char(13); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.RemoveAllControls();
        ComboBox* combo = dialog.AddComboBox(1, 0, 0, 200, 30);
        combo->AddItem("a");
        combo->AddItem("b");
        ListBox* list = dialog.AddListBox(2, 0, 50, 200, 100);
        list->AddItem("a");
        list->AddItem("b");
        dialog.AddSlider(3, 0, 200, 200, 20, 0, 100, 50);
        dialog.AddEditBox(4, "", 0, 240, 200, 40);
        int rebuilds = 0;
        dialog.SetCallback([&](std::uint32_t, int, Control*, void*) {
            ++rebuilds;
            dialog.RemoveAllControls();
            dialog.AddButton(99, "new", 500, 500, 10, 10);
        });
        c.act(*this);
        // Whatever the removed control still had in hand goes nowhere.
        Mouse(kMouseMove, 30, 30);
        Mouse(kLButtonUp, 30, 30);
        KeyDown(vk::kDown);
        EXPECT_GE(rebuilds, 1);
        EXPECT_EQ(dialog.GetControlCount(), 1);
        EXPECT_EQ(FocusedId(), -1);
        dialog.OnRender(0.1f);
    }
}

// ---- Combo box ------------------------------------------------------------------

class ComboBoxInput : public DialogControls {
protected:
    ComboBoxInput() {
        combo = dialog.AddComboBox(19, 10, 10, 200, 30);
        for (int i = 0; i < 10; ++i)
            combo->AddItem("item " + std::to_string(i), 100 + i);
        TakeEvents();
    }
    static constexpr ReceivedEvent kChanged{event::kComboBoxSelectionChanged, 19};
    ComboBox* combo;
};

TEST_F(ComboBoxInput, FirstItemAddedIsSelectedAndSettersKeepTheSelectionWhenNothingMatches) {
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(combo->GetSelectedData(), 100);
    EXPECT_TRUE(combo->SetSelectedByData(104));
    EXPECT_EQ(combo->GetSelectedItem()->text, "item 4");
    EXPECT_FALSE(combo->SetSelectedByText("missing"));
    EXPECT_FALSE(combo->SetSelectedByIndex(10));
    EXPECT_FALSE(combo->SetSelectedByData(7));
    EXPECT_EQ(combo->GetSelectedIndex(), 4);
    combo->RemoveAllItems();
    EXPECT_EQ(combo->GetSelectedItem(), nullptr);
    EXPECT_EQ(combo->GetSelectedData(), 0);
    combo->AddItem("again", 1);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
}

TEST_F(ComboBoxInput, ClickOpensTheListAndAClickOnAnItemChoosesIt) {
    Click(50, 20);
    ASSERT_TRUE(combo->IsOpened());
    EXPECT_EQ(FocusedId(), 19);  // the open list keeps the mouse
    // Row height 22 (font 0) from the list's top inset by 4: item 2 at y 40 + 4 + 2 x 22.
    const int y = combo->DropdownRect().top + 4 + 2 * 22 + 5;
    Mouse(kMouseMove, 50, y);
    Click(50, y);
    EXPECT_FALSE(combo->IsOpened());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(TakeEvents(), Events{kChanged});
    // Choosing the selected item again sends nothing; a click beside the
    // open list closes it and changes nothing.
    Click(50, 20);
    Click(50, y);
    Click(50, 20);
    Click(400, 300);
    EXPECT_FALSE(combo->IsOpened());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_TRUE(TakeEvents().empty());
}

// A box near the dialog's bottom edge opens its list upward, where the
// items still answer clicks; one higher up, or one whose list fits neither
// way, opens it downward.
TEST_F(ComboBoxInput, TheListOpensUpwardWhereTheDialogEndsBelowIt) {
    const struct {
        int y, dropHeight;
        bool upward;
    } cases[] = {{10, 100, false}, {470, 100, false}, {480, 100, true}, {560, 100, true}, {40, 600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        combo->SetLocation(10, c.y);
        combo->SetDropHeight(c.dropHeight);
        const gfx::Rect list = combo->DropdownRect();
        EXPECT_EQ(list.top, c.upward ? c.y - c.dropHeight : c.y + 30);
        EXPECT_EQ(list.Height(), c.dropHeight);
    }
    combo->SetLocation(10, 560);
    combo->SetDropHeight(100);
    Click(50, 570);
    ASSERT_TRUE(combo->IsOpened());
    const int y = combo->DropdownRect().top + 4 + 22 + 5;  // item 1
    Click(50, y);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(TakeEvents(), Events{kChanged});
    // A dialog made taller later: the list opens downward again.
    dialog.SetSize(800, 800);
    Click(50, 570);
    ASSERT_TRUE(combo->IsOpened());
    EXPECT_EQ(combo->DropdownRect().top, 590);
}

// Boxes stacked like the rows of a page: the bottom box's list opens upward
// over the boxes above it, and a click on its item chooses for it alone.
TEST_F(ComboBoxInput, AnUpwardListOverOtherBoxesChoosesForItsOwnBox) {
    combo->SetLocation(10, 510);
    ComboBox* bottom = dialog.AddComboBox(20, 10, 560, 200, 30);
    for (int i = 0; i < 5; ++i)
        bottom->AddItem("bottom " + std::to_string(i), i + 1);
    Click(50, 570);
    ASSERT_TRUE(bottom->IsOpened());
    ASSERT_LT(bottom->DropdownRect().top, combo->GetBoundingBox().top);
    const int y = combo->GetY() + 5;  // over the upper box: item 2 of the list
    const int item = (y - bottom->DropdownRect().top - 4) / 22;
    ASSERT_EQ(item, 2);
    Mouse(kMouseMove, 50, y);
    Click(50, y);
    EXPECT_FALSE(bottom->IsOpened());
    EXPECT_FALSE(combo->IsOpened());
    EXPECT_EQ(bottom->GetSelectedData(), 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(TakeEvents(), (Events{{event::kComboBoxSelectionChanged, 20}}));
}

TEST_F(ComboBoxInput, WheelAndKeysMoveTheSelectionWithinTheItems) {
    Wheel(50, 20, -1);  // towards the user: the next item
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    Wheel(50, 20, 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);  // clamped, one event for the change
    EXPECT_EQ(TakeEvents(), (Events{kChanged, kChanged}));

    dialog.RequestFocus(combo);
    struct Step {
        int key;
        int selected;
        bool event;
    };
    const Step steps[] = {{vk::kDown, 1, true}, {vk::kEnd, 9, true},  {vk::kDown, 9, false},
                          {vk::kUp, 8, true},   {vk::kHome, 0, true}, {vk::kUp, 0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_TRUE(KeyDown(s.key));
        EXPECT_EQ(combo->GetSelectedIndex(), s.selected);
        EXPECT_EQ(TakeEvents().size(), s.event ? 1u : 0u);
    }
    // The open list scrolls with the wheel instead.
    KeyDown(vk::kSpace);
    ASSERT_TRUE(combo->IsOpened());
    Wheel(50, 60, -2);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

// Enter or Escape on an open list only closes it; on a closed box they are
// the GO and Back buttons' hot keys, focused or not.
TEST_F(ComboBoxInput, EnterAndEscapeCloseAnOpenListAndAreHotKeysOtherwise) {
    dialog.AddButton(11, "GO !", 300, 10, 80, 30, vk::kReturn);
    dialog.AddButton(12, "Back", 300, 50, 80, 30, vk::kEscape);
    const struct { int key, button; } cases[] = {{vk::kEscape, 12}, {vk::kReturn, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Click(50, 20);
        ASSERT_TRUE(combo->IsOpened());
        EXPECT_TRUE(KeyDown(c.key));
        EXPECT_FALSE(combo->IsOpened());
        EXPECT_TRUE(TakeEvents().empty());
        EXPECT_TRUE(KeyDown(c.key));
        EXPECT_EQ(TakeEvents(), (Events{{event::kButtonClicked, c.button}}));
        dialog.RequestFocus(combo);
        EXPECT_TRUE(KeyDown(c.key));
        EXPECT_FALSE(combo->IsOpened());
        EXPECT_EQ(TakeEvents(), (Events{{event::kButtonClicked, c.button}}));
        dialog.ClearFocus();
    }
}

// ---- Sliders ---------------------------------------------------------------------

class SliderInput : public DialogControls {
protected:
    static constexpr ReceivedEvent kChanged(int id) { return {event::kSliderValueChanged, id}; }
};

TEST_F(SliderInput, KeysStepAndJumpWithinTheRange) {
    Slider* slider = dialog.AddSlider(22, 10, 10, 200, 20, 0, 100, 50);
    dialog.RequestFocus(slider);
    struct Step {
        int key;
        int value;
    };
    const Step steps[] = {{vk::kRight, 51}, {vk::kUp, 52},     {vk::kLeft, 51},
                          {vk::kDown, 50},  {vk::kPrior, 60},  {vk::kNext, 50},
                          {vk::kEnd, 100},  {vk::kRight, 100}, {vk::kHome, 0}};
    int events = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        const int before = slider->GetValue();
        EXPECT_TRUE(KeyDown(s.key));
        EXPECT_EQ(slider->GetValue(), s.value);
        events += s.value != before;
    }
    EXPECT_EQ(TakeEvents().size(), static_cast<std::size_t>(events));  // only changes send events
}

TEST_F(SliderInput, TrackClicksStepTowardsTheClickAndTheWheelStepsPerNotch) {
    Slider* slider = dialog.AddSlider(4, 0, 0, 200, 20, -50, 50, 0);  // thumb centred at x 100
    Click(180, 10);
    EXPECT_EQ(slider->GetValue(), 1);
    Click(20, 10);
    EXPECT_EQ(slider->GetValue(), 0);
    Wheel(100, 10, 2);
    EXPECT_EQ(slider->GetValue(), 2);
    Wheel(100, 10, -5);
    EXPECT_EQ(slider->GetValue(), -3);
    EXPECT_EQ(TakeEvents(), (Events{kChanged(4), kChanged(4), kChanged(4), kChanged(4)}));
}

TEST_F(SliderInput, DraggingTheThumbSendsEveryChangeAndOneOnRelease) {
    Slider* slider = dialog.AddSlider(24, 0, 0, 200, 20, 0, 20, 10);  // thumb square 90..110
    Mouse(kLButtonDown, 105, 10);
    EXPECT_TRUE(slider->IsPressed());
    Mouse(kMouseMove, 145, 300);  // 40 px right, far below: the drag keeps going
    EXPECT_EQ(slider->GetValue(), 14);
    Mouse(kMouseMove, 146, 10);  // same value
    Mouse(kMouseMove, 1000, 10);
    EXPECT_EQ(slider->GetValue(), 20);
    Mouse(kLButtonUp, 1000, 10);
    EXPECT_FALSE(slider->IsPressed());
    EXPECT_EQ(TakeEvents(), (Events{kChanged(24), kChanged(24), kChanged(24)}));
}

TEST_F(SliderInput, EmptyRangeNeitherDividesByZeroNorMoves) {
    Slider* slider = dialog.AddSlider(1, 0, 0, 200, 20, 5, 5, 9);
    VertSlider* vertical = dialog.AddVertSlider(2, 300, 0, 20, 200, 3, 3, 3);
    EXPECT_EQ(slider->GetValue(), 5);
    EXPECT_EQ(slider->ValueFromPos(150), 5);
    EXPECT_EQ(vertical->ValueFromPos(150), 3);
    EXPECT_EQ(vertical->ThumbRect().top, -10);
}

TEST_F(SliderInput, VerticalSliderStoresItsValueMirrored) {
    VertSlider* slider = dialog.AddVertSlider(5, 10, 10, 20, 200, -100, 100, 30);
    EXPECT_EQ(slider->GetValue(), -30);
    // Thumb: a 20 px square centred at top + trunc(70 x 200 / 200) = 80.
    EXPECT_EQ(slider->ThumbRect().top, 10 - 10 + 70);
    EXPECT_EQ(slider->ThumbRect().bottom, 90);
    // Value from position: trunc(minimum + 0.5 + (p - top) x range / height).
    EXPECT_EQ(slider->ValueFromPos(10), -99);
    EXPECT_EQ(slider->ValueFromPos(110), 0);
    EXPECT_EQ(slider->ValueFromPos(210), 100);
}

TEST_F(SliderInput, VerticalSliderKeys) {
    struct Case {
        int key;
        int stored;  // from stored 0 in -100..100
        bool handled;
    };
    const Case cases[] = {
        {vk::kHome, 100, true}, {vk::kEnd, -100, true}, {vk::kPrior, 1, true},
        {vk::kLeft, 1, true},   {vk::kDown, 1, true},   {vk::kNext, -1, true},
        {vk::kUp, -1, true},    {vk::kRight, -1, true}, {vk::kSpace, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dialog.RemoveAllControls();
        VertSlider* slider = dialog.AddVertSlider(5, 0, 0, 20, 200, -100, 100, 0);
        dialog.RequestFocus(slider);
        EXPECT_EQ(KeyDown(c.key), c.handled);
        EXPECT_EQ(slider->GetValue(), c.stored);
        EXPECT_EQ(TakeEvents(), c.stored != 0 ? Events{kChanged(5)} : Events{});
    }
    // Clamped: End at the stored minimum changes nothing and sends nothing.
    VertSlider* slider = dialog.GetVertSlider(5);
    KeyDown(vk::kEnd);
    TakeEvents();
    KeyDown(vk::kEnd);
    EXPECT_EQ(slider->GetValue(), -100);
    EXPECT_TRUE(TakeEvents().empty());
    // Disabled: nothing.
    slider->SetEnabled(false);
    EXPECT_FALSE(slider->HandleKeyboard({input::wm::kKeyDown, vk::kHome, 0}));
}

TEST_F(SliderInput, VerticalSliderMouse) {
    VertSlider* slider = dialog.AddVertSlider(5, 0, 0, 20, 200, -100, 100, 0);  // thumb 90..110
    // Track clicks below and above the thumb step the stored value.
    Click(10, 180);
    EXPECT_EQ(slider->GetValue(), 1);
    Click(10, 20);
    EXPECT_EQ(slider->GetValue(), 0);
    // No wheel on the vertical slider.
    EXPECT_FALSE(Wheel(10, 100, 1));
    // Drag the thumb to the top end: stored minimum, the given maximum.
    Mouse(kLButtonDown, 10, 100);
    EXPECT_TRUE(slider->IsPressed());
    EXPECT_EQ(FocusedId(), 5);
    Mouse(kMouseMove, 10, -50);
    EXPECT_EQ(slider->GetValue(), -100);
    Mouse(kLButtonUp, 10, -50);
    EXPECT_FALSE(slider->IsPressed());
    EXPECT_EQ(TakeEvents(), (Events{kChanged(5), kChanged(5), kChanged(5), kChanged(5)}));
}

// ---- Scroll bar -------------------------------------------------------------------

TEST_F(DialogControls, ScrollBarThumbArrowsPagesAndDrag) {
    auto owned = std::make_unique<ScrollBar>(&dialog);
    ScrollBar* bar = dialog.AddControl(std::move(owned));
    bar->SetLocation(0, 0);
    bar->SetSize(20, 220);  // arrows 20 px each, track 20..200
    bar->SetTrackRange(0, 100);
    bar->SetPageSize(10);
    EXPECT_TRUE(bar->ThumbShown());
    EXPECT_EQ(bar->ThumbRect().Height(), 18);  // 180 x 10 / 100
    EXPECT_EQ(bar->ThumbRect().top, 20);

    Click(10, 210);
    EXPECT_EQ(bar->GetTrackPos(), 1);
    Click(10, 150);  // below the thumb: a page
    EXPECT_EQ(bar->GetTrackPos(), 11);
    Click(10, 5);
    EXPECT_EQ(bar->GetTrackPos(), 10);
    bar->SetTrackPos(500);
    EXPECT_EQ(bar->GetTrackPos(), 90);  // the last page
    EXPECT_EQ(bar->ThumbRect().bottom, 200);

    // Dragging the thumb to the middle of its travel.
    Mouse(kLButtonDown, 10, 190);
    Mouse(kMouseMove, 10, 190 - 81);
    EXPECT_EQ(bar->GetTrackPos(), 45);
    Mouse(kLButtonUp, 10, 100);
    EXPECT_FALSE(bar->IsDragging());

    bar->SetTrackRange(0, 5);  // everything fits
    EXPECT_FALSE(bar->ThumbShown());
    EXPECT_EQ(bar->GetTrackPos(), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DialogControls, HeldScrollArrowRepeatsAfterAMoment) {
    ScrollBar* bar = dialog.AddControl(std::make_unique<ScrollBar>(&dialog));
    bar->SetSize(20, 220);
    bar->SetTrackRange(0, 100);
    bar->SetPageSize(10);
    Mouse(kLButtonDown, 10, 210);
    EXPECT_EQ(bar->GetTrackPos(), 1);
    dialog.OnRender(0.2f);
    EXPECT_EQ(bar->GetTrackPos(), 1);
    dialog.OnRender(0.2f);  // held 0.4 s: repeats at 0.33 and 0.38
    EXPECT_EQ(bar->GetTrackPos(), 3);
    Mouse(kLButtonUp, 10, 210);
    dialog.OnRender(1.0f);
    EXPECT_EQ(bar->GetTrackPos(), 3);
}

// ---- List box ----------------------------------------------------------------------

class ListBoxInput : public DialogControls {
protected:
    // 20 items; rows of 22 px from y 6 (border): 4 rows in a 100 px box.
    ListBox* MakeList(int style = ListBox::kSingleSelection) {
        ListBox* list = dialog.AddListBox(15, 0, 0, 200, 100, style);
        for (int i = 0; i < 20; ++i)
            list->AddItem("track " + std::to_string(i), i);
        return list;
    }
    static int RowY(int row) { return 6 + row * 22 + 5; }
    static constexpr ReceivedEvent kSelection{event::kListBoxSelection, 15};
};

TEST_F(ListBoxInput, ClickSelectsDoubleClickReportsAndTheWheelScrolls) {
    ListBox* list = MakeList();
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    Click(50, RowY(2));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    Click(50, RowY(2));  // no change, no event
    Mouse(kLButtonDblClk, 50, RowY(1));
    Mouse(kLButtonUp, 50, RowY(1));
    EXPECT_EQ(TakeEvents(), (Events{kSelection, kSelection, {event::kListBoxItemDblClk, 15}}));

    Wheel(50, 50, -2);
    EXPECT_EQ(list->GetScrollBar().GetTrackPos(), 6);
    Click(50, RowY(0));
    EXPECT_EQ(list->GetSelectedIndex(), 6);
    Wheel(50, 50, -10);
    EXPECT_EQ(list->GetScrollBar().GetTrackPos(), 16);  // the last page
}

TEST_F(ListBoxInput, KeysMoveTheSelectionAndScrollItIntoView) {
    ListBox* list = MakeList();
    dialog.RequestFocus(list);
    struct Step {
        int key;
        int selected;
    };
    const Step steps[] = {{vk::kDown, 0},  {vk::kDown, 1},   {vk::kNext, 4}, {vk::kEnd, 19},
                          {vk::kDown, 19}, {vk::kPrior, 16}, {vk::kHome, 0}, {vk::kUp, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_TRUE(KeyDown(s.key));
        EXPECT_EQ(list->GetSelectedIndex(), s.selected);
        const int first = list->GetScrollBar().GetTrackPos();
        EXPECT_TRUE(s.selected >= first && s.selected < first + 4);
    }
    EXPECT_EQ(TakeEvents().size(), 6u);  // the two presses at either end change nothing
}

TEST_F(ListBoxInput, MultipleSelectionWithControlAndShift) {
    ListBox* list = MakeList(ListBox::kMultiSelection);
    const auto selected = [list] {
        std::vector<int> indices;
        for (int i = list->GetSelectedIndex(); i >= 0; i = list->GetSelectedIndex(i))
            indices.push_back(i);
        return indices;
    };
    const auto clickWith = [this](int row, std::uintptr_t flags) {
        Send(kLButtonDown, flags, input::MakeMouseLParam(50 + kDialogX, RowY(row) + kDialogY));
        Send(kLButtonUp, flags, input::MakeMouseLParam(50 + kDialogX, RowY(row) + kDialogY));
    };
    clickWith(0, 0);
    clickWith(2, input::mk::kControl);
    EXPECT_EQ(selected(), (std::vector{0, 2}));
    clickWith(0, input::mk::kControl);
    EXPECT_EQ(selected(), (std::vector{2}));
    clickWith(3, input::mk::kShift);  // from the last clicked item
    EXPECT_EQ(selected(), (std::vector{0, 1, 2, 3}));
    clickWith(1, 0);
    EXPECT_EQ(selected(), (std::vector{1}));
    EXPECT_EQ(TakeEvents().size(), 5u);
}

TEST_F(ListBoxInput, RemovingItemsKeepsTheSelectionOnItsItem) {
    ListBox* list = MakeList();
    list->SelectItem(5);
    list->RemoveItem(2);
    EXPECT_EQ(list->GetSelectedItem()->text, "track 5");
    list->RemoveItem(4);  // the selected one: its follower takes its place
    EXPECT_EQ(list->GetSelectedItem()->text, "track 6");
    list->RemoveItem(list->GetSize() - 1);
    list->SelectItem(list->GetSize() - 1);
    list->RemoveItem(list->GetSize() - 1);  // the last one: the selection stays on the list
    EXPECT_EQ(list->GetSelectedIndex(), list->GetSize() - 1);
    list->RemoveAllItems();
    EXPECT_EQ(list->GetSelectedItem(), nullptr);
    list->SelectItem(0);  // nothing to select: no event
    EXPECT_EQ(TakeEvents().size(), 2u);
}

// ---- Edit box ----------------------------------------------------------------------

class EditBoxInput : public DialogControls {
protected:
    EditBoxInput() {
        edit = dialog.AddEditBox(31, "", 0, 0, 200, 40);
        Click(20, 20);
        TakeEvents();
    }
    static constexpr ReceivedEvent kChange{event::kEditBoxChange, 31};
    EditBox* edit;
};

TEST_F(EditBoxInput, ClickKeepsTheFocusAndHotKeysWaitWhileTyping) {
    dialog.AddButton(11, "GO !", 300, 0, 80, 30, vk::kReturn);
    EXPECT_TRUE(dialog.IsEditBoxFocused());
    KeyDown(vk::kReturn);
    Char(13);
    EXPECT_EQ(TakeEvents(), (Events{{event::kEditBoxString, 31}}));
    Click(500, 500);  // on no control
    EXPECT_FALSE(dialog.IsEditBoxFocused());
    KeyDown(vk::kReturn);
    EXPECT_EQ(TakeEvents(), (Events{{event::kButtonClicked, 11}}));
}

// Escape is no typing: it ends it, keeps the text and is the Back button's
// hot key as everywhere else.
TEST_F(EditBoxInput, EscapeEndsTypingAndStaysTheBackHotKey) {
    dialog.AddButton(12, "Back", 300, 0, 80, 30, vk::kEscape);
    Char('a');
    TakeEvents();
    KeyDown(vk::kEscape);
    Char(27);
    EXPECT_EQ(TakeEvents(), (Events{{event::kButtonClicked, 12}}));
    EXPECT_FALSE(dialog.IsEditBoxFocused());
    EXPECT_EQ(edit->GetText(), "a");
}

TEST_F(EditBoxInput, TypingAndDeletingNeverSplitACharacter) {
    struct Case {
        const char* name;
        void (*edit)(EditBoxInput&);
        const char* text;
        std::size_t caret;
    };
    const Case cases[] = {
        {"typed text of 1 to 4 bytes a character", [](EditBoxInput& f) { f.Type(U"aé€😀"); }, "aé€😀", 10},
        {"backspace removes the whole last character", [](EditBoxInput& f) { f.Type(U"a😀"), f.Char(8); }, "a",
         1},
        {"left steps over a whole character",
         [](EditBoxInput& f) { f.Type(U"é€"), f.KeyDown(vk::kLeft), f.Type(U"x"); }, "éx€", 3},
        {"delete removes the character after the caret",
         [](EditBoxInput& f) { f.Type(U"€b"), f.KeyDown(vk::kHome), f.KeyDown(vk::kDelete); }, "b", 0},
        {"surrogates and control characters type nothing",
         [](EditBoxInput& f) { f.Char(0xD800), f.Char(0x110000), f.Char(7), f.Char(0x7F), f.Type(U"k"); },
         "k", 1},
        {"shift+left selects, typing replaces the selection",
         [](EditBoxInput& f) {
             f.Type(U"ab€");
             f.WithShift([&] { f.KeyDown(vk::kLeft), f.KeyDown(vk::kLeft); });
             f.Type(U"Z");
         },
         "aZ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetText("");
        c.edit(*this);
        EXPECT_EQ(edit->GetText(), c.text);
        EXPECT_EQ(edit->GetCaret(), c.caret);
    }
}

TEST_F(EditBoxInput, MaxLengthCountsCharacters) {
    edit->SetMaxLength(3);
    Type(U"é😀xyz");
    EXPECT_EQ(edit->GetText(), "é😀x");
    edit->SetText("ab€€€€");
    EXPECT_EQ(edit->GetText(), "ab€");
    edit->SetMaxLength(2);
    EXPECT_EQ(edit->GetText(), "ab");
}

TEST_F(EditBoxInput, ChangesByTheUserSendEventsAndSetTextDoesNot) {
    Type(U"ab");
    Char(8);
    KeyDown(vk::kLeft);  // moves only
    KeyDown(vk::kDelete);
    KeyDown(vk::kDelete);  // nothing left to delete
    EXPECT_EQ(TakeEvents(), (Events{kChange, kChange, kChange, kChange}));
    edit->SetText("quiet", true);
    EXPECT_EQ(edit->GetSelectedText(), "quiet");
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EditBoxInput, ClipboardCopyCutAndPasteCleanText) {
    edit->SetText("héllo", true);
    Char(3);  // Ctrl+C
    EXPECT_EQ(manager.GetClipboardText(), "héllo");
    Char(24);  // Ctrl+X
    EXPECT_EQ(edit->GetText(), "");
    manager.SetClipboardText("two\nlines\t\xFF\xC3");  // control characters and broken bytes
    Char(22);                                          // Ctrl+V
    EXPECT_EQ(edit->GetText(), "twolines");
    Char(1);  // Ctrl+A
    EXPECT_EQ(edit->GetSelectedText(), "twolines");
    EXPECT_EQ(TakeEvents(), (Events{kChange, kChange}));
}

TEST_F(EditBoxInput, MouseAndLongTextScrollSideways) {
    // The recording renderer measures 8 px a character; the text area is
    // 200 - 2 x (5 + 4) = 182 px wide, 22 characters.
    edit->SetText("0123456789abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(edit->GetCaret(), 36u);
    EXPECT_EQ(edit->GetFirstVisible(), 14u);
    KeyDown(vk::kHome);
    EXPECT_EQ(edit->GetFirstVisible(), 0u);
    // Two-byte characters scroll by whole characters: 30 of them, 22 shown.
    std::string accents;
    for (int i = 0; i < 30; ++i)
        accents += "é";
    edit->SetText(accents);
    EXPECT_EQ(edit->GetFirstVisible(), 16u);
    edit->SetText("0123456789abcdefghijklmnopqrstuvwxyz");
    KeyDown(vk::kHome);
    // A click places the caret at the nearest boundary: x 9 + 8 x 3 + 3.
    Click(9 + 27, 20);
    EXPECT_EQ(edit->GetCaret(), 3u);
    Click(9 + 29, 20);
    EXPECT_EQ(edit->GetCaret(), 4u);
    // Dragging selects; a double click selects everything.
    Mouse(kLButtonDown, 9 + 8, 20);
    Mouse(kMouseMove, 9 + 40, 20);
    Mouse(kLButtonUp, 9 + 40, 20);
    EXPECT_EQ(edit->GetSelectedText(), "1234");
    Mouse(kLButtonDblClk, 20, 20);
    EXPECT_EQ(edit->GetSelectedText(), edit->GetText());
    EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
}  // namespace framework::testing
