// The dialog renderer that draws on the graphics device: one sprite batch per
// dialog (Begin to End), the dialog textures loaded from their files, a
// device font per resource-manager font, and untextured rectangles with a
// colour per corner as pre-transformed quads. Everything is drawn in the
// order the dialog asks for it, alpha-blended over the scene, and the game's
// device states are put back at End.
//
// A dialog texture that cannot be loaded is reported once to the log; its
// sprites are left out while rectangles and text still draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/dialogrenderer.h"
#include "platform/gfx/device.h"
#include "platform/gfx/devicefont.h"
#include "platform/gfx/sprite.h"

namespace framework {

class DeviceDialogRenderer : public DialogRenderer {
public:
    DeviceDialogRenderer() = default;
    ~DeviceDialogRenderer() override;
    DeviceDialogRenderer(const DeviceDialogRenderer&) = delete;
    DeviceDialogRenderer& operator=(const DeviceDialogRenderer&) = delete;

    void Begin() override;
    void End() override;
    void DrawSprite(int texture, const gfx::Rect& source, const gfx::Rect& destination,
                    std::uint32_t colour) override;
    void DrawRect(const gfx::Rect& rect, const CornerColours& colours) override;
    void DrawText(int font, std::string_view text, const gfx::Rect& rect, std::uint32_t format,
                  std::uint32_t colour) override;
    int CalcTextRect(int font, std::string_view text, gfx::Rect& rect, std::uint32_t format) override;

    // Loads every texture the manager names (a missing file is logged and
    // is not a failure) and makes the sprite. False without a device.
    bool OnCreateDevice(gfx::Device* device, const DialogResourceManager& manager) override;
    bool OnResetDevice() override;
    void OnLostDevice() override;
    void OnDestroyDevice() override;

    // The loaded texture of a manager texture node; null when it is not
    // loaded (yet, or its file could not be read).
    gfx::TexturePtr Texture(int index) const;

private:
    struct TextureSlot {
        std::string fileName;  // the node's name when the slot was filled
        gfx::TexturePtr texture;
    };
    struct FontSlot {
        gfx::FontDesc desc;  // what the device font was made from
        std::unique_ptr<gfx::DeviceFont> font;
    };

    // The texture of a node, loaded on first use (nodes may be added after
    // the device was created).
    const gfx::TexturePtr& TextureFor(int index);
    // The device font of a node, made again when the node's font changed
    // (the dialogs rebuild every font from time to time); null when the
    // node does not exist or its face cannot be opened.
    gfx::DeviceFont* FontFor(int index);
    bool Drawing() const { return sprite_ && sprite_->IsInBegin(); }

    gfx::Device* device_ = nullptr;
    const DialogResourceManager* manager_ = nullptr;
    std::unique_ptr<gfx::Sprite> sprite_;
    std::vector<TextureSlot> textures_;
    std::vector<FontSlot> fonts_;
};

}  // namespace framework
