// The skinned frame window and the loading box, in whole runs of the program and on their own,
// on the headless backend with virtual time.
#include "app/frame_window.h"
#include "app/loading_box.h"
#include "app/startup.h"

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace headless = platform::headless;

namespace {

// The resource id of the skin bitmap, which the test loads itself rather than through the frame.
constexpr int kSkinId = 101;
// Skin pixels of this colour are cut out of the window's shape.
constexpr std::uint32_t kMagenta = 0xFF00FF;

// The skin's pixels as 0xRRGGBB, read independently of the frame's own code.
class Skin {
  public:
    Skin()
        : bitmap_(platform::loadBitmapResource(kSkinId)), info_(platform::getBitmapInfo(bitmap_)) {}
    ~Skin() { platform::deleteBitmap(bitmap_); }
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
    platform::Bitmap* bitmap() const { return bitmap_; }
    // The bitmap rows are bottom-up, 3 bytes per pixel in blue, green, red order, so row y is read
    // at height − 1 − y and the bytes are put back together as 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = info_.bits + (info_.height - 1 - y) * info_.rowBytes + x * 3;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

  private:
    platform::Bitmap* bitmap_;
    platform::BitmapInfo info_;
};

struct Corner {
    platform::Rect area; // in the skin
    bool right, bottom;  // placed against the window's right or bottom edge
};
// The skin's four corner tiles, top-left, top-right, bottom-left, bottom-right; the top-right tile
// is 44 wide, so in a 600-wide window it covers x 556 to 599.
const Corner kCorners[] = {
    {{0, 16, 20, 45}, false, false},
    {{28, 16, 72, 45}, true, false},
    {{0, 45, 25, 70}, false, true},
    {{47, 45, 72, 70}, true, true},
};

// Whether the skin puts window pixel (x, y) outside the window.
bool skinCutsOut(const Skin& skin, int width, int height, int x, int y) {
    // A pixel is cut out only if it lies in a placed corner tile and the matching skin pixel is
    // magenta; pixels outside all four tiles always stay in the shape.
    for (const Corner& c : kCorners) {
        const int left = c.right ? width - c.area.width() : 0;
        const int top = c.bottom ? height - c.area.height() : 0;
        const platform::Rect placed{left, top, left + c.area.width(), top + c.area.height()};
        if (placed.contains(x, y) &&
            skin.at(c.area.left + x - left, c.area.top + y - top) == kMagenta)
            return true;
    }
    return false;
}

bool sameAsSkin(const headless::Screenshot& shot, int x, int y, const Skin& skin, int skinX,
                int skinY) {
    // Compares a 16 × 16 block, the size of a caption button's image.
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            if (shot.rgbAt(x + dx, y + dy) != skin.at(skinX + dx, skinY + dy)) return false;
    return true;
}

class FrameRun : public testing::Test {
  protected:
    // Each test runs the whole program through WinMain on the headless display with the clock at
    // 0; callbacks scheduled with headless::at run at those virtual times, and a close request
    // ends the run.
    void SetUp() override {
        // A 600 x 400 client, and a picture the game screen's first game can cut up.
        title_.writeSettings("name=Frame title\nimage_w=150\nimage_h=150\nimage=chelsea.png\n"
                             "scr_cx=3\nscr_cy=2\nscr_blank_x=2\nscr_blank_y=1\n");
        std::filesystem::copy_file(PUZZLE_SOURCE_DIR "/tests/titles/minimal/chelsea.png",
                                   "chelsea.png");
        headless::setDisplay({1400, 1100}, {100, 50, 1380, 1074});
        headless::setClock(0);
    }
    static platform::Window* frame() { return platform::getParent(clientWindow()); }
    static int frameWidth() { return platform::getWindowRect(frame()).width(); }
    // Points 8 pixels into each caption button, whose left edges are 43 and 25 pixels from the
    // frame's right edge; y 15 lies within both buttons.
    static platform::Point minimizeButton() { return {frameWidth() - 43 + 8, 15}; }
    static platform::Point closeButton() { return {frameWidth() - 25 + 8, 15}; }
    // clientWindow may be null once the program has torn down, so it is checked before isWindow.
    static bool frameOpen() { return clientWindow() && platform::isWindow(clientWindow()); }

    TitleFolder title_;
    Skin skin_;
};

TEST_F(FrameRun, TheShapeLeavesOutExactlyTheMagentaPixelsOfTheFourCorners) {
    headless::WindowState state;
    // At virtual time 3100 ms the frame's shape is captured, then the frame is asked to close so
    // WinMain returns.
    headless::at(3100, [&] {
        state = headless::windowState(frame());
        headless::requestClose(frame());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    ASSERT_TRUE(state.shaped);
    const int width = state.screenRect.width(), height = state.screenRect.height();
    int cutOut = 0;
    // Every window pixel is checked, and the first mismatch stops the test with its coordinates.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool outside = skinCutsOut(skin_, width, height, x, y);
            cutOut += outside;
            ASSERT_EQ(state.shape.contains(x, y), !outside) << "pixel " << x << ", " << y;
        }
    // At least 41 pixels must be cut out across the four corners.
    EXPECT_GT(cutOut, 4 * 10); // every corner is rounded by several pixels
    // The shape's bounds are the whole window, so nothing beyond the corners is trimmed from its
    // edges.
    EXPECT_EQ(state.shape.bounds(), (platform::Rect{0, 0, width, height}));
}

TEST_F(FrameRun, TheCaptionShowsTheBandTheTitleWithItsShadowAndTheIcon) {
    std::filesystem::copy_file(PUZZLE_SOURCE_DIR "/titles/sample/app.ico", "app.ico");
    headless::Screenshot shot;
    headless::at(3100, [&] {
        shot = headless::screenshot(frame());
        headless::requestClose(frame());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    const int width = shot.width;
    // The ends are copied, the middle stretched from its 8 columns.
    EXPECT_EQ(shot.rgbAt(2, 27), skin_.at(2, 16 + 27));
    EXPECT_EQ(shot.rgbAt(width - 2, 27), skin_.at(70, 16 + 27));
    const int middle = width / 2;
    // Skin columns 20 to 27 are stretched over width − 64 window columns, the ends being 20 and 44
    // wide. For width 600, middle 300: (280.5) × 8 / 536 ≈ 4.19, so skin column 24.
    EXPECT_EQ(shot.rgbAt(middle, 2),
              skin_.at(20 + int((middle - 20 + 0.5) * 8 / (width - 64)), 18));
    // The title is white over a black copy one pixel right and down: the shadow's left and
    // bottom edges stick out, and it (or the text itself) lies under every white pixel.
    const auto isNeutral = [&](int x, int y) {
        const std::uint32_t c = shot.rgbAt(x, y);
        return (c >> 16) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
    };
    // The boxes start inverted (left at width, right at 0) so the first pixel of each colour sets
    // them; they then grow into the bounding box of the white and black pixels.
    platform::Rect white{width, 29, 0, 0}, black{width, 29, 0, 0};
    int whitePixels = 0, unshadowed = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 30; x < width - 50; ++x) {
            const std::uint32_t c = shot.rgbAt(x, y);
            platform::Rect* box = c == 0xFFFFFF ? &white : c == 0 ? &black : nullptr;
            if (!box) continue;
            *box = {std::min(box->left, x), std::min(box->top, y), std::max(box->right, x),
                    std::max(box->bottom, y)};
            if (c == 0xFFFFFF) {
                ++whitePixels;
                // Each white pixel needs a neutral pixel one right and one down: the shadow, or
                // more of the white text.
                unshadowed += !isNeutral(x + 1, y + 1);
            }
        }
    EXPECT_GT(whitePixels, 20);
    EXPECT_GE(white.left, 35);
    EXPECT_LE(white.left, 37);
    EXPECT_EQ(black.left, white.left + 1);
    EXPECT_EQ(black.bottom, white.bottom + 1);
    EXPECT_EQ(unshadowed, 0);
    // The icon covers the band at (7, 6), 16 x 16.
    int iconPixels = 0;
    // At least 64 of the 256 pixels under the icon must differ from the band, while columns 6 and
    // 23, just outside it, match the band.
    for (int y = 6; y < 22; ++y)
        for (int x = 7; x < 23; ++x)
            iconPixels += shot.rgbAt(x, y) != skin_.at(x, 16 + y);
    EXPECT_GT(iconPixels, 64);
    EXPECT_EQ(shot.rgbAt(6, 10), skin_.at(6, 26));
    EXPECT_EQ(shot.rgbAt(23, 10), skin_.at(23, 26));
}

TEST_F(FrameRun, CaptionButtonsLightUpUnderThePointerAndActOnlyOnReleaseInside) {
    // The hover image differs from the normal one, or the screenshots could not tell them apart.
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            differing += skin_.at(29 + x, y) != skin_.at(29 + x, 23 + y);
    ASSERT_GT(differing, 0);
    headless::Screenshot overMinimize, afterLeaving;
    // capturedAfter starts true so the check fails if its callback never runs.
    bool capturedOver = false, capturedAfter = true, minimized = false, openAfterOutside = false;
    std::uint32_t closedBy = 0;
    const platform::Point away{300, 15};
    headless::at(3100, [&] { headless::movePointer(frame(), minimizeButton()); });
    headless::at(3200, [&] {
        overMinimize = headless::screenshot(frame());
        capturedOver = headless::mouseCaptured();
        headless::movePointer(frame(), away);
    });
    headless::at(3300, [&] {
        afterLeaving = headless::screenshot(frame());
        capturedAfter = headless::mouseCaptured();
        // Pressed on close, released elsewhere: nothing happens.
        headless::movePointer(frame(), closeButton());
        headless::pressButton(frame(), closeButton());
    });
    // Releasing away from the close button must leave the frame open, which is checked at 3500.
    headless::at(3400, [&] { headless::releaseButton(frame(), away); });
    headless::at(3500, [&] {
        openAfterOutside = frameOpen();
        headless::movePointer(frame(), minimizeButton());
    });
    headless::at(3550, [&] {
        headless::pressButton(frame(), minimizeButton());
        headless::releaseButton(frame(), minimizeButton());
    });
    // The frame is restored, then pressed on close here and released on it at 3700; closedBy
    // records that time, and WinMain must return within 100 virtual ms of it.
    headless::at(3600, [&] {
        minimized = headless::windowState(frame()).minimized;
        platform::showWindow(frame(), platform::kShowNormal);
        headless::movePointer(frame(), closeButton());
        headless::pressButton(frame(), closeButton());
    });
    headless::at(3700, [&] {
        closedBy = headless::now();
        headless::releaseButton(frame(), closeButton());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    // The minimize button is drawn 43 pixels from the right edge at y 7.
    const int x = overMinimize.width - 43;
    EXPECT_TRUE(sameAsSkin(overMinimize, x, 7, skin_, 29, 0));
    EXPECT_TRUE(capturedOver);
    EXPECT_TRUE(sameAsSkin(afterLeaving, x, 7, skin_, 29, 23));
    EXPECT_FALSE(capturedAfter);
    EXPECT_TRUE(openAfterOutside);
    EXPECT_TRUE(minimized);
    EXPECT_FALSE(frameOpen());
    EXPECT_GE(headless::now(), closedBy);
    EXPECT_LT(headless::now(), closedBy + 100);
}

// The frame on its own, with a hook that records what it sees and a child standing in for
// the client window.
struct Seen {
    // Every message the hook sees, in order.
    std::vector<std::uint32_t> frameMessages;
    // Destroy events of the frame and the child, in the order they arrived.
    std::vector<std::string> order;
};
Seen seen;

platform::LResult recordingHook(platform::Window*, std::uint32_t message, platform::WParam,
                                platform::LParam) {
    seen.frameMessages.push_back(message);
    if (message == platform::kMsgDestroy) seen.order.push_back("frame destroyed");
    return 0;
}

platform::LResult childProc(platform::Window* child, std::uint32_t message, platform::WParam w,
                            platform::LParam l) {
    if (message == platform::kMsgDestroy) {
        // Records whether the frame still had a shape region when its child was destroyed.
        const bool shaped = platform::getWindowRegion(platform::getParent(child)) != nullptr;
        seen.order.push_back(shaped ? "child destroyed, frame shaped" : "child destroyed");
    }
    return platform::defWindowProc(child, message, w, l);
}

// The frame is built without the rest of the program; a 600 × 429 frame gives client area {0, 29,
// 600, 429}, a 29-pixel caption with no other border.
TEST(FrameWindow, CloseCommandDestroysFrameThenChildAndEndsTheQueue) {
    seen = {};
    headless::setDisplay({1400, 1100}, {0, 0, 1400, 1100});
    registerButtonClass(nullptr, platform::rgb(0, 0, 0));
    const Skin skin;
    platform::Window* frame =
        createFrameWindow(nullptr, "FrameTestClass", "t", {100, 100, 700, 529}, skin.bitmap(),
                          nullptr, recordingHook);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(seen.frameMessages.front(), platform::kMsgCreate); // the hook sees even creation
    EXPECT_EQ(frameClientRect(frame), (platform::Rect{0, 29, 600, 429}));
    platform::registerClass({"FrameTestChild", childProc, nullptr, std::nullopt});
    platform::createWindow("FrameTestChild", "", platform::kStyleChild | platform::kStyleVisible,
                           frameClientRect(frame), frame, 105, nullptr);

    // The frame still exists after the send; the loop then dispatches until the queue ends,
    // failing if it needs 1000 dispatches.
    platform::sendMessage(frame, platform::kMsgCommand, 102, 0);
    EXPECT_TRUE(platform::isWindow(frame)); // the close is posted, not done at once
    platform::Message message;
    int dispatched = 0;
    while (platform::getMessage(message)) {
        platform::dispatchMessage(message);
        ASSERT_LT(++dispatched, 1000);
    }
    EXPECT_FALSE(platform::isWindow(frame));
    // The frame's destroy comes before the child's, and by the child's destroy the frame has no
    // shape region left.
    EXPECT_EQ(seen.order, (std::vector<std::string>{"frame destroyed", "child destroyed"}));
    releaseButtonFont();
}

// The loading box, shown and closed on the virtual clock.
struct LoadingCase {
    // buildMs is the virtual time spent between showing and closing the box; expectedSleeps are
    // the sleeps closeLoadingBox must add.
    std::uint32_t buildMs;
    bool withIcon;
    std::vector<std::uint32_t> expectedSleeps;
};

// Inside the box's frame and left of the text.
int nonGreyInIconArea(const headless::Screenshot& shot) {
    int count = 0;
    for (int y = 4; y < shot.height - 4; ++y)
        for (int x = 4; x < shot.width / 5; ++x)
            count += shot.rgbAt(x, y) != 0xE0E0E0;
    return count;
}

TEST(LoadingBox, StaysUpThreeSecondsAndShowsTheIconOnlyWhenThereIsOne) {
    // The box stays at least 3000 ms: built in 1200 ms it sleeps 1800 more, built in 4000 ms it
    // sleeps none, built at once it sleeps the full 3000.
    const LoadingCase cases[] = {
        {1200, true, {1800}},
        {4000, false, {}},
        {0, false, {3000}},
    };
    for (const LoadingCase& c : cases) {
        TitleFolder title;
        if (c.withIcon)
            std::filesystem::copy_file(PUZZLE_SOURCE_DIR "/titles/sample/app.ico", "app.ico");
        headless::setDisplay({1400, 1100}, {0, 0, 1400, 1100});
        // Starting at 10000 makes the end time 10000 plus the larger of buildMs and 3000.
        headless::setClock(10000);
        platform::Window* box = showLoadingBox(nullptr, nullptr, 112, 1000);
        ASSERT_NE(box, nullptr);
        platform::updateWindow(box);
        const headless::Screenshot shot = headless::screenshot(box);
        if (c.buildMs) platform::sleepMs(c.buildMs);
        // Sleeps recorded before the close are skipped, so only those closeLoadingBox adds are
        // compared.
        const std::size_t built = headless::sleeps().size();
        closeLoadingBox(box);

        const auto& sleeps = headless::sleeps();
        EXPECT_EQ(std::vector<std::uint32_t>(sleeps.begin() + std::ptrdiff_t(built), sleeps.end()),
                  c.expectedSleeps)
            << "built in " << c.buildMs;
        EXPECT_FALSE(platform::isWindow(box));
        EXPECT_EQ(headless::now(), 10000 + std::max<std::uint32_t>(c.buildMs, 3000));
        // The grey box, with the icon's pixels left of the text when there is an icon.
        EXPECT_EQ(shot.rgbAt(shot.width - 10, shot.height / 2), 0xE0E0E0u);
        // The icon counts as drawn when more than 50 pixels in the box's left fifth are not grey.
        EXPECT_EQ(nonGreyInIconArea(shot) > 50, c.withIcon);
    }
}

} // namespace
