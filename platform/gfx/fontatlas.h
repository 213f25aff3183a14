// The glyph atlas of a font: rasterised glyphs packed into CPU images that a
// device uploads as textures. Pixels are A8R8G8B8 white with the glyph's
// coverage in alpha, so a texture modulated by the text colour draws the
// text. A full page is never resized (texture coordinates handed out stay
// valid); a new page is added instead. Every page counts its changes so the
// owner of a device texture knows when to upload it again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"

namespace gfx {

// Where a glyph's pixels lie in the atlas.
struct AtlasSlot {
    int page = -1;
    int x = 0, y = 0;           // top-left pixel of the glyph in the page
    int width = 0, height = 0;  // 0 for glyphs without pixels (space)
};

class GlyphAtlas {
public:
    // pageSize: width and height of every page in pixels.
    explicit GlyphAtlas(int pageSize = 256);

    // Copies an 8-bit coverage bitmap (rows of `pitch` bytes, top to bottom)
    // into a free place, adding a page when none has room. A bitmap larger
    // than a page gets a page of its own, large enough for it.
    AtlasSlot Add(const std::uint8_t* coverage, int width, int height, int pitch);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    const Image& Page(int index) const { return pages_[index].image; }
    // Changes of one page since it was created (starts at 1 with the page).
    std::uint32_t PageGeneration(int index) const { return pages_[index].generation; }
    // Changes of the whole atlas: grows with every glyph and page added.
    std::uint32_t Generation() const { return generation_; }

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct PageData {
        Image image;
        std::vector<Shelf> shelves;
        int nextShelfY = 0;
        std::uint32_t generation = 1;
    };

    bool Place(PageData& page, int width, int height, int& x, int& y);
    PageData& NewPage(int width, int height);

    int pageSize_;
    std::vector<PageData> pages_;
    std::uint32_t generation_ = 0;
};

}  // namespace gfx
