// What the dialog manager shares with its controls and with the layer's own dialogs.
#pragma once

#include "platform/core/window_internal.h"
#include "platform/gdi.h"

namespace platform::core {

constexpr ColourRef kFaceColour = rgb(240, 240, 240);
constexpr ColourRef kGreyText = rgb(109, 109, 109);
constexpr ColourRef kHighlight = rgb(0, 120, 215);

constexpr const char* kButtonClass = "#button";
constexpr const char* kEditClass = "#edit";
constexpr const char* kListClass = "#list";

// A push button's style bit: Return presses it wherever the focus is.
constexpr std::uint32_t kStyleDefaultButton = 0x1;

void registerControlClasses();
// Push buttons, edit fields and lists, when visible and enabled.
bool takesFocus(const Window* window);
bool isPushButton(const Window* window);

// The font of the dialog a control sits in; nullptr for the default font.
Font* dialogFontOf(const Window* control);

// A bevel of rings rings: light above and left, dark below and right; sunken swaps them.
void drawBevel(Dc* dc, const Rect& rect, int rings, bool sunken);
void fillSolid(Dc* dc, const Rect& rect, ColourRef colour);
// A one-pixel outline just inside rect.
void drawOutline(Dc* dc, const Rect& rect, ColourRef colour);

} // namespace platform::core
