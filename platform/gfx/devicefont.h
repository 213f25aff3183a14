// Text drawn by the device: a Font (FreeType glyphs in an atlas, the text
// layout with its format flags) whose atlas pages become textures, drawn as
// sprites. Given a sprite inside its Begin/End, the glyphs join that batch;
// without one the font runs a sprite pass of its own with alpha blending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/font.h"
#include "platform/gfx/sprite.h"

namespace gfx {

class DeviceFont {
public:
    explicit DeviceFont(Device& device) : device_(device) {}
    DeviceFont(const DeviceFont&) = delete;
    DeviceFont& operator=(const DeviceFont&) = delete;

    // Opens and sizes the face; kFail with `error` set when no font file is
    // found or it cannot be read (the font keeps its previous face then).
    Result Create(const FontDesc& desc, std::string* error = nullptr,
                  const std::vector<std::string>& folders = DefaultFontFolders());
    bool IsValid() const { return font_.IsValid(); }
    Font& GetFont() { return font_; }
    const FontDesc& Desc() const { return font_.Desc(); }

    // Draws the text (its first `count` bytes; all of it when count < 0)
    // into the rectangle with the DT_* format flags and the colour; alpha in
    // the colour blends the text. Returns the text height (see Font::Layout),
    // 0 when nothing could be drawn. With DT_CALCRECT nothing is drawn and
    // `rect` grows to the rectangle the text needs. A null rectangle draws
    // from the top-left corner of the screen without clipping.
    int DrawText(Sprite* sprite, std::string_view text, int count, Rect* rect, std::uint32_t format,
                 Color color);

    // Device callbacks. The glyph textures are managed and survive a reset;
    // Release drops them (they are made again at the next draw).
    void OnLostDevice();
    void OnResetDevice() {}
    void Release();

private:
    Result SyncPages();

    Device& device_;
    Font font_;
    std::vector<TexturePtr> pages_;
    std::vector<std::uint32_t> generations_;
    std::unique_ptr<Sprite> sprite_;
};

}  // namespace gfx
