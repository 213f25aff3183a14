// Text layout: extents, wrapping, alignment, clipping, measuring, decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gfx/font.h"

namespace {

using namespace gfx;

std::unique_ptr<Font> MakeFont(int height, int weight = 400) {
    auto font = std::make_unique<Font>();
    std::string error;
    EXPECT_TRUE(font->Create({"Arial", height, weight, false}, error)) << error;
    return font;
}

// Width of a one-line ASCII text from the font's own metrics.
int SumOfAdvances(Font& font, const std::string& text) {
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        width += font.Advance(text[i]);
        if (i > 0) width += font.Kerning(text[i - 1], text[i]);
    }
    return width;
}

int MeasureWidth(Font& font, const std::string& text, std::uint32_t format = 0, int width = 10000) {
    Rect r{0, 0, width, 10000};
    font.CalcRect(text, r, format);
    return r.Width();
}

TEST(FontLayout, ExtentIsTheSumOfAdvancesAndGrowsWithHeight) {
    const std::string text = "AVATAR Yawning, To Wave";
    int previous = 0;
    for (int h : {10, 15, 20, 30, 40, 60}) {
        auto font = MakeFont(h);
        Rect r{5, 7, 5, 7};
        const int height = font->CalcRect(text, r, DT_SINGLELINE);
        EXPECT_EQ(r.left, 5);
        EXPECT_EQ(r.top, 7);
        EXPECT_EQ(r.Width(), SumOfAdvances(*font, text)) << h;
        EXPECT_EQ(height, h);
        EXPECT_EQ(r.Height(), h);
        EXPECT_GT(r.Width(), previous) << h;
        previous = r.Width();
    }
    // The face kerns: "AV" is narrower than its two advances.
    auto font = MakeFont(40);
    EXPECT_LT(font->Kerning('A', 'V'), 0);
    EXPECT_LT(MeasureWidth(*font, "AV"), font->Advance('A') + font->Advance('V'));
}

TEST(FontLayout, WordWrapKeepsLinesInsideTheRectangle) {
    auto font = MakeFont(20);
    const std::string sentence = "The quick brown fox jumps over the lazy dog and keeps on running far away";
    for (int width : {60, 100, 150, 250}) {
        const Rect rect{10, 0, 10 + width, 1000};
        const TextLayout layout = font->Layout(sentence, rect, DT_WORDBREAK | DT_NOCLIP);
        EXPECT_GT(layout.lineCount, 1) << width;
        EXPECT_LE(layout.extent.Width(), width) << width;
        EXPECT_EQ(layout.height, layout.lineCount * 20);
        for (const GlyphQuad& q : layout.quads) {
            EXPECT_GE(q.left, rect.left - 2) << width;  // ink may overhang the pen by a pixel
            EXPECT_LE(q.right, rect.right + 2) << width;
        }
        // Narrower rectangles never take fewer lines.
        const TextLayout wider = font->Layout(sentence, {10, 0, 10 + width + 40, 1000}, DT_WORDBREAK);
        EXPECT_LE(wider.lineCount, layout.lineCount);
    }
}

TEST(FontLayout, WordWrapBreaksAtSpacesExactly) {
    auto font = MakeFont(20);
    // Width of exactly two words: four words make two lines; one pixel less
    // makes four.
    const int two = MeasureWidth(*font, "aaaa aaaa");
    Rect r{0, 0, two, 0};
    EXPECT_EQ(font->CalcRect("aaaa aaaa aaaa aaaa", r, DT_WORDBREAK), 40);
    EXPECT_EQ(r.Width(), two);
    r = {0, 0, two - 1, 0};
    EXPECT_EQ(font->CalcRect("aaaa aaaa aaaa aaaa", r, DT_WORDBREAK), 80);
    // Several spaces at the break leave no leading space on the next line.
    const TextLayout spaced =
        font->Layout("aaaa    bbbb", {0, 0, MeasureWidth(*font, "aaaa "), 100}, DT_WORDBREAK);
    ASSERT_EQ(spaced.lineCount, 2);
    const TextLayout plain = font->Layout("bbbb", {0, 0, 1000, 100}, 0);
    ASSERT_EQ(spaced.quads.size(), 8u);
    EXPECT_FLOAT_EQ(spaced.quads[4].left, plain.quads[0].left);
    // Without DT_WORDBREAK nothing wraps.
    EXPECT_EQ(font->CalcRect("aaaa aaaa aaaa aaaa", r, 0), 20);
}

TEST(FontLayout, OverlongWordsBreakBetweenCharacters) {
    auto font = MakeFont(20);
    const std::string word = "abcdefghijklmnopqrstuvwxyz";
    for (int width : {0, 1, 30, 60}) {
        const TextLayout layout = font->Layout(word, {0, 0, width, 10000}, DT_WORDBREAK | DT_NOCLIP);
        EXPECT_EQ(layout.quads.size(), word.size()) << width;  // no character lost
        if (width <= 1) {
            EXPECT_EQ(layout.lineCount, 26);  // one character per line at least
        } else {
            EXPECT_LE(layout.extent.Width(), width);
        }
    }
}

TEST(FontLayout, LineBreaks) {
    auto font = MakeFont(15);
    struct Case {
        const char* text;
        std::uint32_t format;
        int lines;
    };
    const Case cases[] = {
        {"a\nb\r\nc\rd", 0, 4}, {"a\nb\r\nc\rd", DT_SINGLELINE, 1}, {"a\n", 0, 2},
        {"\n\n", 0, 3},         {"one", DT_WORDBREAK, 1},           {"", 0, 0},
    };
    for (const Case& c : cases) {
        const TextLayout layout = font->Layout(c.text, {0, 0, 500, 500}, c.format);
        EXPECT_EQ(layout.lineCount, c.lines) << c.text;
        EXPECT_EQ(layout.height, c.lines * 15) << c.text;
    }
    // Single-line text drops the breaks: "ab" and "a\nb" look the same.
    const TextLayout joined = font->Layout("a\nb", {0, 0, 500, 500}, DT_SINGLELINE);
    const TextLayout ab = font->Layout("ab", {0, 0, 500, 500}, DT_SINGLELINE);
    ASSERT_EQ(joined.quads.size(), 2u);
    EXPECT_FLOAT_EQ(joined.quads[1].left, ab.quads[1].left);
}

TEST(FontLayout, TabsExpandToStops) {
    auto font = MakeFont(20);
    const Rect rect{0, 0, 1000, 100};
    const TextLayout b = font->Layout("b", rect, 0);
    const TextLayout expanded = font->Layout("a\tb", rect, DT_EXPANDTABS);
    const TextLayout spaced = font->Layout("a\tb", rect, 0);
    const TextLayout space = font->Layout("a b", rect, 0);
    ASSERT_EQ(expanded.quads.size(), 2u);
    ASSERT_EQ(spaced.quads.size(), 2u);
    EXPECT_GT(font->TabWidth(), font->Advance('a') + font->Advance(' '));
    EXPECT_FLOAT_EQ(expanded.quads[1].left, b.quads[0].left + font->TabWidth());
    EXPECT_FLOAT_EQ(spaced.quads[1].left, space.quads[1].left);
}

// Every quad of `moved` is the quad of `base` shifted by (dx, dy).
void ExpectShifted(const TextLayout& base, const TextLayout& moved, float dx, float dy, const char* what) {
    ASSERT_EQ(base.quads.size(), moved.quads.size()) << what;
    for (std::size_t i = 0; i < base.quads.size(); ++i) {
        EXPECT_FLOAT_EQ(moved.quads[i].left, base.quads[i].left + dx) << what;
        EXPECT_FLOAT_EQ(moved.quads[i].top, base.quads[i].top + dy) << what;
    }
}

TEST(FontLayout, AlignmentPositions) {
    auto font = MakeFont(20);
    const Rect rect{100, 50, 301, 150};  // 201 wide, 100 high
    const std::string text = "Hi there";
    const int w = MeasureWidth(*font, text);
    const TextLayout base = font->Layout(text, rect, DT_SINGLELINE);
    struct Case {
        std::uint32_t format;
        float dx, dy;
        int result;  // the drawing's return value
        const char* what;
    };
    const Case cases[] = {
        {DT_CENTER, static_cast<float>((201 - w) / 2), 0, 20, "centre"},
        {DT_RIGHT, static_cast<float>(201 - w), 0, 20, "right"},
        {DT_VCENTER, 0, 40, 60, "vcenter"},
        {DT_BOTTOM, 0, 80, 100, "bottom"},
        {DT_CENTER | DT_VCENTER, static_cast<float>((201 - w) / 2), 40, 60, "centre both"},
    };
    for (const Case& c : cases) {
        const TextLayout layout = font->Layout(text, rect, DT_SINGLELINE | c.format);
        ExpectShifted(base, layout, c.dx, c.dy, c.what);
        EXPECT_EQ(layout.height, c.result) << c.what;
    }
    // Lines of a multi-line text are aligned one by one; DT_VCENTER centres
    // the block of lines.
    const std::string two = "Hi there\nHi";
    const TextLayout left = font->Layout(two, rect, 0);
    const TextLayout right = font->Layout(two, rect, DT_RIGHT | DT_VCENTER);
    const int w2 = MeasureWidth(*font, "Hi");
    ASSERT_EQ(left.quads.size(), 9u);  // the space has no quad
    ASSERT_EQ(right.quads.size(), 9u);
    EXPECT_FLOAT_EQ(right.quads[0].left, left.quads[0].left + (201 - w));
    EXPECT_FLOAT_EQ(right.quads[7].left, left.quads[7].left + (201 - w2));
    EXPECT_FLOAT_EQ(right.quads[7].top, left.quads[7].top + 30);
}

TEST(FontLayout, ClippingDropsAndCutsGlyphs) {
    auto font = MakeFont(20);
    const std::string text = "WWWWWWWWWWWWWWWWWWWW\nsecond line";
    const Rect rect{10, 10, 95, 25};  // cuts the first line on the right and at the bottom
    const TextLayout all = font->Layout(text, rect, DT_NOCLIP);
    const TextLayout clipped = font->Layout(text, rect, 0);
    EXPECT_LT(clipped.quads.size(), all.quads.size());
    EXPECT_GT(clipped.quads.size(), 0u);
    bool cutRight = false, cutBottom = false;
    for (const GlyphQuad& q : clipped.quads) {
        EXPECT_GE(q.left, rect.left);
        EXPECT_LE(q.right, rect.right);
        EXPECT_GE(q.top, rect.top);
        EXPECT_LE(q.bottom, rect.bottom);
        EXPECT_LT(q.u0, q.u1);
        EXPECT_LT(q.v0, q.v1);
        cutRight = cutRight || q.right == rect.right;
        cutBottom = cutBottom || q.bottom == rect.bottom;
    }
    EXPECT_TRUE(cutRight);
    EXPECT_TRUE(cutBottom);
    // A cut quad keeps the texture coordinates of the part it still shows.
    const GlyphQuad& whole = all.quads[0];
    const GlyphQuad& cut = clipped.quads[0];
    const float keep = (cut.bottom - cut.top) / (whole.bottom - whole.top);
    EXPECT_LT(keep, 1.0f);
    EXPECT_NEAR(cut.v1 - cut.v0, (whole.v1 - whole.v0) * keep, 1e-6f);
    // Text entirely outside the rectangle leaves no quad.
    EXPECT_EQ(font->Layout("\nfar away", {0, 0, 100, 20}, 0).quads.size(), 0u);
}

TEST(FontLayout, CalcRectMeasuresWithoutQuads) {
    auto font = MakeFont(15);
    const TextLayout layout = font->Layout("short\nthe longest line\nmid", {20, 30, 21, 31}, DT_CALCRECT);
    EXPECT_TRUE(layout.quads.empty());
    EXPECT_EQ(layout.extent.left, 20);
    EXPECT_EQ(layout.extent.top, 30);
    EXPECT_EQ(layout.extent.Width(), MeasureWidth(*font, "the longest line"));
    EXPECT_EQ(layout.extent.Height(), 45);
    EXPECT_EQ(layout.height, 45);
    // Alignment does not move the measured rectangle.
    Rect r{20, 30, 400, 400};
    EXPECT_EQ(font->CalcRect("x", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 15);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.bottom, 45);
}

TEST(FontLayout, InvalidUtf8DrawsReplacementGlyphs) {
    auto font = MakeFont(20);
    const Rect rect{0, 0, 1000, 100};
    struct Case {
        std::string text;
        std::string same;  // text that must give the same quads
    };
    const Case cases[] = {
        {"\xff", "?"},
        {"a\x80z", "a?z"},
        {"\xc3", "?"},                   // cut short at the end
        {"\xc3(", "?("},                 // lead byte without continuation
        {"\xe2\x82", "??"},              // three-byte form cut short
        {"\xc0\xaf", "??"},              // overlong '/'
        {"\xed\xa0\x80", "???"},         // surrogate
        {"\xf4\x90\x80\x80", "????"},    // above U+10FFFF
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // well formed
        {std::string("a\0b", 3), "ab"},  // control characters draw nothing
    };
    for (const Case& c : cases) {
        const TextLayout got = font->Layout(c.text, rect, 0);
        const TextLayout want = font->Layout(c.same, rect, 0);
        ASSERT_EQ(got.quads.size(), want.quads.size()) << c.same;
        for (std::size_t i = 0; i < got.quads.size(); ++i) {
            EXPECT_FLOAT_EQ(got.quads[i].left, want.quads[i].left) << c.same;
            EXPECT_FLOAT_EQ(got.quads[i].u0, want.quads[i].u0) << c.same;
        }
    }
    // An accented letter is its own glyph, not the replacement.
    const TextLayout e = font->Layout("\xc3\xa9", rect, 0);
    const TextLayout q = font->Layout("?", rect, 0);
    ASSERT_EQ(e.quads.size(), 1u);
    EXPECT_NE(e.quads[0].u0 + e.quads[0].v0 * 7, q.quads[0].u0 + q.quads[0].v0 * 7);
}

TEST(FontAtlas, GlyphsAreCachedAndPagesAddedWhenFull) {
    auto font = MakeFont(60, 700);
    font->Layout("Hello", {0, 0, 1000, 100}, 0);
    const std::uint32_t generation = font->Atlas().Generation();
    font->Layout("Hello", {0, 0, 1000, 100}, 0);
    EXPECT_EQ(font->Atlas().Generation(), generation);  // nothing new rasterised

    std::string many;
    for (char32_t c = 0x21; c < 0x17F; ++c) {
        if (c >= 0x7F && c < 0xA1) continue;
        // UTF-8 of c (one or two bytes here).
        if (c < 0x80) {
            many += static_cast<char>(c);
        } else {
            many += static_cast<char>(0xC0 | (c >> 6));
            many += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const TextLayout layout = font->Layout(many, {0, 0, 100000, 100}, DT_SINGLELINE);
    const GlyphAtlas& atlas = font->Atlas();
    EXPECT_GT(atlas.PageCount(), 1);
    EXPECT_GT(atlas.Generation(), generation);
    // The first page was not touched by the new pages: earlier quads stay valid.
    for (const GlyphQuad& q : layout.quads) {
        ASSERT_GE(q.page, 0);
        ASSERT_LT(q.page, atlas.PageCount());
    }
    EXPECT_EQ(atlas.Page(0).width, 512);
    // Pages are white; only alpha carries the glyphs.
    for (int p = 0; p < atlas.PageCount(); ++p) {
        const Image& page = atlas.Page(p);
        bool anyCoverage = false;
        for (int y = 0; y < page.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(page.Row(y));
            for (int x = 0; x < page.width; ++x) {
                ASSERT_EQ(row[x] & 0xFFFFFFu, 0xFFFFFFu);
                anyCoverage = anyCoverage || (row[x] >> 24) != 0;
            }
        }
        EXPECT_TRUE(anyCoverage) << p;
        EXPECT_GT(atlas.PageGeneration(p), 1u);
    }
}

}  // namespace
