// The printed page's layout: the picture fitted with the device's pixel proportions, placed a
// third of the way down, and the margins turned into device pixels in both unit systems; and
// what the player is told when a job fails.
#include "print/print.h"

#include "app/shell_values.h"
#include "imaging/image.h"
#include "platform/gdi.h"
#include "platform/headless/headless.h"
#include "platform/print.h"
#include "platform/window.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

namespace headless = platform::headless;

// A printer context for a headless printer of the given resolution; a PDF is never written.
struct PrinterContext {
    platform::Dc* dc = nullptr;
    PrinterContext(int dpiX, int dpiY) {
        headless::reset();
        platform::DestinationInfo info;
        info.dpiX = dpiX;
        info.dpiY = dpiY;
        headless::setPrinters({{"office", true, info}});
        platform::PrintJob job;
        job.destination = platform::printDestinations().front();
        job.paper = {"iso_a4_210x297mm", "A4", 21000, 29700};
        dc = platform::createPrinterDc(job);
    }
    ~PrinterContext() {
        if (dc) platform::deleteDc(dc);
        headless::reset();
    }
};

// A memory context over a white bitmap: 96 dots an inch both ways.
struct MemoryContext {
    platform::Dc* dc = platform::createMemoryDc();
    platform::Bitmap* bitmap;
    std::uint8_t* bits = nullptr;
    int width, height;
    MemoryContext(int w, int h) : width(w), height(h) {
        bitmap = platform::createDibSection(w, h, &bits);
        platform::selectBitmap(dc, bitmap);
        std::fill_n(bits, std::size_t(platform::getBitmapInfo(bitmap).rowBytes) * h, 0xFF);
    }
    ~MemoryContext() {
        platform::deleteDc(dc);
        platform::deleteBitmap(bitmap);
    }
    // 0xRRGGBB at (x, y), y counted from the top.
    std::uint32_t at(int x, int y) const {
        const platform::BitmapInfo info = platform::getBitmapInfo(bitmap);
        const std::uint8_t* p = info.bits + std::size_t(height - 1 - y) * info.rowBytes + x * 3;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

constexpr std::uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

// A picture of four flat quadrants: red, green above; blue, yellow below.
OwnedImage quadrantPicture(int width, int height) {
    OwnedImage picture(createImage(width, height, kFormatBgr24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(*picture, x, y, kQuadrants[(y >= height / 2) * 2 + (x >= width / 2)]);
    return picture;
}

TEST(PrintLayout, FitsThePictureWithTheDevicesPixelProportions) {
    const struct {
        int dpiX, dpiY;
        int pictureW, pictureH;
        platform::Rect area;
        int fittedW, fittedH;
    } cases[] = {
        {300, 300, 800, 600, {0, 0, 4000, 6000}, 4000, 3000}, // width bound
        {300, 300, 100, 1000, {0, 0, 400, 600}, 60, 600},     // height bound
        {600, 300, 800, 600, {0, 0, 4000, 6000}, 4000, 1500}, // twice as many dots across
        {300, 600, 800, 600, {0, 0, 4000, 6000}, 4000, 6000}, // twice as many dots down
        {300, 600, 600, 800, {0, 0, 4000, 6000}, 2250, 6000}, // ...then bound by the height
        {300, 300, 3, 7, {100, 100, 110, 130}, 10, 23},       // divisions truncate
    };
    for (const auto& c : cases) {
        PrinterContext printer(c.dpiX, c.dpiY);
        ASSERT_NE(printer.dc, nullptr);
        int w = c.pictureW, h = c.pictureH;
        fitToPage(printer.dc, c.area, w, h);
        EXPECT_EQ(w, c.fittedW) << c.dpiX << "x" << c.dpiY << " " << c.pictureW << "x"
                                << c.pictureH;
        EXPECT_EQ(h, c.fittedH) << c.dpiX << "x" << c.dpiY << " " << c.pictureW << "x"
                                << c.pictureH;
    }
}

TEST(PrintLayout, PlacesThePictureCentredAcrossWithItsCentreAThirdDown) {
    // 800 x 600 in 4000 x 6000 is 4000 x 3000, 500 below the top: the same at a tenth of it.
    MemoryContext page(400, 600);
    const OwnedImage picture = quadrantPicture(80, 60);
    keepPrintPicture(*picture);
    drawPrintPage(page.dc, {0, 0, 400, 600});
    EXPECT_EQ(page.at(200, 49), 0xFFFFFFu);
    EXPECT_EQ(page.at(0, 50), kQuadrants[0]);
    EXPECT_EQ(page.at(399, 50), kQuadrants[1]);
    EXPECT_EQ(page.at(0, 349), kQuadrants[2]);
    EXPECT_EQ(page.at(399, 349), kQuadrants[3]);
    EXPECT_EQ(page.at(200, 350), 0xFFFFFFu);
}

TEST(PrintLayout, HoldsATallPictureAtTheTopEdgeCentredAcross) {
    MemoryContext page(200, 200);
    const OwnedImage picture = quadrantPicture(20, 400);
    keepPrintPicture(*picture);
    const platform::Rect area{20, 30, 180, 130}; // 160 x 100: the picture is 5 x 100
    drawPrintPage(page.dc, area);
    EXPECT_EQ(page.at(100, 29), 0xFFFFFFu);
    EXPECT_EQ(page.at(97, 30), kQuadrants[0]);
    EXPECT_EQ(page.at(101, 129), kQuadrants[3]);
    EXPECT_EQ(page.at(96, 80), 0xFFFFFFu);
    EXPECT_EQ(page.at(102, 80), 0xFFFFFFu);
    EXPECT_EQ(page.at(100, 130), 0xFFFFFFu);
}

TEST(PrintMargins, BecomeDevicePixelsRoundedToTheNearest) {
    const struct {
        int dpiX, dpiY;
        bool metric;
        platform::Rect margins;
        platform::Rect inset; // left, top, right, bottom in device pixels
    } cases[] = {
        {300, 300, true, {1000, 1000, 1000, 1000}, {118, 118, 118, 118}},  // 10 mm
        {300, 300, false, {1000, 1000, 1000, 1000}, {300, 300, 300, 300}}, // 1 inch
        {203, 203, true, {1270, 0, 2540, 635}, {102, 0, 203, 51}},         // 101.5 and 50.75
        {600, 300, false, {500, 250, 0, 1500}, {300, 75, 0, 450}},
    };
    for (const auto& c : cases) {
        PrinterContext printer(c.dpiX, c.dpiY);
        ASSERT_NE(printer.dc, nullptr);
        const int horizontal =
            platform::getDeviceCaps(printer.dc, platform::DeviceCap::HorizontalRes);
        const int vertical = platform::getDeviceCaps(printer.dc, platform::DeviceCap::VerticalRes);
        const platform::Rect page = marginedPage(printer.dc, c.margins, c.metric);
        EXPECT_EQ(page, (platform::Rect{c.inset.left, c.inset.top, horizontal - c.inset.right,
                                        vertical - c.inset.bottom}))
            << c.dpiX << "x" << c.dpiY << (c.metric ? " metric" : " inches");
    }
}

TEST(PrintMargins, MulDivRoundsHalvesAwayFromZeroAndRefusesWhatCannotBe) {
    const struct {
        int number, numerator, denominator, expected;
    } cases[] = {
        {1000, 300, 2540, 118},
        {1270, 203, 2540, 102},
        {-1270, 203, 2540, -102},
        {1270, -203, 2540, -102},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {7, 1, 0, -1},
        {INT32_MAX, 2, 1, -1},
        {INT32_MAX, 2, 2, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::mulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// ---- a whole job ---------------------------------------------------------------------------

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

platform::Window* pageSetupDialog() {
    for (platform::Window* window = platform::getFocus(); window;
         window = platform::getParent(window))
        if (platform::getDialogItem(window, platform::kPageSetupSample)) return window;
    return nullptr;
}

// printPicture from the page set-up to the end of the job, the page set-up confirmed as it
// comes up, in a home folder of the test's own where the PDF goes by default.
class PrintJobOutcome : public testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        home_ = fs::path(testing::TempDir()) / ("print_outcome_" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1); // no documents folder: the home
        ::setenv("LC_ALL", "C", 1);
        platform::registerClass({"PrintOwner", platform::defWindowProc, nullptr, std::nullopt});
        window_ = platform::createWindow("PrintOwner", "game", platform::kStylePopup,
                                         {0, 0, 640, 480}, nullptr, 0, nullptr);
        platform::showWindow(window_, platform::kShow);
        publishClientWindow(window_);
    }
    void TearDown() override {
        publishClientWindow(nullptr);
        platform::destroyWindow(window_);
        platform::Message m;
        while (platform::peekMessage(m, true)) {
        }
        headless::reset();
        fs::remove_all(home_);
    }

    // Prints, typing pdfPath into the page set-up first when given; returns the message boxes
    // shown, their lines joined again.
    std::vector<std::string> print(const std::string& pdfPath = {}) {
        headless::at(headless::now() + 100, [pdfPath] {
            platform::Window* dialog = pageSetupDialog();
            ASSERT_NE(dialog, nullptr);
            if (!pdfPath.empty()) {
                platform::Window* field =
                    platform::getDialogItem(dialog, platform::kPageSetupPdfPath);
                platform::setFocus(field);
                platform::sendMessage(field, platform::kMsgEditSelectAll, 0, 0);
                headless::typeText(dialog, pdfPath);
            }
            headless::pressKey(dialog, platform::kKeyReturn);
        });
        const std::size_t before = headless::messageBoxes().size();
        printPicture("RovAzav", *quadrantPicture(40, 30));
        std::vector<std::string> shown;
        for (std::size_t i = before; i < headless::messageBoxes().size(); ++i) {
            std::string text = headless::messageBoxes()[i].text;
            std::erase(text, '\n');
            shown.push_back(text);
        }
        return shown;
    }

    fs::path pdf() const { return home_ / "RovAzav.pdf"; }

    fs::path home_;
    platform::Window* window_ = nullptr;
};

TEST_F(PrintJobOutcome, ASavedPdfOrAPrintedJobSaysNothing) {
    EXPECT_TRUE(print().empty());
    EXPECT_EQ(fileText(pdf()).substr(0, 5), "%PDF-");

    headless::setPrinters({{"office", true, {}}});
    EXPECT_TRUE(print().empty());
    ASSERT_EQ(headless::printJobs().size(), 1u);
    EXPECT_EQ(headless::printJobs()[0].outcome, headless::PrintJobRecord::Outcome::Printed);
}

// Nothing written, nothing left behind, the file that was there kept whole, and the player
// told why.
TEST_F(PrintJobOutcome, APdfThatCannotBeWrittenIsReportedAndTheOldFileStays) {
    const struct {
        const char* name;
        std::string typedPath; // empty: the default
        bool fullDisk;
        std::string reason;
    } cases[] = {
        {"a folder that is not there", (home_ / "missing" / "RovAzav.pdf").string(), false,
         "No such file or directory"},
        {"a full disk", "", true, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(pdf(), std::ios::binary) << "old contents";
        std::vector<std::string> shown;
        {
            std::optional<FullDisk> full;
            if (c.fullDisk) full.emplace();
            shown = print(c.typedPath);
        }
        const std::string path = c.typedPath.empty() ? pdf().string() : c.typedPath;
        EXPECT_EQ(shown, std::vector<std::string>{"The picture could not be saved as " + path +
                                                  ": " + c.reason + "."});
        EXPECT_EQ(fileText(pdf()), "old contents");
        EXPECT_EQ(std::distance(fs::directory_iterator(home_), {}), 1);
    }
}

TEST_F(PrintJobOutcome, AFailedPrinterJobIsReportedAndACancelledOneIsNot) {
    headless::setPrinters({{"office", true, {}}});
    headless::failNextPrintJob("the print server does not answer");
    EXPECT_EQ(print(), std::vector<std::string>{"The picture could not be printed on office: the "
                                                "print server does not answer."});

    // A quit while the job is sent ends it: no failure to tell, and the quit stays for the
    // main loop.
    headless::setPrintJobDuration(1000);
    headless::at(headless::now() + 500, [] { platform::postQuitMessage(0); });
    EXPECT_TRUE(print().empty());
    ASSERT_EQ(headless::printJobs().size(), 2u);
    EXPECT_EQ(headless::printJobs()[1].outcome, headless::PrintJobRecord::Outcome::Cancelled);
}

} // namespace
