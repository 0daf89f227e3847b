// Decoded pictures: the size limits, allocation in one block, and the helpers every decoder
// shares.
#pragma once

#include "codec/codec.h"

#include <cstdint>
#include <memory>

namespace codec {

// The limits a decoder enforces. The entries use the public ones; the fuzz targets lower them
// so that a tiny file claiming a huge picture does not eat their time.
struct Limits {
    std::int32_t maxSide = kMaxSide;
    std::int64_t maxPixels = kMaxPixels;
};

// True when a picture of width x height is within the limits; otherwise records why.
bool checkPictureSize(std::int64_t width, std::int64_t height, const Limits& limits);

// Memory for a picture or a file's bytes, released with std::free. Blocks of some megabytes
// ask for huge pages where the system offers them: first touching the 72 MB of a 24-megapixel
// picture otherwise takes 18000 page faults, measured at about a tenth of its load time.
void* allocateBlock(std::size_t size);

// A kFormatBgr24 picture, record and rows in one block, rows padded to 4 bytes and not
// cleared. Null, with the reason, when beyond the limits or out of memory.
Image* newPicture(std::int64_t width, std::int64_t height, const Limits& limits);
void freePicture(Image* picture);

struct PictureDeleter {
    void operator()(Image* picture) const { freePicture(picture); }
};
using PicturePtr = std::unique_ptr<Image, PictureDeleter>;

inline std::uint8_t* pictureRow(const Image& picture, std::int64_t y) {
    return picture.pixels + y * picture.stride;
}

void fillPicture(Image& picture, std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// One sample as it shows with coverage alpha over white, rounded to nearest.
inline std::uint8_t overWhite(std::uint32_t sample, std::uint32_t alpha) {
    const std::uint32_t scaled = sample * alpha + 255 * (255 - alpha) + 128;
    return static_cast<std::uint8_t>((scaled + (scaled >> 8)) >> 8);
}

// Writes a row of B, G, R, A pixels (straight alpha) as it shows over white.
void flattenRowOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, std::int32_t width);

} // namespace codec
