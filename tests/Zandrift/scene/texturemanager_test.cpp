// The texture cache: names from paths, case-insensitive lookups, counts, and
// free entries reused.
#include "Zandrift/scene/texturemanager.h"

#include <gtest/gtest.h>

#include "platform/gfx/recording.h"

namespace {

class TextureManagerTest : public ::testing::Test {
protected:
    TextureManagerTest() { cache_.Init(); }

    gfx::TexturePtr NewTexture() {
        gfx::TexturePtr texture;
        EXPECT_EQ(device_.CreateTexture(2, 2, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture),
                  gfx::kOk);
        return texture;
    }

    gfx::RecordingDevice device_;
    CTextureManager cache_;
};

TEST(TextureNames, AreTheFileNameWithoutFolderOrExtensionCutTo15Characters) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"textures\\Rock.dds", "Rock"},
        {"models/textures/rock.png", "rock"},
        {"dir.v2/noext", "noext"},
        {"a.b.tga", "a.b"},
        {"abcdefghijklmnopqrst.png", "abcdefghijklmno"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xxxxxxxx.png",  // 8 two-byte + 8
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xxxxxxx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTextureManager::NameOf(c.path), c.name) << c.path;
}

TEST_F(TextureManagerTest, LookupsIgnoreCaseFolderExtensionAndCharactersBeyond15) {
    const gfx::TexturePtr rock = NewTexture(), rock2 = NewTexture(), longName = NewTexture();
    cache_.AddTexture("textures/Rock.dds", rock);
    cache_.AddTexture("rock.png", rock2);  // same name: a second entry, found second
    cache_.AddTexture("abcdefghijklmnopqrst.png", longName);
    EXPECT_EQ(cache_.Entries().size(), 3u);
    EXPECT_EQ(cache_.GetTexture("other\\ROCK.tga"), rock);
    EXPECT_EQ(cache_.GetTexture("ABCDEFGHIJKLMNOxyz.bmp"), longName);
    EXPECT_EQ(cache_.GetTexture("missing.png"), nullptr);

    cache_.AddTexture("null.png", nullptr);  // ignored
    EXPECT_EQ(cache_.Entries().size(), 3u);
}

TEST_F(TextureManagerTest, CountsFreeAnEntryAtZeroAndTheNextTextureTakesIt) {
    const gfx::TexturePtr a = NewTexture(), b = NewTexture(), c = NewTexture(), d = NewTexture();
    cache_.AddTexture("a.png", a);
    cache_.AddTexture("b.png", b);
    cache_.AddTexture("c.png", c);
    cache_.AddRef(b.get());
    EXPECT_EQ(cache_.GetRefCount(b.get()), 2);
    cache_.ReleaseTexture(b.get());
    EXPECT_EQ(cache_.GetTexture("b.png"), b);
    cache_.ReleaseTexture(b.get());
    EXPECT_EQ(cache_.GetTexture("b.png"), nullptr);
    EXPECT_EQ(cache_.GetRefCount(b.get()), 0);
    EXPECT_EQ(b.use_count(), 1);  // the cache let go of it

    cache_.AddTexture("d.png", d);
    ASSERT_EQ(cache_.Entries().size(), 3u);
    EXPECT_EQ(cache_.Entries()[1].texture, d);
    EXPECT_EQ(cache_.GetTexture("c.png"), c);

    cache_.AddRef(nullptr);
    cache_.ReleaseTexture(nullptr);
    EXPECT_EQ(cache_.GetRefCount(nullptr), 0);
    cache_.Release();
    EXPECT_TRUE(cache_.Entries().empty());
    EXPECT_EQ(a.use_count(), 1);
}

}  // namespace
