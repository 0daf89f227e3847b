// Fonts: faces found by fontconfig, opened and sized by FreeType with the height rules callers
// written for Windows expect, and a cache of rendered glyphs per font.
#include "platform/core/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

// A font finds and opens its face when it is first measured or drawn with, not when it is made:
// fontconfig's set-up and the face's file then come after the first window, not before it.
struct Font {
    FontRequest request; // its face name held in faceName
    std::string faceName;
    bool opened = false;
    FT_Face face = nullptr; // nullptr when no face could be found or opened: draws nothing
    TextMetrics metrics;
    std::unordered_map<char32_t, core::Glyph> glyphs;
};

namespace {

// The cell height of a request for height 0, and of the default font.
constexpr int kDefaultCellHeight = 16;

// One library for the whole process. It is never released: fonts may still be deleted by
// static destructors at exit, and their faces must outlive them.
FT_Library freeType() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

struct FaceFile {
    std::string path;
    int index = 0;
};

// Asks fontconfig for the face closest to the request. An unknown face (such as the dialogs'
// "MS Sans Serif") or a bare sans-serif family falls back to a face metric-compatible with
// Arial, so text is as wide as layouts made on Windows expect, then to any sans-serif: the only
// family the program asks for.
std::optional<FaceFile> matchFace(const FontRequest& request) {
    static const bool ready = FcInit();
    if (!ready) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (request.face && *request.face)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face));
    for (const char* fallback : {"Arial", "sans-serif"})
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fallback));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FaceFile> found;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FaceFile{reinterpret_cast<const char*>(path), index};
    }
    FcPatternDestroy(match);
    return found;
}

FT_Face openFace(const FaceFile& file) {
    FT_Face face = nullptr;
    if (!freeType() || FT_New_Face(freeType(), file.path.c_str(), file.index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

// The face's ascent and descent in font units as Windows measures a cell: the OS/2 table's
// usWinAscent and usWinDescent, or the horizontal header's values when there is no OS/2 table.
struct DesignCell {
    int ascent, descent;
    int height() const { return ascent + descent; }
};

DesignCell designCell(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return {os2->usWinAscent, os2->usWinDescent};
    return {face->ascender, -face->descender};
}

// The em size in pixels: a negative height is the em itself, a positive one the whole cell.
double emPixels(int height, FT_Face face, const DesignCell& cell) {
    if (height < 0) return -double(height);
    const int cellHeight = height > 0 ? height : kDefaultCellHeight;
    return double(cellHeight) * face->units_per_EM / std::max(cell.height(), 1);
}

int advanceOfX(FT_Face face) {
    const FT_UInt index = FT_Get_Char_Index(face, 'x');
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return 0;
    return int((face->glyph->advance.x + 32) >> 6);
}

// Metrics scale with the exact em asked for, not the whole number of pixels per em FreeType may
// render at: then the rounded ascent and descent of a positive height add up to that height.
TextMetrics scaledMetrics(FT_Face face, const DesignCell& cell, double em) {
    const double scale = em / face->units_per_EM;
    TextMetrics metrics;
    metrics.ascent = int(std::lround(cell.ascent * scale));
    metrics.descent = int(std::lround(cell.descent * scale));
    metrics.height = metrics.ascent + metrics.descent;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    metrics.averageCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                                   ? int(std::lround(os2->xAvgCharWidth * scale))
                                   : advanceOfX(face);
    return metrics;
}

core::Glyph renderGlyph(FT_Face face, char32_t character) {
    core::Glyph glyph;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return glyph;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = int((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 ||
        slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.coverage.resize(std::size_t(glyph.width) * glyph.height);
    for (int row = 0; row < glyph.height; ++row) {
        const unsigned char* from = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
        std::copy(from, from + glyph.width,
                  glyph.coverage.begin() + std::ptrdiff_t(row) * glyph.width);
    }
    return glyph;
}

// A font that finds no usable face still exists: it measures nothing and draws nothing.
void openFont(Font& font) {
    if (font.opened) return;
    font.opened = true;
    const std::optional<FaceFile> file = matchFace(font.request);
    font.face = file ? openFace(*file) : nullptr;
    if (!font.face) return;
    const DesignCell cell = designCell(font.face);
    const double em = emPixels(font.request.height, font.face, cell);
    if (FT_Set_Char_Size(font.face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) {
        FT_Done_Face(font.face);
        font.face = nullptr;
        return;
    }
    font.metrics = scaledMetrics(font.face, cell, em);
}

} // namespace

Font* createFont(const FontRequest& request) {
    auto font = new Font;
    font->request = request;
    font->faceName = request.face ? request.face : "";
    font->request.face = font->faceName.c_str();
    return font;
}

void deleteFont(Font* font) {
    if (!font || font == core::defaultFont()) return;
    if (font->face) FT_Done_Face(font->face);
    delete font;
}

namespace core {

// Captions that draw in a context's own font were laid out for the classic system font: bold,
// proportional, 16 pixels from ascent to descent.
Font* defaultFont() {
    static Font* const font = createFont({kDefaultCellHeight, 700, false, kFamilySwiss, nullptr});
    return font;
}

const TextMetrics& fontMetrics(Font& font) {
    openFont(font);
    return font.metrics;
}

const Glyph& glyphOf(Font& font, char32_t character) {
    openFont(font);
    auto [entry, added] = font.glyphs.try_emplace(character);
    if (added && font.face) entry->second = renderGlyph(font.face, character);
    return entry->second;
}

} // namespace core
} // namespace platform
