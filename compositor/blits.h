// Drawing into the back buffer during a pass: every primitive draws only inside dirty cells, so
// elements drawn back to front need no other clipping and cannot disturb pixels that will not
// be presented.
#pragma once

#include "compositor/dirty_grid.h"
#include "imaging/image.h"
#include "platform/types.h"

// Destinations are relative to the origin of the latest beginDraw. Source rectangles reaching
// outside the image are cut to it.

// Composites the w x h area of image at (sx, sy) onto (dx, dy): copied without an alpha plane,
// blended through it with one.
void blit(const Image& image, int dx, int dy, int sx, int sy, int w, int h);
void blitImage(const Image& image, int dx, int dy);
// Darkens the back buffer through the w x h area of a one-channel mask at (sx, sy).
void blitShadow(const Image& mask, int dx, int dy, int sx, int sy, int w, int h);
// Fills (dx, dy, w, h) with copies of the tileWidth x tileHeight area of image at (sx, sy),
// the tiles laid from (dx, dy) whatever part of the area is dirty.
void blitTiled(const Image& image, int dx, int dy, int w, int h, int sx, int sy, int tileWidth,
               int tileHeight);
