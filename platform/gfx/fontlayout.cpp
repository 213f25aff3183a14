// Text layout of Font: decoding, line breaking, alignment and clipping.
#include <algorithm>

#include "platform/gfx/font.h"

namespace gfx {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; every byte that does not start a well-formed sequence
// (stray continuation bytes, overlong forms, surrogates, values above
// U+10FFFF, sequences cut short) becomes one U+FFFD.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int length = b0 < 0x80             ? 1
                     : (b0 & 0xE0) == 0xC0 ? 2
                     : (b0 & 0xF0) == 0xE0 ? 3
                     : (b0 & 0xF8) == 0xF0 ? 4
                                           : 0;
        char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            valid = (b & 0xC0) == 0x80;
            cp = cp << 6 | (b & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        out.push_back(valid ? cp : kReplacement);
        i += valid ? length : 1;
    }
    return out;
}

bool IsSpace(char32_t ch) {
    return ch == ' ' || ch == '\t';
}

// Halves rounding towards minus infinity, so a text wider than its
// rectangle overhangs both sides by the same amount whatever its sign.
int FloorHalf(int v) {
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// Cuts a quad to the rectangle, moving its texture coordinates along;
// false when nothing is left.
bool ClipQuad(GlyphQuad& q, const Rect& r) {
    const float left = std::max(q.left, static_cast<float>(r.left));
    const float right = std::min(q.right, static_cast<float>(r.right));
    const float top = std::max(q.top, static_cast<float>(r.top));
    const float bottom = std::min(q.bottom, static_cast<float>(r.bottom));
    if (left >= right || top >= bottom) return false;
    const float du = (q.u1 - q.u0) / (q.right - q.left);
    const float dv = (q.v1 - q.v0) / (q.bottom - q.top);
    q.u1 = q.u0 + (right - q.left) * du;
    q.u0 = q.u0 + (left - q.left) * du;
    q.v1 = q.v0 + (bottom - q.top) * dv;
    q.v0 = q.v0 + (top - q.top) * dv;
    q.left = left;
    q.right = right;
    q.top = top;
    q.bottom = bottom;
    return true;
}

}  // namespace

// Greedy line breaking of one paragraph (a text without line breaks).
void Font::BreakParagraph(const std::u32string& chars, std::uint32_t format, int maxWidth,
                          std::vector<Line>& lines) {
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    const bool expandTabs = format & DT_EXPANDTABS;
    const std::uint32_t spaceGlyph = GlyphIndex(' ');
    std::size_t start = 0;
    do {
        Line line;
        int pen = 0;
        std::uint32_t previous = 0;
        // Last place to wrap: glyphs before the first space of a run of
        // spaces, the width there, and where that space run begins.
        std::size_t breakCount = 0, breakAt = 0;
        int breakWidth = 0;
        bool canBreak = false;
        std::size_t next = chars.size();
        for (std::size_t i = start; i < chars.size(); ++i) {
            const char32_t ch = chars[i];
            const bool space = IsSpace(ch);
            if (space && (i == start || !IsSpace(chars[i - 1]))) {
                canBreak = !line.glyphs.empty();
                breakCount = line.glyphs.size();
                breakWidth = pen;
                breakAt = i;
            }
            if (ch == '\t' && expandTabs) {
                pen = (pen / tabWidth_ + 1) * tabWidth_;
                previous = 0;
                continue;
            }
            const std::uint32_t index = ch == '\t' ? spaceGlyph : GlyphIndex(ch);
            const int x = pen + KerningOf(previous, index);
            const int end = x + GetGlyph(index).advance;
            if (wrap && !space && end > maxWidth && !line.glyphs.empty()) {
                if (canBreak) {
                    line.glyphs.resize(breakCount);
                    pen = breakWidth;
                    next = breakAt;
                } else {
                    next = i;  // a word wider than the line: break before this character
                }
                break;
            }
            line.glyphs.push_back({index, x});
            pen = end;
            previous = index;
        }
        line.width = pen;
        lines.push_back(std::move(line));
        // A wrapped line's following spaces are dropped with the break.
        start = next;
        while (start < chars.size() && IsSpace(chars[start]))
            ++start;
    } while (start < chars.size());
}

TextLayout Font::Layout(std::string_view text, const Rect& rect, std::uint32_t format, std::uint32_t colour) {
    TextLayout out;
    out.colour = colour;
    out.extent = {rect.left, rect.top, rect.left, rect.top};
    if (!IsValid() || text.empty()) return out;

    const bool singleLine = format & DT_SINGLELINE;
    const int maxWidth = rect.right - rect.left;
    std::vector<Line> lines;
    std::u32string paragraph;
    const std::u32string chars = DecodeUtf8(text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t ch = chars[i];
        if (ch == '\r' || ch == '\n') {
            if (singleLine) continue;
            if (ch == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
            BreakParagraph(paragraph, format, maxWidth, lines);
            paragraph.clear();
            continue;
        }
        if (ch < 0x20 && ch != '\t') continue;  // other control characters draw nothing
        paragraph.push_back(ch);
    }
    BreakParagraph(paragraph, format, maxWidth, lines);

    int width = 0;
    for (const Line& line : lines)
        width = std::max(width, line.width);
    const int lineHeight = LineHeight();
    const int total = static_cast<int>(lines.size()) * lineHeight;
    out.lineCount = static_cast<int>(lines.size());
    out.extent.right = rect.left + width;
    out.extent.bottom = rect.top + total;
    out.height = total;
    if (format & DT_CALCRECT) return out;

    int top = rect.top;
    if (format & DT_VCENTER) {
        top = rect.top + FloorHalf(rect.bottom - rect.top - total);
    } else if (format & DT_BOTTOM) {
        top = rect.bottom - total;
    }
    if (format & (DT_VCENTER | DT_BOTTOM)) out.height = top + total - rect.top;

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        int x = rect.left;
        if (format & DT_CENTER) {
            x = rect.left + FloorHalf(maxWidth - line.width);
        } else if (format & DT_RIGHT) {
            x = rect.right - line.width;
        }
        const int baseline = top + static_cast<int>(n) * lineHeight + ascent_;
        for (const Placed& placed : line.glyphs) {
            const Glyph& glyph = GetGlyph(placed.index);
            if (glyph.slot.page < 0) continue;
            const Image& page = atlas_->Page(glyph.slot.page);
            GlyphQuad q;
            q.page = glyph.slot.page;
            q.left = static_cast<float>(x + placed.x + glyph.bearingX);
            q.top = static_cast<float>(baseline - glyph.bearingY);
            q.right = q.left + static_cast<float>(glyph.slot.width);
            q.bottom = q.top + static_cast<float>(glyph.slot.height);
            q.u0 = static_cast<float>(glyph.slot.x) / static_cast<float>(page.width);
            q.v0 = static_cast<float>(glyph.slot.y) / static_cast<float>(page.height);
            q.u1 = static_cast<float>(glyph.slot.x + glyph.slot.width) / static_cast<float>(page.width);
            q.v1 = static_cast<float>(glyph.slot.y + glyph.slot.height) / static_cast<float>(page.height);
            if (!(format & DT_NOCLIP) && !ClipQuad(q, rect)) continue;
            out.quads.push_back(q);
        }
    }
    return out;
}

int Font::CalcRect(std::string_view text, Rect& rect, std::uint32_t format) {
    const TextLayout layout = Layout(text, rect, format | DT_CALCRECT);
    rect = layout.extent;
    return layout.height;
}

}  // namespace gfx
