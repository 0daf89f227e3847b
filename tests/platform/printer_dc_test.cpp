// Printer device contexts on the headless backend: the sheet and resolution they offer, a picture
// placed at a device rectangle read back from the PDF's rendering, a PDF file that is written
// whole or not at all, and jobs for a printer queue, sent and cancelled through the abort
// procedure while the clock runs.
#include "platform/gdi.h"
#include "platform/headless/headless.h"
#include "platform/print.h"
#include "tests/platform/pdf_probe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Rect;
using platform::headless::PrintJobRecord;

namespace {

const platform::PaperSize kA4{"iso_a4_210x297mm", "A4", 21000, 29700};
const platform::PaperSize kLetter{"na_letter_8.5x11in", "Letter", 21590, 27940};
// The resolution, in dots an inch, that the PDFs are rendered at for checking.
constexpr int kRenderDpi = 100;

// An 8 x 6 picture of four coloured quadrants, rows bottom-up as the program hands it over.
struct QuadrantPicture {
    // 8 pixels at 3 bytes each is 24, already a multiple of 4, so rows carry no padding.
    static constexpr int kWidth = 8, kHeight = 6, kRowBytes = 24;
    static constexpr std::uint32_t kColours[2][2] = {{0xFF0000, 0x00FF00},  // top
                                                     {0x0000FF, 0xFFFF00}}; // bottom
    std::uint8_t bits[kHeight * kRowBytes] = {};

    QuadrantPicture() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // y * 2 / 6 is 0 for rows 0 to 2 and 1 for rows 3 to 5; x * 2 / 8 splits the
                // columns at 4.
                const std::uint32_t colour = kColours[y * 2 / kHeight][x * 2 / kWidth];
                // The top row, y = 0, is stored last, and each pixel's bytes go blue, green, red.
                std::uint8_t* p = bits + (kHeight - 1 - y) * kRowBytes + x * 3;
                p[0] = colour & 0xFF;
                p[1] = (colour >> 8) & 0xFF;
                p[2] = colour >> 16;
            }
    }
};

// Each of the three 8-bit channels may differ by at most 24, which leaves room for the rendering's
// smoothing.
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
    return true;
}

// The quadrants inside the rectangle (in the raster's pixels) and white just outside it,
// allowing two pixels at each edge for rounding and smoothing.
void expectQuadrantsAt(const Raster& raster, double left, double top, double right, double bottom) {
    ASSERT_GT(raster.width, 0);
    // Each quadrant is checked 2.5 pixels in from two opposite corners and at its centre. int()
    // truncates, so the 2.5 keeps the corner points inside the two-pixel allowance.
    const double midX = (left + right) / 2, midY = (top + bottom) / 2;
    const auto expectColour = [&](double x, double y, std::uint32_t colour) {
        EXPECT_PRED2(near, raster.at(int(x), int(y)), colour)
            << "at " << int(x) << ", " << int(y) << " of a picture at " << left << ", " << top
            << " - " << right << ", " << bottom;
    };
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const double x0 = column ? midX : left, x1 = column ? right : midX;
            const double y0 = row ? midY : top, y1 = row ? bottom : midY;
            const std::uint32_t colour = QuadrantPicture::kColours[row][column];
            expectColour(x0 + 2.5, y0 + 2.5, colour);
            expectColour((x0 + x1) / 2, (y0 + y1) / 2, colour);
            expectColour(x1 - 2.5, y1 - 2.5, colour);
        }
    // A point 2.5 pixels outside the middle of each edge must then be white.
    for (const auto& [x, y] : {std::pair{left - 2.5, midY}, std::pair{right + 2.5, midY},
                               std::pair{midX, top - 2.5}, std::pair{midX, bottom + 2.5}})
        expectColour(x, y, 0xFFFFFF);
}

// The abort procedure's script: it answers false once the clock reaches cancelAt, and counts
// the calls.
struct AbortScript {
    // Compared against the headless clock; UINT32_MAX is never reached.
    std::uint32_t cancelAt = UINT32_MAX;
    int cancelAtCall = 0; // 0: never
    int calls = 0;
};
AbortScript abortScript;

// Stops the job once the call count reaches cancelAtCall, if one is set. Otherwise it keeps going
// while the clock is before cancelAt.
bool scriptedAbort(platform::Dc*, int) {
    ++abortScript.calls;
    if (abortScript.cancelAtCall && abortScript.calls >= abortScript.cancelAtCall) return false;
    return platform::headless::now() < abortScript.cancelAt;
}

class PrinterDc : public ::testing::Test {
  protected:
    void SetUp() override {
        // Starts from a freshly reset headless backend. mkdtemp gives each test a new empty folder
        // for the PDF and anything that might be left beside it.
        platform::headless::reset();
        abortScript = {};
        std::string pattern = (fs::temp_directory_path() / "puzzle-print-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        pdfPath_ = folder_ / "picture.pdf";
    }
    void TearDown() override { fs::remove_all(folder_); }

    platform::PrintJob fileJob(const platform::PaperSize& paper, bool landscape) const {
        // The destination fields are queue, label and a flag; these helpers set the flag true for
        // the file and false for a queue. A file job has an empty queue and a path, a queue job
        // the reverse.
        return {{"", "Save as PDF", true}, pdfPath_.string(), paper, landscape};
    }
    static platform::PrintJob queueJob(const std::string& queue, const platform::PaperSize& paper,
                                       bool landscape) {
        return {{queue, queue, false}, "", paper, landscape};
    }

    // The program's sequence of calls for one page; the result of endDoc.
    static int printPage(platform::Dc* dc, const Rect& target, bool withPage = true) {
        // Built once and shared by every call.
        static const QuadrantPicture picture;
        // The abort procedure is installed before the document starts, so every question endDoc
        // asks reaches the script.
        platform::setAbortProc(dc, scriptedAbort);
        EXPECT_GT(platform::startDoc(dc, "Puzzle"), 0);
        if (withPage) {
            EXPECT_GT(platform::startPage(dc), 0);
            const int previous = platform::setStretchBltMode(dc, platform::kStretchColourOnColour);
            // stretchDibits answers with the number of lines it drew, here the target's height.
            EXPECT_EQ(platform::stretchDibits(dc, target.left, target.top, target.width(),
                                              target.height(), 0, 0, QuadrantPicture::kWidth,
                                              QuadrantPicture::kHeight, picture.bits,
                                              QuadrantPicture::kWidth, QuadrantPicture::kHeight,
                                              QuadrantPicture::kRowBytes),
                      target.height());
            // The previous stretch mode is put back.
            platform::setStretchBltMode(dc, previous);
            EXPECT_GT(platform::endPage(dc), 0);
        }
        // With withPage false, the document is ended without any page.
        return platform::endDoc(dc);
    }

    // Known contents that must survive any document that fails or is not sent to the file.
    void writeOldFile() const { std::ofstream(pdfPath_, std::ios::binary) << "old contents"; }
    std::string fileContents() const {
        std::ifstream in(pdfPath_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder_, pdfPath_;
};

struct SheetCase {
    const char* name;
    std::string queue; // empty: a PDF file
    platform::DestinationInfo info;
    platform::PaperSize paper;
    bool landscape;
    // The printable area's size in device pixels.
    int horizontalRes, verticalRes;
    double sheetWidth, sheetHeight; // points
    Rect margins;                   // on the sheet as printed, hundredths of a millimetre
    Rect target;                    // device pixels
};

TEST_F(PrinterDc, PagesHoldThePictureWhereTheDevicePixelsSayOnTheChosenSheet) {
    // 600 dpi across and 300 down, with margins of 5, 10, 3 and 7 mm on the left, top, right and
    // bottom of the portrait sheet.
    const platform::DestinationInfo office{{}, 600, 300, {500, 1000, 300, 700}};
    // Sizes truncate. A4 at 300 dpi is 2480.3 by 3507.9, giving 2480 by 3507. Letter less margins,
    // (215.9 - 8) mm at 600 dpi and (279.4 - 17) mm at 300 dpi, gives 4911.0 and 3099.2. A4
    // landscape, (297 - 17) mm at 600 and (210 - 8) mm at 300, gives 6614.2 and 2385.8.
    const SheetCase cases[] = {
        {"file, A4", "", {}, kA4, false, 2480, 3507, 595.28, 841.89, {}, {300, 600, 1500, 1500}},
        {"file, A4 landscape",
         "",
         {},
         kA4,
         true,
         3507,
         2480,
         841.89,
         595.28,
         {},
         {900, 300, 2100, 1200}},
        {"queue, Letter, 600 x 300 dpi, margins",
         "office",
         office,
         kLetter,
         false,
         4911,
         3099,
         612,
         792,
         {500, 1000, 300, 700},
         {600, 300, 2400, 900}},
        // Turned into landscape, the sheet's portrait top edge is its left one.
        {"queue, A4 landscape, margins",
         "office",
         office,
         kA4,
         true,
         6614,
         2385,
         841.89,
         595.28,
         {1000, 300, 700, 500},
         {1200, 300, 3000, 900}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::reset();
        platform::headless::setPrinters({{"office", false, c.info}});
        // Every case first writes the old file, so a queue job can be shown to leave it alone.
        writeOldFile();
        const platform::PrintJob job = c.queue.empty() ? fileJob(c.paper, c.landscape)
                                                       : queueJob(c.queue, c.paper, c.landscape);
        platform::Dc* dc = platform::createPrinterDc(job);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(platform::getDeviceCaps(dc, platform::DeviceCap::HorizontalRes), c.horizontalRes);
        EXPECT_EQ(platform::getDeviceCaps(dc, platform::DeviceCap::VerticalRes), c.verticalRes);
        const int dpiX = platform::getDeviceCaps(dc, platform::DeviceCap::LogPixelsX);
        const int dpiY = platform::getDeviceCaps(dc, platform::DeviceCap::LogPixelsY);
        // The logical resolution is the destination's own.
        EXPECT_EQ(dpiX, c.info.dpiX);
        EXPECT_EQ(dpiY, c.info.dpiY);
        EXPECT_GT(printPage(dc, c.target), 0);
        platform::deleteDc(dc);

        fs::path pdf = pdfPath_;
        if (c.queue.empty()) {
            // A file job sends nothing to a queue and leaves no working file beside the PDF.
            EXPECT_TRUE(platform::headless::printJobs().empty());
            EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.pdf"});
        } else {
            // A queue job leaves the file as it was. The PDF it sent is written out so it can be
            // read back like a file.
            EXPECT_EQ(fileContents(), "old contents");
            const auto& jobs = platform::headless::printJobs();
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_EQ(jobs[0].queue, c.queue);
            EXPECT_EQ(jobs[0].title, "Puzzle");
            EXPECT_EQ(jobs[0].outcome, PrintJobRecord::Outcome::Printed);
            pdf = folder_ / "sent.pdf";
            std::ofstream(pdf, std::ios::binary)
                .write(reinterpret_cast<const char*>(jobs[0].pdf.data()),
                       std::streamsize(jobs[0].pdf.size()));
        }
        const PdfFacts facts = pdfFacts(pdf);
        EXPECT_EQ(facts.pages, 1);
        EXPECT_NEAR(facts.width, c.sheetWidth, 0.01);
        EXPECT_NEAR(facts.height, c.sheetHeight, 0.01);
        // Converts to the 100-dpi raster. The margin in hundredths of a millimetre over 2540 gives
        // inches, and the device coordinate over dpi gives inches from the printable area's
        // corner. For Letter, margin 500 and left 600 at 600 dpi give 100 * (0.197 + 1) = 119.7.
        const auto onRaster = [](int margin, int device, int dpi) {
            return kRenderDpi * (margin / 2540.0 + double(device) / dpi);
        };
        expectQuadrantsAt(renderFirstPage(pdf, kRenderDpi),
                          onRaster(c.margins.left, c.target.left, dpiX),
                          onRaster(c.margins.top, c.target.top, dpiY),
                          onRaster(c.margins.left, c.target.right, dpiX),
                          onRaster(c.margins.top, c.target.bottom, dpiY));
    }
}

TEST_F(PrinterDc, AFileIsReplacedOnlyByAWholeDocument) {
    enum class Fault { CancelWhileWritten, DiskRefusesBytes, NoPage };
    const struct {
        const char* name;
        Fault fault;
        std::string failure; // what the player is told; a cancel is no failure
    } cases[] = {
        {"cancelled while the file is written", Fault::CancelWhileWritten, ""},
        {"the disk takes no more bytes", Fault::DiskRefusesBytes, "File too large"},
        {"a document without a page", Fault::NoPage, "the document has no page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeOldFile();
        abortScript = {};
        // The first question comes at the page's end, the next ones while the file is written.
        if (c.fault == Fault::CancelWhileWritten) abortScript.cancelAtCall = 2;
        platform::Dc* dc = platform::createPrinterDc(fileJob(kA4, false));
        ASSERT_NE(dc, nullptr);
        // The file size limit and the SIGXFSZ handler are saved, and SIGXFSZ is ignored.
        // Otherwise, going past the limit would end the process with that signal; ignored, it
        // makes the write fail with EFBIG, whose text is "File too large".
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the disk fault lowers the limit, to 100 bytes, so writing the document fails.
        if (c.fault == Fault::DiskRefusesBytes) {
            rlimit small = saved;
            small.rlim_cur = 100;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // Both the limit and the handler are restored right after printPage, before any assertion
        // could return early.
        const int result = printPage(dc, {0, 0, 800, 600}, c.fault != Fault::NoPage);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
        EXPECT_LE(result, 0);
        // After a failure, further endDoc and startPage calls fail too.
        EXPECT_LE(platform::endDoc(dc), 0); // and it stays failed
        EXPECT_LE(platform::startPage(dc), 0);
        // A cancel leaves the failure text empty.
        EXPECT_EQ(platform::printFailure(dc), c.failure);
        EXPECT_EQ(fileContents(), "old contents");
        // The old file is kept and no partial file is left, both before and after the DC is
        // deleted.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.pdf"});
        platform::deleteDc(dc);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.pdf"});
    }
}

TEST_F(PrinterDc, ADocumentAbandonedUnfinishedLeavesNothingBehind) {
    writeOldFile();
    platform::Dc* dc = platform::createPrinterDc(fileJob(kA4, false));
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(platform::startDoc(dc, "Puzzle"), 0);
    EXPECT_GT(platform::startPage(dc), 0);
    // Deleting the DC with a page open abandons the document.
    platform::deleteDc(dc);
    EXPECT_EQ(fileContents(), "old contents");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.pdf"});
}

TEST_F(PrinterDc, AFileInAFolderThatIsNotThereFailsAtTheStartAndMakesNothing) {
    platform::PrintJob job = fileJob(kA4, false);
    job.pdfPath = (folder_ / "missing" / "picture.pdf").string();
    platform::Dc* dc = platform::createPrinterDc(job);
    ASSERT_NE(dc, nullptr);
    // The missing folder makes startDoc fail, and the page after it fails too.
    EXPECT_LE(platform::startDoc(dc, "Puzzle"), 0);
    EXPECT_LE(platform::startPage(dc), 0);
    platform::deleteDc(dc);
    // Nothing was written to folder_ in this test, so it must still be empty: no file or folder
    // was made.
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(PrinterDc, UnusableJobsGiveNoContext) {
    const platform::PrintJob jobs[] = {
        fileJob({"", "", 0, 0}, false),              // no paper
        {{"", "Save as PDF", true}, "", kA4, false}, // no file named
        // nothing left inside the printer's margins
        queueJob("office", {"tiny", "tiny", 100, 100}, false),
        queueJob("office", {"tiny", "tiny", 100, 100}, true),
    };
    // office has 300 dpi and margins of 0.1 mm left and right and 0.6 mm top and bottom. A 1 by 1
    // mm sheet keeps 0.8 mm across in portrait, but 1 - 1.2 mm down leaves nothing. Turned to
    // landscape, the 1.2 mm falls across instead, so both orientations are refused.
    platform::headless::setPrinters({{"office", true, {{}, 300, 300, {10, 60, 10, 60}}}});
    for (const auto& job : jobs)
        EXPECT_EQ(platform::createPrinterDc(job), nullptr) << job.paper.name << job.pdfPath;
}

TEST_F(PrinterDc, AQueueJobRunsItsTimeAskingTheAbortProcedureAndStopsWhenItSaysSo) {
    const struct {
        const char* name;
        std::uint32_t cancelAfter; // UINT32_MAX: never
        std::string failure;
        int result; // sign of endDoc's answer
        std::uint32_t elapsed;
        int asked; // abort procedure calls while sending
        PrintJobRecord::Outcome outcome;
    } cases[] = {
        {"sent", UINT32_MAX, "", 1, 400, 9, PrintJobRecord::Outcome::Printed},
        {"cancelled after 200 ms", 200, "", -1, 200, 5, PrintJobRecord::Outcome::Cancelled},
        {"the printer fails", UINT32_MAX, "out of paper", -1, 400, 9,
         PrintJobRecord::Outcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::reset();
        // The clock starts at 1000 and each job takes 400 ms to send, so elapsed times are
        // measured from 1000.
        platform::headless::setClock(1000);
        platform::headless::setPrinters({{"office", true, {}}});
        platform::headless::setPrintJobDuration(400);
        if (!c.failure.empty()) platform::headless::failNextPrintJob(c.failure);
        platform::Dc* dc = platform::createPrinterDc(queueJob("office", kA4, false));
        ASSERT_NE(dc, nullptr);
        abortScript = {};
        // For the second case, the cancel comes at 1200.
        abortScript.cancelAt = c.cancelAfter == UINT32_MAX ? UINT32_MAX : 1000 + c.cancelAfter;
        const int result = printPage(dc, {0, 0, 800, 600});
        // Only the sign of endDoc's answer is compared.
        EXPECT_EQ(result > 0, c.result > 0);
        // A cancel at 200 ms ends the wait there. Otherwise the whole 400 ms passes, even when the
        // printer fails.
        EXPECT_EQ(platform::headless::now() - 1000, c.elapsed);
        EXPECT_EQ(abortScript.calls - 1, c.asked); // the first call came at the page's end
        const auto& jobs = platform::headless::printJobs();
        ASSERT_EQ(jobs.size(), 1u);
        // The job is recorded with the time it was sent, 1000, whatever its outcome.
        EXPECT_EQ(jobs[0].time, 1000u);
        EXPECT_EQ(jobs[0].outcome, c.outcome);
        const fs::path pdf = folder_ / "sent.pdf";
        std::ofstream(pdf, std::ios::binary)
            .write(reinterpret_cast<const char*>(jobs[0].pdf.data()),
                   std::streamsize(jobs[0].pdf.size()));
        // Even a cancelled or failed job carries its complete one-page PDF.
        EXPECT_EQ(pdfFacts(pdf).pages, 1);
        // endDoc on a document that has already ended fails.
        EXPECT_LE(platform::endDoc(dc), 0);
        platform::deleteDc(dc);
    }
}

} // namespace
