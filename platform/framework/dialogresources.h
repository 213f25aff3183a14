// The resources every dialog shares: fonts (face, height, weight, italic),
// the names of the dialog textures, the renderer that draws them, and the
// keyboard focus, of which there is one across all dialogs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/font.h"

namespace gfx {
class Device;
}

namespace framework {

class Control;
class DialogRenderer;

// Longest face name kept (and compared) in characters.
inline constexpr std::size_t kMaxFaceNameLength = 259;

struct FontNode {
    std::string faceName;
    int height = 0;
    int weight = 0;
    bool italic = false;
    std::unique_ptr<gfx::Font> font;  // created while a device is set

    // Same face (ignoring case), height, weight and italic flag.
    bool Matches(std::string_view face, int h, int w, bool i) const;
};

struct TextureNode {
    std::string fileName;  // as the program names it ("UI\\Controls.png")
};

class DialogResourceManager {
public:
    DialogResourceManager() = default;
    ~DialogResourceManager();
    DialogResourceManager(const DialogResourceManager&) = delete;
    DialogResourceManager& operator=(const DialogResourceManager&) = delete;

    // The renderer that draws every dialog of this manager (not owned; none:
    // dialogs draw nothing).
    void SetRenderer(DialogRenderer* renderer) { renderer_ = renderer; }
    DialogRenderer* Renderer() const { return renderer_; }

    // Index of the matching font node; a new node otherwise, whose font is
    // created at once when a device is set.
    int AddFont(std::string_view faceName, int height, int weight, bool italic);
    // Index of the texture node with that file name (ignoring case); a new
    // node otherwise.
    int AddTexture(std::string_view fileName);

    // nullptr when the index is out of range.
    const FontNode* GetFontNode(int index) const;
    const TextureNode* GetTextureNode(int index) const;
    int FontCount() const { return static_cast<int>(fonts_.size()); }
    int TextureCount() const { return static_cast<int>(textures_.size()); }

    // (Re)creates the font of a node; false (reported to the debug log) when
    // its face cannot be opened.
    bool CreateFont(int index);
    // Deletes every font node.
    void ClearFontCache();

    // Device lifetime. With `fontsOnly` only the fonts are handled; the
    // renderer's textures and sprite are left alone. OnCreateDevice stores
    // the device and stops at the first failure.
    bool OnCreateDevice(gfx::Device* device, bool fontsOnly = false);
    bool OnResetDevice(bool fontsOnly = false);
    void OnLostDevice(bool fontsOnly = false);
    void OnDestroyDevice(bool fontsOnly = false);
    gfx::Device* GetDevice() const { return device_; }
    bool HasDevice() const { return deviceSet_; }

    // Folders searched for font files (tests point this at their own).
    void SetFontFolders(std::vector<std::string> folders) { fontFolders_ = std::move(folders); }

    // The control that has the keyboard focus, in whichever dialog.
    Control* FocusedControl() const { return focus_; }

    // Asks every dialog to reset its controls' look and focus before it
    // next draws (after the dialogs were out of sight for a while).
    void RequestRefresh() { ++refreshGeneration_; }
    unsigned RefreshGeneration() const { return refreshGeneration_; }

    // Whether Shift is held, from the key messages the dialogs saw.
    bool ShiftDown() const { return shiftDown_; }

    // Text cut or copied in the dialogs: the system clipboard while SDL's
    // video is up, otherwise kept here.
    void SetClipboardText(std::string_view text);
    std::string GetClipboardText() const;

private:
    friend class Dialog;

    gfx::Device* device_ = nullptr;
    bool deviceSet_ = false;
    DialogRenderer* renderer_ = nullptr;
    std::vector<FontNode> fonts_;
    std::vector<TextureNode> textures_;
    std::vector<std::string> fontFolders_ = gfx::DefaultFontFolders();
    Control* focus_ = nullptr;
    unsigned refreshGeneration_ = 0;
    bool shiftDown_ = false;
    std::string clipboard_;
};

}  // namespace framework
