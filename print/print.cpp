// The print job: the picture kept bottom-up for the printer, the page set-up, the page itself
// and the cancel box.
#include "print/print.h"

#include "app/shell_values.h"
#include "imaging/image.h"
#include "platform/gdi.h"
#include "platform/print.h"
#include "platform/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The picture as the printer gets it: 24-bit rows, bottom row first, each as long as the
// picture's own padded row.
struct PrintPicture {
    // width and height are the source picture's pixel size and rowBytes its stride, so bits holds
    // rowBytes × height bytes; drawPrintPage hands all three to stretchDibits unchanged.
    int width = 0, height = 0, rowBytes = 0;
    std::vector<std::uint8_t> bits;
};

// State shared by one print job: the kept picture, the margins in the set-up dialog's units, their
// unit system, and the cancel box with its cancelled flag, which cancelDialogProc and
// printAbortProc set and removeCancelBox reads.
struct PrintState {
    PrintPicture picture;
    // 1000 on each side is 10 mm when metric (hundredths of a millimetre) or one inch otherwise;
    // pageMargins returns these until a confirmed set-up replaces them.
    platform::Rect margins{1000, 1000, 1000, 1000};
    // Overwritten from the locale at the start of each printPicture.
    bool metricUnits = true;
    // Set by the cancel button or by a quit seen in printAbortProc; showCancelBox clears it at the
    // start of each job.
    bool cancelled = false;
    platform::Window* cancelDialog = nullptr;
};

// A function-local static, built on first use and kept for the rest of the run.
PrintState& printState() {
    static PrintState state;
    return state;
}

// Draws into the margined area, then ends the page and the document; endDoc is reached only if
// endPage succeeded, and a failure of either makes the whole print count as failed.
bool printPage(platform::Dc* dc) {
    drawPrintPage(dc, marginedPage(dc, printState().margins, printState().metricUnits));
    return platform::endPage(dc) > 0 && platform::endDoc(dc) > 0;
}

// The cancel box going away alone would look like a job done: a failed one says why. A job the
// player cancelled (or a quit ended) has no failure to tell.
void reportFailure(platform::Dc* dc, const platform::PrintJob& job) {
    // A null context means no printer context could be made for the chosen set-up, and that case
    // gets a fixed reason; otherwise the platform gives the reason.
    const std::string reason =
        dc ? platform::printFailure(dc) : "the paper chosen leaves nothing to print on";
    if (reason.empty()) return;
    // An empty queue name means the job was meant for a file, so the message names job.pdfPath;
    // otherwise it names the destination by its label.
    const std::string text =
        job.destination.queue.empty()
            ? "The picture could not be saved as " + job.pdfPath + ": " + reason + "."
            : "The picture could not be printed on " + job.destination.label + ": " + reason + ".";
    platform::messageBox(nullptr, text.c_str(), "Printing",
                         platform::kBoxOk | platform::kBoxIconError);
}

void showCancelBox(platform::Dc* dc) {
    PrintState& state = printState();
    // Cleared first so a cancel left over from an earlier job does not end this one at its first
    // abort check.
    state.cancelled = false;
    // The client stays disabled while the box is up, so the messages printAbortProc pumps reach
    // the box but not the game; removeCancelBox or the cancel button enables it again.
    platform::enableWindow(clientWindow(), false);
    // A modeless dialog: printing goes on in this thread, and printAbortProc routes the box's
    // messages to it through isDialogMessage.
    state.cancelDialog =
        platform::createDialog(kPrintDialogBox, clientWindow(), cancelDialogProc, 0);
    // Without a context no abort procedure is set, but the box still appears and removeCancelBox
    // takes it down as usual.
    if (dc) platform::setAbortProc(dc, printAbortProc);
}

// The window may already have gone with the program's teardown (a quit during the job).
void removeCancelBox() {
    PrintState& state = printState();
    // A cancelled job already had the box destroyed and the client enabled by cancelDialogProc; a
    // quit-ended job leaves both to the program's teardown.
    if (state.cancelled) return;
    platform::enableWindow(clientWindow(), true);
    if (platform::isWindow(state.cancelDialog)) platform::destroyWindow(state.cancelDialog);
    state.cancelDialog = nullptr;
}

} // namespace

// Flips the picture while copying: the destination Image starts at the kept buffer's last row with
// a negative stride, so source row 0 lands in the buffer's last row. With height 3 and stride 12,
// source rows 0, 1, 2 go to bytes 24, 12 and 0.
void keepPrintPicture(const Image& picture) {
    PrintPicture& kept = printState().picture;
    kept.width = picture.width;
    kept.height = picture.height;
    kept.rowBytes = picture.stride;
    // Sized in size_t so stride × height cannot overflow int for a large picture.
    kept.bits.assign(std::size_t(picture.stride) * std::size_t(picture.height), 0);
    // Every field but the pixel pointer and stride is taken from the source, so copyImage sees
    // matching sizes.
    Image upsideDown = picture;
    upsideDown.pixels = kept.bits.data() + std::size_t(picture.height - 1) * picture.stride;
    upsideDown.stride = -picture.stride;
    copyImage(upsideDown, picture);
}

// Converts margins from dialog units to device pixels, with 2540 units per inch for hundredths of
// a millimetre and 1000 for thousandths of an inch. A metric margin of 1000 at 600 dpi gives 1000
// × 600 / 2540 ≈ 236 pixels; right and bottom are the device's printable width and height less
// their margins.
platform::Rect marginedPage(platform::Dc* dc, const platform::Rect& margins, bool metric) {
    const int unitsPerInch = metric ? 2540 : 1000;
    const int dpiX = getDeviceCaps(dc, platform::DeviceCap::LogPixelsX);
    const int dpiY = getDeviceCaps(dc, platform::DeviceCap::LogPixelsY);
    return {platform::mulDiv(margins.left, dpiX, unitsPerInch),
            platform::mulDiv(margins.top, dpiY, unitsPerInch),
            getDeviceCaps(dc, platform::DeviceCap::HorizontalRes) -
                platform::mulDiv(margins.right, dpiX, unitsPerInch),
            getDeviceCaps(dc, platform::DeviceCap::VerticalRes) -
                platform::mulDiv(margins.bottom, dpiY, unitsPerInch)};
}

platform::Rect pageMargins() {
    return printState().margins;
}

// The picture is kept before the dialog opens, since the dialog's hook draws the sample page from
// the kept copy.
void printPicture(const char* documentName, const Image& picture) {
    PrintState& state = printState();
    keepPrintPicture(picture);
    state.metricUnits = platform::localeIsMetric();

    platform::PageSetup setup;
    setup.owner = clientWindow();
    setup.metric = state.metricUnits;
    setup.margins = state.margins;
    setup.hook = pagePaintHook;
    setup.documentName = documentName;
    // Only a confirmed dialog prints; cancelling it leaves the stored margins unchanged. The new
    // margins are stored before printing, so the next set-up starts from them even if this job
    // fails.
    if (platform::pageSetupDialog(setup)) {
        state.margins = setup.margins;
        platform::Dc* dc = platform::createPrinterDc(setup.job);
        // Shown even when no context was made, so removeCancelBox always follows a matching show.
        showCancelBox(dc);
        // Each step runs only if the one before succeeded; the first failure makes printed false
        // and skips the rest.
        const bool printed = dc && platform::startDoc(dc, documentName) > 0 &&
                             platform::startPage(dc) > 0 && printPage(dc);
        // The box comes down and the client is enabled again before any failure message is shown.
        removeCancelBox();
        if (!printed) reportFailure(dc, setup.job);
        if (dc) platform::deleteDc(dc);
    }
    // The kept copy is released whether or not the dialog was confirmed.
    state.picture = {};
}

// Acts only on the set-up dialog's text-drawing notification, where wParam carries the sample
// page's context and lParam the rectangle to fill; it returns 1 after drawing and 0 for every
// other message.
platform::LResult pagePaintHook(platform::Window*, std::uint32_t message, platform::WParam wParam,
                                platform::LParam lParam) {
    if (message != platform::kMsgPageSetupDrawText) return 0;
    drawPrintPage(reinterpret_cast<platform::Dc*>(wParam),
                  *reinterpret_cast<const platform::Rect*>(lParam));
    return 1;
}

// Used both for the dialog's sample page and for paper, so r is in whichever device's pixels, and
// fitToPage scales with that device's resolution.
void drawPrintPage(platform::Dc* dc, const platform::Rect& r) {
    const PrintPicture& picture = printState().picture;
    int width = picture.width, height = picture.height;
    fitToPage(dc, r, width, height);
    const int x = (r.left + r.right - width) / 2;
    // The picture's centre sits a third of the way down r, but its top never goes above r.top.
    // With r.top 0, r.bottom 3000 and height 1200: 3000 / 3 − 600 = 400.
    const int y = std::max((r.bottom + 2 * r.top) / 3 - height / 2, r.top);
    // The previous stretch mode is put back after drawing, so the context is left as it was found.
    const int previous = platform::setStretchBltMode(dc, platform::kStretchColourOnColour);
    platform::stretchDibits(dc, x, y, width, height, 0, 0, picture.width, picture.height,
                            picture.bits.data(), picture.width, picture.height, picture.rowBytes);
    platform::setStretchBltMode(dc, previous);
}

// Fills r's width first, carrying the aspect ratio through each axis's dots per inch; if that
// height overflows r, fits the height instead. A 300 × 200 picture at 600 × 600 dpi in a 4800 ×
// 6000 area: fittedHeight = 4800 × 200 × 600 / (300 × 600) = 3200 ≤ 6000, giving 4800 × 3200.
// 64-bit products keep such sums from overflowing int.
void fitToPage(platform::Dc* dc, const platform::Rect& r, int& width, int& height) {
    const std::int64_t dpiX = getDeviceCaps(dc, platform::DeviceCap::LogPixelsX);
    const std::int64_t dpiY = getDeviceCaps(dc, platform::DeviceCap::LogPixelsY);
    // Nothing to scale by: an empty picture or a device that tells no resolution.
    if (width <= 0 || height <= 0 || dpiX <= 0 || dpiY <= 0) return;
    const std::int64_t availableWidth = r.width(), availableHeight = r.height();
    const std::int64_t fittedHeight = availableWidth * height * dpiY / (width * dpiX);
    if (fittedHeight > availableHeight) {
        // Height-limited case: the width shrinks in the same proportion and the height takes all
        // of r.
        width = int(std::int64_t(width) * availableHeight * dpiX / (height * dpiY));
        height = int(availableHeight);
    } else {
        width = int(availableWidth);
        height = int(fittedHeight);
    }
}

// Any command from the box counts as a cancel.
platform::LResult cancelDialogProc(platform::Window* dialog, std::uint32_t message,
                                   platform::WParam, platform::LParam) {
    switch (message) {
    case platform::kMsgInitDialog:
        return 1; // the box has no close item: only its button ends it
    case platform::kMsgCommand: {
        PrintState& state = printState();
        // Setting the flag before destroying the box makes printAbortProc return false on its next
        // check and tells removeCancelBox the box is already gone.
        state.cancelled = true;
        platform::enableWindow(clientWindow(), true);
        platform::destroyWindow(dialog);
        state.cancelDialog = nullptr;
        return 1;
    }
    default:
        return 0;
    }
}

// Drains waiting messages without blocking until the queue is empty or the job is cancelled,
// sending the box's own messages to it so its button works; a false result stops the job.
bool printAbortProc(platform::Dc*, int) {
    PrintState& state = printState();
    platform::Message message;
    // The flag is checked on each pass, since dispatching a message may run cancelDialogProc.
    while (!state.cancelled && platform::peekMessage(message, true)) {
        if (message.message == platform::kMsgQuit) {
            // The program is ending: the job stops and the main loop must still see the quit.
            platform::postQuitMessage(int(message.wParam));
            // Marks the job cancelled so printing stops and removeCancelBox leaves the windows to
            // teardown.
            state.cancelled = true;
            break;
        }
        if (state.cancelDialog && platform::isDialogMessage(state.cancelDialog, message)) continue;
        platform::translateMessage(message);
        platform::dispatchMessage(message);
    }
    return !state.cancelled;
}
