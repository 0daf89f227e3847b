// The floating elements over the running game: a menu panel and message dialogs hung under the
// game screen while the program runs on the headless backend, driven by scripted pointer input
// and read back from screenshots.
#include "compositor/dirty_grid.h"
#include "game/puzzle.h"
#include "ui/label_button.h"
#include "ui/menu_panel.h"
#include "ui/message_dialog.h"
#include "ui/router.h"

#include "tests/game/whole_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace headless = platform::headless;

constexpr std::uint32_t kAfterLoading = 3100; // the loading box stands 3000 ms
// The board holds still for a second once the loop runs, then scrambles for 3 to 5 s.
constexpr std::uint32_t kScrambling = 4500;

void pointerTo(int x, int y) {
    headless::movePointer(frame(), onFrame(x, y));
}
void pressAt(int x, int y) {
    headless::pressButton(frame(), onFrame(x, y));
}
void releaseAt(int x, int y) {
    headless::releaseButton(frame(), onFrame(x, y));
}
void closeAt(std::uint32_t time) {
    headless::at(time, [] { headless::requestClose(frame()); });
}

// A menu of one Scramble button at (50, 30) of the client: the button covers (64, 48) to
// (135, 72), the title bar (50, 30) to (150, 48).
std::shared_ptr<MenuPanel> menuAt(std::uint32_t time) {
    auto menu = std::make_shared<MenuPanel>();
    headless::at(time, [menu] {
        menu->create(rootWidget);
        menu->addButton(kButtonScramble);
        menu->layout();
        menu->move(50, 30);
    });
    return menu;
}

const LabelButton& scrambleButton(const MenuPanel& menu) {
    return *static_cast<const LabelButton*>(menu.findChild(kButtonScramble));
}

// The client point where the Scramble caption is inked most strongly.
platform::Point inkOfScramble() {
    const Image mask = imageView(*captionAtlas, (captionAtlas->width - 71) / 2, 0, 71, 24);
    platform::Point best{0, 0};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 71; ++x)
            if (getPixel(mask, x, y) > getPixel(mask, best.x, best.y)) best = {x, y};
    return {64 + best.x, 48 + best.y};
}

// The frame's pixels, read in client coordinates even after the program has ended.
struct Shot {
    headless::Screenshot pixels;
    platform::Point clientOrigin;
    std::uint32_t at(platform::Point client) const {
        return pixels.rgbAt(client.x + clientOrigin.x, client.y + clientOrigin.y);
    }
};

Shot shotNow() {
    return {headless::screenshot(frame()), onFrame(0, 0)};
}

using PanelsOverTheGame = WholeGame;

TEST_F(PanelsOverTheGame, AButtonTurnsGoldUnderThePointerAndWhiteAgainWhenItLeaves) {
    auto menu = menuAt(kAfterLoading);
    platform::Point ink{};
    Shot over, away;
    bool hoverOver = false, hoverAway = true;
    headless::at(3200, [&] {
        ink = inkOfScramble();
        pointerTo(100, 60);
    });
    headless::at(3300, [&] {
        hoverOver = scrambleButton(*menu).hover();
        over = shotNow();
        pointerTo(300, 350);
    });
    headless::at(3400, [&] {
        hoverAway = scrambleButton(*menu).hover();
        away = shotNow();
    });
    closeAt(3500);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    EXPECT_TRUE(hoverOver);
    EXPECT_FALSE(hoverAway);
    const std::uint32_t gold = over.at(ink), white = away.at(ink);
    EXPECT_GT(gold >> 16 & 0xFF, 200u) << std::hex << gold;
    EXPECT_LT(gold & 0xFF, 100u) << std::hex << gold;
    for (int shift : {16, 8, 0})
        EXPECT_GT(white >> shift & 0xFF, 200u) << std::hex << white;
}

TEST_F(PanelsOverTheGame, ADragMovesThePanelExactlyAndRepaintsWhereItWasAndWhereItGoes) {
    auto menu = menuAt(kAfterLoading);
    WidgetPoint afterDrag{};
    Shot dragged, redrawn;
    headless::at(3200, [] { pressAt(100, 35); });
    headless::at(3250, [] { pointerTo(107, 32); });
    headless::at(3300, [] { releaseAt(107, 32); });
    headless::at(3400, [&] {
        afterDrag = menu->getPosition();
        dragged = shotNow();
        setAllDirty(); // the next pass draws everything afresh
    });
    headless::at(3500, [&] { redrawn = shotNow(); });
    closeAt(3600);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    EXPECT_EQ(afterDrag, (WidgetPoint{57, 27}));
    // What the passes during the drag left on screen is what a whole repaint draws: nothing of
    // the panel or its shadows stayed behind, and nothing of them is missing.
    ASSERT_EQ(dragged.pixels.pixels.size(), redrawn.pixels.pixels.size());
    EXPECT_TRUE(dragged.pixels.pixels == redrawn.pixels.pixels);
}

TEST_F(PanelsOverTheGame, AReleaseOutsideTheWindowSetsTheDraggedPanelDown) {
    auto menu = menuAt(kAfterLoading);
    WidgetPoint afterRelease{}, later{};
    platform::Point pressed{};
    bool capturedWhileLifted = false, capturedAfter = true;
    headless::at(3200, [&] {
        pressed = onFrame(100, 35);
        pressAt(100, 35);
    });
    headless::at(3250, [&] {
        capturedWhileLifted = headless::mouseCaptured();
        // Far above and to the left of the window.
        headless::movePointer(frame(), {-40, -60});
    });
    headless::at(3300, [] { headless::releaseButton(frame(), {-40, -60}); });
    headless::at(3350, [&] {
        afterRelease = menu->getPosition();
        capturedAfter = headless::mouseCaptured() || captureWidget != nullptr;
        pointerTo(300, 300);
    });
    headless::at(3400, [&] { later = menu->getPosition(); });
    closeAt(3500);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    EXPECT_TRUE(capturedWhileLifted);
    EXPECT_EQ(afterRelease, (WidgetPoint{50 - 40 - pressed.x, 30 - 60 - pressed.y}));
    EXPECT_FALSE(capturedAfter);
    EXPECT_EQ(later, afterRelease); // the pointer no longer drags it
}

TEST_F(PanelsOverTheGame, BehindAnOpenMessageNothingHearsThePointerAndTheBoardPlaysOn) {
    auto menu = menuAt(kAfterLoading);
    MessageDialog dialog;
    Cells whenOpened{}, aWhileLater{};
    bool litBehind = true, frontAfterPress = false, captureAfterOk = true;
    int result = -1;
    headless::at(kScrambling, [&] {
        whenOpened = cellsOf(*puzzleBoard());
        result = dialog.run(rootWidget, "Hello there.", 300, 200);
        captureAfterOk = captureWidget != nullptr;
    });
    headless::at(kScrambling + 100, [] { pointerTo(100, 60); }); // over Scramble, behind
    headless::at(kScrambling + 200, [&] {
        litBehind = scrambleButton(*menu).hover();
        pressAt(100, 60);
    });
    headless::at(kScrambling + 300, [&] {
        frontAfterPress = rootWidget->firstChild() == &dialog; // the menu was not raised
        aWhileLater = cellsOf(*puzzleBoard());
        pointerTo(150 + 140, 100 + 176); // over OK
    });
    headless::at(kScrambling + 400, [] { pressAt(150 + 140, 100 + 176); });
    closeAt(kScrambling + 600);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    EXPECT_FALSE(litBehind);
    EXPECT_TRUE(frontAfterPress);
    EXPECT_NE(aWhileLater, whenOpened) << "the scramble stood still under the message";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(captureAfterOk);
}

TEST_F(PanelsOverTheGame, ALongMessageCrawlsUpOutOfItsBoxAndComesBackFromTheBottom) {
    std::string text;
    for (int line = 1; line <= 12; ++line)
        text += "This is line " + std::to_string(line) + " of a message that goes on. ";
    MessageDialog dialog;
    std::vector<int> offsets;
    Shot early, moved;
    headless::at(kAfterLoading, [&] {
        headless::onEveryStep([&] {
            if (dialog.parent() && (offsets.empty() || offsets.back() != dialog.textBox().offset()))
                offsets.push_back(dialog.textBox().offset());
        });
        dialog.run(rootWidget, text.c_str(), 300, 200);
    });
    headless::at(kAfterLoading + 500, [&] { early = shotNow(); });
    headless::at(kAfterLoading + 4000, [&] { moved = shotNow(); });
    closeAt(kAfterLoading + 60000);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    const int boxHeight = dialog.textRect().height();
    ASSERT_GT(dialog.textBox().textHeight(), boxHeight) << "the text fits: make it longer";
    ASSERT_FALSE(offsets.empty());
    // Up one pixel at a time until the text has left the box, in again from its bottom edge,
    // and back up to the top.
    const int textHeight = dialog.textBox().textHeight();
    int jumps = 0;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        const bool wrapped = offsets[i - 1] == -textHeight && offsets[i] == boxHeight;
        jumps += wrapped;
        ASSERT_TRUE(wrapped || offsets[i] == offsets[i - 1] - 1)
            << offsets[i - 1] << " then " << offsets[i] << " at " << i;
    }
    EXPECT_GE(jumps, 1);
    const auto firstJump = std::find(offsets.begin(), offsets.end(), boxHeight);
    EXPECT_NE(std::find(firstJump, offsets.end(), 0), offsets.end());
    // On screen the text box changed between two moments of the crawl.
    int changed = 0;
    for (int y = 130; y < 250; ++y)
        for (int x = 180; x < 420; ++x)
            changed += early.at({x, y}) != moved.at({x, y});
    EXPECT_GT(changed, 100);
}

} // namespace
