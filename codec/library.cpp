// Loading and saving picture files: what the exported entries do.
#include "codec/library.h"

#include "codec/decoders.h"
#include "codec/failure.h"
#include "codec/files.h"
#include "codec/writers.h"

#include <new>

namespace codec {
namespace {

Image* decodeFile(const char* path, Accept accept) {
    if (!path) return fail("no file name given");
    FileBytes file;
    if (!readWholeFile(path, file)) return nullptr;
    if (accept == Accept::JpegOnly && detectFormat(file.bytes()) != PictureFormat::Jpeg)
        return fail("'%s' is not a JPEG file", path);
    return decodePicture(file.bytes());
}

bool writeFile(const Image* image, const char* path, FileType type) {
    if (!path) return fail("no file name given");
    if (!checkWritable(image)) return false;
    return replaceFile(path, [&](std::FILE* out) {
        return type == FileType::Bmp ? writeBmp(out, *image) : writeJpeg(out, *image, kJpegQuality);
    });
}

} // namespace

// Memory runs out in our own frames only (the C libraries report it as an error), so it is
// caught here, before it could leave through a C entry.
Image* loadPictureFile(const char* path, Accept accept) {
    clearFailure();
    try {
        return decodeFile(path, accept);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

bool savePictureFile(const Image* image, const char* path, FileType type) {
    clearFailure();
    try {
        return writeFile(image, path, type);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

} // namespace codec
