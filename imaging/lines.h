// One-pixel solid lines, clipped to the picture (Cohen-Sutherland) and stepped with Bresenham's
// method over byte addresses. Both end points are drawn; the alpha plane is never touched.
#pragma once

#include "imaging/image.h"

#include <cstdint>

struct LineSegment {
    std::int32_t x0, y0, x1, y1;
};

// All four bounds inclusive.
struct LineBounds {
    std::int32_t left, top, right, bottom;
};

// Draws from (x0, y0) to (x1, y1) in colour (its low colour-byte count of bytes, as setPixel
// writes them), leaving out whatever lies outside the image.
void drawLine(const Image& image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, std::uint32_t colour);

// The part of segment inside bounds into out; false when none of it is visible.
bool clipLine(LineSegment& out, const LineSegment& segment, const LineBounds& bounds);

// Draws a segment whose two end points both lie inside the image.
void plotLine(const Image& image, const LineSegment& segment, std::uint32_t colour);
