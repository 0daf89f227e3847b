// Pictures placed inside larger buffers of random bytes, for the filter tests: spare columns
// and rows around them, padded rows, and sometimes stored bottom-up (negative stride), as views
// of the back buffer are. Comparing the whole buffer afterwards shows any write outside.
#pragma once

#include "imaging/image.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

struct Canvas {
    std::vector<std::uint8_t> colour;
    std::vector<std::uint8_t> alpha;
    Image image{};
};

// placed false: the picture fills its buffer exactly, top-down.
inline Canvas makeCanvas(std::mt19937& rng, int width, int height, int format, bool placed = true) {
    Canvas canvas;
    const int bytes = colourBytes(format);
    const int left = placed ? int(rng() % 5) : 0, top = placed ? int(rng() % 3) : 0;
    const int rowBytes =
        (left + width + (placed ? int(rng() % 4) : 0)) * bytes + (placed ? int(rng() % 5) : 0);
    const int rows = top + height + (placed ? int(rng() % 3) : 0);
    canvas.colour.resize(std::size_t(rowBytes) * rows);
    for (auto& b : canvas.colour)
        b = std::uint8_t(rng());
    const bool bottomUp = placed && rng() % 3 == 0;
    Image whole{width + left, rows, format, canvas.colour.data(), rowBytes, nullptr, 0};
    if (bottomUp) {
        whole.pixels += std::ptrdiff_t(rows - 1) * rowBytes;
        whole.stride = -rowBytes;
    }
    if (hasAlpha(format)) {
        canvas.alpha.resize(std::size_t(width + left) * rows);
        for (auto& b : canvas.alpha)
            b = std::uint8_t(rng());
        whole.alpha = canvas.alpha.data();
        whole.alphaStride = width + left;
    }
    canvas.image = imageView(whole, left, top, width, height);
    return canvas;
}

// The picture's colour bytes, rows packed one after another.
inline std::vector<std::uint8_t> tightCopy(const Image& image) {
    const int rowBytes = image.width * colourBytes(image.format);
    std::vector<std::uint8_t> bytes(std::size_t(rowBytes) * image.height);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels + std::ptrdiff_t(y) * image.stride, rowBytes,
                    &bytes[std::size_t(y) * rowBytes]);
    return bytes;
}

// The whole buffer as it should be after the picture's colour bytes became `pixels`.
inline std::vector<std::uint8_t> withPixels(const Canvas& canvas,
                                            const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> expected = canvas.colour;
    const Image& image = canvas.image;
    const int rowBytes = image.width * colourBytes(image.format);
    const std::ptrdiff_t first = image.pixels - canvas.colour.data();
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&pixels[std::size_t(y) * rowBytes], rowBytes,
                    &expected[first + std::ptrdiff_t(y) * image.stride]);
    return expected;
}
