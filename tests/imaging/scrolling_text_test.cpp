// The scrolling text box on the headless clock: still text, centring, and the crawl of a text
// taller than its box with its pauses and its wrap from the top back to the bottom.
#include "imaging/scrolling_text.h"
#include "platform/gdi.h"
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace headless = platform::headless;
using platform::Rect;

// A box that notes every repaint it is asked for.
class NotingBox : public ScrollingText {
  public:
    std::vector<Rect> repaints;
    std::vector<void*> owners;

  protected:
    void onScrolled(const Rect& rect, void* owner) override {
        repaints.push_back(rect);
        owners.push_back(owner);
    }
};

constexpr const char* kThreeLines = "One\nTwo\nThree";

// A 200 x 120 canvas with a font whose lines are 20 pixels apart selected, drawing white.
class ScrollingTextTest : public testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        font = platform::createFont({20, 400, false, platform::kFamilySwiss, "Arial"});
        dc = platform::createMemoryDc();
        bitmap = platform::createDibSection(200, 120, &bits);
        previousBitmap = platform::selectBitmap(dc, bitmap);
        previousFont = platform::selectFont(dc, font);
        platform::setTextColour(dc, platform::rgb(255, 255, 255));
    }
    void TearDown() override {
        platform::selectFont(dc, previousFont);
        platform::selectBitmap(dc, previousBitmap);
        platform::deleteBitmap(bitmap);
        platform::deleteDc(dc);
        platform::deleteFont(font);
    }
    void clearCanvas() const { std::fill(bits, bits + 200 * 3 * 120, 0); }
    // The topmost and bottommost canvas rows with ink, or (-1, -1).
    std::pair<int, int> inkedRows() const {
        int top = -1, bottom = -1;
        for (int y = 0; y < 120; ++y) {
            const std::uint8_t* row = bits + (119 - y) * 600; // bottom-up
            if (std::any_of(row, row + 600, [](std::uint8_t b) { return b != 0; })) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
        return {top, bottom};
    }

    platform::Font* font = nullptr;
    platform::Font* previousFont = nullptr;
    platform::Dc* dc = nullptr;
    platform::Bitmap* bitmap = nullptr;
    platform::Bitmap* previousBitmap = nullptr;
    std::uint8_t* bits = nullptr;
};

TEST_F(ScrollingTextTest, ATextTallerThanItsBoxWaitsThenCrawlsUpWrapsAroundAndWaitsAgain) {
    NotingBox box;
    int owner = 0;
    headless::setClock(5000);
    box.setText(dc, kThreeLines, {10, 20, 190, 70}, &owner); // 50 high
    ASSERT_EQ(box.textHeight(), 60);

    // Still for a second: the pause is over only after more than 1000 ms.
    headless::setClock(6000);
    box.tick();
    EXPECT_FALSE(box.isScrolling());
    headless::setClock(6001);
    box.tick();
    EXPECT_TRUE(box.isScrolling());
    EXPECT_TRUE(box.repaints.empty()); // starting to move repaints nothing yet

    // One pixel every second tick, up past -60, then in again from the bottom edge at 50 and
    // up to the top: 111 moves in 221 ticks, each asking for the box to be repainted.
    std::vector<int> offsets;
    int ticks = 0;
    while (box.isScrolling() && ticks < 1000) {
        const std::size_t before = box.repaints.size();
        box.tick();
        ++ticks;
        if (box.repaints.size() != before) offsets.push_back(box.offset());
    }
    EXPECT_EQ(ticks, 221);
    ASSERT_EQ(offsets.size(), 111u);
    EXPECT_EQ(offsets.front(), -1);
    EXPECT_EQ(offsets[59], -60);
    EXPECT_EQ(offsets[60], 50);
    EXPECT_EQ(offsets.back(), 0);
    EXPECT_EQ(box.repaints.back(), (Rect{10, 20, 190, 70}));
    EXPECT_EQ(box.owners.back(), &owner);

    // Back at the top it waits a second again, asking for nothing meanwhile.
    const std::size_t repaints = box.repaints.size();
    for (int i = 0; i < 30; ++i)
        box.tick();
    EXPECT_EQ(box.repaints.size(), repaints);
    EXPECT_EQ(box.offset(), 0);
    headless::setClock(7002);
    box.tick();
    EXPECT_TRUE(box.isScrolling());
}

TEST_F(ScrollingTextTest, TextThatFitsNeverMovesAndIsCentredOnlyWhenShorterThanItsBox) {
    NotingBox exact, roomy;
    exact.setText(dc, kThreeLines, {0, 20, 200, 80}, nullptr);  // as tall as the text
    roomy.setText(dc, kThreeLines, {0, 20, 200, 100}, nullptr); // 20 pixels to spare
    headless::setClock(100000);
    for (int i = 0; i < 10; ++i) {
        exact.tick();
        roomy.tick();
    }
    EXPECT_FALSE(exact.isScrolling());
    EXPECT_FALSE(roomy.isScrolling());
    EXPECT_TRUE(exact.repaints.empty());

    clearCanvas();
    exact.paint(dc, 0, 0);
    const int exactTop = inkedRows().first;
    clearCanvas();
    roomy.paint(dc, 0, 0);
    EXPECT_EQ(inkedRows().first, exactTop + 10);
}

TEST_F(ScrollingTextTest, MovedTextIsClippedToItsBox) {
    NotingBox box;
    headless::setClock(0);
    box.setText(dc, kThreeLines, {0, 40, 200, 90}, nullptr);
    headless::setClock(1001);
    box.tick();
    for (int i = 0; i < 2 * 25; ++i) // 25 pixels up
        box.tick();
    ASSERT_EQ(box.offset(), -25);
    clearCanvas();
    box.paint(dc, 0, 0);
    const auto [top, bottom] = inkedRows();
    EXPECT_GE(top, 40);
    EXPECT_LT(bottom, 90);
    EXPECT_GE(top, 0);
}

} // namespace
