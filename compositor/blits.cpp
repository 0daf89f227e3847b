// The drawing state of a pass and the blit primitives, composing straight into the back
// buffer's memory through its published view, one dirty run at a time.
#include "compositor/blits.h"

#include "compositor/back_buffer.h"
#include "compositor/dirty_grid.h"
#include "imaging/compositing.h"

#include <algorithm>

namespace {

using PixelOperation = void (*)(const Image& dst, const Image& src);

struct DrawState {
    int originX = 0, originY = 0;
    // Nothing may be drawn before the first beginDraw.
    bool skipDrawing = true;
    platform::Rect drawClip{};
};

DrawState drawState;

struct Piece {
    const Image* image;
    platform::Rect destination; // client coordinates, inside drawClip
    int sx, sy;                 // source of the destination's top-left corner
    PixelOperation operation;
};

bool composeRun(int x, int y, int w, int h, void* context) {
    const Piece& piece = *static_cast<const Piece*>(context);
    const Image source = imageView(*piece.image, piece.sx + x - piece.destination.left,
                                   piece.sy + y - piece.destination.top, w, h);
    const Image target =
        imageView(backBufferView, x, y, backBufferView.width - x, backBufferView.height - y);
    piece.operation(target, source);
    return true;
}

void drawThroughDirtyRuns(Piece piece) {
    const platform::Rect& d = piece.destination;
    forEachDirtyRun(d.left, d.top, d.width(), d.height(), composeRun, &piece);
}

// The destination (dx, dy, w, h) moved by the origin and cut to drawClip and to what the
// image holds from (sx, sy); the source corner moves with the cut. Empty when nothing is left.
bool placePiece(Piece& piece, int dx, int dy, int sx, int sy, int w, int h) {
    const int x = dx + drawState.originX, y = dy + drawState.originY;
    const platform::Rect wanted{x, y, x + w, y + h};
    const platform::Rect imageExtent{x - sx, y - sy, x - sx + piece.image->width,
                                     y - sy + piece.image->height};
    platform::Rect& d = piece.destination;
    d = platform::intersect(platform::intersect(wanted, drawState.drawClip), imageExtent);
    if (d.empty()) return false;
    piece.sx = sx + (d.left - x);
    piece.sy = sy + (d.top - y);
    return true;
}

void blitWith(PixelOperation operation, const Image& image, int dx, int dy, int sx, int sy, int w,
              int h) {
    if (drawState.skipDrawing) return;
    Piece piece{&image, {}, 0, 0, operation};
    if (placePiece(piece, dx, dy, sx, sy, w, h)) drawThroughDirtyRuns(piece);
}

// The pieces of one band of tiles across the cut area, the first one phaseX into its tile.
void tileBand(const Image& image, const platform::Rect& d, int y, int bandHeight, int sourceY,
              int sx, int phaseX, int tileWidth) {
    int pieceWidth = tileWidth - phaseX, sourceX = sx + phaseX;
    for (int x = d.left; x < d.right; x += pieceWidth, pieceWidth = tileWidth, sourceX = sx) {
        const int width = std::min(pieceWidth, d.right - x);
        drawThroughDirtyRuns(
            {&image, {x, y, x + width, y + bandHeight}, sourceX, sourceY, compositeImage});
    }
}

} // namespace

bool beginDraw(int originX, int originY, const platform::Rect& clip) {
    drawState.originX = originX;
    drawState.originY = originY;
    drawState.skipDrawing = true;
    const platform::Rect r =
        platform::intersect({0, 0, backBufferView.width, backBufferView.height}, clip);
    if (!r.empty() && dirtyBounds(r, &drawState.drawClip)) {
        drawState.skipDrawing = false;
        return true;
    }
    drawState.drawClip = {};
    return false;
}

void blit(const Image& image, int dx, int dy, int sx, int sy, int w, int h) {
    blitWith(compositeImage, image, dx, dy, sx, sy, w, h);
}

void blitImage(const Image& image, int dx, int dy) {
    blit(image, dx, dy, 0, 0, image.width, image.height);
}

void blitShadow(const Image& mask, int dx, int dy, int sx, int sy, int w, int h) {
    blitWith(shadowThroughMask, mask, dx, dy, sx, sy, w, h);
}

void blitTiled(const Image& image, int dx, int dy, int w, int h, int sx, int sy, int tileWidth,
               int tileHeight) {
    if (drawState.skipDrawing) return;
    // A tile reaching outside the image is cut to it; an empty tile would never advance.
    const platform::Rect tile = platform::intersect({sx, sy, sx + tileWidth, sy + tileHeight},
                                                    {0, 0, image.width, image.height});
    if (sx < 0 || sy < 0 || tile.empty()) return;
    tileWidth = tile.width();
    tileHeight = tile.height();
    const int x = dx + drawState.originX, y0 = dy + drawState.originY;
    const platform::Rect d = platform::intersect({x, y0, x + w, y0 + h}, drawState.drawClip);
    if (d.empty()) return;
    // The tiles stay anchored at the uncut corner, which the cut only ever moves right or down.
    const int phaseX = (d.left - x) % tileWidth, phaseY = (d.top - y0) % tileHeight;
    int bandHeight = tileHeight - phaseY, sourceY = sy + phaseY;
    for (int y = d.top; y < d.bottom; y += bandHeight, bandHeight = tileHeight, sourceY = sy)
        tileBand(image, d, y, std::min(bandHeight, d.bottom - y), sourceY, sx, phaseX, tileWidth);
}
