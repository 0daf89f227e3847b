// Fonts found with fontconfig and drawn with FreeType: what the text drawing needs of a font.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <vector>

namespace platform::core {

// One character rendered at a font's size: grey coverage, 0 (none) to 255 (full).
struct Glyph {
    int left = 0;                       // from the pen position to the bitmap's left column
    int top = 0;                        // from the baseline up to the bitmap's top row
    int width = 0;                      // bitmap columns
    int height = 0;                     // bitmap rows
    int advance = 0;                    // how far the pen moves on
    std::vector<std::uint8_t> coverage; // rows top to bottom, width bytes each
};

// The font a device context holds until another is selected. It lives as long as the
// process; deleting it does nothing.
Font* defaultFont();

const TextMetrics& fontMetrics(Font& font);

// The glyph of a character, rendered on first use and kept until the font is deleted. A font
// without a face gives empty glyphs that do not advance.
const Glyph& glyphOf(Font& font, char32_t character);

} // namespace platform::core
