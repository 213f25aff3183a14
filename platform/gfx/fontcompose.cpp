#include "platform/gfx/fontcompose.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/color.h"

namespace gfx {

namespace {

std::uint8_t Blend(std::uint8_t src, std::uint8_t dst, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((src * alpha + dst * (255u - alpha) + 127u) / 255u);
}

// Nearest texel of a texture coordinate, kept inside the page.
int Texel(float t, int size) {
    return std::clamp(static_cast<int>(std::floor(t * static_cast<float>(size))), 0, size - 1);
}

void CompositeQuad(Image& target, const GlyphQuad& q, const Image& page, std::uint32_t colour) {
    const int x0 = std::max(0, static_cast<int>(std::floor(q.left + 0.5f)));
    const int x1 = std::min(target.width, static_cast<int>(std::floor(q.right + 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::floor(q.top + 0.5f)));
    const int y1 = std::min(target.height, static_cast<int>(std::floor(q.bottom + 0.5f)));
    const float width = q.right - q.left;
    const float height = q.bottom - q.top;
    if (width <= 0 || height <= 0) return;
    for (int y = y0; y < y1; ++y) {
        const float v = q.v0 + (static_cast<float>(y) + 0.5f - q.top) / height * (q.v1 - q.v0);
        const std::uint8_t* texRow = page.Row(Texel(v, page.height));
        auto* row = reinterpret_cast<std::uint32_t*>(target.Row(y));
        for (int x = x0; x < x1; ++x) {
            const float u = q.u0 + (static_cast<float>(x) + 0.5f - q.left) / width * (q.u1 - q.u0);
            const std::uint32_t coverage = texRow[Texel(u, page.width) * 4 + 3];
            const std::uint32_t a = (AlphaOf(colour) * coverage + 127u) / 255u;
            if (a == 0) continue;
            const std::uint32_t dst = row[x];
            row[x] = PackARGB(Blend(static_cast<std::uint8_t>(a), AlphaOf(dst), a),
                              Blend(RedOf(colour), RedOf(dst), a), Blend(GreenOf(colour), GreenOf(dst), a),
                              Blend(BlueOf(colour), BlueOf(dst), a));
        }
    }
}

}  // namespace

bool CompositeText(Image& target, const TextLayout& layout, const GlyphAtlas& atlas) {
    if (target.format != Format::A8R8G8B8 && target.format != Format::X8R8G8B8) return false;
    for (const GlyphQuad& q : layout.quads) {
        if (q.page < 0 || q.page >= atlas.PageCount()) continue;
        CompositeQuad(target, q, atlas.Page(q.page), layout.colour);
    }
    return true;
}

int DrawTextToImage(Image& target, Font& font, std::string_view text, const Rect& rect, std::uint32_t format,
                    std::uint32_t colour) {
    const TextLayout layout = font.Layout(text, rect, format, colour);
    if (format & DT_CALCRECT) return layout.height;
    return CompositeText(target, layout, font.Atlas()) ? layout.height : 0;
}

}  // namespace gfx
