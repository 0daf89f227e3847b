// The board's sizes, speeds, random numbers, phases and its refusal of impossible grids.
#include "app/codec_binding.h"
#include "game/board.h"
#include "game/puzzle.h"
#include "game/random.h"
#include "platform/headless/headless.h"

#include "tests/game/board_fixture.h"
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FitCase {
    int maxWidth, maxHeight, width, height, fittedWidth, fittedHeight;
};

TEST(FitPictureSize, ScalesToTheMaximumButNeverBeyondTwiceAndKeepsFortyPixelSides) {
    const FitCase cases[] = {
        {800, 600, 1600, 1000, 800, 500}, // shrunk to the tighter side
        {1000, 1000, 100, 50, 200, 100},  // ten times would fit; held to twice
        {1000, 1000, 1000, 10, 1000, 40}, // thin strip: short side raised, long side clamped
        {50, 30, 100, 10, 50, 30},        // both clamps at once change the aspect
        {1000, 1000, 30, 15, 80, 40},     // doubled, then still raised to 40
    };
    for (const FitCase& c : cases) {
        int width = c.width, height = c.height;
        fitPictureSize(c.maxWidth, c.maxHeight, width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.fittedHeight) << c.width << "x" << c.height;
    }
}

struct SpeedCase {
    int columns, rows, tileWidth, tileHeight;
    int cellMs, scrambleStepX, scrambleStepY, divisor, playStepX, playStepY;
};

TEST(ComputeSpeeds, ScrambleTimeShrinksWithTheGridAndTinyTilesMoveEveryFewFrames) {
    const SpeedCase cases[] = {
        {3, 3, 40, 30, 93, 14, 10, 1, 8, 6}, {4, 4, 50, 50, 82, 20, 20, 1, 11, 11},
        {5, 5, 20, 10, 69, 9, 4, 1, 4, 2},   {3, 3, 1, 1, 93, 1, 1, 5, 1, 1},
        {3, 3, 1, 3, 93, 1, 1, 5, 1, 3},    // the slower side sets the divisor
        {9, 9, 10, 10, -15, 1, 1, 1, 2, 2}, // no time per cell left: the least step
    };
    for (const SpeedCase& c : cases) {
        TileShape shape;
        shape.width = c.tileWidth;
        shape.height = c.tileHeight;
        const BoardSpeeds speeds = computeSpeeds(c.columns, c.rows, shape);
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " tiles " << c.tileWidth
                                        << "x" << c.tileHeight);
        EXPECT_EQ(speeds.scrambleCellMsX, c.cellMs);
        EXPECT_EQ(speeds.scrambleCellMsY, c.cellMs);
        EXPECT_EQ(speeds.scrambleStepX, c.scrambleStepX);
        EXPECT_EQ(speeds.scrambleStepY, c.scrambleStepY);
        EXPECT_EQ(speeds.playFrameDivisor, c.divisor);
        EXPECT_EQ(speeds.playStepX, c.playStepX);
        EXPECT_EQ(speeds.playStepY, c.playStepY);
    }
}

// Relies on the test running in a process of its own, as every test here does.
TEST(Random, StartsFromStateOneAndFollowsTheSequenceAfterAReseed) {
    const std::vector<int> firstEight = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i)
        drawn.push_back(nextRandom());
    EXPECT_EQ(drawn, firstEight);
    reseedRandom(1);
    EXPECT_EQ(nextRandom(), 41);
}

// The game's random numbers after a reseed, from the generator's own formula.
std::vector<int> numbersAfterSeed(std::uint32_t state, int count) {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
        state = state * 214013u + 2531011u;
        numbers.push_back(int((state >> 16) & 0x7FFF));
    }
    return numbers;
}

// One blank and every tile exactly once, wherever the tiles went.
void expectEveryTileOnce(const PuzzleBoard& board) {
    std::vector<int> homes;
    for (int i = 0; i < board.cellCount(); ++i)
        homes.push_back(board.tileInCell(i) ? board.tileInCell(i)->homeIndex : -1);
    std::sort(homes.begin(), homes.end());
    EXPECT_EQ(homes.front(), -1);
    EXPECT_GE(homes[1], 0);
    EXPECT_LT(homes.back(), int(homes.size()));
    EXPECT_EQ(std::adjacent_find(homes.begin(), homes.end()), homes.end());
}

// Each tile's scramble counter is the next number mod 3, the tiles taken column by column.
void expectCountersInColumnOrder(const PuzzleBoard& board, const std::vector<int>& numbers) {
    std::size_t next = 0;
    for (int column = 0; column < board.columns(); ++column) {
        for (int row = 0; row < board.rows(); ++row) {
            const Tile* tile = board.tileAt(column, row);
            if (!tile) continue;
            ASSERT_LT(next, numbers.size());
            EXPECT_EQ(tile->moveCount, numbers[next++] % 3) << column << "," << row;
        }
    }
}

fs::path titleSource(const char* title) {
    return fs::path(PUZZLE_SOURCE_DIR) / "tests/titles" / title;
}

// Runs in a copy of a test title, with the codec bound and the board set up.
class TitleBoard : public testing::Test {
  protected:
    void useTitle(const char* title) {
        for (const auto& entry : fs::directory_iterator(titleSource(title))) {
            fs::copy_file(entry.path(), folder.path() / entry.path().filename());
        }
        bindCodecLibrary(nullptr);
    }
    PuzzleBoard& setUp(int maxWidth = 1000, int maxHeight = 1000) {
        int width = maxWidth, height = maxHeight;
        char className[16];
        setupPuzzle(width, height, className);
        return *puzzleBoard();
    }
    void TearDown() override { puzzleShutdown(); }
    // One frame at virtual time ms.
    static bool frameAt(std::uint32_t ms) {
        platform::headless::setClock(ms, kCalendarSeconds);
        return puzzleUpdate();
    }

    static constexpr std::int64_t kCalendarSeconds = 1700000000;
    TitleFolder folder;
};

// The generator as the program starts it (its initial state is checked above).
TEST_F(TitleBoard, FirstGameCountersFollowTheGeneratorInColumnOrder) {
    reseedRandom(1);
    useTitle("three_by_three");
    PuzzleBoard& board = setUp(120, 90);
    puzzleNewGame();
    ASSERT_EQ(board.tileShape().width, 40);
    ASSERT_EQ(board.tileShape().height, 30);
    // (column, row) in build order, blank (2, 2) left out.
    const CellCoords order[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
    const int counts[] = {2, 2, 1, 1, 2, 1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const Tile* tile = board.tileAt(order[i].column, order[i].row);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->moveCount, counts[i]) << order[i].column << "," << order[i].row;
    }
    EXPECT_EQ(board.tileAt(2, 2), nullptr);
    EXPECT_EQ(board.wholePicture()->width, 120);
}

TEST_F(TitleBoard, AnUntiledStripLeavesTheWholePictureResampledToTheTiles) {
    useTitle("odd_size");
    PuzzleBoard& board = setUp(101, 67);
    puzzleNewGame();
    EXPECT_EQ(board.tileShape().width, 25);
    EXPECT_EQ(board.tileShape().height, 22);
    EXPECT_EQ(board.wholePicture()->width, 100);
    EXPECT_EQ(board.wholePicture()->height, 66);
    EXPECT_EQ(BoardBuilder::tilePicture(board)->width, 101);
}

TEST_F(TitleBoard, PausesThenScramblesForThreeToFiveSecondsThenPlays) {
    useTitle("three_by_three");
    PuzzleBoard& board = setUp(120, 90);
    puzzleNewGame();
    frameAt(10000);
    frameAt(11000);
    EXPECT_EQ(board.phase(), BoardPhase::Waiting);
    EXPECT_FALSE(board.anyMoving()); // tiles wait too
    frameAt(11001);
    ASSERT_EQ(board.phase(), BoardPhase::Scrambling);
    // The scramble reseeded the generator with the calendar time and draws nothing itself.
    const int firstAfterReseed = numbersAfterSeed(std::uint32_t(kCalendarSeconds), 1)[0];

    std::uint32_t now = 11001;
    while (board.phase() == BoardPhase::Scrambling && now < 20000) {
        now += 33;
        frameAt(now);
    }
    EXPECT_GE(now - 11001, 3000u);
    EXPECT_LE(now - 11001, 5033u);
    EXPECT_EQ(nextRandom(), firstAfterReseed);
    expectEveryTileOnce(board);
}

TEST_F(TitleBoard, ASingleColumnThatRunsOutOfChoicesIsReleasedAfterFiveSeconds) {
    useTitle("one_by_four");
    PuzzleBoard& board = setUp(64, 128);
    puzzleNewGame();
    frameAt(0);
    frameAt(1001);
    ASSERT_EQ(board.phase(), BoardPhase::Scrambling);
    std::uint32_t now = 1001;
    while (board.phase() == BoardPhase::Scrambling && now < 20000) {
        now += 33;
        frameAt(now);
    }
    EXPECT_GT(now - 1001, 5000u);
    EXPECT_LE(now - 1001, 5033u);
    expectEveryTileOnce(board);
}

TEST_F(TitleBoard, ASecondGameOnlyPutsTheTilesBackHome) {
    useTitle("three_by_three");
    PuzzleBoard& board = setUp(120, 90);
    puzzleNewGame();
    const Image* picture = BoardBuilder::tilePicture(board).get();
    for (std::uint32_t now = 0; now < 8000; now += 33)
        frameAt(now);
    ASSERT_EQ(board.phase(), BoardPhase::Playing);

    puzzleNewGame();
    EXPECT_EQ(BoardBuilder::tilePicture(board).get(), picture);
    EXPECT_EQ(board.phase(), BoardPhase::Waiting);
    for (int i = 0; i < 9; ++i) {
        const Tile* tile = board.tileInCell(i);
        if (i == 8) {
            EXPECT_EQ(tile, nullptr);
            continue;
        }
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->homeIndex, i);
        EXPECT_EQ(tile->x, (i % 3) * 40);
        EXPECT_EQ(tile->y, (i / 3) * 30);
    }
    // Fresh counters, drawn in column order from where the first scramble's reseed left the
    // generator: the first game drew nothing after it.
    expectCountersInColumnOrder(board, numbersAfterSeed(std::uint32_t(kCalendarSeconds), 8));
}

// The tile the first game's scramble slid last keeps its mark through the reset. Here it comes
// home right above the blank with as few moves as any neighbour: examined first, it would be
// chosen, but the second game's first slide passes it over.
TEST_F(TitleBoard, TheSecondScrambleBeginsByPassingOverTheFirstOnesLastTile) {
    reseedRandom(1);
    useTitle("three_by_three");
    folder.writeSettings("image=chelsea.jpg\nimage_w=120\nimage_h=90\nscr_cx=3\nscr_cy=3\n"
                         "scr_blank_x=1\nscr_blank_y=1\n");
    PuzzleBoard& board = setUp(120, 90);
    puzzleNewGame();
    std::uint32_t now = 0;
    for (; (board.phase() != BoardPhase::Playing || board.anyMoving()) && now < 20000; now += 33)
        frameAt(now);
    const Tile* last = board.lastMoved();
    ASSERT_NE(last, nullptr);

    puzzleNewGame();
    EXPECT_EQ(board.lastMoved(), last);
    ASSERT_EQ(board.tileAt(1, 0), last);
    expectCountersInColumnOrder(board, numbersAfterSeed(std::uint32_t(kCalendarSeconds), 8));
    ASSERT_EQ(last->moveCount, 1); // up 1, down 2, left 1, right 1

    frameAt(now);
    frameAt(now + 1001); // the pause ends
    frameAt(now + 1034); // the first slide
    EXPECT_EQ(board.findBlank(), (CellCoords{0, 1}));
    ASSERT_NE(board.lastMoved(), nullptr);
    EXPECT_EQ(board.lastMoved()->homeIndex, board.cellIndex(0, 1));
}

TEST_F(TitleBoard, OnePixelTilesStillBuildAndMove) {
    useTitle("minimal");
    folder.writeSettings("image=chelsea.png\nimage_w=90\nimage_h=60\nscr_cx=90\nscr_cy=60\n"
                         "scr_blank_x=89\nscr_blank_y=59\n");
    PuzzleBoard& board = setUp(90, 60);
    puzzleNewGame();
    EXPECT_EQ(board.tileShape().width, 1);
    EXPECT_EQ(board.tileShape().height, 1);
    EXPECT_EQ(board.speeds().playFrameDivisor, 5);
    EXPECT_EQ(std::size_t(board.cellCount()), 90u * 60u);
}

struct BadGrid {
    const char* settings;
    const char* message;
};

using TitleBoardDeathTest = TitleBoard;

TEST_F(TitleBoardDeathTest, ImpossibleGridsEndTheProgramNamingTheKeyAndItsRange) {
    useTitle("minimal");
    const BadGrid cases[] = {
        {"scr_cx=0\nscr_cy=2\nscr_blank_x=0\nscr_blank_y=0\n",
         "key scr_cx is 0, but it must be between 1 and 90"},
        {"scr_cx=91\nscr_cy=2\nscr_blank_x=0\nscr_blank_y=0\n",
         "key scr_cx is 91, but it must be between 1 and 90"},
        {"scr_cx=3\nscr_cy=-1\nscr_blank_x=0\nscr_blank_y=0\n",
         "key scr_cy is -1, but it must be between 1 and 60"},
        {"scr_cx=3\nscr_cy=2\nscr_blank_x=3\nscr_blank_y=0\n",
         "key scr_blank_x is 3, but it must be between 0 and 2"},
        {"scr_cx=3\nscr_cy=2\nscr_blank_x=0\nscr_blank_y=-1\n",
         "key scr_blank_y is -1, but it must be between 0 and 1"},
    };
    for (const BadGrid& c : cases) {
        folder.writeSettings(std::string("image=chelsea.png\nimage_w=90\nimage_h=60\n") +
                             c.settings);
        EXPECT_EXIT(
            {
                setUp(90, 60);
                puzzleNewGame();
            },
            testing::ExitedWithCode(1), c.message);
    }
}

} // namespace
