// Writing pictures as 24-bit BMP and JPEG files.
#pragma once

#include "codec/codec.h"

#include <cstdio>

namespace codec {

// True when image is a picture the writers take: kFormatBgr24 or kFormatGray8 within the
// limits, with rows (top to bottom, any stride sign) that hold its width; otherwise records why.
bool checkWritable(const Image* image);

// A 24-bit bottom-up BMP with a 40-byte header.
bool writeBmp(std::FILE* out, const Image& image);
bool writeJpeg(std::FILE* out, const Image& image, int quality);

// Row y of a writable picture as B, G, R bytes.
void rowAsBgr(const Image& image, std::int32_t y, std::uint8_t* bgr);

} // namespace codec
