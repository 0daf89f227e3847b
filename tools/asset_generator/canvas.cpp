// Anti-aliased shape painting on a floating-point canvas, and its conversion to stored bytes.
#include "tools/asset_generator/canvas.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

// Samples per pixel side: 64 samples give cover steps finer than one byte needs at edges.
constexpr int kSamplesPerSide = 8;

// Source-over compositing of straight colours. The result alpha is ta + ba·(1 − ta). Each channel
// is weighted by its alpha share, then divided by the result alpha so it stays straight. Example:
// white at alpha 0.5 over opaque black gives a = 1 and channel (255·0.5 + 0)/1 = 127.5.
Colour over(const Colour& top, const Colour& bottom) {
    const double a = top.a + bottom.a * (1 - top.a);
    // Both inputs are fully transparent here, so this returns transparent black rather than
    // dividing by zero.
    if (a <= 0) return {0, 0, 0, 0};
    const auto channel = [&](double t, double b) {
        return (t * top.a + b * bottom.a * (1 - top.a)) / a;
    };
    return {channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), a};
}

} // namespace

// Linear interpolation of all four channels, alpha included. t is not clamped: 0 gives from, 1
// gives to, and values outside 0..1 extrapolate.
Colour mix(const Colour& from, const Colour& to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Colour withAlpha(Colour colour, double alpha) {
    colour.a = alpha;
    return colour;
}

// The box signed distance, with the radius picked by the quadrant of the point around the centre;
// points on the centre line count as right or bottom. Example for the 0..10 square with radius 2:
// at (5,5), qx = qy = −3, giving −3 − 2 = −5. At (12,5), qx = 4, giving hypot(4,0) − 2 = 2.
Shape roundedRect(double left, double top, double right, double bottom, Corners radii) {
    return [=](double x, double y) {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        const double px = x - cx, py = y - cy;
        const double r = px < 0 ? (py < 0 ? radii.topLeft : radii.bottomLeft)
                                : (py < 0 ? radii.topRight : radii.bottomRight);
        const double qx = std::abs(px) - (right - left) / 2 + r;
        const double qy = std::abs(py) - (bottom - top) / 2 + r;
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - r;
    };
}

Shape roundedRect(double left, double top, double right, double bottom, double radius) {
    return roundedRect(left, top, right, bottom, Corners{radius, radius, radius, radius});
}

// Projects the point onto the segment and clamps t to [0,1], which gives the round ends. It then
// subtracts half the width from the distance to the nearest point.
Shape segment(double x0, double y0, double x1, double y1, double width) {
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double t =
            std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - width / 2;
    };
}

// Negating turns inside into outside. The shift keeps the shape's outer depth-wide rim as well.
// With insideDepth 1, a point 0.5 inside gives −0.5 (covered), and a point 2 inside gives 1 (not
// covered).
Shape outsideFrom(const Shape& shape, double insideDepth) {
    return [=](double x, double y) { return -(shape(x, y) + insideDepth); };
}

// The union of two signed-distance shapes is the smaller of the two distances.
Shape unite(const Shape& a, const Shape& b) {
    return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// Tests an 8 × 8 grid of sample centres at (j + 0.5)/8 inside the pixel. Points on the edge
// (distance 0) count as inside.
double coverage(const Shape& shape, int x, int y) {
    int inside = 0;
    for (int i = 0; i < kSamplesPerSide; ++i)
        for (int j = 0; j < kSamplesPerSide; ++j)
            if (shape(x + (j + 0.5) / kSamplesPerSide, y + (i + 0.5) / kSamplesPerSide) <= 0)
                ++inside;
    // The result is a multiple of 1/64. Example: a vertical edge through the pixel's middle covers
    // 32 samples, giving 0.5.
    return double(inside) / (kSamplesPerSide * kSamplesPerSide);
}

// Pixels are stored row-major, with index y·width + x, all set to the fill colour.
Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, fill) {}

void Canvas::paint(const Shape& shape, const Shader& shader) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Uncovered pixels are skipped, so the shader is never called for them.
            const double cover = coverage(shape, x, y);
            if (cover <= 0) continue;
            // The shader is sampled once at the pixel centre, and partial cover only fades its
            // alpha.
            Colour source = shader(x + 0.5, y + 0.5);
            source.a *= cover;
            at(x, y) = over(source, at(x, y));
        }
}

void Canvas::paint(const Shape& shape, const Colour& colour) {
    paint(shape, [&](double, double) { return colour; });
}

void Canvas::paintSoft(const Shape& shape, double softness, const Colour& colour) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const double t =
                std::clamp((softness - shape(x + 0.5, y + 0.5)) / (softness + 1), 0.0, 1.0);
            const double cover = t * t * (3 - 2 * t);
            if (cover > 0) at(x, y) = over(withAlpha(colour, colour.a * cover), at(x, y));
        }
}

// Makes no bounds checks, so both rectangles must lie inside their canvases.
void Canvas::copyFrom(const Canvas& source, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(dx + x, dy + y) = source.at(sx + x, sy + y);
}

// The stops must be non-empty and sorted by row. A row between two stops mixes them in proportion.
// Example: stops at rows 1 and 28 give t = 0.5 at row 14.5.
Shader verticalGradient(std::vector<std::pair<double, Colour>> stops) {
    return [stops = std::move(stops)](double, double y) {
        if (y <= stops.front().first) return stops.front().second;
        for (std::size_t i = 1; i < stops.size(); ++i)
            if (y <= stops[i].first) {
                const auto& [y0, c0] = stops[i - 1];
                const auto& [y1, c1] = stops[i];
                return mix(c0, c1, (y - y0) / (y1 - y0));
            }
        return stops.back().second;
    };
}

std::uint8_t toByte(double value) {
    // Rounds half away from zero, then clamps: 127.5 gives 128, −3 gives 0 and 300 gives 255.
    return std::uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Writes top-down rows of B, G, R with no padding, and drops alpha.
std::vector<std::uint8_t> bgrRows(const Canvas& canvas) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(canvas.width()) * canvas.height() * 3);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            bytes.insert(bytes.end(), {toByte(c.b), toByte(c.g), toByte(c.r)});
        }
    return bytes;
}

PremultipliedPlanes premultipliedPlanes(const Canvas& canvas) {
    PremultipliedPlanes planes;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            // Example: alpha 0.5 becomes byte 128, and a channel of 255 then premultiplies to
            // 255·128/255 = 128.
            const std::uint8_t alpha = toByte(c.a * 255);
            // Premultiplying by the stored alpha byte keeps every colour byte at most alpha.
            const auto premultiply = [&](double channel) {
                return std::min(toByte(channel * alpha / 255), alpha);
            };
            planes.colour.insert(planes.colour.end(),
                                 {premultiply(c.b), premultiply(c.g), premultiply(c.r)});
            planes.alpha.push_back(alpha);
        }
    return planes;
}

} // namespace art
