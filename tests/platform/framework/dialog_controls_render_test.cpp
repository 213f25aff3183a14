// What the value and list controls draw: which parts of the control
// texture go where, their texts, and the untextured selection and caret.
#include <cstdio>
#include <string>

#include "platform/framework/dialogedit.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "platform/framework/dialogtexture.h"
#include "tests/platform/framework/dialog_fixture.h"

namespace framework::testing {
namespace {

using Kind = DialogDrawCall::Kind;
namespace ct = controltexture;

std::string Format(const gfx::Rect& r) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    return buffer;
}

// "sprite <source> @ <destination>", "text '<text>' @ <destination>" or
// "rect @ <destination>", destinations in screen pixels.
std::string Sprite(const gfx::Rect& source, const gfx::Rect& at) {
    return "sprite " + Format(source) + " @ " + Format(at);
}
std::string Text(const std::string& text, const gfx::Rect& at) {
    return "text '" + text + "' @ " + Format(at);
}
std::string Rect(const gfx::Rect& at) {
    return "rect @ " + Format(at);
}

// Fonts as the menus have them: font 0 is 15 px high, so rows are too.
class ControlDrawing : public DialogFixture {
protected:
    ControlDrawing() { dialog.RebuildFonts(); }

    // Dialog coordinates to screen pixels.
    static gfx::Rect At(int left, int top, int right, int bottom) {
        return {left + kDialogX, top + kDialogY, right + kDialogX, bottom + kDialogY};
    }
    std::vector<std::string> Draw() {
        renderer.Clear();
        dialog.OnRender(10.0f);
        std::vector<std::string> drawn;
        for (const DialogDrawCall& call : renderer.Calls()) {
            if (call.kind == Kind::Sprite) drawn.push_back(Sprite(call.source, call.destination));
            if (call.kind == Kind::Text) drawn.push_back(Text(call.text, call.destination));
            if (call.kind == Kind::Rect) drawn.push_back(Rect(call.destination));
        }
        return drawn;
    }
    // The scroll bar's parts: track, arrows, and the thumb when shown.
    static std::vector<std::string> ScrollBarParts(int left, int top, int right, int bottom,
                                                   const gfx::Rect* thumb = nullptr) {
        const int arrow = right - left;
        std::vector<std::string> parts{
            Sprite(ct::kScrollTrack, At(left, top + arrow, right, bottom - arrow)),
            Sprite(ct::kScrollUp, At(left, top, right, top + arrow)),
            Sprite(ct::kScrollDown, At(left, bottom - arrow, right, bottom)),
        };
        if (thumb) parts.push_back(Sprite(ct::kScrollThumb, *thumb));
        return parts;
    }
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(ControlDrawing, SlidersDrawTrackAndThumb) {
    dialog.AddSlider(4, 0, 0, 200, 20, 0, 100, 25);
    dialog.AddVertSlider(5, 300, 0, 20, 200, -100, 100, 100);  // stored -100: the top end
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          Sprite(ct::kSliderTrack, At(0, 0, 200, 20)),
                          Sprite(ct::kSliderThumb, At(40, 0, 60, 20)),
                          Sprite(ct::kVertSliderTrack, At(300, 0, 320, 200)),
                          Sprite(ct::kVertSliderThumb, At(300, -10, 320, 10)),
                      }));
}

TEST_F(ControlDrawing, ComboBoxShowsItsSelectionAndWhenOpenItsList) {
    ComboBox* combo = dialog.AddComboBox(19, 0, 0, 200, 30);
    combo->SetDropHeight(78);  // four rows of 15 between 4 px margins
    for (const char* item : {"640x480", "800x600", "1024x768", "1280x1024", "1600x1200"})
        combo->AddItem(item);
    const std::vector<std::string> closed{
        Sprite(ct::kComboBox, At(0, 0, 170, 30)),
        Text("640x480", At(0, 0, 170, 30)),
        Sprite(ct::kComboButton, At(170, 0, 200, 30)),
    };
    EXPECT_EQ(Draw(), closed);

    Click(50, 15);
    ASSERT_TRUE(combo->IsOpened());
    Mouse(input::wm::kMouseMove, 50, 30 + 4 + 15 + 5);  // over the second row
    const gfx::Rect thumb = At(154, 46, 170, 82);       // 4 of 5 items: 36 of the 46 px track
    EXPECT_EQ(Draw(), Join(Join(closed,
                                {
                                    Sprite(ct::kComboDropDown, At(0, 30, 154, 108)),
                                    Text("640x480", At(4, 34, 150, 49)),
                                    Sprite(ct::kComboSelection, At(0, 49, 154, 64)),
                                    Text("800x600", At(4, 49, 150, 64)),
                                    Text("1024x768", At(4, 64, 150, 79)),
                                    Text("1280x1024", At(4, 79, 150, 94)),
                                }),
                           ScrollBarParts(154, 30, 170, 108, &thumb)));
}

TEST_F(ControlDrawing, ListBoxHighlightsTheSelectedRow) {
    ListBox* list = dialog.AddListBox(15, 0, 0, 200, 60);  // rows from y 6, three fit
    for (const char* item : {"a", "b", "c", "d"})
        list->AddItem(item);
    list->SelectItem(1);
    const gfx::Rect thumb = At(184, 16, 200, 37);  // 3 of 4 items: 21 of the 28 px track
    EXPECT_EQ(Draw(), Join(
                          {
                              Sprite(ct::kListBox, At(0, 0, 200, 60)),
                              Text("a", At(11, 6, 178, 21)),
                              Sprite(ct::kSelection, At(0, 21, 184, 36)),
                              Text("b", At(11, 21, 178, 36)),
                              Text("c", At(11, 36, 178, 51)),
                          },
                          ScrollBarParts(184, 0, 200, 60, &thumb)));
}

TEST_F(ControlDrawing, EditBoxDrawsFrameTextSelectionAndCaret) {
    EditBox* edit = dialog.AddEditBox(31, "héllo", 0, 0, 200, 40);
    std::vector<std::string> frame{Sprite(ct::kEditText, At(5, 5, 195, 35))};
    const gfx::Rect pieces[] = {At(0, 0, 5, 5),     At(5, 0, 195, 5),    At(195, 0, 200, 5),
                                At(0, 5, 5, 35),    At(195, 5, 200, 35), At(0, 35, 5, 40),
                                At(5, 35, 195, 40), At(195, 35, 200, 40)};
    for (int i = 0; i < 8; ++i)
        frame.push_back(Sprite(ct::kEditFrame[static_cast<std::size_t>(i)], pieces[i]));
    // Without the focus: no caret.
    EXPECT_EQ(Draw(), Join(frame, {Text("héllo", At(9, 9, 191, 31))}));

    // Focused with "él" selected: the selection behind, the selected text
    // again on top, and the caret (8 px a character in the recorder).
    Click(9 + 8 + 1, 20);
    dialog.MsgProc({input::wm::kKeyDown, input::vk::kShift, 0});
    dialog.MsgProc({input::wm::kKeyDown, input::vk::kRight, 0});
    dialog.MsgProc({input::wm::kKeyDown, input::vk::kRight, 0});
    dialog.MsgProc({input::wm::kKeyUp, input::vk::kShift, 0});
    ASSERT_EQ(edit->GetSelectedText(), "él");
    EXPECT_EQ(Draw(), Join(frame, {
                                      Rect(At(17, 9, 33, 31)),
                                      Text("héllo", At(9, 9, 191, 31)),
                                      Text("él", At(17, 9, 191, 31)),
                                      Rect(At(33, 9, 35, 31)),
                                  }));
}

}  // namespace
}  // namespace framework::testing
