#include "platform/framework/dialogresources.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/framework/dialogrenderer.h"

namespace framework {

namespace {

std::string_view CutFaceName(std::string_view face) {
    return face.substr(0, std::min(face.size(), kMaxFaceNameLength));
}

}  // namespace

bool FontNode::Matches(std::string_view face, int h, int w, bool i) const {
    return height == h && weight == w && italic == i &&
           platform::EqualsNoCase(CutFaceName(faceName), CutFaceName(face));
}

DialogResourceManager::~DialogResourceManager() = default;

int DialogResourceManager::AddFont(std::string_view faceName, int height, int weight, bool italic) {
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].Matches(faceName, height, weight, italic)) return static_cast<int>(i);
    }
    FontNode node;
    node.faceName = std::string(CutFaceName(faceName));
    node.height = height;
    node.weight = weight;
    node.italic = italic;
    fonts_.push_back(std::move(node));
    const int index = static_cast<int>(fonts_.size()) - 1;
    if (deviceSet_) CreateFont(index);
    return index;
}

int DialogResourceManager::AddTexture(std::string_view fileName) {
    for (std::size_t i = 0; i < textures_.size(); ++i) {
        if (platform::EqualsNoCase(textures_[i].fileName, fileName)) return static_cast<int>(i);
    }
    textures_.push_back({std::string(fileName)});
    return static_cast<int>(textures_.size()) - 1;
}

const FontNode* DialogResourceManager::GetFontNode(int index) const {
    if (index < 0 || index >= FontCount()) return nullptr;
    return &fonts_[static_cast<std::size_t>(index)];
}

const TextureNode* DialogResourceManager::GetTextureNode(int index) const {
    if (index < 0 || index >= TextureCount()) return nullptr;
    return &textures_[static_cast<std::size_t>(index)];
}

bool DialogResourceManager::CreateFont(int index) {
    if (index < 0 || index >= FontCount()) return false;
    FontNode& node = fonts_[static_cast<std::size_t>(index)];
    node.font.reset();
    auto font = std::make_unique<gfx::Font>();
    std::string error;
    if (!font->Create({node.faceName, node.height, node.weight, node.italic}, error, fontFolders_)) {
        platform::Trace("Dialog font \"%s\" %d could not be created: %s\n", node.faceName.c_str(),
                        node.height, error.c_str());
        return false;
    }
    node.font = std::move(font);
    return true;
}

void DialogResourceManager::ClearFontCache() {
    fonts_.clear();
}

bool DialogResourceManager::OnCreateDevice(gfx::Device* device, bool fontsOnly) {
    device_ = device;
    deviceSet_ = true;
    for (int i = 0; i < FontCount(); ++i) {
        if (!CreateFont(i)) return false;
    }
    if (fontsOnly || !renderer_) return true;
    return renderer_->OnCreateDevice(device, *this);
}

bool DialogResourceManager::OnResetDevice(bool fontsOnly) {
    // Fonts live in CPU memory: nothing of theirs is lost with the device.
    if (fontsOnly || !renderer_) return true;
    return renderer_->OnResetDevice();
}

void DialogResourceManager::OnLostDevice(bool fontsOnly) {
    if (!fontsOnly && renderer_) renderer_->OnLostDevice();
}

void DialogResourceManager::OnDestroyDevice(bool fontsOnly) {
    for (FontNode& node : fonts_)
        node.font.reset();
    if (fontsOnly) return;
    if (renderer_) renderer_->OnDestroyDevice();
    device_ = nullptr;
    deviceSet_ = false;
}

namespace {

bool SystemClipboard() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

void DialogResourceManager::SetClipboardText(std::string_view text) {
    clipboard_.assign(text);
    if (SystemClipboard()) SDL_SetClipboardText(clipboard_.c_str());
}

std::string DialogResourceManager::GetClipboardText() const {
    if (!SystemClipboard()) return clipboard_;
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

}  // namespace framework
