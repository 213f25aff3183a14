// What dialogs draw: the elements of each control state with their texture
// rectangles and colours, colour fading, text, background and caption.
#include <cmath>

#include "platform/gfx/color.h"
#include "tests/platform/framework/dialog_fixture.h"

namespace framework::testing {
namespace {

using Kind = DialogDrawCall::Kind;
namespace vk = input::vk;

// Long enough for every colour to reach its state's colour.
constexpr float kSettled = 10.0f;

class DialogRender : public DialogFixture {
protected:
    int ControlTexture() const { return dialog.GetTextureNodeIndex(0); }
    std::vector<DialogDrawCall> Draw(float elapsed = kSettled) {
        renderer.Clear();
        dialog.OnRender(elapsed);
        return renderer.Calls();
    }
};

TEST_F(DialogRender, ButtonDrawsFaceAndFillWithTheColoursOfItsState) {
    struct Case {
        const char* name;
        void (*enter)(DialogFixture&, Button&);
        int dx, dy;                  // the face moves while pressed or hovered
        std::uint32_t face, fill;    // texture colours of elements 0 and 1
        std::uint32_t text0, text1;  // font colours of elements 0 and 1
    };
    const Case cases[] = {
        {"normal", [](DialogFixture&, Button&) {}, 0, 0, 0x96FFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {"mouse over", [](DialogFixture& f, Button&) { f.Mouse(input::wm::kMouseMove, 20, 20); }, -1, -2,
         0xFFFFFFFF, 0xA0FFFFFF, 0xFF000000, 0xFF000000},
        {"pressed", [](DialogFixture& f, Button&) { f.Mouse(input::wm::kLButtonDown, 20, 20); }, 1, 2,
         0xC8FFFFFF, 0x3C000000, 0xFFFFFFFF, 0xFFFFFFFF},
        {"focus",
         [](DialogFixture& f, Button& b) {
             f.dialog.EnableKeyboardInput(true);
             f.dialog.RequestFocus(&b);
         },
         0, 0, 0xFFFFFFFF, 0x1EFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"disabled", [](DialogFixture&, Button& b) { b.SetEnabled(false); }, 0, 0, 0xC8808080, 0xC8808080,
         0xC8808080, 0xC8808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.RemoveAllControls();
        Button* button = dialog.AddButton(1, "GO !", 10, 10, 100, 50);
        c.enter(*this, *button);
        const gfx::Rect at = Offset({110, 60, 210, 110}, c.dx, c.dy);  // screen pixels

        std::vector<DialogDrawCall> expected;
        const auto sprite = [&](gfx::Rect source, std::uint32_t colour) {
            if (gfx::AlphaOf(colour) == 0) return;  // transparent layers are skipped
            DialogDrawCall call;
            call.kind = Kind::Sprite;
            call.index = ControlTexture();
            call.source = source;
            call.destination = at;
            call.colours.fill(colour);
            expected.push_back(call);
        };
        const auto text = [&](std::uint32_t colour) {
            DialogDrawCall call;
            call.kind = Kind::Text;
            call.index = dialog.GetFontNodeIndex(0);
            call.destination = at;
            call.colours.fill(colour);
            call.text = "GO !";
            call.format = gfx::DT_CENTER | gfx::DT_VCENTER;
            expected.push_back(call);
        };
        sprite({0, 0, 136, 54}, c.face);
        text(c.text0);
        sprite({136, 0, 272, 54}, c.fill);
        text(c.text1);

        const std::vector<DialogDrawCall> calls = Draw();
        ASSERT_EQ(calls.size(), expected.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(calls[i].kind, expected[i].kind);
            EXPECT_EQ(calls[i].index, expected[i].index);
            EXPECT_EQ(calls[i].text, expected[i].text);
            EXPECT_EQ(calls[i].format, expected[i].format);
            EXPECT_EQ(calls[i].colours, expected[i].colours);
            EXPECT_EQ(calls[i].destination.left, expected[i].destination.left);
            EXPECT_EQ(calls[i].destination.top, expected[i].destination.top);
            EXPECT_EQ(calls[i].destination.right, expected[i].destination.right);
            EXPECT_EQ(calls[i].destination.bottom, expected[i].destination.bottom);
            EXPECT_EQ(calls[i].source.left, expected[i].source.left);
            EXPECT_EQ(calls[i].source.right, expected[i].source.right);
        }
    }
}

TEST_F(DialogRender, HiddenControlsDrawNothing) {
    dialog.AddButton(1, "A", 0, 0, 50, 20)->SetVisible(false);
    dialog.AddStatic(120, "Version 0.1", 0, 40, 50, 20)->SetVisible(false);
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(renderer.Begins(), 1);
    EXPECT_EQ(renderer.Ends(), 1);
}

TEST_F(DialogRender, ColoursFadeTowardsTheStateOverTime) {
    Button* button = dialog.AddButton(1, "A", 0, 0, 50, 20);
    // New controls start transparent: nothing shows in a frame of no time.
    EXPECT_TRUE(Draw(0.0f).empty());
    // One frame of 0.1 s covers 1 - 0.8^3 of the way to the face's colour.
    const auto faces = [&] { return renderer.CallsOf(Kind::Sprite); };
    Draw(0.1f);
    ASSERT_EQ(faces().size(), 1u);
    const double expected = 0x96 * (1.0 - std::pow(0.8, 3.0));
    EXPECT_NEAR(gfx::AlphaOf(faces()[0].Colour()), expected, 1.0);
    // A press shows at once, whatever the frame time.
    Draw(kSettled);
    Mouse(input::wm::kLButtonDown, 5, 5);
    Draw(0.001f);
    EXPECT_EQ(faces()[0].Colour(), 0xC8FFFFFFu);
    // A refresh of the manager's dialogs starts the fade again.
    Mouse(input::wm::kLButtonUp, 5, 5);
    manager.RequestRefresh();
    EXPECT_TRUE(Draw(0.0f).empty());
    EXPECT_FALSE(button->IsMouseOver());
}

TEST_F(DialogRender, StaticDrawsItsTextWithAShadow) {
    Static* text = dialog.AddStatic(3, "PAUSED", 10, 20, 200, 100);
    Element* element = text->GetElement(0);
    dialog.SetFont(3, "Arial", 40, 700, true);
    element->fontIndex = 3;
    element->textFormat = 0x11;
    text->SetTextColor(0x44FFFF00);
    Draw();
    const auto calls = renderer.CallsOf(Kind::Text);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Colour(), 0x44000000u);  // shadow: black with the text's alpha
    EXPECT_EQ(calls[0].destination.left, 111);
    EXPECT_EQ(calls[0].destination.top, 71);
    EXPECT_EQ(calls[1].Colour(), 0x44FFFF00u);
    EXPECT_EQ(calls[1].destination.left, 110);
    EXPECT_EQ(calls[1].destination.bottom, 170);
    EXPECT_EQ(calls[1].format, 0x11u);
    EXPECT_EQ(calls[1].index, dialog.GetFontNodeIndex(3));
    EXPECT_EQ(calls[1].text, "PAUSED");
    EXPECT_TRUE(renderer.CallsOf(Kind::Sprite).empty());

    text->SetEnabled(false);
    Draw();
    EXPECT_EQ(renderer.CallsOf(Kind::Text)[1].Colour(), 0xC8C8C8C8u);
}

TEST_F(DialogRender, FocusedControlIsDrawnLast) {
    dialog.EnableKeyboardInput(true);
    dialog.AddButton(1, "first", 0, 0, 50, 20);
    dialog.AddButton(2, "second", 0, 30, 50, 20);
    dialog.RequestFocus(dialog.GetButton(1));
    Draw();
    const auto texts = renderer.CallsOf(Kind::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().text, "second");
    EXPECT_EQ(texts.back().text, "first");
}

TEST_F(DialogRender, CheckMarkShowsOnlyWhileChecked) {
    CheckBox* box = dialog.AddCheckBox(110, "Yes !", 0, 0, 100, 20);
    const auto marks = [&] {
        int count = 0;
        for (const auto& call : renderer.CallsOf(Kind::Sprite))
            count += call.source.left == 27;
        return count;
    };
    Draw();
    EXPECT_EQ(marks(), 0);
    box->SetChecked(true);
    Draw();
    EXPECT_EQ(marks(), 1);
    // Box at the left (a square of the height), text after 1.25 box widths.
    const auto sprites = renderer.CallsOf(Kind::Sprite);
    EXPECT_EQ(sprites[0].destination.right - sprites[0].destination.left, 20);
    EXPECT_EQ(renderer.CallsOf(Kind::Text).back().destination.left, kDialogX + 25);
}

TEST_F(DialogRender, BackgroundAndCaptionFrameTheDialog) {
    dialog.SetSize(300, 200);
    dialog.SetBackgroundColors(0x10000000, 0x20000000, 0x30000000, 0x40000000);
    dialog.EnableCaption(true);
    dialog.SetCaptionHeight(18);
    dialog.SetCaptionText("Options");
    dialog.AddButton(1, "A", 0, 0, 50, 20);
    Draw();
    const auto& calls = renderer.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Kind::Rect);
    EXPECT_EQ(calls[0].destination.left, kDialogX);
    EXPECT_EQ(calls[0].destination.bottom, kDialogY + 200);
    EXPECT_EQ(calls[0].colours, (CornerColours{0x10000000, 0x20000000, 0x30000000, 0x40000000}));
    // The caption bar, drawn at its colour from the first frame on.
    EXPECT_EQ(calls[1].kind, Kind::Sprite);
    EXPECT_EQ(calls[1].destination.top, kDialogY);
    EXPECT_EQ(calls[1].destination.bottom, kDialogY + 18);
    EXPECT_EQ(calls[1].source.left, 17);
    EXPECT_EQ(calls[3].text, "Options");
    EXPECT_EQ(calls[3].destination.left, kDialogX + 5);
    // The button sits below the caption.
    EXPECT_EQ(renderer.CallsOf(Kind::Sprite).back().destination.top, kDialogY + 18);
}

TEST_F(DialogRender, NothingIsDrawnWithoutARendererOrWhileHidden) {
    dialog.AddButton(1, "A", 0, 0, 50, 20);
    dialog.SetVisible(false);
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(renderer.Begins(), 0);
    dialog.SetVisible(true);
    manager.SetRenderer(nullptr);
    dialog.OnRender(kSettled);  // no renderer: no crash, nothing drawn
    EXPECT_TRUE(renderer.Calls().empty());
}

}  // namespace
}  // namespace framework::testing
