// Device contexts over pixel surfaces: memory contexts with bitmaps, clipping, blits, fills,
// pens and lines.
#include "platform/core/dc.h"

#include "platform/core/bmp.h"
#include "platform/core/text.h"
#include "platform/system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

// Rows are rowBytes apart, padded to 4 bytes, 3 bytes per pixel. The bits are zeroed when
// allocated, so a new bitmap is black.
struct Bitmap {
    int width = 0, height = 0, rowBytes = 0;
    std::unique_ptr<std::uint8_t[]> bits; // bottom row first
};

struct Brush {
    ColourRef colour;
};

struct Pen {
    PenStyle style;
    int width;
    ColourRef colour;
};

namespace core {

// An empty rectangle adds nothing, so uniting with an empty start yields the other rectangle
// unchanged.
Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Rebuilds the rectangles, in surface coordinates, that drawing may touch: the context bounds cut
// to the surface, and cut again by the clip region shifted from logical to device space by the
// origin. Call it after any change to surface, bounds, clip or origin.
void updateClip(Dc& dc) {
    dc.deviceClip.clear();
    const Rect limit = intersect(dc.bounds, dc.surface.bounds());
    if (limit.empty()) return;
    if (!dc.clip) {
        dc.deviceClip.push_back(limit);
        return;
    }
    Region clip = *dc.clip;
    clip.offset(dc.origin.x, dc.origin.y);
    dc.deviceClip = clip.combine(Region(limit), RegionOp::And).rects();
}

Font* currentFont(const Dc& dc) {
    return dc.font ? dc.font : defaultFont();
}

Surface bitmapSurface(const Bitmap& bitmap) {
    // Starts at the last stored row, the image's top, and steps back by rowBytes, so the surface
    // reads top row first over bottom-up storage.
    return {bitmap.bits.get() + std::ptrdiff_t(bitmap.height - 1) * bitmap.rowBytes,
            -std::ptrdiff_t(bitmap.rowBytes), bitmap.width, bitmap.height, 3};
}

} // namespace core

namespace {

int dibRowBytes(int width) {
    // 24 bits a pixel, rounded up to whole 32-bit words. Width 5 needs 15 bytes and gets 16.
    return (width * 24 + 31) / 32 * 4;
}

Bitmap* newBitmap(int width, int height) {
    // Each side is limited to 32768 pixels, which bounds the allocation size.
    if (width <= 0 || height <= 0 || width > 1 << 15 || height > 1 << 15) return nullptr;
    auto bitmap = new Bitmap{width, height, dibRowBytes(width), nullptr};
    // The trailing () zero-fills the pixels. A failed allocation gives nullptr instead of
    // throwing.
    bitmap->bits.reset(new (std::nothrow) std::uint8_t[std::size_t(bitmap->rowBytes) * height]());
    if (!bitmap->bits) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

std::uint32_t readLe32(const std::uint8_t* p) {
    // The top byte is widened to 32 bits before the shift so it cannot overflow a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t readLe16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace

Bitmap* core::decodeBmp24(std::span<const std::uint8_t> file) {
    // 54 bytes covers the file header and the info header read below.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return nullptr;
    const std::uint32_t offset = readLe32(&file[10]);
    const std::int32_t width = std::int32_t(readLe32(&file[18]));
    const std::int32_t rawHeight = std::int32_t(readLe32(&file[22]));
    // Only 24 bits a pixel with compression 0 is accepted. INT32_MIN is refused because std::abs
    // of it overflows.
    if (readLe16(&file[28]) != 24 || readLe32(&file[30]) != 0 || rawHeight == INT32_MIN)
        return nullptr;
    const int height = std::abs(rawHeight);
    Bitmap* bitmap = newBitmap(width, height);
    if (!bitmap) return nullptr;
    const std::size_t needed = std::size_t(bitmap->rowBytes) * height;
    // Compares against the bytes left after offset, so a large offset cannot wrap the sum.
    if (offset > file.size() || file.size() - offset < needed) {
        deleteBitmap(bitmap);
        return nullptr;
    }
    for (int row = 0; row < height; ++row) {
        // A positive height is already bottom-up like the bitmap. A negative one is top-down and
        // is flipped row by row.
        const int storedRow = rawHeight > 0 ? row : height - 1 - row; // bottom-up in memory
        std::memcpy(bitmap->bits.get() + std::size_t(row) * bitmap->rowBytes,
                    file.data() + offset + std::size_t(storedRow) * bitmap->rowBytes,
                    bitmap->rowBytes);
    }
    return bitmap;
}

namespace {

// Runs copy(dstPixel, srcX, srcY) for each destination pixel the context may write, with the
// source coordinate mapped through map (destination offset from the rectangle's corner).
template <class Copy> void forEachDestinationPixel(Dc* dst, const Rect& logical, Copy copy) {
    // forEachClipped hands over parts in device coordinates. Subtracting the origin and the
    // rectangle's corner gives the offset within logical.
    core::forEachClipped(*dst, logical, [&](const Rect& part) {
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                copy(dst->surface.at(x, y), x - logical.left - dst->origin.x,
                     y - logical.top - dst->origin.y);
    });
}

void copyPixel(std::uint8_t* to, const std::uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Stretches the rectangle from of a surface onto the logical rectangle target: each destination
// pixel takes the source pixel under its centre; where that lies outside readable, the
// destination pixel is left as it was.
void stretchSurface(Dc* dst, const Rect& target, const core::Surface& source, const Rect& readable,
                    const Rect& from) {
    if (target.empty() || from.empty() || !source.valid()) return;
    forEachDestinationPixel(dst, target, [&](std::uint8_t* p, int dx, int dy) {
        // Samples each target pixel's centre, with 64-bit products to avoid overflow. Stretching 2
        // source pixels onto 4, dx 0 to 3 gives 1·2/8, 3·2/8, 5·2/8 and 7·2/8, so source pixels 0,
        // 0, 1 and 1.
        const int sx =
            from.left + int((2 * dx + 1) * std::int64_t(from.width()) / (2 * target.width()));
        const int sy =
            from.top + int((2 * dy + 1) * std::int64_t(from.height()) / (2 * target.height()));
        if (readable.contains(sx, sy)) copyPixel(p, source.at(sx, sy));
    });
}

// A bottom-up 24-bit picture seen as a surface, top row first. It is only read.
core::Surface dibSurface(const std::uint8_t* bits, int width, int height, int rowBytes) {
    return {const_cast<std::uint8_t*>(bits) + std::ptrdiff_t(height - 1) * rowBytes,
            -std::ptrdiff_t(rowBytes), width, height, 3};
}

} // namespace

Dc* createMemoryDc() {
    auto dc = new Dc;
    core::updateClip(*dc);
    return dc;
}

void deleteDc(Dc* dc) {
    // Any printer attached to the context is released with it.
    if (dc) core::deletePrinter(dc->printer);
    delete dc;
}

Bitmap* selectBitmap(Dc* dc, Bitmap* bitmap) {
    Bitmap* previous = dc->bitmap;
    dc->bitmap = bitmap;
    // A null bitmap leaves an empty surface and bounds, so later drawing touches nothing. The
    // bitmap itself stays the caller's to delete.
    dc->surface = bitmap ? core::bitmapSurface(*bitmap) : core::Surface{};
    dc->bounds = dc->surface.bounds();
    core::updateClip(*dc);
    return previous;
}

void selectClipRegion(Dc* dc, const std::optional<Region>& region) {
    dc->clip = region;
    core::updateClip(*dc);
}

Bitmap* createDibSection(int width, int height, std::uint8_t** bits) {
    Bitmap* bitmap = newBitmap(width, height);
    // bits receives the bottom stored row first, zero-filled, or nullptr on failure.
    if (bits) *bits = bitmap ? bitmap->bits.get() : nullptr;
    return bitmap;
}

Bitmap* loadBitmapResource(int id) {
    return core::decodeBmp24(findResource(id, "BITMAP"));
}

void deleteBitmap(Bitmap* bitmap) {
    delete bitmap;
}

BitmapInfo getBitmapInfo(const Bitmap* bitmap) {
    if (!bitmap) return {};
    return {bitmap->width, bitmap->height, bitmap->rowBytes, bitmap->bits.get()};
}

void bitBlt(Dc* dst, int x, int y, int width, int height, Dc* src, int srcX, int srcY) {
    // A stretch with equal sizes copies pixel for pixel.
    stretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height);
}

void stretchBlt(Dc* dst, int x, int y, int width, int height, Dc* src, int srcX, int srcY,
                int srcWidth, int srcHeight) {
    // The source rectangle moves into src's device coordinates through its origin. Pixels outside
    // src's bounds leave the destination as it was.
    const Rect from{src->origin.x + srcX, src->origin.y + srcY, src->origin.x + srcX + srcWidth,
                    src->origin.y + srcY + srcHeight};
    stretchSurface(dst, {x, y, x + width, y + height}, src->surface,
                   intersect(src->bounds, src->surface.bounds()), from);
}

int stretchDibits(Dc* dst, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const std::uint8_t* bits, int dibWidth, int dibHeight,
                  int rowBytes) {
    // Rejected arguments return 0. Success returns the height drawn. rowBytes must hold a full row
    // of 3-byte pixels.
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 || !bits || dibWidth <= 0 ||
        dibHeight <= 0 || rowBytes < dibWidth * 3)
        return 0;
    const Rect target{x, y, x + width, y + height};
    const Rect source{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
    if (dst->printer)
        return core::printerStretchDibits(*dst, target, source, bits, dibWidth, dibHeight,
                                          rowBytes);
    const core::Surface dib = dibSurface(bits, dibWidth, dibHeight, rowBytes);
    stretchSurface(dst, target, dib, dib.bounds(), source);
    return height;
}

int setStretchBltMode(Dc* dc, int mode) {
    if (mode < kStretchBlackOnWhite || mode > kStretchHalftone) return 0;
    // An out-of-range mode returns 0 and keeps the old one; otherwise the previous mode is
    // returned.
    return std::exchange(dc->stretchMode, mode);
}

int getDeviceCaps(Dc* dc, DeviceCap cap) {
    if (dc->printer) return core::printerDeviceCaps(*dc->printer, cap);
    switch (cap) {
    case DeviceCap::HorizontalRes:
        return dc->surface.width;
    case DeviceCap::VerticalRes:
        return dc->surface.height;
    case DeviceCap::LogPixelsX:
    case DeviceCap::LogPixelsY:
        // Screen contexts always report 96 dots per inch.
        return 96;
    }
    return 0;
}

void fillRect(Dc* dc, const Rect& rect, const Brush* brush) {
    // A null brush draws nothing.
    if (!brush) return;
    forEachDestinationPixel(dc, rect,
                            [&](std::uint8_t* p, int, int) { core::writePixel(p, brush->colour); });
}

void drawDib(Dc* dst, int x, int y, int width, int height, const std::uint8_t* bits, int dibWidth,
             int dibHeight, int rowBytes, int srcX, int srcY) {
    // The requested source is cut to the DIB, and the destination shifts by the same amount. srcX
    // -3 starts the copy at column 0, three pixels to the right of x.
    const Rect source =
        intersect({srcX, srcY, srcX + width, srcY + height}, {0, 0, dibWidth, dibHeight});
    if (source.empty()) return;
    const int shiftX = source.left - srcX, shiftY = source.top - srcY;
    const Rect logical{x + shiftX, y + shiftY, x + shiftX + source.width(),
                       y + shiftY + source.height()};
    core::forEachClipped(*dst, logical, [&](const Rect& part) {
        for (int row = part.top; row < part.bottom; ++row) {
            const int sy = source.top + row - (logical.top + dst->origin.y);
            const int sx = source.left + part.left - (logical.left + dst->origin.x);
            const std::uint8_t* from =
                bits + std::ptrdiff_t(dibHeight - 1 - sy) * rowBytes + std::ptrdiff_t(sx) * 3;
            std::uint8_t* to = dst->surface.at(part.left, row);
            const int step = dst->surface.bytesPerPixel;
            // When the destination is also 3 bytes a pixel, a clipped row is copied in one block.
            if (step == 3) {
                std::memcpy(to, from, std::size_t(part.width()) * 3);
                continue;
            }
            for (int i = 0; i < part.width(); ++i, to += step, from += 3)
                copyPixel(to, from);
        }
    });
}

Brush* createSolidBrush(ColourRef colour) {
    return new Brush{colour};
}
void deleteBrush(Brush* brush) {
    delete brush;
}

Pen* createPen(PenStyle style, int width, ColourRef colour) {
    // Widths below 1 become 1, so every pen draws at least a pixel.
    return new Pen{style, std::max(width, 1), colour};
}
void deletePen(Pen* pen) {
    delete pen;
}

Pen* selectPen(Dc* dc, Pen* pen) {
    Pen* previous = dc->pen;
    dc->pen = pen;
    return previous;
}

Point moveTo(Dc* dc, int x, int y) {
    const Point previous = dc->penPosition;
    dc->penPosition = {x, y};
    return previous;
}

// Bresenham from the current position; the end point itself is left for the next segment.
void lineTo(Dc* dc, int x, int y) {
    const Point from = dc->penPosition;
    dc->penPosition = {x, y};
    static const Pen kBlackPen{PenStyle::Solid, 1, 0};
    // With no pen selected, lines are black and one pixel wide. A Null pen moves the position and
    // draws nothing.
    const Pen& pen = dc->pen ? *dc->pen : kBlackPen;
    if (pen.style == PenStyle::Null) return;
    const int dx = std::abs(x - from.x), dy = -std::abs(y - from.y);
    const int stepX = from.x < x ? 1 : -1, stepY = from.y < y ? 1 : -1;
    int error = dx + dy;
    const int half = pen.width / 2;
    // The loop stops on reaching the end point without painting it. Each step paints a pen-wide
    // square around p; width 3 gives half 1, from p-1 to p+1.
    for (Point p = from; p != Point{x, y};) {
        forEachDestinationPixel(
            dc, {p.x - half, p.y - half, p.x - half + pen.width, p.y - half + pen.width},
            [&](std::uint8_t* pixel, int, int) { core::writePixel(pixel, pen.colour); });
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            p.x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            p.y += stepY;
        }
    }
}

Font* selectFont(Dc* dc, Font* font) {
    Font* previous = dc->font;
    dc->font = font;
    // A context with no font reports the default font, so the returned value can always be
    // selected back.
    return previous ? previous : core::defaultFont();
}

ColourRef setTextColour(Dc* dc, ColourRef colour) {
    // Returns the previous colour so it can be restored.
    return std::exchange(dc->textColour, colour);
}

BackgroundMode setBackgroundMode(Dc* dc, BackgroundMode mode) {
    return std::exchange(dc->backgroundMode, mode);
}

ColourRef setBackgroundColour(Dc* dc, ColourRef colour) {
    return std::exchange(dc->backgroundColour, colour);
}

} // namespace platform
