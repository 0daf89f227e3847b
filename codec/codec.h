// The public face of the image-codec library "DllImage.dll": the picture record it hands out,
// its limits, and its exported entries, which the game looks up by name at run time.
#pragma once

#include "imaging/image.h"

#include <cstdint>

namespace codec {

// The picture record is the game's own Image: seven fields in order, pointers at native width.
// Decoded pictures are always kFormatBgr24: rows top to bottom, each pixel blue, green, red,
// stride = width * 3 rounded up to 4, no alpha plane.
using Image = ::Image;
using ::kFormatBgr24;
using ::kFormatGray8;

// Limits against decompression bombs and runaway files. A picture beyond either pixel limit is
// refused before any pixel memory is taken; 32768 x 3051 still loads, as does any phone photo
// (a 24-megapixel one is 6000 x 4000).
constexpr std::int32_t kMaxSide = 32768;
constexpr std::int64_t kMaxPixels = 100'000'000;
// The largest file read at all: a BMP at the pixel limit with 32 bits per pixel fits.
constexpr std::int64_t kMaxFileBytes = 512ll * 1024 * 1024;
// Quality of save_jpg's output (libjpeg's scale, 1-100).
constexpr int kJpegQuality = 90;

// The exported entries' names and types, for dlsym.
constexpr const char* kLoadImageEntry = "load_image";
constexpr const char* kLoadJpgEntry = "load_jpg";
constexpr const char* kSaveBmpEntry = "save_bmp";
constexpr const char* kSaveJpgEntry = "save_jpg";
constexpr const char* kFreeImageEntry = "free_image";
constexpr const char* kLastErrorEntry = "codec_last_error";

using LoadImageFunction = Image* (*)(const char* path);
using SaveImageFunction = bool (*)(Image* image, const char* path);
using FreeImageFunction = void (*)(Image* image);
using LastErrorFunction = const char* (*)();

extern "C" {

// Decodes a JPEG, PNG, BMP, GIF or WebP file, recognised by its bytes, to kFormatBgr24.
// Transparent parts are shown over white; a JPEG's EXIF orientation is applied. Null on
// failure, with the reason in codec_last_error.
Image* load_image(const char* path);
// Like load_image, for JPEG files only.
Image* load_jpg(const char* path);
// Writes a picture of format kFormatBgr24 or kFormatGray8 (any stride sign) as a 24-bit
// bottom-up BMP or as a JPEG of quality kJpegQuality. The file is written beside the target
// and renamed over it, so an existing file is either replaced whole or left as it was. False
// on failure, with the reason.
bool save_bmp(Image* image, const char* path);
bool save_jpg(Image* image, const char* path);
// Releases a picture from load_image or load_jpg; null is allowed.
void free_image(Image* image);
// Why the last load or save failed; empty after one that succeeded. Valid until the next
// load or save.
const char* codec_last_error();
}

} // namespace codec
