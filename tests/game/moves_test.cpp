// The player's slides and when the board counts as solved.
#include "game/board.h"
#include "game/click_seam.h"

#include "tests/game/board_fixture.h"

#include <gtest/gtest.h>

namespace {

// Play is not timed: any moment will do.
constexpr BoardTime kNow{0, 0};

// Counts the click sounds the board plays through the hooks set in SetUp; reset before each test
// so a count covers one test only.
int clicks = 0;
// Handed to setClickSoundHooks in SetUp in this order: the first does nothing, the second counts
// each click, the third reports true.
void noLoad() {}
void countClick() {
    ++clicks;
}
bool loaded() {
    return true;
}

// Each test starts on a fresh board already in Playing. TearDown puts back the sound module's own
// hooks so no later test counts into clicks.
class Moves : public testing::Test {
  protected:
    void SetUp() override {
        clicks = 0;
        setClickSoundHooks({&noLoad, &countClick, &loaded});
        BoardBuilder::setPhase(*board, BoardPhase::Playing);
    }
    void TearDown() override { setClickSoundHooks(soundModuleClick()); }
    // The home index of the tile in that cell, or -1 for the blank.
    int homeOfCell(int column, int row) const {
        const Tile* tile = board->tileAt(column, row);
        return tile ? tile->homeIndex : -1;
    }
    // One frame of gliding by hand: every tile steps the same number of pixels on both axes.
    void stepAll(int pixels) const {
        for (int i = 0; i < board->cellCount(); ++i) {
            if (Tile* tile = BoardBuilder::tileInCell(*board, i)) tile->step(pixels, pixels);
        }
    }

    // 3 x 3 tiles of 10 x 10 pixels, the blank at the top right.
    std::unique_ptr<PuzzleBoard> board = handMadeBoard(3, 3, {2, 0});
};

// With the blank at (2,0), a press in cell (0,0) shifts both tiles in the row one cell right. Only
// the tile that was pressed carries the arrival sound. Traced: the pressed tile goes from x 0 to
// 6, then to 10 rather than 12, so only one click sounds.
TEST_F(Moves, PressingTwoCellsFromTheBlankSlidesBothWithOneClickOnArrival) {
    board->click(5, 5);
    EXPECT_EQ(board->findBlank(), (CellCoords{0, 0}));
    EXPECT_EQ(homeOfCell(1, 0), 0);
    EXPECT_EQ(homeOfCell(2, 0), 1);
    EXPECT_EQ(board->tileAt(2, 0)->moveCount, 1);
    EXPECT_EQ(board->tileAt(1, 0)->moveCount, 1);
    EXPECT_TRUE(board->tileAt(1, 0)->soundOnArrival);
    stepAll(6);
    EXPECT_EQ(board->tileAt(1, 0)->x, 6);
    EXPECT_EQ(clicks, 0);
    stepAll(6); // would pass the target: stops on it
    EXPECT_EQ(board->tileAt(1, 0)->x, 10);
    EXPECT_EQ(board->tileAt(2, 0)->x, 20);
    EXPECT_FALSE(board->anyMoving());
    EXPECT_EQ(clicks, 1);
}

TEST_F(Moves, AColumnRunSlidesUpTowardsTheBlank) {
    board->click(25, 25); // (2, 2), two below the blank
    EXPECT_EQ(board->findBlank(), (CellCoords{2, 2}));
    EXPECT_EQ(homeOfCell(2, 0), 5);
    EXPECT_EQ(homeOfCell(2, 1), 8);
    settle(*board);
    EXPECT_EQ(board->tileAt(2, 0)->y, 0);
    EXPECT_EQ(clicks, 1);
}

// Each press is tried on the untouched board, so the blank must stay at (2,0) and no tile may
// carry an arrival sound.
TEST_F(Moves, PressesThatMoveNothing) {
    const struct {
        const char* what;
        int px, py;
    } presses[] = {
        {"neither row nor column of the blank", 5, 15},
        {"a tile's left column", 0, 5},
        {"a tile's top row", 5, 0},
        {"the left column of the next tile", 10, 5},
        {"the blank cell", 25, 5},
        {"past the tiled area", 31, 5},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        board->click(press.px, press.py);
        EXPECT_EQ(board->findBlank(), (CellCoords{2, 0}));
        EXPECT_FALSE(board->anyMoving());
        for (int i = 0; i < board->cellCount(); ++i)
            EXPECT_FALSE(board->tileInCell(i) && board->tileInCell(i)->soundOnArrival);
    }
}

// The blocks are tried in turn: Waiting, Scrambling, a glide anywhere on the board, and the whole
// picture shown. Each one is lifted before the next, so the last press tests that nothing is left
// in the way.
TEST_F(Moves, PressesAreDroppedBeforePlayWhileAnythingGlidesAndOnceComplete) {
    for (BoardPhase phase : {BoardPhase::Waiting, BoardPhase::Scrambling}) {
        BoardBuilder::setPhase(*board, phase);
        board->click(15, 5);
        EXPECT_EQ(board->findBlank(), (CellCoords{2, 0}));
    }
    BoardBuilder::setPhase(*board, BoardPhase::Playing);
    BoardBuilder::tile(*board, 0, 2)->moveTo(0, 21); // any tile gliding, even far away
    board->click(15, 5);
    EXPECT_EQ(board->findBlank(), (CellCoords{2, 0}));
    settle(*board);
    BoardBuilder::setShowWhole(*board, true);
    board->click(15, 5);
    EXPECT_EQ(board->findBlank(), (CellCoords{2, 0}));
    BoardBuilder::setShowWhole(*board, false);
    board->click(15, 5); // and the same press works once nothing stands in the way
    EXPECT_EQ(board->findBlank(), (CellCoords{1, 0}));
}

// Solved is only looked for on frames on which play moves the tiles.
TEST_F(Moves, ACompleteBoardIsFoundSolvedOnTheNextFrameThatMovesTiles) {
    // A blank at (2,2) leaves every tile home. With a divisor of 2, the first update does not look
    // for solved, and the second one finds it.
    board = handMadeBoard(3, 3, {2, 2});
    BoardBuilder::setPhase(*board, BoardPhase::Playing);
    BoardBuilder::speeds(*board).playFrameDivisor = 2;
    EXPECT_FALSE(board->update(kNow));
    EXPECT_EQ(board->phase(), BoardPhase::Playing);
    EXPECT_FALSE(board->showsWhole());
    EXPECT_FALSE(board->update(kNow));
    EXPECT_EQ(board->phase(), BoardPhase::Solved);
    EXPECT_TRUE(board->showsWhole());
    EXPECT_TRUE(board->update(kNow)); // reported on the frame after
}

// The tile glides back from x 20 to 10 at 6 pixels a frame: 14, then it lands on 10. Solved
// follows in that same frame, and each of the two slides has clicked once.
TEST_F(Moves, ABoardCompleteButStillGlidingIsSolvedWhenTheLastTileLands) {
    board->click(15, 5); // (1, 0) slides right: no longer home
    settle(*board);
    board->click(25, 5); // and back home, gliding
    BoardBuilder::speeds(*board).playStepX = BoardBuilder::speeds(*board).playStepY = 6;
    EXPECT_FALSE(board->update(kNow));
    EXPECT_EQ(board->tileAt(1, 0)->x, 14);
    EXPECT_EQ(board->phase(), BoardPhase::Playing);
    EXPECT_FALSE(board->showsWhole());
    EXPECT_FALSE(board->update(kNow));
    EXPECT_EQ(board->phase(), BoardPhase::Solved);
    EXPECT_EQ(clicks, 2);
}

} // namespace
