// The application's texture cache: textures loaded from files are registered
// under the file-name part of their path (no folder, no extension, at most
// 15 characters), found again by that name case-insensitively, and counted
// by their users. A texture whose count falls to 0 leaves the cache.
//
// Names are an asset rule: two files whose names agree in their first 15
// characters apart from case (Rock.dds and rock.png, or names that differ
// only in their folder) share one cache name, and a lookup finds the first
// of them in the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device.h"

struct STextureEntry {
    static constexpr int kMaxNameCharacters = 15;

    std::string name;  // empty while the entry is free
    gfx::TexturePtr texture;
    int count = 0;
};

class CTextureManager {
public:
    // The cache name of a path: its file name without extension, cut to 15
    // characters (never inside a UTF-8 sequence).
    static std::string NameOf(std::string_view path);

    // Empties the cache and reserves room for 2048 entries.
    void Init();
    // Writes the names into the log, then empties the cache.
    void Release();
    bool IsInitialised() const { return m_bInitialised; }

    // Registers the texture with a count of 1 in the first free entry (or a
    // new one at the end). A null texture is ignored.
    void AddTexture(std::string_view path, const gfx::TexturePtr& texture);
    // The texture of the first entry whose name matches the path's, or null.
    gfx::TexturePtr GetTexture(std::string_view path) const;
    // Adds 1 to the count of every entry holding the texture.
    void AddRef(const gfx::Texture* texture);
    // Takes 1 from the count of every entry holding the texture; an entry
    // reaching 0 is freed (the cache lets go of its handle).
    void ReleaseTexture(const gfx::Texture* texture);
    // The count of the first entry holding the texture, 0 when none does.
    int GetRefCount(const gfx::Texture* texture) const;
    // Every name in use through the log, one a line.
    void DumpNames() const;

    const std::vector<STextureEntry>& Entries() const { return m_Entries; }

private:
    static constexpr std::size_t kGrowBy = 2048;

    bool m_bInitialised = false;
    std::vector<STextureEntry> m_Entries;
};
