// CPU-side resources shared by the device implementations: vertex and index
// buffers live in CPU memory (the OpenGL device draws them from there), and a
// texture keeps a CPU copy of every level so LockRect is a plain pointer. A
// device derives from these to hand the pixels to its renderer on unlock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/resample.h"

namespace gfx {

// Bytes of memory behind a locked range, shared by both buffer kinds.
class CpuBufferStore {
public:
    CpuBufferStore(int size, std::uint32_t usage) : bytes_(static_cast<std::size_t>(size)), usage_(usage) {}

    Result Lock(int offset, int size, void** data) {
        if (!data || locked_ || offset < 0 || size < 0 || offset > Size()) return kInvalidCall;
        if (size == 0) size = Size() - offset;
        if (size > Size() - offset) return kInvalidCall;
        locked_ = true;
        *data = bytes_.data() + offset;
        return kOk;
    }
    Result Unlock() {
        if (!locked_) return kInvalidCall;
        locked_ = false;
        return kOk;
    }
    int Size() const { return static_cast<int>(bytes_.size()); }
    std::uint32_t Usage() const { return usage_; }
    bool IsLocked() const { return locked_; }
    const std::uint8_t* Data() const { return bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t usage_;
    bool locked_ = false;
};

// The members vertex and index buffers share: CPU storage, locking and the
// device that made them.
template <typename Interface>
class CpuBuffer : public Interface {
public:
    CpuBuffer(const void* owner, int size, std::uint32_t usage) : owner_(owner), store_(size, usage) {}
    int Size() const override { return store_.Size(); }
    std::uint32_t Usage() const override { return store_.Usage(); }
    Result Lock(int offset, int size, void** data, std::uint32_t) override {
        return store_.Lock(offset, size, data);
    }
    Result Unlock() override { return store_.Unlock(); }
    const std::uint8_t* Data() const { return store_.Data(); }
    const void* Owner() const { return owner_; }

private:
    const void* owner_;
    CpuBufferStore store_;
};

class CpuVertexBuffer : public CpuBuffer<VertexBuffer> {
public:
    CpuVertexBuffer(const void* owner, int size, std::uint32_t usage, std::uint32_t fvf)
        : CpuBuffer(owner, size, usage), fvf_(fvf) {}
    std::uint32_t Fvf() const override { return fvf_; }

private:
    std::uint32_t fvf_;
};

class CpuIndexBuffer : public CpuBuffer<IndexBuffer> {
public:
    CpuIndexBuffer(const void* owner, int size, std::uint32_t usage, Format format)
        : CpuBuffer(owner, size, usage), format_(format) {}
    Format IndexFormat() const override { return format_; }

private:
    Format format_;
};

inline bool IsTextureFormat(Format f) {
    return f == Format::A8R8G8B8 || f == Format::X8R8G8B8 || f == Format::R5G6B5 || f == Format::A8;
}

class CpuTexture;

// A level of a texture seen as a surface; it keeps its texture alive.
class TextureLevelSurface : public Surface {
public:
    TextureLevelSurface(std::shared_ptr<CpuTexture> texture, int level)
        : texture_(std::move(texture)), level_(level) {}
    SurfaceDesc Desc() const override;
    CpuTexture& GetTexture() const { return *texture_; }
    int Level() const { return level_; }

private:
    std::shared_ptr<CpuTexture> texture_;
    int level_;
};

class CpuTexture : public Texture, public std::enable_shared_from_this<CpuTexture> {
public:
    CpuTexture(const void* owner, int width, int height, int levels, std::uint32_t usage, Format format,
               Pool pool)
        : owner_(owner), usage_(usage), pool_(pool) {
        if (levels <= 0) levels = MipLevelCount(width, height);
        levels = std::min(levels, MipLevelCount(width, height));
        for (int i = 0; i < levels; ++i) {
            levels_.emplace_back(IsRenderTarget() ? Image{} : Image(width, height, format));
            sizes_.push_back({width, height});
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        }
        format_ = format;
        locked_.assign(levels_.size(), false);
    }

    int LevelCount() const override { return static_cast<int>(levels_.size()); }
    std::uint32_t Usage() const override { return usage_; }
    Pool GetPool() const override { return pool_; }
    Format GetFormat() const { return format_; }
    bool IsRenderTarget() const { return (usage_ & Usage::RenderTarget) != 0; }
    int Width(int level) const { return sizes_[level].first; }
    int Height(int level) const { return sizes_[level].second; }
    const void* Owner() const { return owner_; }
    // The CPU copy of a level (empty for render-target textures).
    const Image& LevelImage(int level) const { return levels_[level]; }

    Result GetLevelDesc(int level, SurfaceDesc* desc) const override {
        if (!desc || level < 0 || level >= LevelCount()) return kInvalidCall;
        *desc = {format_, usage_, pool_, Width(level), Height(level)};
        return kOk;
    }

    Result LockRect(int level, LockedRect* locked, const Rect* rect, std::uint32_t) override {
        if (!locked || level < 0 || level >= LevelCount() || IsRenderTarget() || locked_[level])
            return kInvalidCall;
        Image& image = levels_[level];
        Rect r = rect ? *rect : Rect{0, 0, image.width, image.height};
        if (r.left < 0 || r.top < 0 || r.right > image.width || r.bottom > image.height ||
            r.left >= r.right || r.top >= r.bottom)
            return kInvalidCall;
        locked_[level] = true;
        locked->pitch = image.pitch;
        locked->bits = image.Row(r.top) + r.left * BytesPerPixel(format_);
        return kOk;
    }

    Result UnlockRect(int level) override {
        if (level < 0 || level >= LevelCount() || !locked_[level]) return kInvalidCall;
        locked_[level] = false;
        Upload(level);
        return kOk;
    }

    void GenerateMipSubLevels() override {
        if (IsRenderTarget()) return GenerateRenderTargetMips();
        for (int level = 1; level < LevelCount(); ++level) {
            LoadImageFromImage(levels_[level], nullptr, levels_[level - 1], nullptr, Filter::Box);
            Upload(level);
        }
    }

    SurfacePtr GetSurfaceLevel(int level) override {
        if (level < 0 || level >= LevelCount()) return nullptr;
        return std::make_shared<TextureLevelSurface>(shared_from_this(), level);
    }

protected:
    // Hands a level's CPU copy to the renderer.
    virtual void Upload(int) {}
    virtual void GenerateRenderTargetMips() {}

private:
    const void* owner_;
    std::uint32_t usage_;
    Pool pool_;
    Format format_ = Format::Unknown;
    std::vector<Image> levels_;
    std::vector<std::pair<int, int>> sizes_;
    std::vector<bool> locked_;
};

inline SurfaceDesc TextureLevelSurface::Desc() const {
    SurfaceDesc d;
    texture_->GetLevelDesc(level_, &d);
    return d;
}

// Whether an image can be copied as is into a surface of this description.
inline bool SameLayout(const Image& image, const SurfaceDesc& desc) {
    auto is32 = [](Format f) { return f == Format::A8R8G8B8 || f == Format::X8R8G8B8; };
    return image.width == desc.width && image.height == desc.height &&
           (image.format == desc.format || (is32(image.format) && is32(desc.format))) &&
           image.pixels.size() >= static_cast<std::size_t>(image.pitch) * image.height;
}

// Copies an image into a lockable texture level (through its lock, so the
// device receives the pixels on unlock).
inline Result CopyImageToLevel(const Image& image, Texture& texture, int level) {
    LockedRect locked;
    const Result r = texture.LockRect(level, &locked, nullptr, 0);
    if (Failed(r)) return r;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * BytesPerPixel(image.format);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + static_cast<std::size_t>(y) * locked.pitch,
                    image.Row(y), rowBytes);
    return texture.UnlockRect(level);
}

// A surface with no pixels the CPU can see: the back buffer or a depth
// surface. Its size may change (the back buffer on Resize).
class PlainSurface : public Surface {
public:
    PlainSurface(const void* owner, SurfaceDesc desc) : owner_(owner), desc_(desc) {}
    SurfaceDesc Desc() const override { return desc_; }
    void SetSize(int width, int height) {
        desc_.width = width;
        desc_.height = height;
    }
    const void* Owner() const { return owner_; }

private:
    const void* owner_;
    SurfaceDesc desc_;
};

}  // namespace gfx
