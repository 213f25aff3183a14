#include "platform/gfx/texturefile.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/paths.h"
#include "platform/gfx/device_cpu.h"
#include "platform/gfx/resample.h"

namespace gfx {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The resampling filter of a filter argument; nullopt for "none" (copy
// without scaling). False when the number names no filter.
bool ResolveFilter(int argument, Filter fallback, std::optional<Filter>* out) {
    if (argument == kDefault) {
        *out = fallback;
        return true;
    }
    switch (argument & 0xFF) {
        case kFilterNone:
            *out = std::nullopt;
            return true;
        case static_cast<int>(Filter::Point):
        case static_cast<int>(Filter::Linear):
        case static_cast<int>(Filter::Triangle):
        case static_cast<int>(Filter::Box):
            *out = static_cast<Filter>(argument & 0xFF);
            return true;
        default:
            return false;
    }
}

bool InsideImage(const Rect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
           r.top < r.bottom;
}

Image ApplyColorKey(const Image& source, Color key) {
    Image image = ConvertImage(source, Format::A8R8G8B8);
    if (key == 0) return image;
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.Row(y));
        for (int x = 0; x < image.width; ++x)
            if (row[x] == key) row[x] = 0;
    }
    return image;
}

// Copies the source rectangle into the destination rectangle, scaled with
// the filter, or unscaled (top-left aligned, the uncovered part transparent
// black) without one.
void Blit(Image& destination, const Rect& dr, const Image& source, const Rect& sr,
          const std::optional<Filter>& filter) {
    if (filter) {
        LoadImageFromImage(destination, &dr, source, &sr, *filter);
        return;
    }
    for (int y = 0; y < dr.Height(); ++y) {
        for (int x = 0; x < dr.Width(); ++x) {
            const bool covered = x < sr.Width() && y < sr.Height();
            WriteARGB(destination, dr.left + x, dr.top + y,
                      covered ? ReadARGB(source, sr.left + x, sr.top + y) : 0u);
        }
    }
}

Image Scaled(const Image& source, int width, int height, const std::optional<Filter>& filter) {
    Image result(width, height, Format::A8R8G8B8);
    Blit(result, {0, 0, width, height}, source, {0, 0, source.width, source.height}, filter);
    return result;
}

const TextureLevelSurface* AsTextureLevel(const Surface& surface) {
    return dynamic_cast<const TextureLevelSurface*>(&surface);
}

bool IsLockable(const Surface& surface) {
    const TextureLevelSurface* level = AsTextureLevel(surface);
    return level && !level->GetTexture().IsRenderTarget();
}

Result DecodeFile(std::string_view path, Image* image, ImageInfo* info, std::string* error) {
    if (!platform::FileExists(path)) {
        SetError(error, "File " + std::string(path) + " not found");
        return kNotFound;
    }
    std::string why;
    if (!LoadImageFromFile(path, *image, &why, info)) {
        SetError(error, std::string(path) + ": " + why);
        return kInvalidData;
    }
    return kOk;
}

Result DecodeMemory(std::string_view bytes, Image* image, ImageInfo* info, std::string* error) {
    std::string why;
    if (!LoadImageFromMemory(bytes, *image, &why, info)) {
        SetError(error, "image in memory: " + why);
        return kInvalidData;
    }
    return kOk;
}

// Levels below `level0`, each from the one above with the mip filter (the
// box filter halves exactly; the others resample to the halved size).
std::vector<Image> MipChain(const Image& level0, int levelCount, Filter mipFilter) {
    if (mipFilter == Filter::Box) return GenerateMipChain(level0, levelCount);
    std::vector<Image> chain{level0};
    while (static_cast<int>(chain.size()) < levelCount) {
        const Image& above = chain.back();
        chain.push_back(
            ResampleImage(above, std::max(1, above.width / 2), std::max(1, above.height / 2), mipFilter));
    }
    return chain;
}

}  // namespace

// ---- Textures -------------------------------------------------------------------

Result CreateTextureFromImage(Device& device, const Image& image, const TextureLoadParams& params,
                              TexturePtr* out, std::string* error) {
    if (!out || image.Empty() || !IsColorFormat(image.format)) return kInvalidCall;
    std::optional<Filter> filter, mipFilter;
    if (!ResolveFilter(params.filter, Filter::Triangle, &filter) ||
        !ResolveFilter(params.mipFilter, Filter::Box, &mipFilter)) {
        SetError(error, "unknown filter");
        return kInvalidCall;
    }
    const Caps& caps = device.GetCaps();
    const int width = std::min(params.width > 0 ? params.width : image.width, caps.maxTextureWidth);
    const int height = std::min(params.height > 0 ? params.height : image.height, caps.maxTextureHeight);
    const Format format = params.format == Format::Unknown ? Format::A8R8G8B8 : params.format;
    if (!IsTextureFormat(format)) {
        SetError(error, "unsupported texture format");
        return kInvalidCall;
    }
    const int levels = params.mipLevels == kFromFile ? 1 : std::max(0, params.mipLevels);

    TexturePtr texture;
    Result r = device.CreateTexture(width, height, levels, params.usage, format, params.pool, &texture);
    if (Failed(r)) {
        SetError(error,
                 "cannot create a texture of " + std::to_string(width) + " x " + std::to_string(height));
        return r;
    }
    const Image level0 = Scaled(ApplyColorKey(image, params.colorKey), width, height, filter);
    const std::vector<Image> chain =
        MipChain(level0, texture->LevelCount(), mipFilter.value_or(Filter::Point));
    for (int level = 0; level < texture->LevelCount(); ++level) {
        r = WriteSurface(device, chain[level], texture->GetSurfaceLevel(level));
        if (Failed(r)) {
            SetError(error, "cannot fill texture level " + std::to_string(level));
            return r;
        }
    }
    *out = std::move(texture);
    return kOk;
}

Result CreateTextureFromFileEx(Device& device, std::string_view path, const TextureLoadParams& params,
                               TexturePtr* out, ImageInfo* info, std::string* error) {
    if (!out) return kInvalidCall;
    Image image;
    const Result r = DecodeFile(path, &image, info, error);
    if (Failed(r)) return r;
    return CreateTextureFromImage(device, image, params, out, error);
}

Result CreateTextureFromFile(Device& device, std::string_view path, TexturePtr* out, std::string* error) {
    return CreateTextureFromFileEx(device, path, TextureLoadParams{}, out, nullptr, error);
}

Result CreateTextureFromFileInMemoryEx(Device& device, std::string_view bytes,
                                       const TextureLoadParams& params, TexturePtr* out, ImageInfo* info,
                                       std::string* error) {
    if (!out) return kInvalidCall;
    Image image;
    const Result r = DecodeMemory(bytes, &image, info, error);
    if (Failed(r)) return r;
    return CreateTextureFromImage(device, image, params, out, error);
}

Result CreateTextureFromFileInMemory(Device& device, std::string_view bytes, TexturePtr* out,
                                     std::string* error) {
    return CreateTextureFromFileInMemoryEx(device, bytes, TextureLoadParams{}, out, nullptr, error);
}

// ---- Surfaces ---------------------------------------------------------------------

Result ReadSurface(Device& device, const SurfacePtr& surface, Image* out) {
    if (!surface || !out) return kInvalidCall;
    if (IsLockable(*surface)) {
        const TextureLevelSurface& level = *AsTextureLevel(*surface);
        *out = level.GetTexture().LevelImage(level.Level());
        return kOk;
    }
    return device.GetRenderTargetData(surface, out);
}

Result WriteSurface(Device& device, const Image& image, const SurfacePtr& surface) {
    if (!surface || !IsColorFormat(image.format)) return kInvalidCall;
    const SurfaceDesc desc = surface->Desc();
    if (image.width != desc.width || image.height != desc.height) return kInvalidCall;
    if (IsLockable(*surface)) {
        const TextureLevelSurface& level = *AsTextureLevel(*surface);
        return CopyImageToLevel(ConvertImage(image, desc.format), level.GetTexture(), level.Level());
    }
    const bool is32 = image.format == Format::A8R8G8B8 || image.format == Format::X8R8G8B8;
    return device.UpdateSurface(is32 ? image : ConvertImage(image, Format::A8R8G8B8), surface);
}

Result LoadSurfaceFromImage(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                            const Image& source, const Rect* sourceRect, int filterArgument, Color colorKey) {
    if (!destination || source.Empty() || !IsColorFormat(source.format)) return kInvalidCall;
    std::optional<Filter> filter;
    if (!ResolveFilter(filterArgument, Filter::Triangle, &filter)) return kInvalidCall;
    const SurfaceDesc desc = destination->Desc();
    const Rect dr = destinationRect ? *destinationRect : Rect{0, 0, desc.width, desc.height};
    const Rect sr = sourceRect ? *sourceRect : Rect{0, 0, source.width, source.height};
    if (!InsideImage(dr, desc.width, desc.height) || !InsideImage(sr, source.width, source.height))
        return kInvalidCall;

    Image target;
    Result r = ReadSurface(device, destination, &target);
    if (Failed(r)) return r;
    Blit(target, dr, ApplyColorKey(source, colorKey), sr, filter);
    return WriteSurface(device, target, destination);
}

Result LoadSurfaceFromSurface(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                              const SurfacePtr& source, const Rect* sourceRect, int filter, Color colorKey) {
    Image image;
    const Result r = ReadSurface(device, source, &image);
    if (Failed(r)) return r;
    return LoadSurfaceFromImage(device, destination, destinationRect, image, sourceRect, filter, colorKey);
}

Result LoadSurfaceFromFile(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                           std::string_view path, const Rect* sourceRect, int filter, Color colorKey,
                           ImageInfo* info, std::string* error) {
    Image image;
    const Result r = DecodeFile(path, &image, info, error);
    if (Failed(r)) return r;
    return LoadSurfaceFromImage(device, destination, destinationRect, image, sourceRect, filter, colorKey);
}

Result LoadSurfaceFromFileInMemory(Device& device, const SurfacePtr& destination, const Rect* destinationRect,
                                   std::string_view bytes, const Rect* sourceRect, int filter, Color colorKey,
                                   ImageInfo* info, std::string* error) {
    Image image;
    const Result r = DecodeMemory(bytes, &image, info, error);
    if (Failed(r)) return r;
    return LoadSurfaceFromImage(device, destination, destinationRect, image, sourceRect, filter, colorKey);
}

// ---- Saving -------------------------------------------------------------------------

namespace {

Result ReadRect(Device& device, const SurfacePtr& surface, const Rect* sourceRect, Image* out) {
    Image whole;
    const Result r = ReadSurface(device, surface, &whole);
    if (Failed(r)) return r;
    if (!sourceRect) {
        *out = std::move(whole);
        return kOk;
    }
    if (!InsideImage(*sourceRect, whole.width, whole.height)) return kInvalidCall;
    Image part(sourceRect->Width(), sourceRect->Height(), whole.format);
    LoadImageFromImage(part, nullptr, whole, sourceRect, Filter::Point);
    *out = std::move(part);
    return kOk;
}

Result LevelZero(const TexturePtr& texture, SurfacePtr* out) {
    if (!texture) return kInvalidCall;
    *out = texture->GetSurfaceLevel(0);
    return *out ? kOk : kInvalidCall;
}

}  // namespace

Result SaveSurfaceToFile(Device& device, std::string_view path, ImageFileType type, const SurfacePtr& surface,
                         const Rect* sourceRect, std::string* error) {
    Image image;
    const Result r = ReadRect(device, surface, sourceRect, &image);
    if (Failed(r)) {
        SetError(error, "cannot read the surface to save " + std::string(path));
        return r;
    }
    std::string why;
    if (!SaveImageToFile(path, image, type, &why)) {
        SetError(error, std::string(path) + ": " + why);
        return kFail;
    }
    return kOk;
}

Result SaveTextureToFile(Device& device, std::string_view path, ImageFileType type, const TexturePtr& texture,
                         std::string* error) {
    SurfacePtr level;
    const Result r = LevelZero(texture, &level);
    return Failed(r) ? r : SaveSurfaceToFile(device, path, type, level, nullptr, error);
}

Result SaveTextureToFileInMemory(Device& device, ImageFileType type, const TexturePtr& texture,
                                 std::string* bytes, std::string* error) {
    SurfacePtr level;
    Result r = LevelZero(texture, &level);
    if (Failed(r) || !bytes) return kInvalidCall;
    Image image;
    r = ReadSurface(device, level, &image);
    if (Failed(r)) return r;
    std::string why;
    if (!SaveImageToMemory(image, type, *bytes, &why)) {
        SetError(error, why);
        return kFail;
    }
    return kOk;
}

}  // namespace gfx
