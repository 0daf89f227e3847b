// A pixel surface: rows of 3-byte (blue, green, red) or 4-byte (blue, green, red, unused)
// pixels. The stride may be negative, so a bottom-up bitmap is a surface whose pixels pointer
// addresses its top row on screen.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace platform::core {

struct Surface {
    std::uint8_t* pixels = nullptr; // top row, left pixel
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;

    std::uint8_t* at(int x, int y) const { return pixels + y * stride + x * bytesPerPixel; }
    Rect bounds() const { return {0, 0, width, height}; }
    bool valid() const { return pixels != nullptr && width > 0 && height > 0; }
};

// The smallest rectangle holding both; an empty one counts as nothing.
Rect unite(const Rect& a, const Rect& b);

inline void writePixel(std::uint8_t* p, ColourRef colour) {
    p[0] = blueOf(colour);
    p[1] = greenOf(colour);
    p[2] = redOf(colour);
}

// Blends colour over the pixel with coverage 0..255 (255: the colour itself).
inline void blendPixel(std::uint8_t* p, ColourRef colour, unsigned coverage) {
    const unsigned keep = 255 - coverage;
    p[0] = std::uint8_t((blueOf(colour) * coverage + p[0] * keep + 127) / 255);
    p[1] = std::uint8_t((greenOf(colour) * coverage + p[1] * keep + 127) / 255);
    p[2] = std::uint8_t((redOf(colour) * coverage + p[2] * keep + 127) / 255);
}

} // namespace platform::core
