// EXIF orientation: reading the tag and turning a decoded picture upright.
#include "codec/exif.h"

#include <cstring>

namespace codec {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Reads 16- and 32-bit numbers of a TIFF structure in its byte order, refusing to go past it.
class TiffReader {
  public:
    // The byte order comes from the first byte: 'M' means "MM", big-endian, and anything else is
    // read little-endian. hasTiffHeader checks the full marker before a reader is built.
    explicit TiffReader(Bytes tiff) : tiff_(tiff), bigEndian_(tiff.size() >= 2 && tiff[0] == 'M') {}

    // Tests offset against the size first, then compares length with the room that is left, so no
    // addition can overflow. The 64-bit parameters also keep directory + 2 from wrapping.
    bool fits(std::uint64_t offset, std::uint64_t length) const {
        return offset <= tiff_.size() && length <= tiff_.size() - offset;
    }
    // u16 and u32 do no bounds checks of their own. Every read must already be covered by fits or
    // by the 8-byte minimum from hasTiffHeader.
    std::uint16_t u16(std::size_t offset) const {
        const std::uint8_t* p = &tiff_[offset];
        return bigEndian_ ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    // Built from two 16-bit halves. In little-endian order the second half is the high one.
    std::uint32_t u32(std::size_t offset) const {
        const std::uint32_t high = u16(offset), low = u16(offset + 2);
        return bigEndian_ ? high << 16 | low : low << 16 | high;
    }

  private:
    Bytes tiff_;
    bool bigEndian_;
};

bool hasTiffHeader(Bytes tiff) {
    static constexpr std::uint8_t kLittle[] = {'I', 'I', 42, 0};
    static constexpr std::uint8_t kBig[] = {'M', 'M', 0, 42};
    return tiff.size() >= 8 &&
           (std::memcmp(tiff.data(), kLittle, 4) == 0 || std::memcmp(tiff.data(), kBig, 4) == 0);
}

} // namespace

// Returns 1 (upright) for any missing or malformed data instead of reporting a failure.
int exifOrientation(Bytes app1) {
    static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1.size() < sizeof kExifHeader ||
        std::memcmp(app1.data(), kExifHeader, sizeof kExifHeader) != 0)
        return 1;
    const Bytes tiff = app1.subspan(sizeof kExifHeader);
    if (!hasTiffHeader(tiff)) return 1;
    const TiffReader reader(tiff);
    // The offset of the first directory, counted from the start of the TIFF structure.
    const std::uint64_t directory = reader.u32(4);
    if (!reader.fits(directory, 2)) return 1;
    const std::uint16_t entries = reader.u16(directory);
    // Stops at the declared entry count or at the first 12-byte entry (tag, type, count, value)
    // that does not fit wholly inside the data.
    for (std::uint64_t entry = directory + 2, i = 0; i < entries && reader.fits(entry, 12);
         ++i, entry += 12) {
        if (reader.u16(entry) != kOrientationTag) continue;
        // The tag must be a SHORT with a count of at least 1. Its value sits in the first two
        // bytes of the value field, at entry + 8.
        if (reader.u16(entry + 2) != kShortType || reader.u32(entry + 4) < 1) return 1;
        const int orientation = reader.u16(entry + 8);
        // Values outside 1-8 are treated as 1.
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

// Places one strip of stored rows, from rows.first for rows.count rows, into the shown picture.
// Strips can therefore be placed as they are decoded.
void placeStoredRows(const StoredRows& rows, int orientation, Image& shown) {
    if (!swapsAxes(orientation)) {
        // Orientation 2 mirrors left to right, 4 flips top to bottom, and 3 does both, which is a
        // half turn.
        const bool mirrored = orientation == 2 || orientation == 3;
        const bool upsideDown = orientation == 3 || orientation == 4;
        for (std::int32_t i = 0; i < rows.count; ++i) {
            const std::int32_t y = rows.first + i;
            const std::uint8_t* in = rows.pixels + i * rows.stride;
            std::uint8_t* out = pictureRow(shown, upsideDown ? shown.height - 1 - y : y);
            if (!mirrored) {
                std::memcpy(out, in, std::size_t(shown.width) * 3);
                continue;
            }
            // Walks the shown row from right to left while the stored row is read from left to
            // right.
            for (std::int32_t x = shown.width - 1; x >= 0; --x, in += 3)
                std::memcpy(out + x * 3, in, 3);
        }
        return;
    }
    // Stored column x becomes shown row x or its mirror; stored row y becomes shown column y
    // or its mirror. Column by column, each shown row takes a short run of the strip.
    const std::int32_t storedWidth = shown.height, storedHeight = shown.width;
    // Orientations 7 and 8 put stored column x at shown row storedWidth - 1 - x. Orientations 6
    // and 7 reverse the stored rows along each shown row.
    const bool bottomUp = orientation == 7 || orientation == 8;
    const bool rightToLeft = orientation == 6 || orientation == 7;
    // Locals, as writes through out could otherwise alias them.
    const std::ptrdiff_t stride = rows.stride;
    const std::int32_t first = rows.first, count = rows.count;
    for (std::int32_t x = 0; x < storedWidth; ++x) {
        std::uint8_t* out = pictureRow(shown, bottomUp ? storedWidth - 1 - x : x);
        const std::uint8_t* in = rows.pixels + x * 3;
        if (rightToLeft) {
            // Worked example: with storedHeight 100, first 10 and count 5, writing starts at shown
            // column 85 from stored row 14. Stored row 10 then lands at column 89, which is 99 -
            // 10.
            out += (storedHeight - first - count) * 3;
            in += (count - 1) * stride;
            for (std::int32_t i = 0; i < count; ++i, in -= stride, out += 3)
                std::memcpy(out, in, 3);
        } else {
            // Without reversal, stored row first + i lands at shown column first + i.
            out += first * 3;
            for (std::int32_t i = 0; i < count; ++i, in += stride, out += 3)
                std::memcpy(out, in, 3);
        }
    }
}

} // namespace codec
