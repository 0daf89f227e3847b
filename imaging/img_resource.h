// The IMG raster format the program's own art is stored in: a 36-byte header, then colour rows
// and alpha rows. The reader never trusts the header: every row it names must lie in the bytes.
#pragma once

#include "imaging/image.h"

#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t kImgHeaderSize = 36;

// The header's fields after checking; format is the in-memory format built from the stored code.
struct ImgHeader {
    std::int32_t width;
    std::int32_t height;
    std::int32_t format;
    std::uint32_t pixelOffset;
    std::int32_t pixelStride;
    std::uint32_t alphaOffset;
    std::int32_t alphaStride;
};

// The alpha flag when the code has bit 0x10, plus the colour-byte count when what remains is
// 1, 2 or 3 (any other code gives no colour bytes).
std::int32_t imgFormat(std::uint32_t code);

// False when the bytes are too short for a header, a size is negative or too large for an
// image, a stride is shorter than its row, or any row of either plane would lie outside the
// bytes.
bool readImgHeader(std::span<const std::uint8_t> bytes, ImgHeader& header);

// An owned copy of the picture held in the bytes (rows padded as createImage pads them), or
// null when readImgHeader rejects them.
Image* decodeImg(std::span<const std::uint8_t> bytes);
