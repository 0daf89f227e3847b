// Pictures in test-owned memory for the imaging property tests: every byte random, padding
// included, rows stored top-down or bottom-up (as back-buffer views are), so a kernel that
// writes outside its extent or walks a stride wrongly shows up as a changed byte somewhere.
#pragma once

#include "imaging/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

// Kernels read the blend table, which installing the allocator builds (as start-up does).
inline void installTestAllocator() {
    installImageAllocator(std::malloc, std::free, std::realloc);
}

inline int randomInt(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Coverage bytes the way sprites and masks have them: runs of 0 and of 255 (some longer than
// any step a kernel takes at once) between stretches of soft edges.
inline void fillCoverage(std::mt19937& rng, std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int kind = randomInt(rng, 0, 19);
        const std::size_t end = std::min(bytes.size(), i + std::size_t(randomInt(rng, 1, 40)));
        for (; i < end; ++i)
            bytes[i] = kind < 8 ? 255 : kind < 13 ? 0 : std::uint8_t(randomInt(rng, 0, 255));
    }
}

struct Canvas {
    std::int32_t width = 0, height = 0, format = 0;
    std::int32_t rowBytes = 0, alphaRowBytes = 0; // strides, before the sign
    bool bottomUp = false;
    std::vector<std::uint8_t> colour, alpha;

    Image image() {
        Image result{width, height, format, colour.data(), rowBytes, nullptr, 0};
        if (hasAlpha(format)) {
            result.alpha = alpha.data();
            result.alphaStride = alphaRowBytes;
        }
        if (bottomUp && height > 0) {
            result.pixels += std::ptrdiff_t(height - 1) * rowBytes;
            result.stride = -rowBytes;
            if (result.alpha) {
                result.alpha += std::ptrdiff_t(height - 1) * alphaRowBytes;
                result.alphaStride = -alphaRowBytes;
            }
        }
        return result;
    }

    friend bool operator==(const Canvas&, const Canvas&) = default;
};

// A canvas of random bytes with up to 7 bytes of padding per row. With premultiplied set,
// every colour byte of the extent is at most its pixel's alpha.
inline Canvas randomCanvas(std::mt19937& rng, std::int32_t width, std::int32_t height,
                           std::int32_t format, bool premultiplied = true) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.format = format;
    canvas.bottomUp = randomInt(rng, 0, 1) == 1;
    canvas.rowBytes = width * colourBytes(format) + randomInt(rng, 0, 7);
    canvas.colour.resize(std::size_t(canvas.rowBytes) * height);
    for (std::uint8_t& byte : canvas.colour)
        byte = static_cast<std::uint8_t>(randomInt(rng, 0, 255));
    if (!hasAlpha(format)) return canvas;

    canvas.alphaRowBytes = width + randomInt(rng, 0, 7);
    canvas.alpha.resize(std::size_t(canvas.alphaRowBytes) * height);
    fillCoverage(rng, canvas.alpha);
    if (!premultiplied) return canvas;
    const Image view = canvas.image();
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const int a = view.alpha[std::ptrdiff_t(y) * view.alphaStride + x];
            std::uint8_t* pixel = view.pixels + std::ptrdiff_t(y) * view.stride +
                                  std::ptrdiff_t(x) * colourBytes(format);
            for (int c = 0; c < colourBytes(format); ++c)
                pixel[c] = static_cast<std::uint8_t>(pixel[c] % (a + 1));
        }
    return canvas;
}
