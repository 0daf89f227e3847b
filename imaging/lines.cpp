// Clipped lines: Cohen-Sutherland clipping with the rounding the skin's frame lines were drawn
// with, and Bresenham stepping over byte addresses.
#include "imaging/lines.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

enum Outcode : int { kAbove = 1, kBelow = 2, kRightOf = 4, kLeftOf = 8 };

int outcode(std::int32_t x, std::int32_t y, const LineBounds& bounds) {
    int code = y < bounds.top ? kAbove : y > bounds.bottom ? kBelow : 0;
    code |= x < bounds.left ? kLeftOf : x > bounds.right ? kRightOf : 0;
    return code;
}

// Half away from zero, then truncated. The sum is taken in double, as every single-precision
// expression of the clipper is; values beyond int32 (only reachable through rounding near its
// ends) are held at its limits.
std::int32_t roundAwayFromZero(float value) {
    const double rounded = std::trunc(value < 0 ? double(value) - 0.5 : double(value) + 0.5);
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded < kLow ? kLow : rounded > kHigh ? kHigh : rounded);
}

struct ClippedEnd {
    std::int32_t x, y;
};

// Where the segment meets the edge that the first set bit of code (in the order above, below,
// right, left) names, reckoned from the segment's first end point whichever end moves: the
// skin's lines were clipped that way, and reckoning from the moving end lands a pixel away now
// and then. A vertical segment has an infinite slope, which keeps x on the top and bottom edges.
ClippedEnd pointOnEdge(int code, const LineSegment& segment, const LineBounds& bounds) {
    const auto slope = static_cast<float>(double(std::int64_t(segment.y1) - segment.y0) /
                                          double(std::int64_t(segment.x1) - segment.x0));
    float x, y;
    if (code & (kAbove | kBelow)) {
        const std::int32_t edge = (code & kAbove) ? bounds.top : bounds.bottom;
        x = static_cast<float>(segment.x0 + (double(edge) - segment.y0) / slope);
        y = static_cast<float>(edge);
    } else {
        const std::int32_t edge = (code & kRightOf) ? bounds.right : bounds.left;
        y = static_cast<float>(segment.y0 + (double(edge) - segment.x0) * slope);
        x = static_cast<float>(edge);
    }
    return {roundAwayFromZero(x), roundAwayFromZero(y)};
}

} // namespace

bool clipLine(LineSegment& out, const LineSegment& segment, const LineBounds& bounds) {
    int c0 = outcode(segment.x0, segment.y0, bounds);
    int c1 = outcode(segment.x1, segment.y1, bounds);
    if (c0 & c1) return false;
    out = segment;
    while (c0 | c1) {
        if (c0) {
            const ClippedEnd end = pointOnEdge(c0, out, bounds);
            out.x0 = end.x;
            out.y0 = end.y;
            c0 = outcode(out.x0, out.y0, bounds);
        } else {
            const ClippedEnd end = pointOnEdge(c1, out, bounds);
            out.x1 = end.x;
            out.y1 = end.y;
            c1 = outcode(out.x1, out.y1, bounds);
        }
        if (c0 & c1) return false;
    }
    return true;
}

void plotLine(const Image& image, const LineSegment& segment, std::uint32_t colour) {
    const std::int64_t dx = std::int64_t(segment.x1) - segment.x0;
    const std::int64_t dy = std::int64_t(segment.y1) - segment.y0;
    const std::int64_t dx2 = 2 * std::llabs(dx), dy2 = 2 * std::llabs(dy);
    const std::ptrdiff_t stepX = dx >= 0 ? colourBytes(image.format) : -colourBytes(image.format);
    const std::ptrdiff_t stepY = dy >= 0 ? image.stride : -image.stride;
    // Bresenham along the longer axis; exact diagonals step as mostly vertical.
    const bool alongX = dx2 > dy2;
    const std::ptrdiff_t mainStep = alongX ? stepX : stepY, sideStep = alongX ? stepY : stepX;
    const std::int64_t mainDelta = alongX ? dx2 : dy2, sideDelta = alongX ? dy2 : dx2;

    std::uint8_t* p = pixelAt(image, segment.x0, segment.y0);
    const std::uint8_t* end = pixelAt(image, segment.x1, segment.y1);
    std::int64_t err = sideDelta - (mainDelta >> 1);
    for (;;) {
        storeColour(p, image.format, colour);
        if (p == end) break;
        if (err >= 0) {
            p += sideStep;
            err -= mainDelta;
        }
        p += mainStep;
        err += sideDelta;
    }
}

void drawLine(const Image& image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, std::uint32_t colour) {
    LineSegment visible;
    if (clipLine(visible, {x0, y0, x1, y1}, {0, 0, image.width - 1, image.height - 1}))
        plotLine(image, visible, colour);
}
