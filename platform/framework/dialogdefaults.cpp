// The default look of every control type: which rectangle of the control
// texture (texture 0) each element draws, in which font, format and
// colours. The control texture is at least 331 x 331 pixels and holds, as
// (left, top, right, bottom) in pixels:
//
//   button face (0, 0, 136, 54)          button fill (136, 0, 272, 54)
//   combo box button (272, 0, 325, 49)   check box (0, 54, 27, 81)
//   check mark (27, 54, 54, 81)          radio button (54, 54, 81, 81)
//   radio dot (81, 54, 108, 81)          combo box (7, 81, 247, 123)
//   edit frame: corners (8, 82, 14, 90), (241, 82, 246, 90),
//     (8, 113, 14, 121), (241, 113, 246, 121); edges (14, 82, 241, 90),
//     (8, 90, 14, 113), (241, 90, 246, 113), (14, 113, 241, 121);
//     text area (14, 90, 241, 113)
//   combo drop-down (7, 123, 241, 265)   list box (13, 124, 241, 265)
//   scroll bar: up arrow (243, 124, 265, 144), track (243, 144, 265, 155),
//     down arrow (243, 155, 265, 176), thumb (266, 123, 286, 167)
//   slider thumb (248, 55, 289, 96)      vertical slider thumb (248, 187, 287, 225)
//   combo selection (7, 266, 241, 289)   caption / list selection (17, 269, 241, 287)
//   slider track (1, 290, 280, 331)      vertical slider track (291, 55, 331, 331)
//
// Unless a row says otherwise, texture and font colours are white in every
// state, 0xC8808080 when disabled and transparent when hidden.
#include "platform/framework/dialog.h"

namespace framework {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kLeftTop = gfx::DT_LEFT | gfx::DT_TOP;
constexpr std::uint32_t kLeftMiddle = gfx::DT_LEFT | gfx::DT_VCENTER;
constexpr std::uint32_t kCentred = gfx::DT_CENTER | gfx::DT_VCENTER;

}  // namespace

void Dialog::InitDefaultElements() {
    SetTexture(0, kControlTextureName);
    SetFont(0, "Arial", 22, 400, true);
    defaultElements_.clear();

    // The element record runs through the rows in order: a row that sets
    // no font keeps the font settings (and font colours) of the row before.
    Element e;
    auto add = [this, &e](ControlType type, int index) { SetDefaultElement(type, index, e); };

    e.SetTexture(0, {17, 269, 241, 287});
    e.SetFont(0, kWhite, kLeftMiddle);
    captionElement_ = e;
    captionElement_.textureColor.SetCurrent(kStateNormal);
    captionElement_.fontColor.SetCurrent(kStateNormal);

    e.SetTexture(0, {0, 0, 0, 0});
    e.SetFont(0, kWhite, kCentred);
    e.fontColor.states[kStateDisabled] = 0xC8C8C8C8u;
    add(ControlType::Static, 0);

    e.SetTexture(0, {0, 0, 136, 54});
    e.SetFont(0);
    e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
    e.textureColor.states[kStatePressed] = 0xC8FFFFFFu;
    e.fontColor.states[kStateMouseOver] = kBlack;
    add(ControlType::Button, 0);

    e.SetTexture(0, {136, 0, 272, 54}, 0x00FFFFFFu);
    e.textureColor.states[kStateMouseOver] = 0xA0FFFFFFu;
    e.textureColor.states[kStatePressed] = 0x3C000000u;
    e.textureColor.states[kStateFocus] = 0x1EFFFFFFu;
    add(ControlType::Button, 1);

    // Check box and radio button share their colours.
    const auto boxWithText = [&e](const gfx::Rect& rect) {
        e.SetTexture(0, rect);
        e.SetFont(0, kWhite, kLeftMiddle);
        e.fontColor.states[kStateDisabled] = 0xC8C8C8C8u;
        e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
        e.textureColor.states[kStateFocus] = 0xC8FFFFFFu;
        e.textureColor.states[kStatePressed] = 0xFFFFFFFFu;
    };
    boxWithText({0, 54, 27, 81});
    add(ControlType::CheckBox, 0);
    e.SetTexture(0, {27, 54, 54, 81});
    add(ControlType::CheckBox, 1);
    boxWithText({54, 54, 81, 81});
    add(ControlType::RadioButton, 0);
    e.SetTexture(0, {81, 54, 108, 81});
    add(ControlType::RadioButton, 1);

    e.SetTexture(0, {7, 81, 247, 123});
    e.SetFont(0);
    e.textureColor.states[kStateNormal] = 0x96C8C8C8u;
    e.textureColor.states[kStateFocus] = 0xAAE6E6E6u;
    e.textureColor.states[kStateDisabled] = 0x46C8C8C8u;
    e.fontColor.states[kStateMouseOver] = kBlack;
    e.fontColor.states[kStatePressed] = kBlack;
    e.fontColor.states[kStateDisabled] = 0xC8C8C8C8u;
    add(ControlType::ComboBox, 0);
    e.SetTexture(0, {272, 0, 325, 49});
    e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
    e.textureColor.states[kStatePressed] = 0xFF969696u;
    e.textureColor.states[kStateFocus] = 0xC8FFFFFFu;
    e.textureColor.states[kStateDisabled] = 0x46FFFFFFu;
    add(ControlType::ComboBox, 1);
    e.SetTexture(0, {7, 123, 241, 265});
    e.SetFont(0, kBlack, kLeftTop);
    add(ControlType::ComboBox, 2);
    e.SetTexture(0, {7, 266, 241, 289});
    e.SetFont(0, kWhite, kLeftTop);
    add(ControlType::ComboBox, 3);

    e.SetTexture(0, {1, 290, 280, 331});
    e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
    e.textureColor.states[kStateFocus] = 0xC8FFFFFFu;
    e.textureColor.states[kStateDisabled] = 0x46FFFFFFu;
    add(ControlType::Slider, 0);
    e.SetTexture(0, {291, 55, 331, 331});
    add(ControlType::VertSlider, 0);
    e.SetTexture(0, {248, 55, 289, 96});
    add(ControlType::Slider, 1);
    e.SetTexture(0, {248, 187, 287, 225});
    add(ControlType::VertSlider, 1);

    const gfx::Rect scrollParts[] = {{243, 144, 265, 155}, {243, 124, 265, 144}, {243, 155, 265, 176}};
    for (int i = 0; i < 3; ++i) {
        e.SetTexture(0, scrollParts[i]);
        e.textureColor.states[kStateDisabled] = 0xFFC8C8C8u;
        add(ControlType::ScrollBar, i);
    }
    e.SetTexture(0, {266, 123, 286, 167});
    add(ControlType::ScrollBar, 3);

    e.SetTexture(0, {14, 90, 241, 113});
    e.SetFont(0, kBlack, kLeftTop);
    add(ControlType::EditBox, 0);
    const gfx::Rect frame[] = {{8, 82, 14, 90},     {14, 82, 241, 90},   {241, 82, 246, 90},
                               {8, 90, 14, 113},    {241, 90, 246, 113}, {8, 113, 14, 121},
                               {14, 113, 241, 121}, {241, 113, 246, 121}};
    for (int i = 0; i < 8; ++i) {
        e.SetTexture(0, frame[i]);
        add(ControlType::EditBox, i + 1);
    }

    e.SetTexture(0, {13, 124, 241, 265});
    e.SetFont(0, kBlack, kLeftTop);
    add(ControlType::ListBox, 0);
    e.SetTexture(0, {17, 269, 241, 287});
    e.SetFont(0, kWhite, kLeftTop);
    add(ControlType::ListBox, 1);
}

}  // namespace framework
