// The floating panels' sprite sheet (title and bottom bars, menu rows, picture frame, outline
// colour samples, button plate) and the stand-alone button plate.
#include "tools/asset_generator/assets.h"
#include "tools/asset_generator/palette.h"

#include <algorithm>

namespace art {
namespace {

constexpr int kSheetWidth = 100, kSheetHeight = 104;
constexpr int kStripWidth = 38; // left cap 15 + tiled middle 8 + right cap 15
constexpr int kBarHeight = 18;
constexpr int kMenuRowHeight = 24, kLastRowHeight = 27;
constexpr int kFrameHeight = 18; // three 6-row slices: top, edges, bottom
constexpr double kPanelRadius = 6;
constexpr double kFar = 100;

struct Place {
    int x, y;
};
constexpr Place kTitleBar{0, 0}, kBottomBar{38, 0}, kMenuRow{0, 18}, kLastRow{0, 42}, kFrame{0, 69},
    kSamples{38, 69}, kPlate{41, 69};

Shape insideBand(const Shape& shape, double from, double to) {
    return [=](double x, double y) {
        const double d = shape(x, y);
        return std::max(d + from, -(d + to));
    };
}

Shape below(const Shape& shape, double limit) {
    return [=](double x, double y) { return std::max(shape(x, y), limit - y); };
}

Shape above(const Shape& shape, double limit) {
    return [=](double x, double y) { return std::max(shape(x, y), y - limit); };
}

// A slice of a panel's body: flat fill between dark side edges, the bottom corners rounded
// when the slice ends the panel.
Canvas bodySlice(int width, int height, double bottomRadius) {
    Canvas slice(width, height);
    const Shape shape = roundedRect(0, -kFar, width, bottomRadius > 0 ? height : height + kFar,
                                    Corners{0, 0, bottomRadius, bottomRadius});
    slice.paint(shape, palette::kBody);
    slice.paint(below(insideBand(shape, 1, 2), 0), withAlpha(palette::kBodyLight, 0.7));
    slice.paint(insideBand(shape, 0, 1), palette::kOutline);
    return slice;
}

// An engraved line across the bottom of a menu row, parting it from the row below; the last
// row has none, and the title bar's own dark edge parts the first row from it.
void paintGroove(Canvas& row) {
    const double inset = 9, bottom = row.height();
    row.paint(roundedRect(inset, bottom - 2, row.width() - inset, bottom - 1, 0),
              palette::kSeparator);
    row.paint(roundedRect(inset, bottom - 1, row.width() - inset, bottom, 0),
              withAlpha(palette::kBodyLight, 0.8));
}

Canvas menuRow(int height, bool last) {
    Canvas row = bodySlice(kSheetWidth, height, last ? kPanelRadius : 0);
    if (!last) paintGroove(row);
    return row;
}

// The title bar (rounded at the top) or the bottom bar (rounded at the bottom), lit from above.
Canvas bar(bool top) {
    Canvas strip(kStripWidth, kBarHeight);
    const double r = kPanelRadius;
    const Shape shape = top ? roundedRect(0, 0, kStripWidth, kFar, Corners{r, r, 0, 0})
                            : roundedRect(0, -kFar, kStripWidth, kBarHeight, Corners{0, 0, r, r});
    strip.paint(shape,
                verticalGradient({{1, palette::kBarTop}, {kBarHeight - 1, palette::kBarBottom}}));
    if (top) {
        strip.paint(above(insideBand(shape, 1, 2), 3), withAlpha(palette::kHighlight, 0.6));
        strip.paint(roundedRect(0, kBarHeight - 1, kStripWidth, kBarHeight, 0),
                    withAlpha(palette::kOutline, 0.7));
    } else {
        strip.paint(roundedRect(0, 0, kStripWidth, 1, 0), withAlpha(palette::kOutline, 0.7));
        strip.paint(roundedRect(0, 1, kStripWidth, 2, 0), withAlpha(palette::kHighlight, 0.45));
    }
    strip.paint(insideBand(shape, 0, 1), palette::kOutline);
    return strip;
}

// The colours of the one-pixel outline round the picture panel's thumbnail, laid out as they
// sit round it: dark above and left, light below and right, so the picture looks set in.
void paintOutlineSamples(Canvas& sheet) {
    using namespace palette;
    const Colour samples[3][3] = {{kBevelDark, kBevelDark, kBevelMid},
                                  {kBevelDark, kBody, kBevelLight},
                                  {kBevelMid, kBevelLight, kBevelLight}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            sheet.at(kSamples.x + x, kSamples.y + y) = samples[y][x];
}

// A rounded plate with a soft shadow down and right, to sit under a caption 2 pixels in from
// its left edge and 3 from its top.
Canvas plate(int width, int height) {
    Canvas canvas(width, height);
    const Shape shape = roundedRect(0, 0, 44, 30, 7);
    canvas.paintSoft(roundedRect(3, 3, 47, 33, 7), 2.5, palette::kShadow);
    canvas.paint(shape, verticalGradient({{1, palette::kBarTop}, {29, palette::kBarBottom}}));
    canvas.paint(above(insideBand(shape, 1, 2), 8), withAlpha(palette::kHighlight, 0.6));
    canvas.paint(insideBand(shape, 0, 1), palette::kOutline);
    return canvas;
}

void place(Canvas& sheet, const Canvas& piece, Place at) {
    sheet.copyFrom(piece, 0, 0, piece.width(), piece.height(), at.x, at.y);
}

} // namespace

Bytes panelSpriteSheetImg() {
    Canvas sheet(kSheetWidth, kSheetHeight);
    place(sheet, bar(true), kTitleBar);
    place(sheet, bar(false), kBottomBar);
    place(sheet, menuRow(kMenuRowHeight, false), kMenuRow);
    place(sheet, menuRow(kLastRowHeight, true), kLastRow);
    place(sheet, bodySlice(kStripWidth, kFrameHeight, 0), kFrame);
    paintOutlineSamples(sheet);
    place(sheet, plate(50, 35), kPlate);
    return encodeImgPremultiplied(sheet);
}

Bytes buttonPlateImg() {
    return encodeImgPremultiplied(plate(50, 36));
}

} // namespace art
