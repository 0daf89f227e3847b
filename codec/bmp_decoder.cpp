// BMP decoding: 1, 4, 8, 16, 24 and 32 bits per pixel, bit fields, RLE4 and RLE8, either row
// order, Windows and OS/2 headers.
#include "codec/decoders.h"
#include "codec/failure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace codec {
namespace {

// Decodes a BMP file held in memory into a picture of three bytes per pixel in B, G, R order.
// decodeBmp checks the "BM" signature, and readLayout gathers everything the pixel data needs into
// a BmpLayout: sizes, row order, compression, palette place and channel masks. After the size is
// checked against the limits, RLE4 and RLE8 data go to RunDecoder and everything else to
// decodeUncompressed, row by row. Every failure reports its reason through fail and yields false
// or null, so the caller gets no picture at all.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;

// Values of the info header's compression field; supportedEncoding turns away any other. A 12-byte
// core header has no such field, so its layout keeps kRgb.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6
};

// Little-endian reads with no bounds check: each caller first makes sure the bytes are there.
std::uint16_t u16(Bytes bytes, std::size_t offset) {
    return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}
std::uint32_t u32(Bytes bytes, std::size_t offset) {
    return std::uint32_t(u16(bytes, offset)) | std::uint32_t(u16(bytes, offset + 2)) << 16;
}

// One colour channel of a 16- or 32-bit pixel: where its bits are and how to widen them.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t maximum = 0; // 0: the channel is absent

    // Widens the channel's bits to 0..255 with rounding; a 5-bit value of 16 gives (16 * 255 + 15)
    // / 31 = 132. The 64-bit maximum keeps the product from overflowing even for a full 32-bit
    // mask.
    std::uint8_t of(std::uint32_t pixel) const {
        if (!maximum) return 0;
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    }
};

// The shift is the mask's lowest set bit, and the bits above it must be all ones, since only 2^n -
// 1 gives zero when and-ed with itself plus one. 0x7C00, for example, gives shift 10 and maximum
// 31. A zero mask succeeds and leaves the channel absent.
bool makeChannel(std::uint32_t mask, Channel& channel) {
    channel = {};
    if (!mask) return true;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> channel.shift;
    if (bits & (bits + 1)) return fail("invalid BMP bit mask 0x%08x", mask); // not contiguous
    channel.maximum = bits;
    return true;
}

// Everything readLayout learns from the headers; width and height are 64-bit so that negating a
// 32-bit height cannot overflow.
struct BmpLayout {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colourCount = 0; // as declared; 0 means all that the bit count allows
    std::uint32_t pixelOffset = 0;
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
};

// The 12-byte core header holds unsigned 16-bit sizes and 3-byte palette entries. Longer headers
// hold signed 32-bit sizes, and a negative height marks rows stored top row first.
void readSizes(Bytes bytes, BmpLayout& layout) {
    const std::size_t at = kFileHeaderSize;
    if (layout.headerSize == kCoreHeaderSize) {
        layout.width = u16(bytes, at + 4);
        layout.height = u16(bytes, at + 6);
        layout.bitCount = u16(bytes, at + 10);
        layout.paletteEntrySize = 3;
        return;
    }
    layout.width = std::int32_t(u32(bytes, at + 4));
    layout.height = std::int32_t(u32(bytes, at + 8));
    layout.bitCount = u16(bytes, at + 14);
    layout.compression = u32(bytes, at + 16);
    layout.colourCount = u32(bytes, at + 32);
    if (layout.height < 0) {
        layout.topDown = true;
        layout.height = -layout.height;
    }
}

// Run-length data is accepted only bottom-up, and bit fields are turned away with the 64-byte
// header.
bool supportedEncoding(const BmpLayout& layout) {
    const std::uint32_t bits = layout.bitCount;
    switch (layout.compression) {
    case kRgb:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kRle8:
        return bits == 8 && !layout.topDown;
    case kRle4:
        return bits == 4 && !layout.topDown;
    case kBitFields:
    case kAlphaBitFields:
        return (bits == 16 || bits == 32) && layout.headerSize != kOs2HeaderSize;
    default:
        return false;
    }
}

// Masks follow a 40-byte header, or sit inside the longer ones (alpha from 56 bytes on).
bool readMasks(Bytes bytes, BmpLayout& layout) {
    // With a 40-byte header the masks come right after it, and the palette offset moves past them.
    // Longer headers carry them inside: a 52-byte header holds three and 56 bytes or more hold
    // four.
    if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
        const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        const bool inHeader = layout.headerSize > kInfoHeaderSize;
        const std::size_t count = inHeader ? (layout.headerSize >= 56 ? 4 : 3)
                                           : (layout.compression == kAlphaBitFields ? 4 : 3);
        if (!inHeader) {
            if (bytes.size() < at + count * 4) return fail("truncated BMP data");
            layout.paletteOffset += count * 4;
        }
        for (std::size_t i = 0; i < count; ++i)
            layout.masks[i] = u32(bytes, at + i * 4);
    } else if (layout.bitCount == 16) {
        layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (layout.bitCount == 32) {
        layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    }
    return true;
}

bool readLayout(Bytes bytes, BmpLayout& layout) {
    if (bytes.size() < kFileHeaderSize + 4) return fail("truncated BMP data");
    layout.pixelOffset = u32(bytes, 10);
    layout.headerSize = u32(bytes, kFileHeaderSize);
    const std::uint32_t size = layout.headerSize;
    // The header sizes accepted are 12, 40, 52, 56, 64, 108 and 124 bytes.
    if (size != kCoreHeaderSize && size != kInfoHeaderSize && size != 52 && size != 56 &&
        size != kOs2HeaderSize && size != 108 && size != 124)
        return fail("unsupported BMP header of %u bytes", size);
    if (bytes.size() < kFileHeaderSize + size) return fail("truncated BMP data");
    readSizes(bytes, layout);
    if (!supportedEncoding(layout))
        return fail("unsupported BMP encoding: %u bits per pixel, compression %u", layout.bitCount,
                    layout.compression);
    // Must come before readMasks, which adds the size of any masks that follow a 40-byte header.
    layout.paletteOffset = kFileHeaderSize + size;
    return readMasks(bytes, layout);
}

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// Indices beyond the colours the file gives show black.
bool readPalette(Bytes bytes, const BmpLayout& layout, Palette& palette) {
    palette = {};
    // Starts at 2^bits, is capped by a nonzero declared count, then by the gap before the pixel
    // data. An 8-bit file with no declared count, its palette at 54 and its pixels at 1078 gets
    // (1078 - 54) / 4 = 256 entries.
    std::size_t count = std::size_t{1} << layout.bitCount;
    if (layout.colourCount && layout.colourCount < count) count = layout.colourCount;
    if (layout.pixelOffset > layout.paletteOffset)
        count =
            std::min(count, (layout.pixelOffset - layout.paletteOffset) / layout.paletteEntrySize);
    if (layout.paletteOffset + count * layout.paletteEntrySize > bytes.size())
        return fail("truncated BMP data");
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(palette[i].data(), &bytes[layout.paletteOffset + i * layout.paletteEntrySize],
                    3);
    return true;
}

// File row 0 is the picture's bottom row unless the file is stored top-down.
std::uint8_t* outputRow(const Image& picture, const BmpLayout& layout, std::int64_t fileRow) {
    return pictureRow(picture, layout.topDown ? fileRow : picture.height - 1 - fileRow);
}

// Indices are packed from the most significant bits: at 4 bits, x = 0 uses shift 4 and x = 1 shift
// 0; at 1 bit, x = 0 uses shift 7.
void decodeIndexedRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t width, int bits,
                      const Palette& palette) {
    const int perByte = 8 / bits;
    const unsigned lowMask = (1u << bits) - 1;
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
        const int shift = 8 - bits * (x % perByte + 1);
        std::memcpy(out, palette[(in[x / perByte] >> shift) & lowMask].data(), 3);
    }
}

struct PixelChannels {
    Channel red, green, blue, alpha;
};

bool makeChannels(const BmpLayout& layout, PixelChannels& channels) {
    return makeChannel(layout.masks[0], channels.red) &&
           makeChannel(layout.masks[1], channels.green) &&
           makeChannel(layout.masks[2], channels.blue) &&
           makeChannel(layout.masks[3], channels.alpha);
}

// Two or four little-endian bytes; at 16 bits the upper half stays zero.
std::uint32_t packedPixel(const std::uint8_t* in, int bytesPerPixel) {
    std::uint32_t pixel = in[0] | in[1] << 8;
    if (bytesPerPixel == 4) pixel |= std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
    return pixel;
}

void decodePackedRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t width,
                     int bytesPerPixel, const PixelChannels& c, bool useAlpha) {
    for (std::int32_t x = 0; x < width; ++x, in += bytesPerPixel, out += 3) {
        const std::uint32_t pixel = packedPixel(in, bytesPerPixel);
        out[0] = c.blue.of(pixel);
        out[1] = c.green.of(pixel);
        out[2] = c.red.of(pixel);
        if (useAlpha) {
            const std::uint8_t alpha = c.alpha.of(pixel);
            // A pixel with alpha is flattened through overWhite with that alpha, so the output has
            // no alpha channel.
            for (int i = 0; i < 3; ++i)
                out[i] = overWhite(out[i], alpha);
        }
    }
}

// For plain 8-8-8 masks the first three bytes of each four are already B, G, R.
void decodeBgrxRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, in += 4, out += 3)
        std::memcpy(out, in, 3);
}

// Many writers leave the alpha bits zero throughout; such a picture is meant opaque.
bool anyAlpha(Bytes pixels, std::int64_t rowBytes, const BmpLayout& layout, const Channel& alpha) {
    // Scans every pixel and stops at the first with any alpha bit set.
    if (!alpha.maximum) return false;
    const int bytesPerPixel = layout.bitCount / 8;
    for (std::int64_t row = 0; row < layout.height; ++row)
        for (std::int64_t x = 0; x < layout.width; ++x)
            if (packedPixel(&pixels[row * rowBytes + x * bytesPerPixel], bytesPerPixel) &
                alpha.mask)
                return true;
    return false;
}

Image* decodeUncompressed(Bytes bytes, const BmpLayout& layout, const Limits& limits) {
    // Rows are padded to four bytes. A 3-pixel row at 24 bits takes (72 + 31) / 32 * 4 = 12 bytes,
    // but the last row needs only (72 + 7) / 8 = 9.
    const std::int64_t rowBytes = (layout.width * layout.bitCount + 31) / 32 * 4;
    // The last row may lack its padding.
    const std::int64_t needed =
        rowBytes * (layout.height - 1) + (layout.width * layout.bitCount + 7) / 8;
    // Testing the offset first keeps the subtraction from wrapping.
    if (layout.pixelOffset > bytes.size() ||
        needed > std::int64_t(bytes.size() - layout.pixelOffset))
        return fail("truncated BMP data");
    const Bytes pixels = bytes.subspan(layout.pixelOffset);
    Palette palette;
    PixelChannels channels;
    // Up to 8 bits the pixels are palette indices; above that they are read through channel masks.
    if (layout.bitCount <= 8 ? !readPalette(bytes, layout, palette)
                             : !makeChannels(layout, channels))
        return nullptr;
    // With 8-8-8 masks, copying the bytes gives the same result as widening each channel.
    const bool standardBgrx = layout.bitCount == 32 && layout.masks[0] == 0xFF0000 &&
                              layout.masks[1] == 0xFF00 && layout.masks[2] == 0xFF;
    const bool useAlpha = layout.bitCount > 8 && anyAlpha(pixels, rowBytes, layout, channels.alpha);
    PicturePtr picture(newPicture(layout.width, layout.height, limits));
    if (!picture) return nullptr;
    // The width is taken from the picture, as an int32, for the row helpers.
    const std::int32_t width = picture->width;
    for (std::int64_t row = 0; row < layout.height; ++row) {
        const std::uint8_t* in = &pixels[row * rowBytes];
        std::uint8_t* out = outputRow(*picture, layout, row);
        if (layout.bitCount <= 8)
            decodeIndexedRow(in, out, width, layout.bitCount, palette);
        else if (layout.bitCount == 24)
            std::memcpy(out, in, std::size_t(width) * 3);
        else if (standardBgrx && !useAlpha)
            decodeBgrxRow(in, out, width);
        else
            decodePackedRow(in, out, width, layout.bitCount / 8, channels, useAlpha);
    }
    return picture.release();
}

// Runs of RLE4/RLE8 data, bottom row first. Pixels the data skips keep colour 0.
class RunDecoder {
  public:
    // Keeps references to the picture and palette, so both must outlive the decoder.
    RunDecoder(Image& picture, const Palette& palette, bool fourBits)
        : picture_(picture), palette_(palette), fourBits_(fourBits) {}

    bool decode(Bytes data) {
        std::size_t at = 0;
        // Codes come in pairs. A nonzero count is a run, and 0,0 ends a line. 0,1 ends the
        // picture, and 0,2 moves by the next two bytes. 0,n with n of 3 or more starts a literal
        // of n indices. Running out of rows also ends decoding with success.
        while (row_ < picture_.height) {
            if (data.size() - at < 2) return fail("truncated BMP data");
            const std::uint8_t count = data[at], value = data[at + 1];
            at += 2;
            if (count) {
                putRun(count, value);
            } else if (value == 0) {
                x_ = 0;
                ++row_;
            } else if (value == 1) {
                return true;
            } else if (value == 2) {
                if (data.size() - at < 2) return fail("truncated BMP data");
                x_ += data[at];
                row_ += data[at + 1];
                at += 2;
            } else {
                // A 4-bit literal of n indices takes (n + 1) / 2 bytes, so n = 5 reads 3 bytes and
                // then skips to 4.
                const std::size_t bytes = fourBits_ ? (value + 1) / 2 : value;
                if (data.size() - at < bytes) return fail("truncated BMP data");
                putLiteral(data.subspan(at, bytes), value);
                // Literals are padded to 16 bits; a file may end without the padding.
                at = std::min(data.size(), at + ((bytes + 1) & ~std::size_t{1}));
            }
        }
        return true;
    }

  private:
    // Pixels beyond the right edge or the last row are dropped, but x_ still advances, so an
    // overlong run is clipped and does not wrap onto the next row.
    void put(std::uint8_t index) {
        if (x_ < picture_.width && row_ < picture_.height)
            std::memcpy(pictureRow(picture_, picture_.height - 1 - row_) + x_ * 3,
                        palette_[index].data(), 3);
        ++x_;
    }
    // A 4-bit run alternates the high and low nibble of its value, starting with the high one.
    void putRun(int count, std::uint8_t value) {
        for (int i = 0; i < count; ++i)
            put(fourBits_ ? (i % 2 ? value & 15 : value >> 4) : value);
    }
    void putLiteral(Bytes indices, int count) {
        for (int i = 0; i < count; ++i) {
            const std::uint8_t byte = indices[fourBits_ ? i / 2 : i];
            put(fourBits_ ? (i % 2 ? byte & 15 : byte >> 4) : byte);
        }
    }

    Image& picture_;
    const Palette& palette_;
    bool fourBits_;
    std::int64_t x_ = 0, row_ = 0;
};

Image* decodeRunLength(Bytes bytes, const BmpLayout& layout, const Limits& limits) {
    if (layout.pixelOffset > bytes.size()) return fail("truncated BMP data");
    Palette palette;
    if (!readPalette(bytes, layout, palette)) return nullptr;
    PicturePtr picture(newPicture(layout.width, layout.height, limits));
    if (!picture) return nullptr;
    // The fill gives skipped pixels colour 0 before any run is drawn.
    fillPicture(*picture, palette[0][0], palette[0][1], palette[0][2]);
    RunDecoder runs(*picture, palette, layout.compression == kRle4);
    if (!runs.decode(bytes.subspan(layout.pixelOffset))) return nullptr;
    return picture.release();
}

} // namespace

Image* decodeBmp(Bytes bytes, const Limits& limits) {
    // The signature is checked before any header field is read.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return fail("not a BMP file");
    BmpLayout layout;
    // The size is checked against the limits before any palette or pixel data is touched.
    if (!readLayout(bytes, layout) || !checkPictureSize(layout.width, layout.height, limits))
        return nullptr;
    if (layout.compression == kRle4 || layout.compression == kRle8)
        return decodeRunLength(bytes, layout, limits);
    return decodeUncompressed(bytes, layout, limits);
}

} // namespace codec
