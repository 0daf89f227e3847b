// Allocation of decoded pictures and the helpers decoders share.
#include "codec/picture.h"

#include "codec/failure.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace codec {
namespace {

// The pixel rows start this far into the block, keeping them 16-byte aligned.
constexpr std::size_t kRowsOffset = (sizeof(Image) + 15) / 16 * 16;

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

} // namespace

// Blocks under 4 MB come from malloc. Larger ones are rounded up to whole 2 MB units, because
// aligned_alloc wants the size to be a multiple of the alignment, so 5 MB becomes 6 MB. Either
// kind is released with std::free.
void* allocateBlock(std::size_t size) {
    if (size < 2 * kHugePage) return std::malloc(size);
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    // madvise is only advice. Its result is ignored, and the block is used whether or not huge
    // pages are granted.
    if (block) ::madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

bool checkPictureSize(std::int64_t width, std::int64_t height, const Limits& limits) {
    // Zero or negative sides are refused before the limits are looked at, so a 0 x 100 picture
    // fails here with its size in the message.
    if (width <= 0 || height <= 0)
        return fail("invalid picture size: %lld x %lld", static_cast<long long>(width),
                    static_cast<long long>(height));
    // Each side is checked first, so the product below cannot overflow.
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        return fail("picture too large: %lld x %lld exceeds the limit of %d pixels per side and "
                    "%lld pixels in all",
                    static_cast<long long>(width), static_cast<long long>(height), limits.maxSide,
                    static_cast<long long>(limits.maxPixels));
    return true;
}

Image* newPicture(std::int64_t width, std::int64_t height, const Limits& limits) {
    if (!checkPictureSize(width, height, limits)) return nullptr;
    // Each row holds 3 bytes per pixel, rounded up to a multiple of 4: a width of 5 gives 15 bytes
    // and a stride of 16.
    const std::int64_t stride = (width * 3 + 3) & ~std::int64_t{3};
    // The record and the rows share one block, so freePicture's single std::free releases both.
    // The size stays bounded because the check above ran first.
    void* block = allocateBlock(kRowsOffset + static_cast<std::size_t>(stride * height));
    if (!block)
        return fail("out of memory for a %lld x %lld picture", static_cast<long long>(width),
                    static_cast<long long>(height));
    // The Image record sits at the start of the block and points at rows kRowsOffset further on.
    // The row bytes are left as allocated.
    auto* picture = static_cast<Image*>(block);
    *picture = Image{static_cast<std::int32_t>(width),
                     static_cast<std::int32_t>(height),
                     kFormatBgr24,
                     static_cast<std::uint8_t*>(block) + kRowsOffset,
                     static_cast<std::int32_t>(stride),
                     nullptr,
                     0};
    return picture;
}

void freePicture(Image* picture) {
    std::free(picture);
}

void fillPicture(Image& picture, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    for (std::int32_t y = 0; y < picture.height; ++y) {
        // Going through pictureRow, only width x 3 bytes per row are written, so the stride
        // padding stays untouched.
        std::uint8_t* out = pictureRow(picture, y);
        for (std::int32_t x = 0; x < picture.width; ++x, out += 3) {
            out[0] = blue;
            out[1] = green;
            out[2] = red;
        }
    }
}

void flattenRowOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        const std::uint8_t alpha = bgra[3];
        // Fully opaque pixels are copied as they are. Any other alpha, 0 included, goes through
        // overWhite, so alpha 0 gives 255 in every channel.
        if (alpha == 255) {
            std::memcpy(bgr, bgra, 3);
            continue;
        }
        bgr[0] = overWhite(bgra[0], alpha);
        bgr[1] = overWhite(bgra[1], alpha);
        bgr[2] = overWhite(bgra[2], alpha);
    }
}

} // namespace codec
