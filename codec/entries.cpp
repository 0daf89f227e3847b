// The library's exported entries, the only symbols DllImage.dll shows.
#include "codec/codec.h"

#include "codec/failure.h"
#include "codec/library.h"
#include "codec/picture.h"

// Gives the symbol default visibility, so the game can find it by name with dlsym.
#define CODEC_EXPORT __attribute__((visibility("default")))

namespace codec {

// Both loaders share one path. The Accept value decides whether formats other than JPEG are taken.
CODEC_EXPORT Image* load_image(const char* path) {
    return loadPictureFile(path, Accept::AnyPicture);
}

CODEC_EXPORT Image* load_jpg(const char* path) {
    return loadPictureFile(path, Accept::JpegOnly);
}

CODEC_EXPORT bool save_bmp(Image* image, const char* path) {
    return savePictureFile(image, path, FileType::Bmp);
}

CODEC_EXPORT bool save_jpg(Image* image, const char* path) {
    return savePictureFile(image, path, FileType::Jpeg);
}

CODEC_EXPORT void free_image(Image* image) {
    freePicture(image);
}

// Returns the thread-local buffer kept by failure.cpp, so each thread sees its own last reason.
CODEC_EXPORT const char* codec_last_error() {
    return failureReason();
}

} // namespace codec
