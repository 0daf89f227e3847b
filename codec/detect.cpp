// Recognising a picture's format by its leading bytes, and decoding whatever it is.
#include "codec/decoders.h"
#include "codec/failure.h"

#include <cstring>

namespace codec {
namespace {

// The size check comes before memcmp, so short input is never read past its end. For example, a
// 10-byte file fails the WebP test, which needs 8 + 4 = 12 bytes.
bool startsWith(Bytes bytes, const char* magic, std::size_t length, std::size_t at = 0) {
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, magic, length) == 0;
}

} // namespace

PictureFormat detectFormat(Bytes bytes) {
    if (startsWith(bytes, "\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return PictureFormat::Png;
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6)) return PictureFormat::Gif;
    // A RIFF container has a 4-byte size after "RIFF", so its form type "WEBP" sits at offset 8.
    if (startsWith(bytes, "RIFF", 4) && startsWith(bytes, "WEBP", 4, 8)) return PictureFormat::Webp;
    if (startsWith(bytes, "BM", 2)) return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

// Hands the bytes to the decoder that matches the detected signature. Each decoder records its own
// reason when it fails.
Image* decodePicture(Bytes bytes, const Limits& limits) {
    switch (detectFormat(bytes)) {
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, limits);
    case PictureFormat::Png:
        return decodePng(bytes, limits);
    case PictureFormat::Gif:
        return decodeGif(bytes, limits);
    case PictureFormat::Webp:
        return decodeWebp(bytes, limits);
    case PictureFormat::Bmp:
        return decodeBmp(bytes, limits);
    case PictureFormat::Unknown:
        break;
    }
    // Empty input gets a message of its own. The Failure converts to the null result.
    return fail(bytes.empty() ? "empty file"
                              : "unknown picture format (not JPEG, PNG, BMP, GIF or WebP)");
}

} // namespace codec
