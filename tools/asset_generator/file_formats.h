// Encoders for the stored forms of the generated assets: BMP, IMG, ICO, PNG, WAV and JPEG.
#pragma once

#include "tools/asset_generator/canvas.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace art {

using Bytes = std::vector<std::uint8_t>;

void writeFile(const std::filesystem::path& path, const Bytes& bytes);

void appendLe16(Bytes& out, std::uint32_t value);
void appendLe32(Bytes& out, std::uint32_t value);

// A 24-bit bottom-up BMP of an opaque canvas.
Bytes encodeBmp24(const Canvas& canvas);
// An IMG resource written tightly: grey (format 1) from the canvas's red channel, or B, G, R
// premultiplied with an alpha plane (format 0x13).
Bytes encodeImgGray(const Canvas& canvas);
Bytes encodeImgPremultiplied(const Canvas& canvas);
// An icon file of 32-bit bitmap images (colour with straight alpha, plus the 1-bit mask that
// readers without alpha support fall back on).
Bytes encodeIco(const std::vector<Canvas>& images);
// An 8-bit RGBA PNG with straight alpha; libpng writes no time chunk unless asked, so equal
// input gives equal bytes.
Bytes encodePng(const Canvas& canvas);
// A mono 16-bit PCM WAV.
Bytes encodeWav(const std::vector<std::int16_t>& samples, int sampleRate);
// A greyscale baseline JPEG; libjpeg writes no clock-dependent field, so equal input gives
// equal bytes.
Bytes encodeJpegGray(int width, int height, const Bytes& grey, int quality);

} // namespace art
