// The drawing a dialog needs, as a narrow interface: parts of the dialog
// textures as sprites, untextured rectangles and text in a font. The
// application plugs its sprite and text drawing in behind it; tests record
// the calls (RecordingDialogRenderer).
//
// Every index is a resource-manager index (DialogResourceManager's texture
// and font nodes), every rectangle is in screen pixels with y down, every
// colour is ARGB. Dialogs draw over the scene: no depth test, alpha blending.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/gfx/states.h"  // gfx::Rect

namespace gfx {
class Device;
}

namespace framework {

class DialogResourceManager;

// Colours of a rectangle's corners: top-left, top-right, bottom-left,
// bottom-right.
using CornerColours = std::array<std::uint32_t, 4>;

class DialogRenderer {
public:
    virtual ~DialogRenderer() = default;

    // Bracket one dialog's drawing (sprite batch begin/end, states saved and
    // restored around it).
    virtual void Begin() = 0;
    virtual void End() = 0;

    // The `source` rectangle (texture pixels) of texture node `texture`,
    // stretched over `destination` and modulated by `colour`.
    virtual void DrawSprite(int texture, const gfx::Rect& source, const gfx::Rect& destination,
                            std::uint32_t colour) = 0;
    // An untextured rectangle, its colour interpolated between the corners.
    virtual void DrawRect(const gfx::Rect& rect, const CornerColours& colours) = 0;
    // UTF-8 text in font node `font` inside `rect` with the DT_* format flags.
    virtual void DrawText(int font, std::string_view text, const gfx::Rect& rect, std::uint32_t format,
                          std::uint32_t colour) = 0;
    // Extends `rect` (left and top kept) to the rectangle the text needs and
    // returns the text height.
    virtual int CalcTextRect(int font, std::string_view text, gfx::Rect& rect, std::uint32_t format) = 0;

    // Device lifetime of what the renderer keeps (the dialog textures, the
    // sprite, a state block). Fonts are the resource manager's. A failed
    // creation returns false.
    virtual bool OnCreateDevice(gfx::Device* /*device*/, const DialogResourceManager& /*manager*/) {
        return true;
    }
    virtual bool OnResetDevice() { return true; }
    virtual void OnLostDevice() {}
    virtual void OnDestroyDevice() {}
};

}  // namespace framework
