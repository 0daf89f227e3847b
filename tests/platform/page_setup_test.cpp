// The page set-up dialog, run modally on the headless backend with scripted keys.
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace headless = platform::headless;
namespace fs = std::filesystem;
using platform::LParam;
using platform::LResult;
using platform::Rect;
using platform::Window;
using platform::WParam;

namespace {

// Holds each rectangle the dialog handed the hook to draw its sample text in, in order, so back()
// is the latest drawing. SetUp clears it before each test.
std::vector<Rect> hookRects;
int ownerClicks = 0;

// For the sample-text message, copies the Rect that lParam points to and returns 1. Every other
// message gets 0.
LResult recordingHook(Window*, std::uint32_t message, WParam, LParam lParam) {
    if (message != platform::kMsgPageSetupDrawText) return 0;
    hookRects.push_back(*reinterpret_cast<const Rect*>(lParam));
    return 1;
}

// Counts left-button presses that reach the game's windows, then gives every message the default
// handling.
LResult ownerProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == platform::kMsgLeftButtonDown) ++ownerClicks;
    return platform::defWindowProc(window, message, wParam, lParam);
}

// Width over height of a rectangle. An A4 portrait sample with no margins gives 210 / 297, about
// 0.707.
double aspect(const Rect& r) {
    return double(r.width()) / r.height();
}

// Sizes are in hundredths of a millimetre: 21590 by 27940 is 215.9 by 279.4 mm.
const platform::PaperSize kLetter{"na_letter_8.5x11in", "Letter", 21590, 27940};
const platform::PaperSize kA4{"iso_a4_210x297mm", "A4", 21000, 29700};

class PageSetupDialog : public ::testing::Test {
  protected:
    // Each test gets a home folder of its own. Its user-dirs file makes $HOME/Papers the documents
    // folder, which is where the default PDF path is expected. LC_ALL=C makes A4 the locale's
    // paper.
    void SetUp() override {
        home = fs::temp_directory_path() / ("page_setup_home_" + std::to_string(::getpid()));
        fs::create_directories(home / "config");
        fs::create_directories(home / "Papers");
        std::ofstream(home / "config" / "user-dirs.dirs")
            << "# written by the test\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("LC_ALL", "C", 1);

        // There are no printers unless a test sets some, so the destination list holds only the
        // PDF file.
        headless::setPrinters({});
        hookRects.clear();
        ownerClicks = 0;
        platform::registerClass({"PageOwner", ownerProc, nullptr, std::nullopt});
        // The dialog's owner is a visible child of the popup frame. This lets the tests see that
        // both the owner and its top-level frame are disabled while the dialog runs.
        frame = platform::createWindow("PageOwner", "game", platform::kStylePopup, {0, 0, 640, 480},
                                       nullptr, 0, nullptr);
        owner =
            platform::createWindow("PageOwner", "", platform::kStyleChild | platform::kStyleVisible,
                                   {0, 0, 640, 480}, frame, 1, nullptr);
        platform::showWindow(frame, platform::kShow);
        setup.owner = owner;
        setup.hook = recordingHook;
        setup.documentName = "Puzzle";
        // Steps are timed from the headless clock's present value.
        time = headless::now();
    }
    // Destroying the frame also destroys its child owner. The queue is then drained of what that
    // left behind, stopping at a quit message.
    void TearDown() override {
        platform::destroyWindow(frame);
        platform::Message m;
        while (platform::peekMessage(m, true))
            if (m.message == platform::kMsgQuit) break;
        fs::remove_all(home);
    }

    // Runs step on the open dialog a moment after the previous one.
    void then(std::function<void(Window* dialog)> step) {
        // Steps must be scheduled before pageSetupDialog is called, because they run from within
        // its modal loop, each 10 ms after the last so they keep their order. The dialog is found
        // as the parent of whichever control has the focus. A failed ASSERT ends only that step,
        // not the test.
        time += 10;
        headless::at(time, [step] {
            Window* focus = platform::getFocus();
            ASSERT_NE(focus, nullptr) << "the dialog is open";
            step(platform::getParent(focus));
        });
    }
    static Window* item(Window* dialog, int id) { return platform::getDialogItem(dialog, id); }
    static void typeInto(Window* dialog, int id, const std::string& text) {
        platform::setFocus(item(dialog, id));
        // Selecting all first makes the typed text replace the field's contents instead of adding
        // to them.
        platform::sendMessage(item(dialog, id), platform::kMsgEditSelectAll, 0, 0);
        headless::typeText(dialog, text);
    }
    // Chooses a list's row as the user would, from its top.
    static void pick(Window* dialog, int listId, int downs) {
        platform::setFocus(item(dialog, listId));
        // Home comes first, so downs counts rows from the first one, whatever row was selected
        // before.
        headless::pressKey(dialog, platform::kKeyHome);
        for (int i = 0; i < downs; ++i)
            headless::pressKey(dialog, platform::kKeyDown);
    }
    static std::vector<std::string> rows(Window* dialog, int listId) {
        std::vector<std::string> all;
        Window* list = item(dialog, listId);
        const auto count = platform::sendMessage(list, platform::kMsgListGetCount, 0, 0);
        for (LResult row = 0; row < count; ++row) {
            std::string text;
            // The list message fills the std::string whose address is passed in lParam.
            platform::sendMessage(list, platform::kMsgListGetRow, WParam(row),
                                  reinterpret_cast<LParam>(&text));
            all.push_back(text);
        }
        return all;
    }

    fs::path home;
    Window* frame = nullptr;
    Window* owner = nullptr;
    platform::PageSetup setup;
    std::uint32_t time = 0;
};

TEST_F(PageSetupDialog, TheSampleTextAreaFollowsMarginsPaperAndOrientation) {
    // Zero margins make the first drawn rectangle the whole sheet, which the later steps measure
    // against.
    setup.margins = {0, 0, 0, 0};
    Rect page;
    then([&](Window*) {
        ASSERT_FALSE(hookRects.empty()) << "the hook drew the sample";
        page = hookRects.back(); // no margins: the whole A4 sheet
        EXPECT_NEAR(aspect(page), 210.0 / 297, 0.01);
    });
    // On the 210 by 297 mm A4 sheet, 52.5 mm is a quarter of the width and 29.7 mm a tenth of the
    // height. The next step checks both against the first rectangle.
    then([](Window* dialog) { typeInto(dialog, platform::kPageSetupMarginLeft, "52.5"); });
    then([](Window* dialog) { typeInto(dialog, platform::kPageSetupMarginTop, "29.7"); });
    then([&](Window* dialog) {
        const Rect text = hookRects.back();
        EXPECT_NEAR(text.left - page.left, page.width() * 0.25, 1.5);
        EXPECT_NEAR(text.top - page.top, page.height() * 0.1, 1.5);
        EXPECT_EQ(text.right, page.right);
        EXPECT_EQ(text.bottom, page.bottom);
        pick(dialog, platform::kPageSetupOrientation, 1);
    });
    then([](Window* dialog) {
        // Landscape makes the sheet 297 by 210 mm and keeps the typed margins on the left and top:
        // (297 - 52.5) / (210 - 29.7) = 244.5 / 180.3, about 1.356.
        EXPECT_NEAR(aspect(hookRects.back()), (297 - 52.5) / (210 - 29.7), 0.02)
            << "landscape turns the sheet";
        pick(dialog, platform::kPageSetupPapers, 2); // A4, A5, A3
    });
    then([](Window* dialog) {
        // A3 in landscape is 420 by 297 mm, so the ratio is 367.5 / 267.3, about 1.375.
        EXPECT_NEAR(aspect(hookRects.back()), (420 - 52.5) / (297 - 29.7), 0.02);
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    // The scheduled steps run while this call waits in the dialog. Return makes it answer true and
    // write the choices into setup.
    ASSERT_TRUE(platform::pageSetupDialog(setup));
    // The typed millimetres come back in hundredths: 52.5 mm is 5250 and 29.7 mm is 2970.
    EXPECT_EQ(setup.margins, (Rect{5250, 2970, 0, 0}));
    EXPECT_EQ(setup.job.paper.name, "A3");
    EXPECT_TRUE(setup.job.landscape);
}

TEST_F(PageSetupDialog, ReturnGivesTheTypedMarginsInTheCallersUnits) {
    struct Case {
        bool metric;
        double startAspect;   // of the sample's text area, with 1000 units on every side
        const char* typed[4]; // left, top, right, bottom
        Rect expected;
    };
    // In the metric case, 1000 is 10 mm a side, hence 210 - 20 by 297 - 20; "0,5" is read as 0.5
    // mm (50), and " 20 " with its spaces as 20 mm (2000). In the inches case, 1000 is one inch
    // (25.4 mm) a side, hence the 50.8, and 1.125 inches is 1125.
    const Case cases[] = {
        {true, (210 - 20) / (297 - 20.0), {"12.5", "7", "0,5", " 20 "}, {1250, 700, 50, 2000}},
        {false, (210 - 50.8) / (297 - 50.8), {"0.5", "1", "0.25", "1.125"}, {500, 1000, 250, 1125}},
    };
    for (const Case& c : cases) {
        // setup.metric picks the caller's units, as the expected values show: hundredths of a
        // millimetre when true, thousandths of an inch otherwise.
        setup.metric = c.metric;
        setup.margins = {1000, 1000, 1000, 1000};
        const int ids[4] = {platform::kPageSetupMarginLeft, platform::kPageSetupMarginTop,
                            platform::kPageSetupMarginRight, platform::kPageSetupMarginBottom};
        // Capturing c by reference holds, because the dialog both runs and ends within this
        // iteration.
        then([&c](Window*) { EXPECT_NEAR(aspect(hookRects.back()), c.startAspect, 0.01); });
        for (int i = 0; i < 4; ++i) // keys go where the focus is when they are read
            then(
                [id = ids[i], typed = c.typed[i]](Window* dialog) { typeInto(dialog, id, typed); });
        then([](Window* dialog) { headless::pressKey(dialog, platform::kKeyReturn); });
        ASSERT_TRUE(platform::pageSetupDialog(setup));
        EXPECT_EQ(setup.margins, c.expected) << (c.metric ? "metric" : "inches");
        // With no printers, the job goes to a PDF file named after documentName, inside the
        // documents folder.
        EXPECT_EQ(setup.job.destination.label, "Save as PDF");
        EXPECT_EQ(setup.job.pdfPath, (home / "Papers" / "Puzzle.pdf").string());
        EXPECT_EQ(setup.job.paper, kA4) << "the C locale's paper";
        EXPECT_FALSE(setup.job.landscape);
    }
}

TEST_F(PageSetupDialog, AMarginThatIsNotANumberOrLeavesNoPageIsNotTaken) {
    // Margins of 10 mm all round leave a sample 190 mm wide.
    setup.margins = {1000, 1000, 1000, 1000};
    Rect before;
    then([&](Window* dialog) {
        before = hookRects.back();
        // Text that is not a number leaves the sample as it was, which the next step checks.
        typeInto(dialog, platform::kPageSetupMarginLeft, "abc");
    });
    then([&](Window* dialog) {
        EXPECT_EQ(hookRects.back(), before);
        typeInto(dialog, platform::kPageSetupMarginRight, "20");
    });
    then([&](Window* dialog) {
        // before is taken with the right margin at 20 mm, when the sample is 180 mm wide.
        before = hookRects.back();
        headless::typeText(dialog, "0"); // 10 + 200 of 210 mm
    });
    then([&](Window* dialog) {
        // A right margin of 200 mm leaves no width, so the sample is not redrawn.
        EXPECT_EQ(hookRects.back(), before);
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    // Return was refused while the left field still held "abc". The final 1500 shows that typing
    // "15" replaced that text without a select-all.
    then([&](Window* dialog) {
        EXPECT_EQ(platform::getFocus(), item(dialog, platform::kPageSetupMarginLeft))
            << "OK is refused and the faulty field is shown";
        headless::typeText(dialog, "15");
    });
    then([](Window* dialog) { typeInto(dialog, platform::kPageSetupMarginRight, "190"); });
    then([&](Window* dialog) {
        // 15 + 190 = 205 of 210 mm leaves 5 mm, under a quarter of the 180 mm measured before.
        EXPECT_LT(hookRects.back().width(), before.width() / 4);
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    ASSERT_TRUE(platform::pageSetupDialog(setup));
    // The margins of 15 mm and 190 mm come back as 1500 and 19000 hundredths.
    EXPECT_EQ(setup.margins, (Rect{1500, 1000, 19000, 1000}));
}

TEST_F(PageSetupDialog, APdfPathTooLongForTheSystemIsRefusedNotCut) {
    // 4109 characters in all.
    const std::string tooLong = "/tmp/" + std::string(4100, 'p') + ".pdf";
    then([&](Window* dialog) { // as a paste would put it there
        // Setting the text directly puts the whole path in the field without going through typing.
        platform::setWindowText(item(dialog, platform::kPageSetupPdfPath), tooLong.c_str());
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    then([&](Window* dialog) {
        EXPECT_EQ(platform::getFocus(), item(dialog, platform::kPageSetupPdfPath))
            << "OK is refused and the path is shown";
        typeInto(dialog, platform::kPageSetupPdfPath, "/tmp/short.pdf");
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    ASSERT_TRUE(platform::pageSetupDialog(setup));
    EXPECT_EQ(setup.job.pdfPath, "/tmp/short.pdf");
}

TEST_F(PageSetupDialog, ANegativeMarginFromTheCallerStartsAtZero) {
    // A negative left margin is shown as 0 and returned as 0, while the other margins are kept.
    setup.margins = {-500, 1000, 1000, 1000};
    then([](Window* dialog) {
        char text[16];
        platform::getWindowText(item(dialog, platform::kPageSetupMarginLeft), text, sizeof text);
        EXPECT_STREQ(text, "0");
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    ASSERT_TRUE(platform::pageSetupDialog(setup));
    EXPECT_EQ(setup.margins, (Rect{0, 1000, 1000, 1000}));
}

TEST_F(PageSetupDialog, EscapeReturnsFalseAndKeepsTheMargins) {
    setup.margins = {1000, 2000, 3000, 4000};
    then([](Window* dialog) { typeInto(dialog, platform::kPageSetupMarginLeft, "25"); });
    then([](Window* dialog) { headless::pressKey(dialog, platform::kKeyEscape); });
    // Escape returns false and leaves setup's margins as they were, even though 25 had been typed.
    EXPECT_FALSE(platform::pageSetupDialog(setup));
    EXPECT_EQ(setup.margins, (Rect{1000, 2000, 3000, 4000}));
    EXPECT_EQ(setup.job.destination.label, "") << "no job was chosen";
}

TEST_F(PageSetupDialog, PrintersComeBeforeThePdfFileWithTheirPapersAndMargins) {
    platform::DestinationInfo office;
    office.papers = {kLetter, kA4};
    office.hardMargins = {635, 635, 635, 635}; // a quarter inch all round
    // lab is given first and office second, with office's flag true; the destination list puts
    // office first.
    headless::setPrinters({{"lab", false, {}}, {"office", true, office}});
    setup.margins = {0, 0, 0, 0};
    then([](Window* dialog) {
        EXPECT_EQ(rows(dialog, platform::kPageSetupDestinations),
                  (std::vector<std::string>{"office", "lab", "Save as PDF"}));
        // The chosen printer's own papers are shown, in its order, with the first one selected.
        EXPECT_EQ(rows(dialog, platform::kPageSetupPapers),
                  (std::vector<std::string>{"Letter", "A4"}));
        EXPECT_FALSE(platform::isWindowVisible(item(dialog, platform::kPageSetupNoPrinter)));
        EXPECT_FALSE(platform::isWindowVisible(item(dialog, platform::kPageSetupPdfPath)));
        // A margin of 635 on each side adds up to 12.7 mm across and down. Since the caller's
        // margins are zero, the sample is Letter minus only these.
        EXPECT_NEAR(aspect(hookRects.back()), (215.9 - 12.7) / (279.4 - 12.7), 0.01)
            << "the printer's own margins are part of the sample's";
        // Row 2 is Save as PDF.
        pick(dialog, platform::kPageSetupDestinations, 2);
    });
    then([](Window* dialog) {
        // The PDF file offers its own list of papers, and Letter stays selected even though it is
        // not first.
        EXPECT_EQ(rows(dialog, platform::kPageSetupPapers),
                  (std::vector<std::string>{"A4", "A5", "A3", "Letter", "Legal"}));
        EXPECT_TRUE(platform::isWindowVisible(item(dialog, platform::kPageSetupPdfPath)));
        // Without printer margins, the sample is the whole Letter sheet.
        EXPECT_NEAR(aspect(hookRects.back()), 215.9 / 279.4, 0.01) << "Letter is kept";
        // The office printer is chosen again before confirming, so the job has its queue and no
        // PDF path.
        pick(dialog, platform::kPageSetupDestinations, 0);
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    ASSERT_TRUE(platform::pageSetupDialog(setup));
    EXPECT_EQ(setup.job.destination.queue, "office");
    EXPECT_EQ(setup.job.pdfPath, "");
    EXPECT_EQ(setup.job.paper, kLetter);
}

TEST_F(PageSetupDialog, WithoutPrintersItSaysSoAndOffersThePdfFile) {
    fs::remove_all(home / "Papers"); // a documents folder that is gone: the home folder
    then([](Window* dialog) {
        EXPECT_EQ(rows(dialog, platform::kPageSetupDestinations),
                  (std::vector<std::string>{"Save as PDF"}));
        EXPECT_TRUE(platform::isWindowVisible(item(dialog, platform::kPageSetupNoPrinter)));
        typeInto(dialog, platform::kPageSetupPdfPath, "/tmp/out.pdf");
        headless::pressKey(dialog, platform::kKeyTab);
    });
    then([](Window* dialog) {
        EXPECT_EQ(platform::getFocus(), item(dialog, platform::kPageSetupPapers))
            << "Tab leads on from the file's field";
        headless::pressKey(dialog, platform::kKeyReturn);
    });
    ASSERT_TRUE(platform::pageSetupDialog(setup));
    EXPECT_EQ(setup.job.pdfPath, "/tmp/out.pdf");

    // The dialog is run a second time on the same setup.
    then([this](Window* dialog) {
        char path[512];
        platform::getWindowText(item(dialog, platform::kPageSetupPdfPath), path, sizeof path);
        // The second run opens with the default path again, not the /tmp/out.pdf the first run
        // returned.
        EXPECT_EQ(path, (home / "Puzzle.pdf").string());
        headless::pressKey(dialog, platform::kKeyEscape);
    });
    EXPECT_FALSE(platform::pageSetupDialog(setup));
}

TEST_F(PageSetupDialog, TheOwnerIsDisabledWhileItRunsAndAQuitMessageEndsIt) {
    Window* seenDialog = nullptr;
    then([&](Window* dialog) {
        seenDialog = dialog;
        EXPECT_FALSE(platform::isWindowEnabled(owner));
        EXPECT_FALSE(platform::isWindowEnabled(frame));
        // This clicks on the frame while the dialog runs. ownerClicks stays 0 only if the click
        // never reaches ownerProc.
        headless::pressButton(frame, {100, 100});
        headless::releaseButton(frame, {100, 100});
    });
    then([](Window*) {
        EXPECT_EQ(ownerClicks, 0) << "the game takes no clicks under the dialog";
        // A quit message posted while the dialog runs ends it as a cancel.
        platform::postQuitMessage(7);
    });
    EXPECT_FALSE(platform::pageSetupDialog(setup));
    EXPECT_TRUE(platform::isWindowEnabled(owner));
    EXPECT_TRUE(platform::isWindowEnabled(frame));
    // The dialog window is destroyed before pageSetupDialog returns.
    EXPECT_FALSE(platform::isWindow(seenDialog));
    platform::Message m;
    // The quit message is posted again with its code, 7, so the program's own loop still sees it.
    ASSERT_TRUE(platform::peekMessage(m, true));
    EXPECT_EQ(m.message, platform::kMsgQuit) << "the quit message is left for the program";
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(PageSetupDialog, AnOwnerDestroyedMeanwhileEndsItAsACancel) {
    Window* seenDialog = nullptr;
    then([&](Window* dialog) {
        seenDialog = dialog;
        // Destroying the frame also takes its child, the owner, which ends the dialog as a cancel.
        platform::destroyWindow(frame);
    });
    EXPECT_FALSE(platform::pageSetupDialog(setup));
    EXPECT_FALSE(platform::isWindow(seenDialog));
    EXPECT_FALSE(platform::isWindow(owner));
}

} // namespace
