// The caption atlas: the label buttons' words as anti-aliased grey masks, one 24-row band each,
// rendered with FreeType from the Liberation fonts.
#include "tools/asset_generator/assets.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace art {
namespace {

constexpr int kAtlasWidth = 110, kBandHeight = 24, kBands = 6;
// The shadow a button draws one pixel right of its word must stay on the button.
constexpr int kShadowRoom = 1;

struct Caption {
    const char* text;
    int row;         // top row of the band
    int buttonWidth; // the width of the button that shows it, centred in the atlas
    bool bold;
    int pixelSize;
};

// Bold words for the buttons; the web-address line is small print.
constexpr Caption kCaptions[] = {
    {"Scramble", 0, 71, true, 15},   {"Print", 24, 36, true, 15},
    {"Wallpaper", 48, 76, true, 15}, {"Help", 72, 36, true, 15},
    {"OK", 96, 40, true, 15},        {"www.example.org", 120, 110, false, 11},
};

class Font {
  public:
    explicit Font(const std::string& path) {
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType did not start");
        if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0)
            throw std::runtime_error("cannot open font " + path);
    }
    ~Font() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    FT_Face face() const { return face_; }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Coverage of a line of text, drawn on a roomy scratch canvas with the baseline at kBaseline.
struct Line {
    static constexpr int kWidth = 300, kHeight = 48, kBaseline = 32, kStart = 8;
    std::vector<std::uint8_t> coverage = std::vector<std::uint8_t>(kWidth * kHeight, 0);
    int capHeight = 0;
};

void loadGlyph(FT_Face face, FT_UInt index) {
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        throw std::runtime_error("cannot render a glyph");
}

void blendGlyph(Line& line, const FT_Bitmap& bitmap, int left, int top) {
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x) {
            const int lx = left + int(x), ly = top + int(y);
            std::uint8_t& cell = line.coverage[std::size_t(ly) * Line::kWidth + lx];
            cell = std::max(cell, bitmap.buffer[y * unsigned(bitmap.pitch) + x]);
        }
}

Line renderLine(FT_Face face, const std::string& text, int pixelSize) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    Line line;
    loadGlyph(face, FT_Get_Char_Index(face, 'H'));
    line.capHeight = face->glyph->bitmap_top;
    FT_Pos pen = Line::kStart * 64;
    FT_UInt previous = 0;
    for (const unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kerning{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning);
            pen += kerning.x;
        }
        loadGlyph(face, index);
        const FT_GlyphSlot slot = face->glyph;
        blendGlyph(line, slot->bitmap, int((pen + 32) >> 6) + slot->bitmap_left,
                   Line::kBaseline - slot->bitmap_top);
        pen += slot->advance.x;
        previous = index;
    }
    return line;
}

struct InkBox {
    int left = Line::kWidth, right = -1, top = Line::kHeight, bottom = -1; // inclusive
};

InkBox inkBox(const Line& line) {
    InkBox box;
    for (int y = 0; y < Line::kHeight; ++y)
        for (int x = 0; x < Line::kWidth; ++x)
            if (line.coverage[std::size_t(y) * Line::kWidth + x] != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Copies the line's ink into its band, centred in the button's columns and with the capitals
// centred in the band's height.
void placeCaption(Canvas& atlas, const Caption& caption, const Line& line) {
    const InkBox box = inkBox(line);
    const int inkWidth = box.right - box.left + 1;
    const int windowLeft = (kAtlasWidth - caption.buttonWidth) / 2;
    if (inkWidth > caption.buttonWidth - 2 * kShadowRoom)
        throw std::runtime_error(std::string("caption too wide: ") + caption.text);
    const int dx = windowLeft + (caption.buttonWidth - inkWidth) / 2 - box.left;
    const int baseline = caption.row + (kBandHeight + line.capHeight) / 2;
    const int dy = baseline - Line::kBaseline;
    if (box.top + dy < caption.row || box.bottom + dy >= caption.row + kBandHeight - kShadowRoom)
        throw std::runtime_error(std::string("caption too tall: ") + caption.text);
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            const double v = line.coverage[std::size_t(y) * Line::kWidth + x];
            atlas.at(x + dx, y + dy) = Colour{v, v, v, 1};
        }
}

} // namespace

Bytes captionAtlasImg(const std::string& boldFont, const std::string& regularFont) {
    Canvas atlas(kAtlasWidth, kBandHeight * kBands, Colour{0, 0, 0, 1});
    const Font bold(boldFont), regular(regularFont);
    for (const Caption& caption : kCaptions) {
        const Font& font = caption.bold ? bold : regular;
        placeCaption(atlas, caption, renderLine(font.face(), caption.text, caption.pixelSize));
    }
    return encodeImgGray(atlas);
}

} // namespace art
