// Keyboard play in whole runs of the program: the arrows press the tile beside the gap, Return
// and Escape close a message, and the shortcuts press the menu's buttons.
#include "tests/game/board_fixture.h"
#include "tests/game/whole_game.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace headless = platform::headless;
using platform::WParam;

void press(WParam key, bool control = false) {
    headless::pressKey(frame(), key, false, control);
}

PuzzleBoard& liveBoard() {
    return *puzzleBoard();
}

bool playingAtRest() {
    const PuzzleBoard* board = puzzleBoard();
    return board && board->phase() == BoardPhase::Playing && !board->anyMoving() && !openMessage();
}

int gapOf(const Cells& cells) {
    return int(std::find(cells.begin(), cells.end(), -1) - cells.begin());
}

// The tiles laid out by hand on the live board, in reverse order around the gap at the given
// cell: solvable, and far enough from home that no single slide solves it.
void layBoardWithGapAt(int gap) {
    PuzzleBoard& board = liveBoard();
    Cells wanted{};
    int home = 7;
    for (int cell = 0; cell < 9; ++cell)
        wanted[cell] = cell == gap ? -1 : home--;
    for (int cell = 0; cell < 9; ++cell) {
        if (wanted[cell] < 0 || cellsOf(board)[cell] == wanted[cell]) continue;
        if (cellsOf(board)[cell] >= 0) BoardBuilder::moveTile(board, cell, gapOf(cellsOf(board)));
        const Cells now = cellsOf(board);
        const int holder = int(std::find(now.begin(), now.end(), wanted[cell]) - now.begin());
        BoardBuilder::moveTile(board, holder, cell);
    }
}

// The board after the tile in cell from slid into the gap.
Cells slid(Cells cells, int from) {
    std::swap(cells[gapOf(cells)], cells[from]);
    return cells;
}

// Steps run one after another from the program's own loop, each once its condition holds and
// at least its delay after the step before it.
class Script {
  public:
    Script& then(std::function<bool()> ready, std::function<void()> action,
                 std::uint32_t delayMs = 100) {
        steps_->push_back({std::move(ready), std::move(action), delayMs});
        return *this;
    }
    Script& then(std::function<void()> action, std::uint32_t delayMs = 100) {
        return then([] { return true; }, std::move(action), delayMs);
    }
    void start() {
        auto steps = steps_;
        auto last = std::make_shared<std::uint32_t>(0);
        headless::onEveryStep([steps, last] {
            if (steps->empty()) return;
            Step& step = steps->front();
            if (headless::now() < *last + step.delayMs || !step.ready()) return;
            *last = headless::now();
            const std::function<void()> action = std::move(step.action);
            steps->pop_front();
            action();
        });
    }

  private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
        std::uint32_t delayMs;
    };
    std::shared_ptr<std::deque<Step>> steps_ = std::make_shared<std::deque<Step>>();
};

class Keyboard : public WholeGame {
  protected:
    // Runs the program until the script's last step closes it (or a late close, should the
    // script stall); true when that last step was reached.
    bool run(Script& script) {
        bool closedByScript = false;
        script.then([&closedByScript] {
            closedByScript = true;
            headless::requestClose(frame());
        });
        script.start();
        headless::at(kLateCloseMs, [] { headless::requestClose(frame()); });
        EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);
        EXPECT_LT(headless::now(), kLateCloseMs) << "the script stalled";
        return closedByScript;
    }
    static constexpr std::uint32_t kLateCloseMs = 120000;
};

TEST_F(Keyboard, EachArrowSlidesTheTileOnTheGapsFarSideIntoItOrNothingAtAnEdge) {
    struct Case {
        int gap;
        WParam arrow;
        int slides; // the cell whose tile moves into the gap; -1 none
    };
    const Case cases[] = {
        // The gap in the top left corner: only tiles right of and below it can come.
        {0, platform::kKeyLeft, 1},
        {0, platform::kKeyUp, 3},
        {0, platform::kKeyRight, -1},
        {0, platform::kKeyDown, -1},
        // On the top edge.
        {1, platform::kKeyLeft, 2},
        {1, platform::kKeyRight, 0},
        {1, platform::kKeyUp, 4},
        {1, platform::kKeyDown, -1},
        // In the middle every arrow has a tile.
        {4, platform::kKeyLeft, 5},
        {4, platform::kKeyRight, 3},
        {4, platform::kKeyUp, 7},
        {4, platform::kKeyDown, 1},
        // In the bottom right corner.
        {8, platform::kKeyLeft, -1},
        {8, platform::kKeyUp, -1},
        {8, platform::kKeyRight, 7},
        {8, platform::kKeyDown, 5},
    };
    std::vector<Cells> before(std::size(cases)), after(std::size(cases));
    Script script;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case c = cases[i];
        script.then(playingAtRest, [c, &before, i] {
            layBoardWithGapAt(c.gap);
            before[i] = cellsOf(liveBoard());
            press(c.arrow);
        });
        script.then(playingAtRest, [&after, i] { after[i] = cellsOf(liveBoard()); });
    }
    EXPECT_TRUE(run(script));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case c = cases[i];
        ASSERT_EQ(before[i][c.gap], -1) << "case " << i;
        EXPECT_EQ(after[i], c.slides < 0 ? before[i] : slid(before[i], c.slides))
            << "gap " << c.gap << ", arrow " << c.arrow;
    }
}

TEST_F(Keyboard, ArrowsKeepThePressRulesBeforePlayWhileTilesGlideAndOnceSolved) {
    Cells home{}, beforePlay{}, beforeGlide{}, afterGlide{}, solved{}, afterSolved{};
    std::optional<BoardPhase> phaseAfterEarlyArrows;
    bool messageClosed = false;
    auto solver = std::make_shared<BoardSolver>();
    Script script;
    // A new game holds every tile home for a second: no arrow moves one then.
    script.then(playingAtRest, [] { press(platform::kKeyF2); });
    script.then([&] {
        beforePlay = cellsOf(liveBoard());
        for (WParam arrow : {platform::kKeyRight, platform::kKeyDown})
            press(arrow);
    });
    script.then([&] {
        home = cellsOf(liveBoard());
        phaseAfterEarlyArrows = liveBoard().phase();
    });
    // Two arrows at once: the second comes while the first one's tile glides.
    script.then(playingAtRest, [&] {
        layBoardWithGapAt(4);
        beforeGlide = cellsOf(liveBoard());
        press(platform::kKeyLeft);
        press(platform::kKeyRight);
    });
    script.then(playingAtRest, [&] { afterGlide = cellsOf(liveBoard()); });
    // Solved with the pointer; Return closes the completion's message; the arrows move nothing.
    script.then([solver] { return solver->step(); }, [] {}, 0);
    script.then([] { return openMessage() != nullptr; }, [] { press(platform::kKeyReturn); });
    script.then([&] {
        messageClosed = openMessage() == nullptr;
        solved = cellsOf(liveBoard());
        for (WParam arrow :
             {platform::kKeyLeft, platform::kKeyRight, platform::kKeyUp, platform::kKeyDown})
            press(arrow);
    });
    script.then([&] { afterSolved = cellsOf(liveBoard()); }, 1000);
    EXPECT_TRUE(run(script));

    EXPECT_EQ(phaseAfterEarlyArrows, BoardPhase::Waiting);
    EXPECT_EQ(home, beforePlay);
    EXPECT_EQ(home, (Cells{0, 1, 2, 3, 4, 5, 6, 7, -1}));
    EXPECT_EQ(afterGlide, slid(beforeGlide, 5));
    EXPECT_TRUE(messageClosed);
    EXPECT_EQ(afterSolved, solved);
    EXPECT_EQ(solved, (Cells{0, 1, 2, 3, 4, 5, 6, 7, -1}));
}

TEST_F(Keyboard, UnderAMessageOnlyReturnAndEscapeActAndBothPressItsOk) {
    const std::string notYet =
        "This feature will become available after the puzzle has been completed.";
    std::vector<std::string> messages;
    Cells laid{}, underMessage{};
    std::optional<BoardPhase> phaseUnderMessage;
    bool closedByEscape = false, closedByReturn = false;
    Script script;
    // Print and Wallpaper are disabled before the first completion: their shortcuts press the
    // disabled buttons, which say so.
    script.then(playingAtRest, [&] {
        layBoardWithGapAt(4);
        laid = cellsOf(liveBoard());
        press('P', true);
    });
    script.then([&] {
        messages.push_back(openMessage() ? openMessage()->message() : "(none)");
        // Behind the message nothing is reached: no slide, no new game, no quit.
        for (WParam arrow : {platform::kKeyLeft, platform::kKeyUp})
            press(arrow);
        press(platform::kKeyF2);
        press('N', true);
        press('Q', true);
    });
    script.then([&] {
        underMessage = cellsOf(liveBoard());
        phaseUnderMessage = liveBoard().phase();
        press(platform::kKeyEscape);
    });
    script.then([&] {
        closedByEscape = openMessage() == nullptr;
        press('B', true);
    });
    script.then([&] {
        messages.push_back(openMessage() ? openMessage()->message() : "(none)");
        press(platform::kKeyReturn);
    });
    script.then([&] { closedByReturn = openMessage() == nullptr; });
    EXPECT_TRUE(run(script));

    EXPECT_EQ(messages, (std::vector<std::string>{notYet, notYet}));
    EXPECT_EQ(underMessage, laid);
    EXPECT_EQ(phaseUnderMessage, BoardPhase::Playing);
    EXPECT_TRUE(closedByEscape);
    EXPECT_TRUE(closedByReturn);
    EXPECT_TRUE(headless::desktopCalls().empty());
}

TEST_F(Keyboard, WhileAPanelIsDraggedKeysDoNothingAndLeaveTheDragWhole) {
    // The menu's bar, in the frame once there is one.
    const auto onMenuBar = [] { return onFrame(100, 35); };
    Cells laid{}, whileDragged{}, afterDrop{};
    std::optional<BoardPhase> phaseWhileDragged;
    bool dragHeld = false;
    Script script;
    script.then(playingAtRest, [&] {
        layBoardWithGapAt(4);
        laid = cellsOf(liveBoard());
        headless::movePointer(frame(), onMenuBar());
        headless::pressButton(frame(), onMenuBar());
    });
    script.then([] {
        press(platform::kKeyLeft);
        press(platform::kKeyF2);
    });
    script.then([&] {
        whileDragged = cellsOf(liveBoard());
        phaseWhileDragged = liveBoard().phase();
        dragHeld = captureWidget == &screen().menuPanel();
        headless::releaseButton(frame(), onMenuBar());
    });
    script.then([] { press(platform::kKeyLeft); });
    script.then(playingAtRest, [&] { afterDrop = cellsOf(liveBoard()); });
    EXPECT_TRUE(run(script));

    EXPECT_EQ(whileDragged, laid);
    EXPECT_EQ(phaseWhileDragged, BoardPhase::Playing);
    EXPECT_TRUE(dragHeld);
    EXPECT_EQ(afterDrop, slid(laid, 5));
}

TEST_F(Keyboard, ShortcutsPressTheMenusButtons) {
    std::vector<std::optional<BoardPhase>> phaseAfter;
    std::vector<std::size_t> desktopCallsAfter;
    std::string wallpaperMessage;
    bool pageSetUpOpened = false;
    auto solver = std::make_shared<BoardSolver>();
    Script script;
    // F2 and Ctrl+N scramble anew; N alone is no shortcut.
    for (auto [key, control] :
         {std::pair{WParam('N'), false}, {platform::kKeyF2, false}, {WParam('N'), true}}) {
        script.then(playingAtRest, [key, control] { press(key, control); });
        script.then([&] { phaseAfter.push_back(liveBoard().phase()); });
    }
    // F1 opens the help page.
    script.then([] { press(platform::kKeyF1); });
    script.then([&] { desktopCallsAfter.push_back(headless::desktopCalls().size()); });
    // Once solved, Ctrl+B sets the wallpaper and Ctrl+P opens the page set-up.
    script.then([solver] { return solver->step(); }, [] {}, 0);
    script.then([] { return openMessage() != nullptr; }, [] { press(platform::kKeyEscape); });
    script.then([] { press('B', true); });
    script.then([&] {
        desktopCallsAfter.push_back(headless::desktopCalls().size());
        wallpaperMessage = openMessage() ? openMessage()->message() : "(none)";
        press(platform::kKeyReturn);
    });
    // The page set-up waits for its own input without ticks: it is looked at from the clock.
    script.then([&] {
        press('P', true);
        headless::at(headless::now() + 200, [&] {
            platform::Window* dialog = platform::getFocus();
            while (dialog && !platform::getDialogItem(dialog, platform::kPageSetupSample))
                dialog = platform::getParent(dialog);
            pageSetUpOpened = dialog != nullptr;
            if (dialog) headless::pressKey(dialog, platform::kKeyEscape);
        });
    });
    // Ctrl+Q closes the game as the close button does, before the script's own close.
    script.then([] { return platform::isWindowEnabled(frame()); }, [] { press('Q', true); }, 300);
    EXPECT_FALSE(run(script));

    using Phase = BoardPhase;
    EXPECT_EQ(phaseAfter,
              (std::vector<std::optional<Phase>>{Phase::Playing, Phase::Waiting, Phase::Waiting}));
    ASSERT_EQ(desktopCallsAfter, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(headless::desktopCalls()[0].kind, headless::DesktopCall::Kind::Open);
    EXPECT_EQ(std::filesystem::path(headless::desktopCalls()[0].target).filename(), "index.html");
    EXPECT_EQ(headless::desktopCalls()[1].kind, headless::DesktopCall::Kind::Wallpaper);
    EXPECT_EQ(wallpaperMessage, "Your desktop wallpaper has been changed.");
    EXPECT_TRUE(pageSetUpOpened);
}

} // namespace
