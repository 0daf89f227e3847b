// The bytes of a 24-bit BMP file, as the game writes its wallpaper, for tests that hand one over.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// colourAt(x, y) gives red, green, blue of the pixel in row y counted from the top; the file
// keeps blue, green, red, bottom row first.
template <class ColourAt> std::string bmpFile(int width, int height, ColourAt colourAt) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string file = "BM";
    const auto le32 = [&file](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file += char(value >> (8 * i) & 0xFF);
    };
    le32(std::uint32_t(54 + rowBytes * height)); // file size
    le32(0);
    le32(54); // where the pixels start
    le32(40); // the information header's size
    le32(std::uint32_t(width));
    le32(std::uint32_t(height));                // positive: bottom row first
    file += std::string("\x01\x00\x18\x00", 4); // one plane, 24 bits
    for (int i = 0; i < 6; ++i)
        le32(0); // uncompressed, and the rest left open
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 3> rgb = colourAt(x, y);
            file += char(rgb[2]);
            file += char(rgb[1]);
            file += char(rgb[0]);
        }
        file.append(std::size_t(rowBytes - width * 3), '\0');
    }
    return file;
}
