// What the exported entries do, callable from inside (tests, benchmarks) without dlopen.
#pragma once

#include "codec/codec.h"

namespace codec {

enum class Accept { AnyPicture, JpegOnly };
enum class FileType { Bmp, Jpeg };

// Each clears the failure reason first and records a new one on failure.
Image* loadPictureFile(const char* path, Accept accept);
bool savePictureFile(const Image* image, const char* path, FileType type);

} // namespace codec
