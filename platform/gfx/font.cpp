#include "platform/gfx/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace gfx {

namespace {

struct FamilyName {
    const char* faceName;
    const char* family;
};

// Face names the program may ask for, with the Liberation family that has
// the same metrics.
constexpr std::array kFamilies = {
    FamilyName{"arial", "LiberationSans"},           FamilyName{"helvetica", "LiberationSans"},
    FamilyName{"liberation sans", "LiberationSans"}, FamilyName{"times new roman", "LiberationSerif"},
    FamilyName{"times", "LiberationSerif"},          FamilyName{"liberation serif", "LiberationSerif"},
    FamilyName{"courier new", "LiberationMono"},     FamilyName{"courier", "LiberationMono"},
    FamilyName{"liberation mono", "LiberationMono"},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

constexpr int kDefaultHeight = 16;
constexpr int kMaxHeight = 1024;

int RoundToInt(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

const std::vector<std::string>& DefaultFontFolders() {
    static const std::vector<std::string> folders = {
        "fonts",
        "/usr/share/fonts/truetype/liberation2",
        "/usr/share/fonts/truetype/liberation",
    };
    return folders;
}

std::string FontFileName(std::string_view faceName, int weight, bool italic, bool* fellBack) {
    const std::string_view name = TrimSpaces(faceName);
    const char* family = nullptr;
    for (const FamilyName& f : kFamilies) {
        if (EqualsIgnoringCase(name, f.faceName)) family = f.family;
    }
    if (fellBack) *fellBack = family == nullptr;
    if (!family) family = "LiberationSans";
    const bool bold = weight >= kBoldWeight;
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    return std::string(family) + "-" + style + ".ttf";
}

std::string FindFontFile(const FontDesc& desc, const std::vector<std::string>& folders, std::string& error) {
    bool fellBack = false;
    const std::string file = FontFileName(desc.faceName, desc.weight, desc.italic, &fellBack);
    if (fellBack) {
        platform::Trace("Font face \"%s\" is not known; using %s.\n", desc.faceName.c_str(), file.c_str());
    }
    std::string searched;
    for (const std::string& folder : folders) {
        const std::string path = folder.empty() ? file : folder + "/" + file;
        if (platform::FileExists(path)) return platform::ResolvePath(path);
        searched += searched.empty() ? "" : ", ";
        searched += folder;
    }
    error = "No font file " + file + " for face \"" + desc.faceName + "\" in " +
            (searched.empty() ? std::string("(no folders)") : searched);
    return {};
}

// ---------------------------------------------------------------------------

FontFace::~FontFace() {
    Close();
}

void FontFace::Close() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
    face_ = nullptr;
    library_ = nullptr;
    bytes_.clear();
}

bool FontFace::Open(const std::string& path, std::string& error) {
    Close();
    if (!platform::ReadFileBytes(path, bytes_)) {
        error = "Cannot read font file " + path;
        return false;
    }
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        error = "Cannot start the font rasteriser";
        return false;
    }
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                           static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0) {
        face_ = nullptr;
        Close();
        error = "Font file " + path + " is not a font the rasteriser can read";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

bool Font::Create(const FontDesc& request, std::string& error, const std::vector<std::string>& folders) {
    FontDesc desc = request;
    if (desc.height == 0) desc.height = kDefaultHeight;
    if (std::abs(desc.height) > kMaxHeight) {
        error = "Font height " + std::to_string(desc.height) + " is out of range";
        return false;
    }
    const std::string path = FindFontFile(desc, folders, error);
    if (path.empty()) return false;
    auto face = std::make_unique<FontFace>();
    if (!face->Open(path, error)) return false;
    FT_Face f = face->Handle();
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) {
        error = "Font file " + path + " holds no scalable outlines";
        return false;
    }

    // The cell of the Windows metrics (usWinAscent + usWinDescent) is what a
    // positive height sizes.
    double unitsAscent = f->ascender;
    double unitsDescent = -f->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        unitsAscent = os2->usWinAscent;
        unitsDescent = os2->usWinDescent;
    }
    const double cellUnits = unitsAscent + unitsDescent > 0 ? unitsAscent + unitsDescent : f->units_per_EM;
    const double upem = f->units_per_EM;
    const double ppem = desc.height > 0 ? desc.height * upem / cellUnits : -desc.height;
    if (FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64.0)), 72, 72) != 0) {
        error = "Font file " + path + " cannot be sized to " + std::to_string(desc.height) + " pixels";
        return false;
    }
    const int cell = desc.height > 0 ? desc.height : std::max(1, RoundToInt(cellUnits * ppem / upem));
    ascent_ = std::clamp(RoundToInt(unitsAscent * ppem / upem), 0, cell);
    descent_ = cell - ascent_;

    desc_ = desc;
    path_ = path;
    face_ = std::move(face);
    glyphs_.clear();
    atlas_ = std::make_unique<GlyphAtlas>(cell <= 24 ? 256 : cell <= 64 ? 512 : 1024);
    hasKerning_ = FT_HAS_KERNING(f);
    replacement_ = FT_Get_Char_Index(f, 0xFFFD);
    if (replacement_ == 0) replacement_ = FT_Get_Char_Index(f, '?');

    // Tab stops every eight average character widths.
    int average = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2) {
        average = RoundToInt(os2->xAvgCharWidth * ppem / upem);
    }
    if (average <= 0) average = Advance(' ');
    tabWidth_ = std::max(1, 8 * average);
    return true;
}

std::uint32_t Font::GlyphIndex(char32_t ch) {
    if (ch == 0xFFFD) return replacement_;
    return FT_Get_Char_Index(face_->Handle(), ch);
}

const Font::Glyph& Font::GetGlyph(std::uint32_t index) {
    if (auto it = glyphs_.find(index); it != glyphs_.end()) return it->second;
    Glyph glyph;
    FT_Face f = face_->Handle();
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = f->glyph;
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
            slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bm = slot->bitmap;
            const int pitch = bm.pitch;
            // With an upward pitch the buffer starts at the bottom row.
            const std::uint8_t* top =
                pitch >= 0 ? bm.buffer : bm.buffer + static_cast<std::ptrdiff_t>(bm.rows - 1) * -pitch;
            glyph.bearingX = slot->bitmap_left;
            glyph.bearingY = slot->bitmap_top;
            glyph.slot = atlas_->Add(top, static_cast<int>(bm.width), static_cast<int>(bm.rows), pitch);
        }
    }
    return glyphs_.emplace(index, glyph).first->second;
}

int Font::KerningOf(std::uint32_t left, std::uint32_t right) {
    if (!hasKerning_ || left == 0 || right == 0) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face_->Handle(), left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return RoundToInt(delta.x / 64.0);
}

int Font::Advance(char32_t ch) {
    if (!IsValid()) return 0;
    return GetGlyph(GlyphIndex(ch)).advance;
}

int Font::Kerning(char32_t left, char32_t right) {
    if (!IsValid()) return 0;
    return KerningOf(GlyphIndex(left), GlyphIndex(right));
}

}  // namespace gfx
