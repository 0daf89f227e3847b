// The in-memory picture every subsystem draws with, and the allocator images are made with.
#pragma once

#include <cstddef>
#include <cstdint>

// Formats: colour bytes per pixel in the low nibble, the alpha plane flag in the high one.
constexpr std::int32_t kFormatGray8 = 1;
constexpr std::int32_t kFormatBgr24 = 3;
constexpr std::int32_t kFormatAlpha8 = 0x10;

// Rows run top to bottom; a view may have a negative stride. The same record crosses the
// boundary of the image-codec library, so its seven fields keep their order.
struct Image {
    std::int32_t width;
    std::int32_t height;
    std::int32_t format;
    std::uint8_t* pixels;
    std::int32_t stride;
    std::uint8_t* alpha;
    std::int32_t alphaStride;
};

using ImageAllocate = void* (*)(std::size_t size);
using ImageRelease = void (*)(void* block);
using ImageReallocate = void* (*)(void* block, std::size_t size);

// Sets the functions images are allocated with; called once, before any image is made.
void installImageAllocator(ImageAllocate allocate, ImageRelease release,
                           ImageReallocate reallocate);
