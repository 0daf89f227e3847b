// Printing the picture on one page: the page set-up dialog, whose sample page shows the picture
// where it will print, then the page at once, with a cancel box while the job is sent.
#pragma once

#include "platform/types.h"

#include <cstdint>

struct Image;
namespace platform {
struct Dc;
struct Window;
} // namespace platform

// The id of the cancel box's dialog template, "PrintDlgBox".
constexpr int kPrintDialogBox = 113;

// The whole job. The caller keeps the picture; what the job needs of it is copied.
void printPicture(const char* documentName, const Image& picture);

// Keeps the picture as the printer takes it (24-bit rows, bottom row first) for the layout
// calls below; printPicture does this itself and lets it go at the end of the job.
void keepPrintPicture(const Image& picture);

// The page set-up dialog's hook: draws the picture into the sample page's text area.
platform::LResult pagePaintHook(platform::Window* dialog, std::uint32_t message,
                                platform::WParam wParam, platform::LParam lParam);
// Lays the picture out in r: centred across, its centre a third of the way down, never above
// r's top, as large as fits with the device's pixel proportions kept.
void drawPrintPage(platform::Dc* dc, const platform::Rect& r);
// The largest width x height that fits r and keeps the picture's physical aspect ratio on the
// context's device. width and height come in as the picture's size.
void fitToPage(platform::Dc* dc, const platform::Rect& r, int& width, int& height);

platform::LResult cancelDialogProc(platform::Window* dialog, std::uint32_t message,
                                   platform::WParam wParam, platform::LParam lParam);
// Keeps the program answering while the job is sent; false once the job is cancelled.
bool printAbortProc(platform::Dc* dc, int code);

// The page's area inside the margins (in the dialog's units), measured from the edges of the
// device's printable area.
platform::Rect marginedPage(platform::Dc* dc, const platform::Rect& margins, bool metric);

// The margins the next page set-up starts from, in the dialog's units (hundredths of a
// millimetre when metric, else thousandths of an inch); the last confirmed ones of the run.
platform::Rect pageMargins();
