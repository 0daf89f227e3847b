// EXIF orientation: reading the tag from a JPEG's APP1 segment and turning a picture upright.
#pragma once

#include "codec/decoders.h"

namespace codec {

// The orientation (1-8) that an APP1 segment's payload ("Exif\0\0" and a TIFF structure)
// declares in its first directory; 1 when it declares none or cannot be read.
int exifOrientation(Bytes app1);

// Whether an orientation shows the picture with width and height swapped (5-8).
inline bool swapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Consecutive rows of a picture as stored: B, G, R pixels, stride bytes from row to row.
struct StoredRows {
    const std::uint8_t* pixels;
    std::ptrdiff_t stride;
    std::int32_t first, count;
};

// Copies stored rows to where an orientation (2-8) shows them in a picture of the shown
// size: mirrored and/or turned a quarter, half or three quarters.
void placeStoredRows(const StoredRows& rows, int orientation, Image& shown);

} // namespace codec
