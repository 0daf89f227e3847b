// The in-memory picture every subsystem draws with: the Image record, its formats, the
// allocator images are made with, views, whole-image operations and the IMG resource reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// Formats: colour bytes per pixel in the low nibble, alpha bytes per pixel in the high one.
constexpr std::int32_t kFormatGray8 = 1;
constexpr std::int32_t kFormatBgr24 = 3;
constexpr std::int32_t kFormatAlpha8 = 0x10;

// Rows run top to bottom; a view may have a negative stride. Pictures with an alpha plane hold
// premultiplied colour. The same record crosses the boundary of the image-codec library, so its
// seven fields keep their order.
struct Image {
    std::int32_t width;
    std::int32_t height;
    std::int32_t format;
    std::uint8_t* pixels;
    std::int32_t stride;
    std::uint8_t* alpha;
    std::int32_t alphaStride;
};

constexpr int colourBytes(std::int32_t format) {
    return format & 0x0F;
}
constexpr int alphaBytes(std::int32_t format) {
    return (format >> 4) & 0x0F;
}
constexpr bool hasAlpha(std::int32_t format) {
    return (format & kFormatAlpha8) != 0;
}

// Addresses of pixel (x, y) in either plane; strides may be negative.
inline std::uint8_t* pixelAt(const Image& image, std::int32_t x, std::int32_t y) {
    return image.pixels + std::ptrdiff_t(y) * image.stride +
           std::ptrdiff_t(x) * colourBytes(image.format);
}
inline std::uint8_t* alphaAt(const Image& image, std::int32_t x, std::int32_t y) {
    return image.alpha + std::ptrdiff_t(y) * image.alphaStride +
           std::ptrdiff_t(x) * alphaBytes(image.format);
}

// Writes the low colourBytes(format) bytes of colour (0xAARRGGBB), lowest first: B, G, R for a
// 24-bit pixel, the grey level for a 1-byte one.
void storeColour(std::uint8_t* pixel, std::int32_t format, std::uint32_t colour);

using ImageAllocate = void* (*)(std::size_t size);
using ImageRelease = void (*)(void* block);
using ImageReallocate = void* (*)(void* block, std::size_t size);

// Entry a * 256 + v: the byte v under a source alpha a, that is v * (255 - a) / 255 rounded.
// Built by installImageAllocator.
extern std::uint8_t BlendTable[65536];

// Sets the functions images and scratch buffers are allocated with and builds BlendTable;
// called once, before any image is made.
void installImageAllocator(ImageAllocate allocate, ImageRelease release,
                           ImageReallocate reallocate);
// Told why imaging cannot go on (memory ran out, an embedded image is missing or damaged); it
// must end the program. Without one the message goes to standard error and the process ends
// with exit code 1.
using ImageFailure = void (*)(const char* message);
void installImageFailure(ImageFailure failure);
// Formats the message and hands it to the installed failure.
[[noreturn]] void imagingFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The installed allocator, for scratch buffers of the imaging kernels; running out of memory
// is an imaging failure.
void* allocateImageMemory(std::size_t size);
void releaseImageMemory(void* block);

// The bytes createImage asks for: the record, then height rows of each plane at their padded
// strides. Nothing when a size is negative or a stride would not fit in int32.
std::optional<std::size_t> imageBlockSize(std::int32_t width, std::int32_t height,
                                          std::int32_t format);

// An owned image: one block holding the record, the colour rows (stride padded to 4) and the
// alpha rows. Its contents are undefined. Running out of memory is an imaging failure.
Image* createImage(std::int32_t width, std::int32_t height, std::int32_t format);
// Releases an image from createImage or loadImgResource; null is accepted.
void freeImage(Image* image);

struct ImageDeleter {
    void operator()(Image* image) const { freeImage(image); }
};
// An image from createImage or loadImgResource, released when its owner goes.
using OwnedImage = std::unique_ptr<Image, ImageDeleter>;
// A record pointing into source's memory at (x, y), w x h; owns nothing.
Image imageView(const Image& source, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h);
// Copies src's extent (colour and alpha rows) into dst, which has src's format.
void copyImage(const Image& dst, const Image& src);
// Fills with a colour 0xAARRGGBB, premultiplied when the image has alpha.
void fillImage(const Image& image, std::uint32_t colour);
void setPixel(const Image& image, std::int32_t x, std::int32_t y, std::uint32_t colour);
// The pixel's colour bytes with the top byte forced to 0xFF.
std::int32_t getPixel(const Image& image, std::int32_t x, std::int32_t y);

using ImageOperation = void (*)(const Image& dst, const Image& src);
// Repeats src over dst, row by row, calling operation(view of dst from the tile's corner,
// src cut to the tile) for each tile; the right and bottom tiles are cut.
void tileApply(const Image& dst, const Image& src, ImageOperation operation);

// Reads IMG resource resourceId of the named type into an owned image. A missing resource or
// one whose header does not fit its bytes is an imaging failure.
Image* loadImgResource(std::int32_t resourceId, const char* typeName);
