// The colours the whole skin shares, so the frame, the panels and the icon read as one set:
// dark blue-greys with soft, lighter highlights.
#pragma once

#include "tools/asset_generator/canvas.h"

namespace art::palette {

// The game draws its frame lines in this grey; the caption band and corner arcs continue them.
inline constexpr Colour kFrameLine{100, 100, 100};
inline constexpr Colour kOutline{26, 30, 39};
inline constexpr Colour kBarTop{92, 106, 130};
inline constexpr Colour kBarBottom{58, 68, 86};
inline constexpr Colour kHighlight{150, 164, 188};
inline constexpr Colour kBody{50, 59, 75};
inline constexpr Colour kBodyLight{64, 75, 94};
inline constexpr Colour kSeparator{38, 45, 58};
inline constexpr Colour kBevelDark{22, 26, 34};
inline constexpr Colour kBevelMid{64, 74, 92};
inline constexpr Colour kBevelLight{128, 142, 166};
inline constexpr Colour kGlyph{214, 221, 232};
inline constexpr Colour kGlyphHover{255, 255, 255};
inline constexpr Colour kCloseHover{196, 66, 60};
inline constexpr Colour kShadow{0, 0, 0, 0.45};

} // namespace art::palette
