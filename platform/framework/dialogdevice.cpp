#include "platform/framework/dialogdevice.h"

#include "platform/core/log.h"
#include "platform/framework/dialogresources.h"
#include "platform/gfx/texturefile.h"

namespace framework {

namespace {

bool SameDesc(const gfx::FontDesc& a, const gfx::FontDesc& b) {
    return a.faceName == b.faceName && a.height == b.height && a.weight == b.weight && a.italic == b.italic;
}

// The control texture is drawn texel for texel: one level, its own size, no
// filtering on load.
gfx::TextureLoadParams DialogTextureParams() {
    gfx::TextureLoadParams params;
    params.width = gfx::kDefaultNonPow2;
    params.height = gfx::kDefaultNonPow2;
    params.mipLevels = 1;
    params.filter = gfx::kFilterNone;
    return params;
}

}  // namespace

DeviceDialogRenderer::~DeviceDialogRenderer() {
    OnDestroyDevice();
}

bool DeviceDialogRenderer::OnCreateDevice(gfx::Device* device, const DialogResourceManager& manager) {
    OnDestroyDevice();
    if (!device) return false;
    device_ = device;
    manager_ = &manager;
    sprite_ = std::make_unique<gfx::Sprite>(*device);
    for (int i = 0; i < manager.TextureCount(); ++i)
        TextureFor(i);
    return true;
}

bool DeviceDialogRenderer::OnResetDevice() {
    // Textures are managed and glyph pages survive a reset: nothing to make.
    return device_ != nullptr;
}

void DeviceDialogRenderer::OnLostDevice() {
    if (sprite_) sprite_->OnLostDevice();
    for (FontSlot& slot : fonts_) {
        if (slot.font) slot.font->OnLostDevice();
    }
}

void DeviceDialogRenderer::OnDestroyDevice() {
    if (sprite_ && sprite_->IsInBegin()) sprite_->End();
    fonts_.clear();
    textures_.clear();
    sprite_.reset();
    device_ = nullptr;
    manager_ = nullptr;
}

gfx::TexturePtr DeviceDialogRenderer::Texture(int index) const {
    if (index < 0 || index >= static_cast<int>(textures_.size())) return nullptr;
    return textures_[static_cast<std::size_t>(index)].texture;
}

const gfx::TexturePtr& DeviceDialogRenderer::TextureFor(int index) {
    static const gfx::TexturePtr kNone;
    const TextureNode* node = manager_ ? manager_->GetTextureNode(index) : nullptr;
    if (!node || !device_) return kNone;
    if (static_cast<int>(textures_.size()) <= index) textures_.resize(static_cast<std::size_t>(index) + 1);
    TextureSlot& slot = textures_[static_cast<std::size_t>(index)];
    // A filled slot (loaded or failed) is kept while the node names the same
    // file, so a missing file is reported once.
    if (!slot.fileName.empty() && slot.fileName == node->fileName) return slot.texture;
    slot.fileName = node->fileName;
    slot.texture.reset();
    std::string error;
    if (gfx::Failed(gfx::CreateTextureFromFileEx(*device_, node->fileName, DialogTextureParams(),
                                                 &slot.texture, nullptr, &error))) {
        slot.texture.reset();
        platform::Trace("Dialog texture \"%s\" could not be loaded (%s); controls draw without it.\n",
                        node->fileName.c_str(), error.c_str());
    }
    return slot.texture;
}

gfx::DeviceFont* DeviceDialogRenderer::FontFor(int index) {
    const FontNode* node = manager_ ? manager_->GetFontNode(index) : nullptr;
    if (!node || !device_) return nullptr;
    const gfx::FontDesc desc{node->faceName, node->height, node->weight, node->italic};
    if (static_cast<int>(fonts_.size()) <= index) fonts_.resize(static_cast<std::size_t>(index) + 1);
    FontSlot& slot = fonts_[static_cast<std::size_t>(index)];
    if (slot.font && SameDesc(slot.desc, desc)) return slot.font->IsValid() ? slot.font.get() : nullptr;
    slot.desc = desc;
    slot.font = std::make_unique<gfx::DeviceFont>(*device_);
    std::string error;
    if (gfx::Failed(slot.font->Create(desc, &error)))
        platform::Trace("Dialog font \"%s\" %d could not be opened: %s\n", desc.faceName.c_str(), desc.height,
                        error.c_str());
    return slot.font->IsValid() ? slot.font.get() : nullptr;
}

void DeviceDialogRenderer::Begin() {
    if (!sprite_ || sprite_->IsInBegin()) return;
    sprite_->Begin(gfx::SpriteFlag::AlphaBlend);
}

void DeviceDialogRenderer::End() {
    if (Drawing()) sprite_->End();
}

void DeviceDialogRenderer::DrawSprite(int texture, const gfx::Rect& source, const gfx::Rect& destination,
                                      std::uint32_t colour) {
    if (!Drawing() || source.Width() <= 0 || source.Height() <= 0) return;
    const gfx::TexturePtr& image = TextureFor(texture);
    if (!image) return;
    gfx::SurfaceDesc desc;
    if (gfx::Failed(image->GetLevelDesc(0, &desc)) || desc.width <= 0 || desc.height <= 0) return;
    const float w = static_cast<float>(desc.width), h = static_cast<float>(desc.height);
    // Stretched over the destination: the quad gives both rectangles at once.
    sprite_->DrawQuad(image, static_cast<float>(destination.left), static_cast<float>(destination.top),
                      static_cast<float>(destination.right), static_cast<float>(destination.bottom), 0.0f,
                      static_cast<float>(source.left) / w, static_cast<float>(source.top) / h,
                      static_cast<float>(source.right) / w, static_cast<float>(source.bottom) / h, colour);
}

void DeviceDialogRenderer::DrawRect(const gfx::Rect& rect, const CornerColours& colours) {
    if (!Drawing() || rect.Width() <= 0 || rect.Height() <= 0) return;
    // What the batch holds goes first, so the rectangle lands in order. The
    // sprite's states (blending, no depth test) stay set; only the stage
    // takes the vertex colour alone, which the sprite restores at End.
    sprite_->Flush();
    const float l = static_cast<float>(rect.left) - 0.5f, t = static_cast<float>(rect.top) - 0.5f;
    const float r = static_cast<float>(rect.right) - 0.5f, b = static_cast<float>(rect.bottom) - 0.5f;
    const gfx::Sprite::Vertex quad[6] = {
        {l, t, 0, 1, colours[0], 0, 0}, {r, t, 0, 1, colours[1], 0, 0}, {r, b, 0, 1, colours[3], 0, 0},
        {r, b, 0, 1, colours[3], 0, 0}, {l, b, 0, 1, colours[2], 0, 0}, {l, t, 0, 1, colours[0], 0, 0},
    };
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, gfx::TextureStageState::ColorOp, gfx::TextureOp::SelectArg2);
    device_->SetTextureStageState(0, gfx::TextureStageState::AlphaOp, gfx::TextureOp::SelectArg2);
    device_->SetFVF(gfx::Sprite::kFvf);
    device_->DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, 2, quad, sizeof(gfx::Sprite::Vertex));
}

void DeviceDialogRenderer::DrawText(int font, std::string_view text, const gfx::Rect& rect,
                                    std::uint32_t format, std::uint32_t colour) {
    if (!Drawing()) return;
    gfx::DeviceFont* deviceFont = FontFor(font);
    if (!deviceFont) return;
    gfx::Rect area = rect;
    deviceFont->DrawText(sprite_.get(), text, -1, &area, format & ~gfx::DT_CALCRECT, colour);
}

int DeviceDialogRenderer::CalcTextRect(int font, std::string_view text, gfx::Rect& rect,
                                       std::uint32_t format) {
    const FontNode* node = manager_ ? manager_->GetFontNode(font) : nullptr;
    if (node && node->font) return node->font->CalcRect(text, rect, format);
    gfx::DeviceFont* deviceFont = FontFor(font);
    return deviceFont ? deviceFont->GetFont().CalcRect(text, rect, format) : 0;
}

}  // namespace framework
