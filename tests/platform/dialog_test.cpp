// Dialogs built from the program's DIALOG resources.
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace headless = platform::headless;
using platform::LParam;
using platform::LResult;
using platform::Window;
using platform::WParam;

namespace {

// Resource number of the DIALOG template the first test loads; a number with no template, such as
// 9999 below, makes createDialog return null.
constexpr int kLoadingTemplate = 112;
// Read back from a 24-bit screenshot, these components appear as 0xFAC8D2, the value the first
// test compares against.
constexpr platform::ColourRef kPink = platform::rgb(250, 200, 210);

// Global, because pinkDialog is a plain function with no context pointer; each test that counts
// must reset it first.
struct DialogLog {
    int initDialogs = 0;
    LParam initParam = 0;
    int destroys = 0;
    // Created by the test and returned for every colour message, so it must outlive the dialog; it
    // is deleted only after destroyWindow.
    platform::Brush* brush = nullptr;
};
DialogLog dialogLog;

LResult pinkDialog(Window*, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case platform::kMsgInitDialog:
        ++dialogLog.initDialogs;
        dialogLog.initParam = lParam;
        return 1;
    case platform::kMsgCtlColorDialog:
    case platform::kMsgCtlColorStatic:
        // For colour messages wParam carries the control's device context; the returned brush
        // fills the background, which the screenshot check below relies on.
        platform::setBackgroundColour(reinterpret_cast<platform::Dc*>(wParam), kPink);
        return reinterpret_cast<LResult>(dialogLog.brush);
    case platform::kMsgDestroy:
        ++dialogLog.destroys;
        return 0;
    default:
        return 0;
    }
}

// Removes and dispatches queued messages until none is left, so pending paints reach the dialog
// before the screenshot is taken.
void paintAll() {
    platform::Message m;
    while (platform::peekMessage(m, true))
        platform::dispatchMessage(m);
}

TEST(Dialog, TheLoadingTemplateMakesACentredBoxWithItsControls) {
    // A 1024 x 768 work area at the origin makes centring checkable: a centred box has left +
    // right close to 1024.
    headless::setDisplay({1024, 768}, {0, 0, 1024, 768});
    dialogLog = {};
    dialogLog.brush = platform::createSolidBrush(kPink);
    // The 42 must come back as lParam of the init message.
    Window* dialog = platform::createDialog(kLoadingTemplate, nullptr, pinkDialog, 42);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogLog.initDialogs, 1);
    EXPECT_EQ(dialogLog.initParam, 42);

    const platform::Rect box = platform::getWindowRect(dialog);
    EXPECT_NEAR(box.left + box.right, 1024, 1); // centred in the work area
    EXPECT_NEAR(box.top + box.bottom, 768, 1);
    EXPECT_GT(box.width(), 156); // dialog units are wider than pixels
    Window* icon = platform::getDialogItem(dialog, 1000);
    Window* text = platform::getDialogItem(dialog, -1);
    ASSERT_TRUE(icon && text);
    char caption[32];
    platform::getWindowText(text, caption, sizeof caption);
    EXPECT_STREQ(caption, "Loading...");
    EXPECT_EQ(headless::windowState(dialog).title, ""); // the template names no caption
    EXPECT_LT(platform::getWindowRect(icon).left, platform::getWindowRect(text).left);

    paintAll();
    const auto shot = headless::screenshot(dialog);
    const platform::Rect textRect = platform::getWindowRect(text);
    int inked = 0;
    // Screenshot coordinates start at the dialog's top-left corner, hence the subtraction of
    // box.left and box.top.
    for (int y = textRect.top; y < textRect.bottom; ++y)
        for (int x = textRect.left; x < textRect.right; ++x)
            inked += shot.rgbAt(x - box.left, y - box.top) != 0xFAC8D2u;
    EXPECT_GT(inked, 20) << "the text was drawn";
    EXPECT_EQ(shot.rgbAt(box.width() / 2, box.height() - 5), 0xFAC8D2u)
        << "the brush filled the box";

    platform::destroyWindow(dialog);
    EXPECT_EQ(dialogLog.destroys, 1);
    platform::deleteBrush(dialogLog.brush);
}

TEST(Dialog, AnUnknownTemplateMakesNoDialog) {
    EXPECT_EQ(platform::createDialog(9999, nullptr, pinkDialog, 0), nullptr);
}

} // namespace

namespace {

// Unlike the template above, this text names a caption, and it becomes the title.
TEST(Dialog, ATemplatesCaptionIsTheWindowsTitle) {
    Window* dialog = platform::createDialogFromText(
        "dialog popup visible\nsize 60 20\ncaption \"Page Setup\"\n", nullptr, pinkDialog, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(headless::windowState(dialog).title, "Page Setup");
    platform::destroyWindow(dialog);
}

} // namespace
