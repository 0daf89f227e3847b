// The sprite table over the skin sheet and the composing of its pieces.
#include "ui/panel_skin.h"

#include "imaging/compositing.h"
#include "imaging/lines.h"
#include "platform/types.h"
#include "ui/router.h"

#include <array>

namespace {

// A rectangle of the skin sheet, in sheet pixels.
struct SpriteRect {
    int x, y, width, height;
};

// Indexed by SkinSprite. The zero-sized entries are the sample rows, read only at their corner by
// sample.
constexpr std::array<SpriteRect, 26> kSprites{{
    {0, 0, 15, 18},   {15, 0, 8, 18}, {23, 0, 15, 18}, {0, 18, 100, 24}, {0, 42, 100, 27},
    {0, 69, 15, 6},   {15, 69, 8, 6}, {23, 69, 15, 6}, {0, 75, 15, 6},   {23, 75, 15, 6},
    {0, 81, 15, 6},   {15, 81, 8, 6}, {23, 81, 15, 6}, {38, 0, 15, 18},  {53, 0, 8, 18},
    {61, 0, 15, 18},  {38, 69, 0, 0}, {39, 69, 0, 0},  {40, 69, 0, 0},   {38, 70, 0, 0},
    {39, 70, 0, 0},   {40, 70, 0, 0}, {38, 71, 0, 0},  {39, 71, 0, 0},   {40, 71, 0, 0},
    {41, 69, 50, 35},
}};

// The part of dst at (x, y, width, height) that lies inside it; its corner may move right and
// down, by as much as the returned shift.
struct Cut {
    Image view;
    int shiftX, shiftY;
};

Cut cutTo(const Image& dst, int x, int y, int width, int height) {
    // For example, with a 100 x 100 dst and x = -5, y = 10, width 20, height 20, r is {0, 10, 15,
    // 30}. The result is a 15 x 20 view at (0, 10) with shift (5, 0).
    const platform::Rect r =
        platform::intersect({x, y, x + width, y + height}, {0, 0, dst.width, dst.height});
    // When nothing overlaps, the result is a zero-width view, and callers test for that width.
    if (r.empty()) return {Image{}, 0, 0};
    return {imageView(dst, r.left, r.top, r.width(), r.height()), r.left - x, r.top - y};
}

// src over dst at (x, y).
void composeAt(const Image& dst, int x, int y, const Image& src) {
    const Cut cut = cutTo(dst, x, y, src.width, src.height);
    if (cut.view.width == 0) return;
    // The source is offset by the shift so its remaining pixels land where they would have fallen
    // unclipped.
    compositeImage(cut.view,
                   imageView(src, cut.shiftX, cut.shiftY, cut.view.width, cut.view.height));
}

// Sprite row repeated over the area from its corner; the last pieces are cut.
void tileOver(const Image& dst, int x, int y, int width, int height, int row) {
    // drawStrip3 and drawFrameBox can pass a negative size when the caps are wider or taller than
    // the whole piece.
    if (width <= 0 || height <= 0) return;
    const Cut cut = cutTo(dst, x, y, width, height);
    // Tiling starts at the cut view's corner, which is the clipped corner when the area begins
    // outside dst.
    if (cut.view.width > 0) tileApply(cut.view, spriteView(row), compositeImage);
}

std::uint32_t sample(int row) {
    // The colour of the sheet pixel at the row's corner. skinSheet must be loaded when this runs.
    return std::uint32_t(getPixel(*skinSheet, kSprites[row].x, kSprites[row].y));
}

void setPixelInside(const Image& dst, int x, int y, std::uint32_t colour) {
    // Corner pixels that fall outside dst are skipped.
    if (x >= 0 && y >= 0 && x < dst.width && y < dst.height) setPixel(dst, x, y, colour);
}

} // namespace

void composeSprite(const Image& dst, int x, int y, int row) {
    composeAt(dst, x, y, spriteView(row));
}

SpriteSize spriteSize(int row) {
    return {kSprites[row].width, kSprites[row].height};
}

Image spriteView(int row) {
    const SpriteRect& r = kSprites[row];
    return imageView(*skinSheet, r.x, r.y, r.width, r.height);
}

void drawStrip3(const Image& dst, int x, int y, int width, int left, int middle, int right) {
    const int leftWidth = spriteSize(left).width, rightWidth = spriteSize(right).width;
    composeSprite(dst, x, y, left);
    // The middle is tiled between the caps, as tall as the middle sprite. For example, with
    // 15-pixel caps and width 100, it covers 70 pixels from x + 15, and the right cap lands at x +
    // 85. If the caps together are wider than width, there is no middle and the caps overlap.
    tileOver(dst, x + leftWidth, y, width - leftWidth - rightWidth, spriteSize(middle).height,
             middle);
    composeSprite(dst, x + width - rightWidth, y, right);
}

void drawTitleBar(const Image& dst, int x, int y, int width) {
    drawStrip3(dst, x, y, width, kSpriteTitleLeft, kSpriteTitleMiddle, kSpriteTitleRight);
}

void drawBottomBar(const Image& dst, int x, int y, int width) {
    drawStrip3(dst, x, y, width, kSpriteBottomLeft, kSpriteBottomMiddle, kSpriteBottomRight);
}

void drawFrameBox(const Image& dst, int x, int y, int width, int height) {
    const int top = spriteSize(kSpriteFrameTopLeft).height;
    const int bottom = spriteSize(kSpriteFrameBottomLeft).height;
    const int leftWidth = spriteSize(kSpriteFrameLeft).width;
    const int rightWidth = spriteSize(kSpriteFrameRight).width;
    // The height between the top and bottom rows, over which the side edges are tiled and the
    // centre is filled.
    const int edgeHeight = height - top - bottom;
    drawStrip3(dst, x, y, width, kSpriteFrameTopLeft, kSpriteFrameTop, kSpriteFrameTopRight);
    tileOver(dst, x, y + top, leftWidth, edgeHeight, kSpriteFrameLeft);
    tileOver(dst, x + width - rightWidth, y + top, rightWidth, edgeHeight, kSpriteFrameRight);
    const Cut centre =
        cutTo(dst, x + leftWidth, y + top, width - leftWidth - rightWidth, edgeHeight);
    // The centre is filled with the sampled colour rather than composed.
    if (centre.view.width > 0) fillImage(centre.view, sample(kSampleFrameFill));
    // The bottom row ends flush with y + height.
    drawStrip3(dst, x, y + height - bottom, width, kSpriteFrameBottomLeft, kSpriteFrameBottom,
               kSpriteFrameBottomRight);
}

void drawOutline(const Image& dst, int x, int y, int width, int height) {
    // r and b are the last pixel column and row, inclusive. The corners get single pixels, and
    // each edge runs between them, one pixel in from each end.
    const int r = x + width - 1, b = y + height - 1;
    setPixelInside(dst, x, y, sample(kSampleOutlineTopLeft));
    drawLine(dst, x + 1, y, r - 1, y, sample(kSampleOutlineTop));
    setPixelInside(dst, r, y, sample(kSampleOutlineTopRight));
    drawLine(dst, r, y + 1, r, b - 1, sample(kSampleOutlineRight));
    setPixelInside(dst, r, b, sample(kSampleOutlineBottomRight));
    drawLine(dst, x + 1, b, r - 1, b, sample(kSampleOutlineBottom));
    setPixelInside(dst, x, b, sample(kSampleOutlineBottomLeft));
    drawLine(dst, x, y + 1, x, b - 1, sample(kSampleOutlineLeft));
}
