// A small floating-point RGBA canvas with anti-aliased shape painting, the drawing surface of
// every generated picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

// Straight (not premultiplied) colour: channels 0..255, alpha 0..1.
struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

Colour mix(const Colour& from, const Colour& to, double t);
Colour withAlpha(Colour colour, double alpha);

// Signed distance of a point to a shape's edge: negative inside, positive outside.
using Shape = std::function<double(double x, double y)>;
// The colour a shape is painted with at a point.
using Shader = std::function<Colour(double x, double y)>;

// The rectangle [left, right] x [top, bottom] with its corners rounded by the given radii
// (top-left, top-right, bottom-right, bottom-left); coordinates are continuous, pixel (x, y)
// covering [x, x + 1) x [y, y + 1).
struct Corners {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
};
Shape roundedRect(double left, double top, double right, double bottom, Corners radii);
Shape roundedRect(double left, double top, double right, double bottom, double radius);
// A stroke of the given width around the segment (x0, y0)-(x1, y1), with round ends.
Shape segment(double x0, double y0, double x1, double y1, double width);
// The band of the shape's outline between insideDepth inside the edge and the edge itself,
// together with everything outside: what an outline drawn on the inner side of an edge covers.
Shape outsideFrom(const Shape& shape, double insideDepth);
Shape unite(const Shape& a, const Shape& b);

class Canvas {
  public:
    Canvas(int width, int height, Colour fill = {0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    const Colour& at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
    Colour& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }

    // Source-over painting of the shape, each pixel weighted by the share of it the shape
    // covers (measured on a regular grid of sample points).
    void paint(const Shape& shape, const Shader& shader);
    void paint(const Shape& shape, const Colour& colour);
    // A soft shape: each pixel's cover falls off linearly over `softness` pixels outside the
    // edge, as a blurred drop shadow does.
    void paintSoft(const Shape& shape, double softness, const Colour& colour);
    // Copies a w x h rectangle of source at (sx, sy) to (dx, dy) of this canvas.
    void copyFrom(const Canvas& source, int sx, int sy, int w, int h, int dx, int dy);

  private:
    int width_, height_;
    std::vector<Colour> pixels_;
};

// The share of pixel (x, y) inside the shape, from a grid of sample points.
double coverage(const Shape& shape, int x, int y);

// A vertical gradient through the given stops (position in rows, colour), clamped at the ends.
Shader verticalGradient(std::vector<std::pair<double, Colour>> stops);

// Bytes of a canvas: B, G, R rows for opaque pictures, B, G, R premultiplied plus an alpha
// plane for pictures with transparency.
std::uint8_t toByte(double value);
std::vector<std::uint8_t> bgrRows(const Canvas& canvas);
struct PremultipliedPlanes {
    std::vector<std::uint8_t> colour; // B, G, R, each at most its alpha
    std::vector<std::uint8_t> alpha;
};
PremultipliedPlanes premultipliedPlanes(const Canvas& canvas);

} // namespace art
