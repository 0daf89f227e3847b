// Printing: the destinations (the CUPS queues and a PDF file), the user's paper and units, the
// page set-up dialog whose sample page the program draws itself, and printer device contexts
// that write the page with cairo and hand it to the destination.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Dc;

// ---- paper and destinations ---------------------------------------------------------------

// A sheet in portrait, in hundredths of a millimetre.
struct PaperSize {
    std::string id;   // the PWG media name, e.g. "iso_a4_210x297mm"
    std::string name; // as the user reads it, e.g. "A4"
    int width = 0, height = 0;
    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

struct PrintDestination {
    std::string queue; // the CUPS destination's name; empty for a PDF file
    std::string label; // what the dialog's list shows
    bool isDefault = false;
    friend bool operator==(const PrintDestination&, const PrintDestination&) = default;
};

// Every CUPS destination (the user's default first), then "Save as PDF", which is always there.
std::vector<PrintDestination> printDestinations();

struct DestinationInfo {
    std::vector<PaperSize> papers; // what the destination takes, its default first; empty: any
    int dpiX = 300, dpiY = 300;
    // What the destination cannot print at each edge of the sheet, in hundredths of a millimetre.
    Rect hardMargins;
};
// A PDF file: 300 dpi over the whole sheet, any paper.
DestinationInfo destinationInfo(const PrintDestination& destination);

// The user's locale: metric units (LC_MEASUREMENT) and the paper it uses (LC_PAPER).
bool localeIsMetric();
PaperSize localePaper();

// What a confirmed page set-up chose; a printer context is made from it.
struct PrintJob {
    PrintDestination destination;
    std::string pdfPath; // the file written for "Save as PDF"
    PaperSize paper;
    bool landscape = false;
};

// ---- the page set-up dialog -----------------------------------------------------------------

// Sent to the hook to draw the sample page's text area: wParam the Dc*, lParam the Rect* of the
// area inside the sample's margins. A nonzero answer means the hook drew it.
enum : std::uint32_t { kMsgPageSetupDrawText = kMsgUser + 4 };
using PageSetupHook = LResult (*)(Window* dialog, std::uint32_t message, WParam wParam,
                                  LParam lParam);

// The dialog's controls, as getDialogItem finds them.
enum : int {
    kPageSetupSample = 100,
    kPageSetupDestinations = 110,
    kPageSetupNoPrinter = 111,
    kPageSetupPdfPath = 113,
    kPageSetupPapers = 120,
    kPageSetupOrientation = 130,
    kPageSetupMarginLeft = 140,
    kPageSetupMarginTop = 141,
    kPageSetupMarginRight = 142,
    kPageSetupMarginBottom = 143,
};

struct PageSetup {
    Window* owner = nullptr;
    // Margins in hundredths of a millimetre when metric, else thousandths of an inch; measured
    // from the edges of the printable area. In: the dialog's start. Out: what was confirmed.
    bool metric = true;
    Rect margins;
    PageSetupHook hook = nullptr;
    std::string documentName; // the PDF file's default name
    PrintJob job;             // out
};
// Runs the dialog modally: the owner is disabled and messages are dispatched until OK or
// Cancel. True when confirmed. A quit message ends it as a cancel and stays in the queue.
bool pageSetupDialog(PageSetup& setup);

// ---- printer device contexts ----------------------------------------------------------------

// A context over one job's pages: nullptr when the destination cannot be used. Its resolution
// and printable area come from the destination (getDeviceCaps), device pixel (0, 0) being the
// printable area's top-left corner; in landscape the sheet is turned a quarter counter-clockwise,
// so the destination's top margin is then on the left. Only stretchDibits puts anything on its
// pages: every other drawing call does nothing there. deleteDc releases it, and a document not
// ended by then is abandoned.
Dc* createPrinterDc(const PrintJob& job);
// Called at the end of each page and between the parts of the job written to the file or sent
// to the printer; returning false cancels the job.
using AbortProc = bool (*)(Dc* dc, int code);
void setAbortProc(Dc* dc, AbortProc proc);
// Each returns > 0 on success, <= 0 on failure (also after a cancel, and for every call after a
// failure). endDoc hands the document over: "Save as PDF" replaces the file only with the whole
// document, and a failed or cancelled job leaves the file that was there before untouched.
int startDoc(Dc* dc, const char* documentName);
int startPage(Dc* dc);
int endPage(Dc* dc);
int endDoc(Dc* dc);
// Why the job failed, for the player: the system's or the printer's words ("No space left on
// device", "the print server does not answer"); empty while it has not failed, and after a
// cancel.
std::string printFailure(Dc* dc);

} // namespace platform
