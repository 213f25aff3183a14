#include "Zandrift/scene/matting.h"

#include "Neural/diagnostics.h"
#include "platform/core/messages.h"
#include "platform/gfx/resample.h"
#include "platform/gfx/texturefile.h"

namespace {

std::uint32_t ChannelByte(double c) {
    if (c >= 1.0) return 255;
    if (c > 0.0) return static_cast<std::uint32_t>(c * 255.0 + 0.5);
    return 0;
}

double Channel(std::uint32_t argb, int shift) {
    return static_cast<double>((argb >> shift) & 0xFF) / 255.0;
}

void ReportFailure(const char* what, std::string_view path, const std::string& error) {
    std::string text = std::string(what) + " " + std::string(path);
    if (!error.empty()) text += ": " + error;
    DebugTrace("%s\n", text.c_str());
    platform::ShowMessage("Error", text);
}

// Level 0 of the texture, mattened in place.
gfx::Result MatteTexture(gfx::Device& device, const gfx::TexturePtr& texture) {
    const gfx::SurfacePtr level = texture->GetSurfaceLevel(0);
    gfx::Image image;
    gfx::Result result = gfx::ReadSurface(device, level, &image);
    if (gfx::Failed(result)) return result;
    image = gfx::ConvertImage(image, gfx::Format::A8R8G8B8);
    return MatteImage(image) ? gfx::WriteSurface(device, image, level) : gfx::kOk;
}

}  // namespace

bool MatteImage(gfx::Image& image) {
    if (image.format != gfx::Format::A8R8G8B8 || image.Empty()) return false;
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = gfx::ReadARGB(image, x, y);
            const double a = Channel(p, 24);
            red += Channel(p, 16) * a;
            green += Channel(p, 8) * a;
            blue += Channel(p, 0) * a;
            alpha += a;
        }
    }
    if (alpha <= 0.0) return false;
    const std::uint32_t mean =
        ChannelByte(red / alpha) << 16 | ChannelByte(green / alpha) << 8 | ChannelByte(blue / alpha);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if ((gfx::ReadARGB(image, x, y) >> 24) == 0) gfx::WriteARGB(image, x, y, mean);
        }
    }
    return true;
}

std::string MattedFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot < nameStart) dot = path.size();
    return std::string(path.substr(0, dot)) + "_Matted.tga";
}

gfx::Result MakeMattedTexture(gfx::Device& device, std::string_view path) {
    gfx::TextureLoadParams params;
    params.mipLevels = 1;
    params.format = gfx::Format::A8R8G8B8;
    params.pool = gfx::Pool::Managed;
    gfx::TexturePtr texture;
    std::string error;
    gfx::Result result = gfx::CreateTextureFromFileEx(device, path, params, &texture, nullptr, &error);
    if (gfx::Failed(result)) {
        ReportFailure("The texture to matte cannot be read:", path, error);
        return result;
    }
    result = MatteTexture(device, texture);
    if (gfx::Failed(result)) {
        ReportFailure("The texture to matte cannot be locked:", path, "");
        return result;
    }
    const std::string target = MattedFileName(path);
    result = gfx::SaveTextureToFile(device, target, gfx::ImageFileType::Tga, texture, &error);
    if (gfx::Failed(result)) ReportFailure("The matted texture cannot be written:", target, error);
    return result;
}
