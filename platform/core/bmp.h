// The core's reader of BMP files: the program's own bitmap resources, and the wallpaper file the
// desktop services check and paint.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <span>

namespace platform::core {

// A BMP file of 24 bits, uncompressed, bottom-up or top-down, as a bitmap; nullptr for anything
// else or for a file whose header promises more pixels than it holds.
Bitmap* decodeBmp24(std::span<const std::uint8_t> file);

} // namespace platform::core
