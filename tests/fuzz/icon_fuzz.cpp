// Feeds arbitrary bytes to the .ico decoder at the sizes the game asks for, checking that what
// comes back has the size asked for and is properly premultiplied, then draws it.
#include "platform/core/dc.h"
#include "platform/core/icon.h"
#include "platform/core/text.h"
#include "platform/system.h"

#include <cstdint>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

void checkIcon(const platform::Icon& icon, int width, int height) {
    check(icon.width == width && icon.height == height);
    check(icon.pixels.size() == std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < icon.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            check(icon.pixels[i + c] <= icon.pixels[i + 3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    std::vector<std::uint8_t> pixels(24 * 24 * 3);
    platform::Dc dc;
    dc.surface = {pixels.data(), 24 * 3, 24, 24, 3};
    dc.bounds = dc.surface.bounds();
    platform::core::updateClip(dc);
    for (const int side : {16, 32, 48}) {
        platform::Icon* icon = platform::core::decodeIcon(file, side, side);
        if (!icon) return 0; // the choice of image does not depend on the size
        checkIcon(*icon, side, side);
        platform::drawIcon(&dc, -4, 3, icon, 0, 0);
        platform::destroyIcon(icon);
    }
    return 0;
}
