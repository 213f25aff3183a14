#include "platform/gfx/fontatlas.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// Transparent pixels kept around every glyph so filtered sampling at a
// glyph's edge never picks up its neighbour.
constexpr int kPadding = 1;

}  // namespace

GlyphAtlas::GlyphAtlas(int pageSize) : pageSize_(std::max(pageSize, 16)) {}

GlyphAtlas::PageData& GlyphAtlas::NewPage(int width, int height) {
    PageData page;
    page.image = Image(std::max(width, pageSize_), std::max(height, pageSize_));
    // White everywhere, alpha 0: only the coverage differs between pixels.
    for (int y = 0; y < page.image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(page.image.Row(y));
        std::fill(row, row + page.image.width, 0x00FFFFFFu);
    }
    pages_.push_back(std::move(page));
    ++generation_;
    return pages_.back();
}

// Shelf packing: glyphs of one font have similar heights, so rows of the
// tallest glyph seen so far waste little room.
bool GlyphAtlas::Place(PageData& page, int width, int height, int& x, int& y) {
    const int w = width + kPadding;
    const int h = height + kPadding;
    for (Shelf& shelf : page.shelves) {
        if (h <= shelf.height && shelf.x + w <= page.image.width) {
            x = shelf.x;
            y = shelf.y;
            shelf.x += w;
            return true;
        }
    }
    if (page.nextShelfY + h > page.image.height || w > page.image.width) return false;
    page.shelves.push_back({page.nextShelfY, h, w});
    x = 0;
    y = page.nextShelfY;
    page.nextShelfY += h;
    return true;
}

AtlasSlot GlyphAtlas::Add(const std::uint8_t* coverage, int width, int height, int pitch) {
    AtlasSlot slot;
    if (width <= 0 || height <= 0) return slot;
    int x = 0, y = 0;
    if (pages_.empty() || !Place(pages_.back(), width, height, x, y)) {
        PageData& page = NewPage(width + 2 * kPadding, height + 2 * kPadding);
        Place(page, width, height, x, y);
    }
    PageData& page = pages_.back();
    // The padding lies left of and above the glyph (and beyond its right and
    // bottom edges through the next glyph's padding or the page border).
    slot.page = PageCount() - 1;
    slot.x = x + kPadding;
    slot.y = y + kPadding;
    slot.width = width;
    slot.height = height;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = coverage + static_cast<std::ptrdiff_t>(row) * pitch;
        std::uint8_t* dst = page.image.Row(slot.y + row) + slot.x * 4;
        for (int col = 0; col < width; ++col)
            dst[col * 4 + 3] = src[col];
    }
    ++page.generation;
    ++generation_;
    return slot;
}

}  // namespace gfx
