// Drawing: device contexts over pixel surfaces, bitmaps, fonts and text, pens and lines,
// brushes, clipping, bitmap copies and stretches, icons, and the copy of a bottom-up 24-bit
// picture into a window that presents the game's back buffer.
//
// Pixels are three bytes blue, green, red (memory bitmaps) or four bytes blue, green, red and
// an unused byte (window surfaces). Colours are given as ColourRef.
#pragma once

#include "platform/region.h"
#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct Dc;
struct Bitmap;
struct Font;
struct Pen;
struct Brush;
struct Icon;

// ---- device contexts ----------------------------------------------------------------------

// A memory context with no bitmap selected (it then draws nowhere).
Dc* createMemoryDc();
void deleteDc(Dc* dc);
// Returns the previously selected bitmap (nullptr for a new context).
Bitmap* selectBitmap(Dc* dc, Bitmap* bitmap);

// Clipping: drawing stays inside the region (in the context's logical coordinates) and the
// context's own bounds. nullopt removes the clip.
void selectClipRegion(Dc* dc, const std::optional<Region>& region);

// ---- bitmaps ------------------------------------------------------------------------------

// A 24-bit bottom-up bitmap whose pixels the program writes directly: rows of
// rowBytes = width * 3 rounded up to a multiple of 4, bits at the bottom row.
Bitmap* createDibSection(int width, int height, std::uint8_t** bits);
// A BITMAP resource of the program (a BMP file of 24 bits), as a bitmap like the above.
Bitmap* loadBitmapResource(int id);
void deleteBitmap(Bitmap* bitmap);
struct BitmapInfo {
    int width = 0, height = 0, rowBytes = 0;
    std::uint8_t* bits = nullptr; // bottom row first
};
BitmapInfo getBitmapInfo(const Bitmap* bitmap);

// ---- blits --------------------------------------------------------------------------------

void bitBlt(Dc* dst, int x, int y, int width, int height, Dc* src, int srcX, int srcY);
// Nearest-pixel stretch: each destination pixel takes the source pixel its centre maps to.
void stretchBlt(Dc* dst, int x, int y, int width, int height, Dc* src, int srcX, int srcY,
                int srcWidth, int srcHeight);
void fillRect(Dc* dc, const Rect& rect, const Brush* brush);
// Copies the rectangle (srcX, srcY, width, height) of a bottom-up 24-bit picture, counted
// from its top row, to (x, y) of the context without scaling.
void drawDib(Dc* dst, int x, int y, int width, int height, const std::uint8_t* bits, int dibWidth,
             int dibHeight, int rowBytes, int srcX, int srcY);
// Stretches the rectangle (srcX, srcY, srcWidth, srcHeight) of a bottom-up 24-bit picture,
// counted from its top row, onto (x, y, width, height) of the context. A memory context takes
// the nearest source pixel; a printer context places the picture itself, at its own resolution,
// for the printer to scale. Returns the number of rows drawn, 0 on failure.
int stretchDibits(Dc* dst, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const std::uint8_t* bits, int dibWidth, int dibHeight,
                  int rowBytes);
// How stretches pick pixels; returns the previous mode (0 for an unknown mode, which changes
// nothing). Memory contexts keep it for the callers' save-and-restore; a printer context lets
// the printer smooth the picture under kStretchHalftone and keeps its pixels sharp otherwise.
enum : int { kStretchBlackOnWhite = 1, kStretchColourOnColour = 3, kStretchHalftone = 4 };
int setStretchBltMode(Dc* dc, int mode);

// What a context draws on: a memory context 96 dots an inch over its bitmap, a printer context
// its destination's resolution over the printable area.
enum class DeviceCap { HorizontalRes, VerticalRes, LogPixelsX, LogPixelsY };
int getDeviceCaps(Dc* dc, DeviceCap cap);

// ---- brushes and pens ---------------------------------------------------------------------

Brush* createSolidBrush(ColourRef colour);
void deleteBrush(Brush* brush);

enum class PenStyle { Solid, Null };
Pen* createPen(PenStyle style, int width, ColourRef colour);
void deletePen(Pen* pen);
Pen* selectPen(Dc* dc, Pen* pen); // returns the previous pen; a new context holds a black pen
Point moveTo(Dc* dc, int x, int y);
// Draws from the current position up to, not including, (x, y), which becomes current.
void lineTo(Dc* dc, int x, int y);

// ---- fonts and text -----------------------------------------------------------------------

enum : int { kPitchVariable = 0x2, kFamilySwiss = 0x20 };

struct FontRequest {
    // Negative: the em size in pixels. Positive: the cell height (ascent plus descent) in
    // pixels. Zero: a default size.
    int height = 0;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    int pitchAndFamily = 0;
    const char* face = nullptr; // nullptr or "": a face chosen by pitch and family
};
// Faces are found by fontconfig; "Arial" resolves to a metric-compatible face.
Font* createFont(const FontRequest& request);
void deleteFont(Font* font);
// Returns the previous font; a new context holds the default font.
Font* selectFont(Dc* dc, Font* font);

struct TextMetrics {
    int height = 0, ascent = 0, descent = 0, averageCharWidth = 0;
};
TextMetrics getTextMetrics(Dc* dc);
Size getTextExtent(Dc* dc, std::string_view text);

ColourRef setTextColour(Dc* dc, ColourRef colour);
enum class BackgroundMode { Transparent = 1, Opaque = 2 };
BackgroundMode setBackgroundMode(Dc* dc, BackgroundMode mode);
ColourRef setBackgroundColour(Dc* dc, ColourRef colour);

enum : std::uint32_t {
    kTextLeft = 0x0,
    kTextTop = 0x0,
    kTextCenter = 0x1,
    kTextRight = 0x2,
    kTextVCenter = 0x4,
    kTextBottom = 0x8,
    kTextWordBreak = 0x10,
    kTextSingleLine = 0x20,
    kTextNoClip = 0x100,
    kTextCalcRect = 0x400,
    kTextNoPrefix = 0x800,
};
// Draws text (length -1: up to its terminating zero) in rect with the flags above and
// returns the height of the text drawn. With kTextCalcRect nothing is drawn: rect's right
// and bottom are set to fit the text. Without kTextNoPrefix an ampersand underlines the next
// character ("&&" shows one ampersand).
int drawText(Dc* dc, const char* text, int length, Rect* rect, std::uint32_t flags);

// ---- icons --------------------------------------------------------------------------------

// Reads an .ico file and takes the image closest to width x height (0, 0: the system's
// default icon size), scaled to that size when it differs. nullptr when the file is missing
// or unreadable.
Icon* loadIconFile(const char* path, int width, int height);
void destroyIcon(Icon* icon);
Size getIconSize(const Icon* icon);
// Draws the icon blended through its alpha at (x, y), scaled to width x height (0: its own).
void drawIcon(Dc* dc, int x, int y, const Icon* icon, int width, int height);

} // namespace platform
