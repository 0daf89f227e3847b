// The floating panels' skin: a table of rectangles over the shared sprite sheet, and the few
// ways a panel composes those pieces into its own picture. Panels compose once, when they are
// made or their content changes, never per frame.
#pragma once

#include "imaging/image.h"

// Rows of the sprite table.
enum SkinSprite : int {
    kSpriteTitleLeft = 0,
    kSpriteTitleMiddle = 1,
    kSpriteTitleRight = 2,
    kSpriteMenuRow = 3,
    kSpriteLastMenuRow = 4, // with the panel's rounded bottom
    kSpriteFrameTopLeft = 5,
    kSpriteFrameTop = 6,
    kSpriteFrameTopRight = 7,
    kSpriteFrameLeft = 8,
    kSpriteFrameRight = 9,
    kSpriteFrameBottomLeft = 10,
    kSpriteFrameBottom = 11,
    kSpriteFrameBottomRight = 12,
    kSpriteBottomLeft = 13,
    kSpriteBottomMiddle = 14,
    kSpriteBottomRight = 15,
    // Single pixels whose colours the outline and the frame's fill are drawn with.
    kSampleOutlineTopLeft = 16,
    kSampleOutlineTop = 17,
    kSampleOutlineTopRight = 18,
    kSampleOutlineLeft = 19,
    kSampleFrameFill = 20,
    kSampleOutlineRight = 21,
    kSampleOutlineBottomLeft = 22,
    kSampleOutlineBottom = 23,
    kSampleOutlineBottomRight = 24,
    kSpriteButtonPlate = 25, // behind a message's OK button
};

struct SpriteSize {
    int width, height;
};

SpriteSize spriteSize(int row);
// The row's rectangle of the sprite sheet (the router's skinSheet), as a view.
Image spriteView(int row);

// Pieces compose over dst (an image with an alpha plane, or a view of one) with their alpha;
// whatever would fall outside dst is left out. Coordinates are pixels of dst.

void composeSprite(const Image& dst, int x, int y, int row);
// A left cap, a middle tiled over the rest and a right cap, width pixels in all.
void drawStrip3(const Image& dst, int x, int y, int width, int left, int middle, int right);
void drawTitleBar(const Image& dst, int x, int y, int width);
void drawBottomBar(const Image& dst, int x, int y, int width);
// A frame of top, edge and bottom pieces around a centre filled with the frame's colour.
void drawFrameBox(const Image& dst, int x, int y, int width, int height);
// A one-pixel bevelled outline, its colours sampled from the sheet; alpha is left as it is.
void drawOutline(const Image& dst, int x, int y, int width, int height);
