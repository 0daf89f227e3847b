// The Image record's life and whole-image operations: allocation through the installed hooks,
// views, copies, fills, single pixels and tiling.
#include "imaging/image.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// Zero until installImageAllocator builds it, so any blend that runs before then uses an all-zero
// table.
std::uint8_t BlendTable[65536];

namespace {

// Defaults are the C library's functions. With no failure hook, imagingFailure prints to standard
// error and exits.
struct ImageAllocator {
    ImageAllocate allocate = std::malloc;
    ImageRelease release = std::free;
    ImageReallocate reallocate = std::realloc;
    ImageFailure failure = nullptr;
};

// A function-local static is built on first use, so installing hooks works no matter which static
// initialiser runs first.
ImageAllocator& imageAllocator() {
    static ImageAllocator allocator;
    return allocator;
}

// The reciprocal as a literal, so every product with it rounds the way the tables and fills
// were defined with.
constexpr double kOneOver255 = 0.00392156862745098;

// Example: a = 128, v = 200 gives 127 * 200 / 255 = 99.61, plus 0.5, truncated to 100. Row a = 0
// returns v unchanged, and row a = 255 is all zeros.
void buildBlendTable() {
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            BlendTable[a * 256 + v] = static_cast<std::uint8_t>((255 - a) * v * kOneOver255 + 0.5);
}

// Rounds the row up to a multiple of 4 bytes: width 5 at 3 bytes is 15, then (15 + 3) & ~3 = 16. A
// plane of 0 bytes per pixel gets stride 0.
std::int64_t paddedRow(std::int64_t width, int bytesPerPixel) {
    return (width * bytesPerPixel + 3) & ~std::int64_t(3);
}

// Premultiplied by its own alpha, as every picture with an alpha plane holds its colour.
std::uint32_t premultiplied(std::uint32_t colour) {
    // Example: 0x80FF0000 has k = 128 / 255, so red becomes 255 * k + 0.5 = 128.49, truncated to
    // 128, giving 0x80800000.
    const std::uint32_t a = colour >> 24;
    const double k = a * kOneOver255;
    const auto scale = [k](std::uint32_t channel) {
        return static_cast<std::uint32_t>(channel * k + 0.5);
    };
    return a << 24 | scale((colour >> 16) & 0xFF) << 16 | scale((colour >> 8) & 0xFF) << 8 |
           scale(colour & 0xFF);
}

// Only 1- and 3-byte colour planes are filled; any other byte count leaves the row untouched.
void fillColourRow(std::uint8_t* row, std::int32_t width, int bytesPerPixel, std::uint32_t colour) {
    if (bytesPerPixel == 1) {
        std::memset(row, static_cast<int>(colour & 0xFF), std::size_t(width));
    } else if (bytesPerPixel == 3) {
        for (std::int32_t x = 0; x < width; ++x)
            storeColour(row + 3 * std::ptrdiff_t(x), kFormatBgr24, colour);
    }
}

} // namespace

void storeColour(std::uint8_t* pixel, std::int32_t format, std::uint32_t colour) {
    // Capped at 4 because colour holds only four bytes.
    const int count = std::min(colourBytes(format), 4);
    for (int i = 0; i < count; ++i)
        pixel[i] = static_cast<std::uint8_t>(colour >> (8 * i));
}

std::optional<std::size_t> imageBlockSize(std::int32_t width, std::int32_t height,
                                          std::int32_t format) {
    if (width < 0 || height < 0) return std::nullopt;
    const std::int64_t stride = paddedRow(width, colourBytes(format));
    const std::int64_t alphaStride = paddedRow(width, alphaBytes(format));
    if (stride > std::numeric_limits<std::int32_t>::max() ||
        alphaStride > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // Each stride is at most INT32_MAX, so their sum times a non-negative int32 height stays below
    // 2^63 and cannot wrap in 64 bits.
    const std::uint64_t rows = std::uint64_t(height) * std::uint64_t(stride + alphaStride);
    // Tested by subtraction so the final addition cannot wrap size_t.
    if (rows > std::numeric_limits<std::size_t>::max() - sizeof(Image)) return std::nullopt;
    return sizeof(Image) + rows;
}

void installImageAllocator(ImageAllocate allocate, ImageRelease release,
                           ImageReallocate reallocate) {
    ImageAllocator& allocator = imageAllocator();
    allocator.allocate = allocate;
    allocator.release = release;
    allocator.reallocate = reallocate;
    // The table does not depend on the hooks, so a second call just rebuilds the same values.
    buildBlendTable();
}

void installImageFailure(ImageFailure failure) {
    imageAllocator().failure = failure;
}

void imagingFailure(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // If the hook returns, control falls through to the message on standard error and exit(1).
    if (imageAllocator().failure) imageAllocator().failure(message);
    // A failure that returned would leave the caller without the memory it asked for.
    std::fprintf(stderr, "%s\n", message);
    std::exit(1);
}

void* allocateImageMemory(std::size_t size) {
    void* block = imageAllocator().allocate(size);
    if (!block) imagingFailure("Out of memory: %zu bytes for a picture could not be had.", size);
    return block;
}

void releaseImageMemory(void* block) {
    imageAllocator().release(block);
}

Image* createImage(std::int32_t width, std::int32_t height, std::int32_t format) {
    const std::optional<std::size_t> size = imageBlockSize(width, height, format);
    // Taken directly, not through allocateImageMemory, so the message can name the image.
    void* block = size ? imageAllocator().allocate(*size) : nullptr;
    if (!block)
        imagingFailure("Out of memory: an image of %d x %d could not be made.", width, height);

    auto* image = static_cast<Image*>(block);
    image->width = width;
    image->height = height;
    image->format = format;
    // These casts keep the value because imageBlockSize already checked that both strides fit in
    // int32.
    image->stride = static_cast<std::int32_t>(paddedRow(width, colourBytes(format)));
    image->alphaStride = static_cast<std::int32_t>(paddedRow(width, alphaBytes(format)));
    image->pixels = static_cast<std::uint8_t*>(block) + sizeof(Image);
    // The alpha plane starts right after height colour rows in the same block.
    image->alpha =
        alphaBytes(format) != 0 ? image->pixels + std::ptrdiff_t(height) * image->stride : nullptr;
    return image;
}

// Record and planes share one block, so releasing the record releases everything.
void freeImage(Image* image) {
    if (image) releaseImageMemory(image);
}

Image imageView(const Image& source, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h) {
    // The view keeps source's format and strides, so its rows step through source's memory. The
    // caller must keep x, y, w and h inside source.
    Image view = source;
    view.pixels = pixelAt(source, x, y);
    // Without alpha, the view keeps source's alpha pointer (null for an image from createImage).
    if (hasAlpha(source.format)) view.alpha = alphaAt(source, x, y);
    view.width = w;
    view.height = h;
    return view;
}

void copyImage(const Image& dst, const Image& src) {
    const std::size_t colourRow = std::size_t(src.width) * colourBytes(src.format);
    const std::size_t alphaRow = std::size_t(src.width) * alphaBytes(src.format);
    if (colourRow == 0 && alphaRow == 0) return; // however many rows, nothing moves
    for (std::int32_t y = 0; y < src.height; ++y) {
        // Each side is addressed with its own stride, so dst may be a view of a wider image.
        if (colourRow) std::memcpy(pixelAt(dst, 0, y), pixelAt(src, 0, y), colourRow);
        if (alphaRow) std::memcpy(alphaAt(dst, 0, y), alphaAt(src, 0, y), alphaRow);
    }
}

void fillImage(const Image& image, std::uint32_t colour) {
    const bool alpha = hasAlpha(image.format);
    // Premultiplied once for the whole image. The alpha written below is the colour's top byte.
    if (alpha) colour = premultiplied(colour);
    for (std::int32_t y = 0; y < image.height; ++y) {
        fillColourRow(pixelAt(image, 0, y), image.width, colourBytes(image.format), colour);
        if (alpha) std::memset(alphaAt(image, 0, y), int(colour >> 24), std::size_t(image.width));
    }
}

void setPixel(const Image& image, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    storeColour(pixelAt(image, x, y), image.format, colour);
}

std::int32_t getPixel(const Image& image, std::int32_t x, std::int32_t y) {
    const std::uint8_t* pixel = pixelAt(image, x, y);
    const int count = std::min(colourBytes(image.format), 4);
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= std::uint32_t(pixel[i]) << (8 * i);
    // Example: grey level 0x7F reads as 0xFF00007F, which is a negative int32.
    return static_cast<std::int32_t>(value | 0xFF000000u);
}

// Each call receives a dst view reaching to dst's bottom-right corner, larger than the tile. The
// operation covers only the cut src, whose width and height come from the min calls below.
void tileApply(const Image& dst, const Image& src, ImageOperation operation) {
    // An empty pattern would never advance.
    if (src.width <= 0 || src.height <= 0) return;
    // Positions count in 64 bits so the step past the last tile cannot overflow.
    for (std::int64_t y = 0; y < dst.height; y += src.height) {
        for (std::int64_t x = 0; x < dst.width; x += src.width) {
            const auto left = static_cast<std::int32_t>(x);
            const auto top = static_cast<std::int32_t>(y);
            Image tile = src;
            // Example: dst width 10 and src width 4 give tiles at x = 0, 4 and 8, and the last one
            // is min(4, 10 - 8) = 2 wide.
            tile.width = std::min(src.width, dst.width - left);
            tile.height = std::min(src.height, dst.height - top);
            operation(imageView(dst, left, top, dst.width - left, dst.height - top), tile);
        }
    }
}
