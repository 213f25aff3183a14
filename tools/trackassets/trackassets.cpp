#include "tools/trackassets/trackassets.h"

#include <functional>

#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "tools/trackassets/gates.h"
#include "tools/trackassets/models.h"
#include "tools/trackassets/textures.h"

namespace tools {

namespace {

struct Asset {
    const char* file;
    std::function<bool(const std::string& path, std::string& error)> write;
};

Asset Model(const char* file, std::function<std::vector<ModelFrame>()> make) {
    return {file, [make](const std::string& path, std::string& error) {
                if (platform::WriteFileAtomic(path, WriteXText(make()))) return true;
                error = "cannot write " + path;
                return false;
            }};
}

Asset Picture(const char* file, gfx::Image (*paint)(), gfx::ImageFileType type) {
    return {file, [paint, type](const std::string& path, std::string& error) {
                std::string why;
                if (gfx::SaveImageToFile(path, paint(), type, &why)) return true;
                error = path + ": " + why;
                return false;
            }};
}

std::vector<Asset> Assets() {
    using gfx::ImageFileType;
    // The sky mesh names its textures sky41.png (cap) and sky40.png (band).
    // A track hands the mesh its own two sky pictures under those names; the
    // PNG copies let the mesh find the default pictures when loaded alone.
    std::vector<Asset> assets;
    for (const GateModel& gate : kGateModels)
        assets.push_back(Model(gate.file, [width = gate.roadWidth] { return MakeGateModel(width); }));
    std::vector<Asset> rest = {
        Picture("models/gates/textures/checker.png", PaintCheckerTexture, ImageFileType::Png),
        Model("models/course/post.x", MakeEdgePostModel),
        Model("models/course/tyres.x", MakeTyreStackModel),
        Picture("models/course/textures/markers.png", PaintMarkerTexture, ImageFileType::Png),
        Model("models/sky/sky.x", MakeSkyModel),
        Model("models/arrow/arrow.x", MakeArrowModel),
        Picture("models/sky/textures/sky00.jpg", PaintSkyTexture, ImageFileType::Jpg),
        Picture("models/sky/textures/sky01.jpg", PaintHorizonTexture, ImageFileType::Jpg),
        Picture("models/sky/textures/sky41.png", PaintSkyTexture, ImageFileType::Png),
        Picture("models/sky/textures/sky40.png", PaintHorizonTexture, ImageFileType::Png),
        Picture("textures/detail.jpg", PaintDetailTexture, ImageFileType::Jpg),
        Picture("textures/zandrift1.jpg", PaintSplashTexture, ImageFileType::Jpg)};
    assets.insert(assets.end(), rest.begin(), rest.end());
    return assets;
}

}  // namespace

std::vector<std::string> TrackAssetFiles() {
    std::vector<std::string> files;
    for (const Asset& asset : Assets())
        files.emplace_back(asset.file);
    return files;
}

bool WriteTrackAssets(std::string_view folder, std::string& error) {
    for (const Asset& asset : Assets()) {
        const std::string path = std::string(folder) + "/" + asset.file;
        const std::string parent = path.substr(0, path.rfind('/'));
        if (!platform::MakeDirectories(parent)) {
            error = "cannot create the folder " + parent;
            return false;
        }
        if (!asset.write(path, error)) return false;
    }
    return true;
}

}  // namespace tools
