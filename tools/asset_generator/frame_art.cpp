// The window frame's art: the caption skin bitmap with its corner shapes and caption-button
// glyphs, the game screen's corner arcs that trace the shaped bottom corners, and the icon.
#include "tools/asset_generator/assets.h"
#include "tools/asset_generator/palette.h"

#include <algorithm>

namespace art {
namespace {

constexpr Colour kMagenta{255, 0, 255};
constexpr int kSkinWidth = 72, kSkinHeight = 70;
constexpr int kBandTop = 16, kBandHeight = 29;
constexpr int kButtonSize = 16;
constexpr int kButtonTop = 7; // in the band
constexpr int kMinimiseX = 29, kCloseX = 47;
constexpr int kCornerSize = 25;
constexpr int kBottomLeftX = 0, kBottomRightX = 47, kBottomCornerY = 45;
constexpr double kFar = 100; // extends a rectangle past a canvas so only chosen corners show

// The window's outline at the top of the caption band: a rectangle as wide as the skin with
// rounded top corners, open at the bottom.
Shape captionShape() {
    const double r = kWindowCornerRadius;
    return roundedRect(0, 0, kSkinWidth, kFar, Corners{r, r, 0, 0});
}

Shape bottomCornerShape(bool right) {
    const double r = kWindowCornerRadius;
    return right ? roundedRect(-kFar, -kFar, kCornerSize, kCornerSize, Corners{0, 0, r, 0})
                 : roundedRect(0, -kFar, kFar, kCornerSize, Corners{0, 0, 0, r});
}

bool centreOutside(const Shape& shape, int x, int y) {
    return shape(x + 0.5, y + 0.5) > 0;
}

// The band between two depths inside a shape's edge.
Shape insideBand(const Shape& shape, double from, double to) {
    return [=](double x, double y) {
        const double d = shape(x, y);
        return std::max(d + from, -(d + to));
    };
}

Shape translated(const Shape& shape, double dx, double dy) {
    return [=](double x, double y) { return shape(x - dx, y - dy); };
}

Canvas captionBand() {
    Canvas band(kSkinWidth, kBandHeight);
    const Shape shape = captionShape();
    band.paint(shape,
               verticalGradient({{1, palette::kBarTop}, {kBandHeight - 1, palette::kBarBottom}}));
    // A soft light just under the top edge, fading out round the corners.
    const Shape topLight = insideBand(shape, 1, 2);
    band.paint([&](double x, double y) { return std::max(topLight(x, y), y - 3); },
               withAlpha(palette::kHighlight, 0.55));
    band.paint(roundedRect(0, kBandHeight - 1, kSkinWidth, kBandHeight, 0), palette::kOutline);
    band.paint(outsideFrom(shape, 1), palette::kFrameLine);
    return band;
}

Shape minimiseGlyph(double x, double y) {
    return segment(x + 4.5, y + 11, x + 11.5, y + 11, 1.7);
}

Shape closeGlyph(double x, double y) {
    return unite(segment(x + 4.5, y + 4.5, x + 11.5, y + 11.5, 1.7),
                 segment(x + 11.5, y + 4.5, x + 4.5, y + 11.5, 1.7));
}

void paintGlyph(Canvas& skin, const Shape& glyph, const Colour& colour) {
    skin.paint(translated(glyph, 0, 1), withAlpha(palette::kOutline, 0.6));
    skin.paint(glyph, colour);
}

void paintHoverButton(Canvas& skin, int x, const Shape& glyph, const Colour& plate) {
    skin.paint(roundedRect(x + 0.5, 0.5, x + kButtonSize - 0.5, kButtonSize - 0.5, 3), plate);
    skin.paint(
        insideBand(roundedRect(x + 0.5, 0.5, x + kButtonSize - 0.5, kButtonSize - 0.5, 3), 0, 1),
        withAlpha(palette::kGlyphHover, 0.25));
    paintGlyph(skin, glyph, palette::kGlyphHover);
}

void paintCaptionBand(Canvas& skin) {
    const Canvas band = captionBand();
    skin.copyFrom(band, 0, 0, kSkinWidth, kBandHeight, 0, kBandTop);
    // Pointer-over images: the band under each button, lit.
    for (const int x : {kMinimiseX, kCloseX})
        skin.copyFrom(band, x, kButtonTop, kButtonSize, kButtonSize, x, 0);
    paintHoverButton(skin, kMinimiseX, minimiseGlyph(kMinimiseX, 0),
                     withAlpha(palette::kHighlight, 0.35));
    paintHoverButton(skin, kCloseX, closeGlyph(kCloseX, 0), palette::kCloseHover);
    // At rest a button shows the band itself, so its glyph is drawn into the band.
    const int y = kBandTop + kButtonTop;
    paintGlyph(skin, minimiseGlyph(kMinimiseX, y), palette::kGlyph);
    paintGlyph(skin, closeGlyph(kCloseX, y), palette::kGlyph);

    const Shape shape = captionShape();
    for (int by = 0; by < kBandHeight; ++by)
        for (int x = 0; x < kSkinWidth; ++x)
            if (centreOutside(shape, x, by)) skin.at(x, kBandTop + by) = kMagenta;
}

// The bottom corner pieces only shape the window: outside the rounded corner is magenta.
void paintBottomCorner(Canvas& skin, int left, bool right) {
    const Shape shape = bottomCornerShape(right);
    for (int y = 0; y < kCornerSize; ++y)
        for (int x = 0; x < kCornerSize; ++x)
            skin.at(left + x, kBottomCornerY + y) =
                centreOutside(shape, x, y) ? kMagenta : palette::kFrameLine;
}

Canvas iconPicture(int size) {
    const double s = size / 32.0;
    Canvas icon(size, size);
    const Shape body = roundedRect(s, s, 31 * s, 31 * s, 6 * s);
    icon.paint(body, verticalGradient({{2 * s, {92, 132, 196}}, {30 * s, {38, 62, 106}}}));
    icon.paint(insideBand(body, 0, std::max(1.0, s)), palette::kOutline);
    // Tiles of a sliding puzzle, the bottom-right cell left blank. From 32 pixels up the
    // layout scales with the icon; at 16 two cells stay legible.
    const int cells = size >= 32 ? 3 : 2;
    const double gap = size >= 32 ? 1.5 * s : 1.5, start = size >= 32 ? 6 * s : 3.5;
    const double end = size - start;
    const double tile = (end - start - gap * (cells - 1)) / cells;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
            if (row == cells - 1 && column == cells - 1) continue;
            const double x = start + column * (tile + gap), y = start + row * (tile + gap);
            icon.paint(roundedRect(x, y, x + tile, y + tile, s),
                       verticalGradient({{y, {250, 243, 228}}, {y + tile, {206, 190, 162}}}));
        }
    return icon;
}

} // namespace

Bytes frameSkinBmp() {
    Canvas skin(kSkinWidth, kSkinHeight, kMagenta);
    paintCaptionBand(skin);
    paintBottomCorner(skin, kBottomLeftX, false);
    paintBottomCorner(skin, kBottomRightX, true);
    return encodeBmp24(skin);
}

Bytes cornerArcImg(bool bottomRight) {
    Canvas corner(kCornerSize, kCornerSize);
    corner.paint(outsideFrom(bottomCornerShape(bottomRight), 1), palette::kFrameLine);
    return encodeImgPremultiplied(corner);
}

Bytes appIcon() {
    return encodeIco({iconPicture(16), iconPicture(32)});
}

Bytes appIconPng(int size) {
    return encodePng(iconPicture(size));
}

} // namespace art
