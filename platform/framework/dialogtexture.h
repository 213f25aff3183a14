// Where each control element lies in the control texture (texture 0 of
// every dialog), as (left, top, right, bottom) in texture pixels. The
// dialogs' default elements and the program that paints the texture both
// read this table, so the picture and the rectangles drawn from it always
// agree.
//
// Some elements share pixels on purpose: the edit box's frame and text area
// lie inside the combo box's face, the list box inside the combo box's
// drop-down, and the caption / list selection bar inside the combo box's
// selection bar.
#pragma once

#include <array>

#include "platform/gfx/states.h"  // gfx::Rect

namespace framework::controltexture {

inline constexpr gfx::Rect kButtonFace{0, 0, 136, 54};
inline constexpr gfx::Rect kButtonFill{136, 0, 272, 54};
inline constexpr gfx::Rect kComboButton{272, 0, 325, 49};
inline constexpr gfx::Rect kCheckBox{0, 54, 27, 81};
inline constexpr gfx::Rect kCheckMark{27, 54, 54, 81};
inline constexpr gfx::Rect kRadioButton{54, 54, 81, 81};
inline constexpr gfx::Rect kRadioDot{81, 54, 108, 81};
inline constexpr gfx::Rect kComboBox{7, 81, 247, 123};
inline constexpr gfx::Rect kEditText{14, 90, 241, 113};
// Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
inline constexpr std::array<gfx::Rect, 8> kEditFrame{{{8, 82, 14, 90},
                                                      {14, 82, 241, 90},
                                                      {241, 82, 246, 90},
                                                      {8, 90, 14, 113},
                                                      {241, 90, 246, 113},
                                                      {8, 113, 14, 121},
                                                      {14, 113, 241, 121},
                                                      {241, 113, 246, 121}}};
inline constexpr gfx::Rect kComboDropDown{7, 123, 241, 265};
inline constexpr gfx::Rect kListBox{13, 124, 241, 265};
inline constexpr gfx::Rect kScrollUp{243, 124, 265, 144};
inline constexpr gfx::Rect kScrollTrack{243, 144, 265, 155};
inline constexpr gfx::Rect kScrollDown{243, 155, 265, 176};
inline constexpr gfx::Rect kScrollThumb{266, 123, 286, 167};
inline constexpr gfx::Rect kSliderThumb{248, 55, 289, 96};
inline constexpr gfx::Rect kVertSliderThumb{248, 187, 287, 225};
inline constexpr gfx::Rect kComboSelection{7, 266, 241, 289};
// The dialog caption and the list box selection.
inline constexpr gfx::Rect kSelection{17, 269, 241, 287};
inline constexpr gfx::Rect kSliderTrack{1, 290, 280, 331};
inline constexpr gfx::Rect kVertSliderTrack{291, 55, 331, 331};

// Every element rectangle with a name for messages.
struct NamedRect {
    const char* name;
    gfx::Rect rect;
};
inline constexpr NamedRect kElements[] = {
    {"button face", kButtonFace},
    {"button fill", kButtonFill},
    {"combo box button", kComboButton},
    {"check box", kCheckBox},
    {"check mark", kCheckMark},
    {"radio button", kRadioButton},
    {"radio dot", kRadioDot},
    {"combo box", kComboBox},
    {"edit text area", kEditText},
    {"edit frame top-left", kEditFrame[0]},
    {"edit frame top", kEditFrame[1]},
    {"edit frame top-right", kEditFrame[2]},
    {"edit frame left", kEditFrame[3]},
    {"edit frame right", kEditFrame[4]},
    {"edit frame bottom-left", kEditFrame[5]},
    {"edit frame bottom", kEditFrame[6]},
    {"edit frame bottom-right", kEditFrame[7]},
    {"combo drop-down", kComboDropDown},
    {"list box", kListBox},
    {"scroll bar up arrow", kScrollUp},
    {"scroll bar track", kScrollTrack},
    {"scroll bar down arrow", kScrollDown},
    {"scroll bar thumb", kScrollThumb},
    {"slider thumb", kSliderThumb},
    {"vertical slider thumb", kVertSliderThumb},
    {"combo selection", kComboSelection},
    {"caption / list selection", kSelection},
    {"slider track", kSliderTrack},
    {"vertical slider track", kVertSliderTrack},
};

// The smallest texture that holds every element.
inline constexpr int kMinWidth = 331;
inline constexpr int kMinHeight = 331;

}  // namespace framework::controltexture
