// Printer device contexts: a job's pages are written with cairo as one PDF in memory, then saved
// as a file or sent to a printer queue when the document ends.
//
// Device pixels are the destination's dots, counted from the printable area's top-left corner;
// the page's transform maps them onto a sheet measured in points. A file is written under a
// temporary name beside the chosen one and renamed over it only once it is whole, so a failed or
// cancelled job leaves the file that was there before untouched.
#include "platform/core/backend.h"
#include "platform/core/dc.h"
#include "platform/core/write_all.h"
#include "platform/print.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace core {

struct Printer {
    PrintJob job;
    int dpiX = 0, dpiY = 0;
    Size printable;           // in device pixels
    double sheetWidth = 0;    // in points
    double sheetHeight = 0;   // in points
    double printableLeft = 0; // the printable area's corner on the sheet, in points
    double printableTop = 0;
    AbortProc abortProc = nullptr;

    enum class Stage { Ready, Document, Page, Ended, Failed };
    Stage stage = Stage::Ready;
    std::string title;
    std::vector<std::uint8_t> pdf;
    int pages = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    std::string temporaryPath; // "Save as PDF": the file being written until it is renamed
    int temporaryFile = -1;
    std::string failure; // why the job failed; empty while it has not, and after a cancel
};

} // namespace core

namespace {

using core::Printer;
using Stage = Printer::Stage;

constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;
constexpr std::size_t kChunkBytes = 64 * 1024;

int hundredthsMmToDots(int length, int dpi) {
    return int(std::int64_t(length) * dpi / 2540);
}

// The hardware margins of a sheet turned a quarter counter-clockwise into landscape: the
// portrait top edge becomes the left one.
Rect landscapeMargins(const Rect& portrait) {
    return {portrait.top, portrait.right, portrait.bottom, portrait.left};
}

cairo_status_t appendToPdf(void* closure, const unsigned char* data, unsigned int length) {
    try {
        auto& pdf = static_cast<Printer*>(closure)->pdf;
        pdf.insert(pdf.end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

void releaseCairo(Printer& printer) {
    if (printer.cairo) cairo_destroy(printer.cairo);
    if (printer.surface) cairo_surface_destroy(printer.surface);
    printer.cairo = nullptr;
    printer.surface = nullptr;
}

void removeTemporaryFile(Printer& printer) {
    if (printer.temporaryFile >= 0) ::close(printer.temporaryFile);
    if (!printer.temporaryPath.empty()) ::unlink(printer.temporaryPath.c_str());
    printer.temporaryFile = -1;
    printer.temporaryPath.clear();
}

// Ends the job as failed, leaving nothing behind; every later call fails. An empty reason is a
// cancel.
int fail(Printer& printer, const std::string& reason) {
    if (printer.stage != Stage::Failed) printer.failure = reason;
    releaseCairo(printer);
    removeTemporaryFile(printer);
    printer.pdf.clear();
    printer.stage = Stage::Failed;
    return -1;
}

// Asks the abort procedure whether the job goes on; a no cancels it.
bool keepGoing(Dc& dc) {
    Printer& printer = *dc.printer;
    if (printer.stage == Stage::Failed) return false;
    if (!printer.abortProc || printer.abortProc(&dc, 0)) return true;
    fail(printer, "");
    return false;
}

Printer* jobIn(Dc* dc, Stage stage) {
    return dc && dc->printer && dc->printer->stage == stage ? dc->printer : nullptr;
}

// The file keeps the permissions a new file of the user gets, not mkstemp's private ones.
bool openTemporaryFile(Printer& printer, std::string& error) {
    std::string name = printer.job.pdfPath + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    printer.temporaryFile = fd;
    printer.temporaryPath = name;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return true;
}

// Writes the PDF into the temporary file in chunks, asking the abort procedure between them,
// and renames it over the chosen file once it is safely on disk.
int saveFile(Dc& dc) {
    Printer& printer = *dc.printer;
    const std::span<const std::uint8_t> pdf(printer.pdf);
    for (std::size_t at = 0; at < pdf.size(); at += kChunkBytes) {
        if (!keepGoing(dc)) return -1;
        if (!core::writeAll(printer.temporaryFile,
                            pdf.subspan(at, std::min(kChunkBytes, pdf.size() - at))))
            return fail(printer, std::strerror(errno));
    }
    if (!keepGoing(dc)) return -1;
    if (::fsync(printer.temporaryFile) != 0 ||
        ::close(std::exchange(printer.temporaryFile, -1)) != 0)
        return fail(printer, std::strerror(errno));
    if (::rename(printer.temporaryPath.c_str(), printer.job.pdfPath.c_str()) != 0)
        return fail(printer, std::strerror(errno));
    printer.temporaryPath.clear();
    return 1;
}

int sendToQueue(Dc& dc) {
    Printer& printer = *dc.printer;
    std::string error;
    const bool sent = backend::sendPrintJob(
        printer.job.destination.queue, printer.title, printer.pdf, [&dc] { return keepGoing(dc); },
        error);
    if (printer.stage == Stage::Failed) return -1; // cancelled
    return sent ? 1 : fail(printer, error);
}

// The rows the picture's rectangle covers, as a cairo image (pixels 0x00RRGGBB).
cairo_surface_t* imageOf(const Rect& part, const std::uint8_t* bits, int dibHeight, int rowBytes) {
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, part.width(), part.height());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return image;
    cairo_surface_flush(image);
    std::uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < part.height(); ++row) {
        const std::uint8_t* from = bits +
                                   std::ptrdiff_t(dibHeight - 1 - part.top - row) * rowBytes +
                                   std::ptrdiff_t(part.left) * 3;
        auto* to = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(row) * stride);
        for (int x = 0; x < part.width(); ++x, from += 3)
            to[x] = std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
    }
    cairo_surface_mark_dirty(image);
    return image;
}

} // namespace

namespace core {

int printerDeviceCaps(const Printer& printer, DeviceCap cap) {
    switch (cap) {
    case DeviceCap::HorizontalRes:
        return printer.printable.width;
    case DeviceCap::VerticalRes:
        return printer.printable.height;
    case DeviceCap::LogPixelsX:
        return printer.dpiX;
    case DeviceCap::LogPixelsY:
        return printer.dpiY;
    }
    return 0;
}

// The picture goes into the PDF once, at its own resolution, through a matrix that maps the
// source rectangle onto the target: the printer scales it.
int printerStretchDibits(Dc& dc, const Rect& target, const Rect& source, const std::uint8_t* bits,
                         int dibWidth, int dibHeight, int rowBytes) {
    Printer* printer = jobIn(&dc, Stage::Page);
    const Rect part = intersect(source, {0, 0, dibWidth, dibHeight});
    if (!printer || part.empty()) return 0;
    cairo_surface_t* image = imageOf(part, bits, dibHeight, rowBytes);
    cairo_t* cairo = printer->cairo;
    cairo_save(cairo);
    cairo_rectangle(cairo, target.left, target.top, target.width(), target.height());
    cairo_clip(cairo);
    cairo_translate(cairo, target.left, target.top);
    cairo_scale(cairo, double(target.width()) / source.width(),
                double(target.height()) / source.height());
    cairo_set_source_surface(cairo, image, part.left - source.left, part.top - source.top);
    cairo_pattern_set_filter(cairo_get_source(cairo), dc.stretchMode == kStretchHalftone
                                                          ? CAIRO_FILTER_GOOD
                                                          : CAIRO_FILTER_NEAREST);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(image);
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        fail(*printer, cairo_status_to_string(cairo_status(cairo)));
        return 0;
    }
    return target.height();
}

void deletePrinter(Printer* printer) {
    if (!printer) return;
    releaseCairo(*printer);
    removeTemporaryFile(*printer);
    delete printer;
}

} // namespace core

Dc* createPrinterDc(const PrintJob& job) {
    if (job.paper.width <= 0 || job.paper.height <= 0) return nullptr;
    if (job.destination.queue.empty() && job.pdfPath.empty()) return nullptr;
    const DestinationInfo info = destinationInfo(job.destination);
    if (info.dpiX <= 0 || info.dpiY <= 0) return nullptr;
    const int sheetWidth = job.landscape ? job.paper.height : job.paper.width;
    const int sheetHeight = job.landscape ? job.paper.width : job.paper.height;
    const Rect margins = job.landscape ? landscapeMargins(info.hardMargins) : info.hardMargins;
    const Size printable{hundredthsMmToDots(sheetWidth - margins.left - margins.right, info.dpiX),
                         hundredthsMmToDots(sheetHeight - margins.top - margins.bottom, info.dpiY)};
    if (printable.width <= 0 || printable.height <= 0) return nullptr;

    auto* printer = new core::Printer;
    printer->job = job;
    printer->dpiX = info.dpiX;
    printer->dpiY = info.dpiY;
    printer->printable = printable;
    printer->sheetWidth = sheetWidth * kPointsPerHundredthMm;
    printer->sheetHeight = sheetHeight * kPointsPerHundredthMm;
    printer->printableLeft = margins.left * kPointsPerHundredthMm;
    printer->printableTop = margins.top * kPointsPerHundredthMm;
    auto* dc = new Dc;
    dc->printer = printer;
    core::updateClip(*dc);
    return dc;
}

void setAbortProc(Dc* dc, AbortProc proc) {
    if (dc && dc->printer) dc->printer->abortProc = proc;
}

int startDoc(Dc* dc, const char* documentName) {
    Printer* printer = jobIn(dc, Stage::Ready);
    if (!printer) return -1;
    printer->title = documentName ? documentName : "";
    std::string error;
    if (printer->job.destination.queue.empty() && !openTemporaryFile(*printer, error))
        return fail(*printer, error);
    printer->surface = cairo_pdf_surface_create_for_stream(
        appendToPdf, printer, printer->sheetWidth, printer->sheetHeight);
    cairo_pdf_surface_set_metadata(printer->surface, CAIRO_PDF_METADATA_TITLE,
                                   printer->title.c_str());
    printer->cairo = cairo_create(printer->surface);
    if (cairo_status(printer->cairo) != CAIRO_STATUS_SUCCESS)
        return fail(*printer, cairo_status_to_string(cairo_status(printer->cairo)));
    printer->stage = Stage::Document;
    return 1;
}

int startPage(Dc* dc) {
    Printer* printer = jobIn(dc, Stage::Document);
    if (!printer) return -1;
    cairo_t* cairo = printer->cairo;
    cairo_save(cairo);
    cairo_translate(cairo, printer->printableLeft, printer->printableTop);
    cairo_scale(cairo, 72.0 / printer->dpiX, 72.0 / printer->dpiY);
    cairo_rectangle(cairo, 0, 0, printer->printable.width, printer->printable.height);
    cairo_clip(cairo);
    printer->stage = Stage::Page;
    return 1;
}

int endPage(Dc* dc) {
    Printer* printer = jobIn(dc, Stage::Page);
    if (!printer) return -1;
    cairo_restore(printer->cairo);
    cairo_show_page(printer->cairo);
    if (cairo_status(printer->cairo) != CAIRO_STATUS_SUCCESS)
        return fail(*printer, cairo_status_to_string(cairo_status(printer->cairo)));
    ++printer->pages;
    printer->stage = Stage::Document;
    return keepGoing(*dc) ? 1 : -1;
}

int endDoc(Dc* dc) {
    Printer* printer = jobIn(dc, Stage::Document);
    if (!printer) return -1;
    if (printer->pages == 0) return fail(*printer, "the document has no page");
    cairo_destroy(std::exchange(printer->cairo, nullptr));
    cairo_surface_finish(printer->surface);
    const cairo_status_t status = cairo_surface_status(printer->surface);
    if (status != CAIRO_STATUS_SUCCESS) return fail(*printer, cairo_status_to_string(status));
    releaseCairo(*printer);
    const int result = printer->job.destination.queue.empty() ? saveFile(*dc) : sendToQueue(*dc);
    if (result > 0) printer->stage = Stage::Ended;
    return result;
}

std::string printFailure(Dc* dc) {
    return dc && dc->printer ? dc->printer->failure : std::string();
}

} // namespace platform
