// The scramble's choice of slides: the worked first game and the tie-breaks.
#include "app/codec_binding.h"
#include "game/board.h"
#include "game/puzzle.h"
#include "game/random.h"

#include "tests/game/board_fixture.h"
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Counts the tiles now gliding. The null check skips the blank cell, so a slide of n tiles gives
// n.
int movingTiles(const PuzzleBoard& board) {
    int moving = 0;
    for (int i = 0; i < board.cellCount(); ++i)
        moving += board.tileInCell(i) && board.tileInCell(i)->isMoving();
    return moving;
}

// The counters come from the generator as the program starts it.
TEST(Scramble, FirstGameOnThreeByThreeMakesTheKnownSlides) {
    // A fixed seed makes the run of slides below repeatable, so the expected table holds only for
    // seed 1.
    reseedRandom(1);
    TitleFolder folder;
    const fs::path source = fs::path(PUZZLE_SOURCE_DIR) / "tests/titles/three_by_three";
    // Copies the three_by_three title into the temporary folder, which setupPuzzle reads as the
    // title.
    for (const auto& entry : fs::directory_iterator(source)) {
        fs::copy_file(entry.path(), folder.path() / entry.path().filename());
    }
    bindCodecLibrary(nullptr);
    int width = 120, height = 90;
    char className[16];
    setupPuzzle(width, height, className);
    puzzleNewGame();
    PuzzleBoard& board = *puzzleBoard();

    // target is the blank's cell after the step; length is how many tiles that one slide moves.
    struct Slide {
        CellCoords target;
        int length;
    };
    // up 2, left 1, down 1, down 1, left 1, up 2, right 1, down 2
    const Slide slides[] = {{{2, 0}, 2}, {{1, 0}, 1}, {{1, 1}, 1}, {{1, 2}, 1},
                            {{0, 2}, 1}, {{0, 0}, 2}, {{1, 0}, 1}, {{1, 2}, 2}};
    // The sixth slide switches the phase to Playing. Forcing Scrambling at the top of each pass
    // lets slides seven and eight still happen.
    for (int i = 0; i < 8; ++i) {
        BoardBuilder::setPhase(board, BoardPhase::Scrambling);
        board.scrambleStep();
        SCOPED_TRACE(testing::Message() << "slide " << i + 1);
        EXPECT_EQ(board.findBlank(), slides[i].target);
        EXPECT_EQ(movingTiles(board), slides[i].length);
        // Some tile stays at home through the fifth slide, none after the sixth.
        if (i <= 5) {
            EXPECT_EQ(board.phase(), i == 5 ? BoardPhase::Playing : BoardPhase::Scrambling);
        }
        // Finishes the glides first, since a scrambleStep made while tiles are still moving
        // changes nothing.
        settle(board);
    }
    puzzleShutdown();
}

// moveCounts gives how often the tile in each cell has moved. Cells left out count as zero.
struct ChoiceCase {
    const char* what;
    int columns, rows;
    CellCoords blank;
    std::map<int, int> moveCounts; // by cell index
    std::optional<CellCoords> lastMoved;
    CellCoords blankAfter;
};

// Worked case: on 3 x 4 with the blank at (1, 1) and no moves, up has a run of 1 and down a run of
// 2, so down wins and the blank ends at (1, 3). When cells 7 and 10 below have moved once, up's
// zero count wins over down's longer run.
TEST(Scramble, PrefersFewerMovesThenLongerRunsThenUpDownLeftRight) {
    const ChoiceCase cases[] = {
        {"all equal: up first", 3, 3, {1, 1}, {}, {}, {1, 0}},
        {"up moved more: down", 3, 3, {1, 1}, {{1, 1}}, {}, {1, 2}},
        {"up, down moved more: left", 3, 3, {1, 1}, {{1, 1}, {7, 1}}, {}, {0, 1}},
        {"only right is least moved", 3, 3, {1, 1}, {{1, 1}, {7, 1}, {3, 1}}, {}, {2, 1}},
        {"equal counts: the longer run down", 3, 4, {1, 1}, {}, {}, {1, 3}},
        {"a tile moved more still runs beside one moved as often",
         3,
         5,
         {1, 0},
         {{7, 1}, {9, 1}, {10, 1}},
         {},
         {1, 2}},
        {"fewer moves beat a longer run", 3, 4, {1, 1}, {{7, 1}, {10, 1}}, {}, {1, 0}},
        {"last moved is passed over",
         3,
         3,
         {1, 1},
         {{7, 5}, {3, 5}, {5, 5}},
         CellCoords{1, 0},
         {1, 2}},
        {"a single column with only the last moved: no slide",
         1,
         3,
         {0, 2},
         {},
         CellCoords{0, 1},
         {0, 2}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto board = handMadeBoard(c.columns, c.rows, c.blank, c.moveCounts);
        // The last-moved tile is passed over even when its count is lowest. In the one-column case
        // it is the only neighbour, so the blank stays where it was.
        if (c.lastMoved) BoardBuilder::setLastMoved(*board, *c.lastMoved);
        BoardBuilder::setPhase(*board, BoardPhase::Scrambling);
        board->scrambleStep();
        EXPECT_EQ(board->findBlank(), c.blankAfter);
    }
}

TEST(Scramble, TheChosenTileClicksAndIsNotChosenNext) {
    auto board = handMadeBoard(3, 3, {2, 2}, {{7, 1}});
    board->scrambleStep(); // up is least moved: (2, 1) then (2, 0) move down
    EXPECT_EQ(board->findBlank(), (CellCoords{2, 0}));
    // The tile at the far end of the run is the chosen one. It alone clicks on arrival and becomes
    // lastMoved.
    const Tile* chosen = board->tileAt(2, 1);
    EXPECT_EQ(board->lastMoved(), chosen);
    EXPECT_TRUE(chosen->soundOnArrival);
    EXPECT_FALSE(board->tileAt(2, 2)->soundOnArrival);
    board->scrambleStep(); // still gliding: nothing changes
    EXPECT_EQ(board->findBlank(), (CellCoords{2, 0}));
    settle(*board);
    board->scrambleStep();
    // Down would move the chosen tile again, so it is skipped. Left runs two tiles, and the blank
    // ends at (0, 0).
    EXPECT_EQ(board->findBlank(), (CellCoords{0, 0})); // left along the row, not back down
}

} // namespace
