// The default look of every control type: which rectangle of the control
// texture (texture 0) each element draws, in which font, format and
// colours. The rectangles come from dialogtexture.h, which the program that
// paints the control texture reads too.
//
// Unless a row says otherwise, texture and font colours are white in every
// state, 0xC8808080 when disabled and transparent when hidden.
#include "platform/framework/dialog.h"
#include "platform/framework/dialogtexture.h"

namespace framework {

namespace {

namespace ct = controltexture;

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

    e.SetTexture(0, ct::kSelection);
    e.SetFont(0, kWhite, kLeftMiddle);
    captionElement_ = e;
    captionElement_.textureColor.SetCurrent(kStateNormal);
    captionElement_.fontColor.SetCurrent(kStateNormal);

    e.SetTexture(0, {0, 0, 0, 0});
    e.SetFont(0, kWhite, kCentred);
    e.fontColor.states[kStateDisabled] = 0xC8C8C8C8u;
    add(ControlType::Static, 0);

    e.SetTexture(0, ct::kButtonFace);
    e.SetFont(0);
    e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
    e.textureColor.states[kStatePressed] = 0xC8FFFFFFu;
    e.fontColor.states[kStateMouseOver] = kBlack;
    add(ControlType::Button, 0);

    e.SetTexture(0, ct::kButtonFill, 0x00FFFFFFu);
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
    boxWithText(ct::kCheckBox);
    add(ControlType::CheckBox, 0);
    e.SetTexture(0, ct::kCheckMark);
    add(ControlType::CheckBox, 1);
    boxWithText(ct::kRadioButton);
    add(ControlType::RadioButton, 0);
    e.SetTexture(0, ct::kRadioDot);
    add(ControlType::RadioButton, 1);

    e.SetTexture(0, ct::kComboBox);
    e.SetFont(0);
    e.textureColor.states[kStateNormal] = 0x96C8C8C8u;
    e.textureColor.states[kStateFocus] = 0xAAE6E6E6u;
    e.textureColor.states[kStateDisabled] = 0x46C8C8C8u;
    e.fontColor.states[kStateMouseOver] = kBlack;
    e.fontColor.states[kStatePressed] = kBlack;
    e.fontColor.states[kStateDisabled] = 0xC8C8C8C8u;
    add(ControlType::ComboBox, 0);
    e.SetTexture(0, ct::kComboButton);
    e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
    e.textureColor.states[kStatePressed] = 0xFF969696u;
    e.textureColor.states[kStateFocus] = 0xC8FFFFFFu;
    e.textureColor.states[kStateDisabled] = 0x46FFFFFFu;
    add(ControlType::ComboBox, 1);
    e.SetTexture(0, ct::kComboDropDown);
    e.SetFont(0, kBlack, kLeftTop);
    add(ControlType::ComboBox, 2);
    e.SetTexture(0, ct::kComboSelection);
    e.SetFont(0, kWhite, kLeftTop);
    add(ControlType::ComboBox, 3);

    e.SetTexture(0, ct::kSliderTrack);
    e.textureColor.states[kStateNormal] = 0x96FFFFFFu;
    e.textureColor.states[kStateFocus] = 0xC8FFFFFFu;
    e.textureColor.states[kStateDisabled] = 0x46FFFFFFu;
    add(ControlType::Slider, 0);
    e.SetTexture(0, ct::kVertSliderTrack);
    add(ControlType::VertSlider, 0);
    e.SetTexture(0, ct::kSliderThumb);
    add(ControlType::Slider, 1);
    e.SetTexture(0, ct::kVertSliderThumb);
    add(ControlType::VertSlider, 1);

    const gfx::Rect scrollParts[] = {ct::kScrollTrack, ct::kScrollUp, ct::kScrollDown};
    for (int i = 0; i < 3; ++i) {
        e.SetTexture(0, scrollParts[i]);
        e.textureColor.states[kStateDisabled] = 0xFFC8C8C8u;
        add(ControlType::ScrollBar, i);
    }
    e.SetTexture(0, ct::kScrollThumb);
    add(ControlType::ScrollBar, 3);

    e.SetTexture(0, ct::kEditText);
    e.SetFont(0, kBlack, kLeftTop);
    add(ControlType::EditBox, 0);
    for (int i = 0; i < 8; ++i) {
        e.SetTexture(0, ct::kEditFrame[static_cast<std::size_t>(i)]);
        add(ControlType::EditBox, i + 1);
    }

    e.SetTexture(0, ct::kListBox);
    e.SetFont(0, kBlack, kLeftTop);
    add(ControlType::ListBox, 0);
    e.SetTexture(0, ct::kSelection);
    e.SetFont(0, kWhite, kLeftTop);
    add(ControlType::ListBox, 1);
}

}  // namespace framework
