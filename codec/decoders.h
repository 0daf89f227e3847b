// Decoding pictures held in memory. Each decoder returns a kFormatBgr24 picture or null with
// the reason recorded; none reads outside the bytes it is given.
#pragma once

#include "codec/picture.h"

#include <cstdint>
#include <span>

namespace codec {

using Bytes = std::span<const std::uint8_t>;

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif, Webp };

// Recognises a format by its leading bytes.
PictureFormat detectFormat(Bytes bytes);

// Decodes any format detectFormat recognises.
Image* decodePicture(Bytes bytes, const Limits& limits = {});

// A JPEG comes out with its EXIF orientation applied.
Image* decodeJpeg(Bytes bytes, const Limits& limits = {});
Image* decodePng(Bytes bytes, const Limits& limits = {});
Image* decodeBmp(Bytes bytes, const Limits& limits = {});
// The first frame, over white where transparent.
Image* decodeGif(Bytes bytes, const Limits& limits = {});
Image* decodeWebp(Bytes bytes, const Limits& limits = {});

} // namespace codec
