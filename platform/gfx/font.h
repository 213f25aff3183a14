// Fonts: TrueType faces rasterised with FreeType into a glyph atlas, and the
// text layout of the program's text drawing (draw a UTF-8 text into a
// rectangle with format flags and a colour, or measure it).
//
// Face names are the ones the program uses ("Arial"); they map to the
// metric-compatible Liberation families:
//   Arial, Helvetica, Liberation Sans            -> LiberationSans-*.ttf
//   Times New Roman, Times, Liberation Serif     -> LiberationSerif-*.ttf
//   Courier New, Courier, Liberation Mono        -> LiberationMono-*.ttf
// Any other name falls back to Liberation Sans with a line in the debug log.
// A weight of 600 or more selects the bold file, the italic flag the italic
// one (-Regular, -Bold, -Italic, -BoldItalic).
//
// Height follows the Windows font convention: a positive height is the
// character cell height (ascent + descent of the face's Windows metrics), so
// a height 15 font advances lines by 15 pixels; a negative height is the em
// height (pixels per em) and the cell is then taller. 0 picks 16.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/fontatlas.h"
#include "platform/gfx/resample.h"  // gfx::Rect

// FreeType's handle types, declared here so users need not see its headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace gfx {

// Text format flags, with the numbers the program's data uses.
constexpr std::uint32_t DT_TOP = 0x0;
constexpr std::uint32_t DT_LEFT = 0x0;
constexpr std::uint32_t DT_CENTER = 0x1;
constexpr std::uint32_t DT_RIGHT = 0x2;
constexpr std::uint32_t DT_VCENTER = 0x4;
constexpr std::uint32_t DT_BOTTOM = 0x8;
constexpr std::uint32_t DT_WORDBREAK = 0x10;
constexpr std::uint32_t DT_SINGLELINE = 0x20;
constexpr std::uint32_t DT_EXPANDTABS = 0x40;
constexpr std::uint32_t DT_NOCLIP = 0x100;
constexpr std::uint32_t DT_CALCRECT = 0x400;

constexpr int kBoldWeight = 600;

struct FontDesc {
    std::string faceName = "Arial";
    int height = 16;  // > 0 cell height, < 0 em height, in pixels
    int weight = 400;
    bool italic = false;
};

// Folders searched for font files, in order: "fonts" of the install folder
// (the working folder), then the system's Liberation folders.
const std::vector<std::string>& DefaultFontFolders();

// The file name ("LiberationSans-Bold.ttf") for a face name and style; sets
// `fellBack` when the face name is not one of the known names.
std::string FontFileName(std::string_view faceName, int weight, bool italic, bool* fellBack = nullptr);

// Path of the first folder holding the font file, or "" with `error` set.
std::string FindFontFile(const FontDesc& desc, const std::vector<std::string>& folders, std::string& error);

// One FreeType face over the bytes of a font file (the library, the face and
// the file's bytes live and die together).
class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return face_ != nullptr; }
    FT_FaceRec_* Handle() const { return face_; }

private:
    void Close();

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::string bytes_;  // FreeType reads the face from this memory
};

// A glyph quad: where to draw (screen pixels, y down) and which part of
// atlas page `page` to draw there (texture coordinates 0..1).
struct GlyphQuad {
    float left = 0, top = 0, right = 0, bottom = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int page = 0;
};

// The result of laying out one text: the quads to draw in the colour, the
// bounding rectangle the text needs (left and top of the given rectangle,
// width of the widest line, height of all lines) and the value text drawing
// returns (the text height; with DT_VCENTER or DT_BOTTOM the distance from
// the rectangle's top to the bottom of the text). Texture coordinates stay
// valid while the font lives (atlas pages never change size).
struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::uint32_t colour = 0xFFFFFFFFu;
    Rect extent;
    int lineCount = 0;
    int height = 0;
};

class Font {
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens the face's file (searched in `folders`) and sizes it. False with
    // `error` set when no file is found or FreeType cannot read it; the font
    // keeps its previous face in that case.
    bool Create(const FontDesc& desc, std::string& error,
                const std::vector<std::string>& folders = DefaultFontFolders());
    bool IsValid() const { return face_ != nullptr; }

    const FontDesc& Desc() const { return desc_; }
    const std::string& FilePath() const { return path_; }
    int LineHeight() const { return ascent_ + descent_; }  // the cell height
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int TabWidth() const { return tabWidth_; }

    // Horizontal advance in whole pixels (missing characters: the face's
    // substitute glyph), and the kerning between two characters.
    int Advance(char32_t ch);
    int Kerning(char32_t left, char32_t right);

    // Lays out the text in the rectangle. Alignment:
    // - DT_CENTER/DT_RIGHT per line; DT_VCENTER/DT_BOTTOM move the whole
    //   block of lines (a single line with DT_SINGLELINE, every line of a
    //   multi-line text otherwise) so it is centred in or ends at the
    //   bottom of the rectangle, which is what labels and buttons expect.
    // - Line breaks at "\n", "\r\n" and "\r" unless DT_SINGLELINE, where
    //   they are left out. DT_WORDBREAK wraps lines at spaces; a word wider
    //   than the rectangle is broken between characters; at least one
    //   character goes on every line.
    // - Tabs advance to the next multiple of TabWidth() with
    //   DT_EXPANDTABS and are one space wide without it.
    // - Quads are cut to the rectangle unless DT_NOCLIP.
    // - With DT_CALCRECT no quads are made: only extent and height.
    // Invalid UTF-8 draws U+FFFD, or '?' when the face lacks it.
    TextLayout Layout(std::string_view text, const Rect& rect, std::uint32_t format,
                      std::uint32_t colour = 0xFFFFFFFFu);

    // DT_CALCRECT: widens/extends `rect` to the needed rectangle (left and
    // top kept) and returns the text height.
    int CalcRect(std::string_view text, Rect& rect, std::uint32_t format);

    const GlyphAtlas& Atlas() const { return *atlas_; }

private:
    struct Glyph {
        int advance = 0;   // whole pixels
        int bearingX = 0;  // left of the bitmap from the pen
        int bearingY = 0;  // top of the bitmap above the baseline
        AtlasSlot slot;
    };
    struct Placed {
        std::uint32_t index;  // glyph index
        int x;                // pen position from the line's start
    };
    struct Line {
        std::vector<Placed> glyphs;
        int width = 0;
    };

    std::uint32_t GlyphIndex(char32_t ch);
    const Glyph& GetGlyph(std::uint32_t index);
    int KerningOf(std::uint32_t left, std::uint32_t right);
    void BreakParagraph(const std::u32string& chars, std::uint32_t format, int maxWidth,
                        std::vector<Line>& lines);

    FontDesc desc_;
    std::string path_;
    std::unique_ptr<FontFace> face_;
    std::unique_ptr<GlyphAtlas> atlas_;
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    std::uint32_t replacement_ = 0;  // glyph for invalid input
    bool hasKerning_ = false;
    int ascent_ = 0, descent_ = 0, tabWidth_ = 0;
};

}  // namespace gfx
