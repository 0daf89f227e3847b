// Writing 24-bit BMP files.
#include "codec/writers.h"

#include "codec/failure.h"
#include "codec/picture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace codec {
namespace {

// The 14-byte file header and the 40-byte info header, written back to back, so the pixel rows
// start at byte 54 of the file.
constexpr std::uint32_t kHeadersSize = 14 + 40;
constexpr std::int32_t kPixelsPerMetre = 2835; // 72 dots per inch

// put16 and put32 store values low byte first, as the BMP headers require: put32(at, 54) writes
// 54, 0, 0, 0.
void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

} // namespace

// Checked before writeBmp runs. The stride test multiplies the width by the format's value and
// compares it with the stride's magnitude, so a negative (bottom-up) stride passes as well.
bool checkWritable(const Image* image) {
    if (!image) return fail("no picture given");
    if (image->format != kFormatBgr24 && image->format != kFormatGray8)
        return fail("cannot write pictures of format 0x%x", static_cast<unsigned>(image->format));
    if (!checkPictureSize(image->width, image->height, Limits{})) return false;
    if (!image->pixels || std::llabs(image->stride) < std::int64_t{image->width} * image->format)
        return fail("invalid picture rows");
    return true;
}

// Fills one 24-bit row from picture row y. A Gray8 pixel is copied into blue, green and red alike.
// Because y times the stride is computed as ptrdiff_t, a negative stride walks backwards through
// memory.
void rowAsBgr(const Image& image, std::int32_t y, std::uint8_t* bgr) {
    const std::uint8_t* row = image.pixels + std::ptrdiff_t{y} * image.stride;
    if (image.format == kFormatBgr24) {
        std::memcpy(bgr, row, std::size_t(image.width) * 3);
        return;
    }
    for (std::int32_t x = 0; x < image.width; ++x, bgr += 3)
        bgr[0] = bgr[1] = bgr[2] = row[x];
}

bool writeBmp(std::FILE* out, const Image& image) {
    // Each BMP row is padded to a multiple of 4 bytes. For example, width 5 gives 15 bytes,
    // rounded up to 16.
    const std::uint32_t rowBytes = (std::uint32_t(image.width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * std::uint32_t(image.height);
    std::uint8_t headers[kHeadersSize] = {'B', 'M'};
    put32(headers + 2, kHeadersSize + pixelBytes);
    put32(headers + 10, kHeadersSize);
    put32(headers + 14, 40);
    put32(headers + 18, image.width);
    // Header bytes that are never set here, such as compression and the colour counts, stay zero
    // from the initializer.
    put32(headers + 22, image.height); // positive: bottom row first
    put16(headers + 26, 1);
    put16(headers + 28, 24);
    put32(headers + 34, pixelBytes);
    put32(headers + 38, kPixelsPerMetre);
    put32(headers + 42, kPixelsPerMetre);
    if (std::fwrite(headers, sizeof headers, 1, out) != 1) return false;
    // The row buffer is zeroed only once. rowAsBgr writes only width * 3 bytes, so the padding
    // bytes stay zero in every row.
    std::vector<std::uint8_t> row(rowBytes, 0);
    // A positive height means the file stores its last row first, so the rows are written from the
    // bottom up.
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        rowAsBgr(image, y, row.data());
        if (std::fwrite(row.data(), rowBytes, 1, out) != 1) return false;
    }
    return true;
}

} // namespace codec
