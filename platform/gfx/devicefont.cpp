#include "platform/gfx/devicefont.h"

#include "platform/gfx/device_cpu.h"

namespace gfx {

Result DeviceFont::Create(const FontDesc& desc, std::string* error, const std::vector<std::string>& folders) {
    std::string why;
    if (!font_.Create(desc, why, folders)) {
        if (error) *error = why;
        return kFail;
    }
    Release();
    return kOk;
}

// Uploads every atlas page that changed since it was last uploaded.
Result DeviceFont::SyncPages() {
    const GlyphAtlas& atlas = font_.Atlas();
    pages_.resize(atlas.PageCount());
    generations_.resize(atlas.PageCount(), 0);
    for (int i = 0; i < atlas.PageCount(); ++i) {
        if (pages_[i] && generations_[i] == atlas.PageGeneration(i)) continue;
        const Image& page = atlas.Page(i);
        if (!pages_[i]) {
            const Result r = device_.CreateTexture(page.width, page.height, 1, 0, Format::A8R8G8B8,
                                                   Pool::Managed, &pages_[i]);
            if (Failed(r)) return r;
        }
        const Result r = CopyImageToLevel(page, *pages_[i], 0);
        if (Failed(r)) return r;
        generations_[i] = atlas.PageGeneration(i);
    }
    return kOk;
}

int DeviceFont::DrawText(Sprite* sprite, std::string_view text, int count, Rect* rect, std::uint32_t format,
                         Color color) {
    if (!font_.IsValid()) return 0;
    if (count >= 0 && static_cast<std::size_t>(count) < text.size()) text = text.substr(0, count);
    if (format & DT_CALCRECT) {
        if (!rect) return 0;
        return font_.CalcRect(text, *rect, format);
    }
    Rect whole{};
    if (!rect) format = (format | DT_NOCLIP) & ~DT_WORDBREAK;
    const TextLayout layout = font_.Layout(text, rect ? *rect : whole, format, color);
    if (Failed(SyncPages())) return 0;

    const bool ownPass = !sprite || !sprite->IsInBegin();
    if (ownPass) {
        if (!sprite_) sprite_ = std::make_unique<Sprite>(device_);
        sprite = sprite_.get();
        sprite->Begin(SpriteFlag::AlphaBlend);
    }
    for (const GlyphQuad& q : layout.quads) {
        if (q.page < 0 || q.page >= static_cast<int>(pages_.size())) continue;
        sprite->DrawQuad(pages_[q.page], q.left, q.top, q.right, q.bottom, 0.0f, q.u0, q.v0, q.u1, q.v1,
                         layout.colour);
    }
    if (ownPass && Failed(sprite->End())) return 0;
    return layout.height;
}

void DeviceFont::OnLostDevice() {
    if (sprite_) sprite_->OnLostDevice();
}

void DeviceFont::Release() {
    pages_.clear();
    generations_.clear();
    sprite_.reset();
}

}  // namespace gfx
