// The inside of platform::Icon, and the .ico decoder behind loadIconFile.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t>
        pixels; // blue, green, red, alpha; colour premultiplied; top row first
};

namespace core {

// Decodes the image of an .ico file closest to width x height and scales it to that size
// (0, 0: kDefaultIconSize). nullptr for anything malformed.
Icon* decodeIcon(std::span<const std::uint8_t> file, int width, int height);

constexpr int kDefaultIconSize = 32;

} // namespace core
} // namespace platform
