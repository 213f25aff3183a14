#include "Zandrift/scene/texturemanager.h"

#include <algorithm>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/textcut.h"
#include "platform/core/text.h"

std::string CTextureManager::NameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(FirstUtf8Characters(name, STextureEntry::kMaxNameCharacters));
}

void CTextureManager::Init() {
    m_Entries.clear();
    m_Entries.reserve(kGrowBy);
    m_bInitialised = true;
}

void CTextureManager::Release() {
    DumpNames();
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_bInitialised = false;
}

void CTextureManager::AddTexture(std::string_view path, const gfx::TexturePtr& texture) {
    if (!texture) return;
    STextureEntry entry{NameOf(path), texture, 1};
    const auto free =
        std::find_if(m_Entries.begin(), m_Entries.end(), [](const STextureEntry& e) { return !e.texture; });
    if (free != m_Entries.end()) {
        *free = std::move(entry);
    } else {
        if (m_Entries.size() == m_Entries.capacity()) m_Entries.reserve(m_Entries.size() + kGrowBy);
        m_Entries.push_back(std::move(entry));
    }
    const std::string text(path);
    DebugTrace("Adding texture %s.\n", text.c_str());
}

gfx::TexturePtr CTextureManager::GetTexture(std::string_view path) const {
    const std::string name = NameOf(path);
    for (const STextureEntry& entry : m_Entries) {
        if (entry.texture && platform::EqualsNoCase(entry.name, name)) {
            const std::string text(path);
            DebugTrace("Getting texture %s.\n", text.c_str());
            return entry.texture;
        }
    }
    return nullptr;
}

void CTextureManager::AddRef(const gfx::Texture* texture) {
    if (!texture) return;
    for (STextureEntry& entry : m_Entries) {
        if (entry.texture.get() == texture) ++entry.count;
    }
}

void CTextureManager::ReleaseTexture(const gfx::Texture* texture) {
    if (!texture) return;
    for (STextureEntry& entry : m_Entries) {
        if (entry.texture.get() != texture || --entry.count > 0) continue;
        DebugTrace("Reseting texture %s.\n", entry.name.c_str());
        entry = STextureEntry{};
    }
}

int CTextureManager::GetRefCount(const gfx::Texture* texture) const {
    if (!texture) return 0;
    for (const STextureEntry& entry : m_Entries) {
        if (entry.texture.get() == texture) return entry.count;
    }
    return 0;
}

void CTextureManager::DumpNames() const {
    for (const STextureEntry& entry : m_Entries) {
        if (!entry.name.empty()) DebugTrace("%s\n", entry.name.c_str());
    }
}
