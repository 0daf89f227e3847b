// Feeds arbitrary bytes to the IMG reader: whatever the header claims, a resource is either
// refused or copied row for row from inside its bytes into an image of the size it names.
#include "imaging/img_resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// Each stored row of both planes equals the image's row.
void checkRows(const Image& image, const ImgHeader& header, const std::uint8_t* data) {
    const std::size_t colourRow = std::size_t(image.width) * colourBytes(image.format);
    const std::size_t alphaRow = hasAlpha(image.format) ? std::size_t(image.width) : 0;
    for (std::int32_t y = 0; y < image.height; ++y) {
        if (colourRow)
            check(std::memcmp(image.pixels + std::size_t(y) * image.stride,
                              data + header.pixelOffset + std::size_t(y) * header.pixelStride,
                              colourRow) == 0);
        if (alphaRow)
            check(std::memcmp(image.alpha + std::size_t(y) * image.alphaStride,
                              data + header.alphaOffset + std::size_t(y) * header.alphaStride,
                              alphaRow) == 0);
        if (!colourRow && !alphaRow) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed =
        (installImageAllocator(std::malloc, std::free, std::realloc), true);
    (void)installed;
    const std::span<const std::uint8_t> bytes(data, size);
    ImgHeader header;
    const bool accepted = readImgHeader(bytes, header);
    Image* image = decodeImg(bytes);
    check(accepted == (image != nullptr));
    if (!image) return 0;
    check(image->width == header.width && image->height == header.height);
    check(image->format == header.format);
    check(image->stride % 4 == 0 && image->stride >= image->width * colourBytes(image->format));
    checkRows(*image, header, data);
    freeImage(image);
    return 0;
}
