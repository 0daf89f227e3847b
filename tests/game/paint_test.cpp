// Drawing the board into the back buffer: shadows under every tile, tiles from their own piece.
#include "compositor/back_buffer.h"
#include "compositor/blits.h"
#include "compositor/dirty_grid.h"
#include "game/board.h"

#include "tests/game/board_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kPieceColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

class Paint : public testing::Test {
  protected:
    void SetUp() override {
        installImageAllocator(std::malloc, std::free, std::realloc);
        openPresenter();
        createBackBuffer(32, 32);
        createDirtyGrid(32, 32);
        publishView(&backBufferDc, &backBufferView);
        fillImage(backBufferView, kWhite);
        // 2 x 2 tiles of 10 x 10; the tile of cell 0 moved into the blank at (1, 1).
        OwnedImage& picture = BoardBuilder::tilePicture(*board);
        picture.reset(createImage(20, 20, kFormatBgr24));
        for (int i = 0; i < 4; ++i) {
            fillImage(imageView(*picture, i % 2 * 10, i / 2 * 10, 10, 10), kPieceColours[i]);
        }
        BoardBuilder::moveTile(*board, 0, 3);
    }
    void TearDown() override {
        freeDirtyGrid();
        releaseBackBuffer();
    }
    void paint() const {
        ASSERT_TRUE(beginDraw(0, 0, {0, 0, 32, 32}));
        board->paint();
    }
    static std::uint32_t at(int x, int y) {
        return std::uint32_t(getPixel(backBufferView, x, y)) & 0xFFFFFF;
    }

    std::unique_ptr<PuzzleBoard> board = handMadeBoard(2, 2, {1, 1});
};

TEST_F(Paint, TilesShowTheirOwnPieceWhereTheyAreAndShadowsLieUnderAllTiles) {
    OwnedImage& shadow = BoardBuilder::shadow(*board);
    shadow.reset(createImage(10, 10, kFormatGray8));
    fillImage(*shadow, 255);
    paint();
    EXPECT_EQ(at(15, 15), kPieceColours[0]);
    EXPECT_EQ(at(15, 5), kPieceColours[1]);
    EXPECT_EQ(at(5, 15), kPieceColours[2]);
    EXPECT_EQ(at(5, 5), kWhite);             // the blank cell, out of every shadow
    EXPECT_NE(at(20, 5), kWhite);            // a shadow past the board's right edge
    EXPECT_NE(at(5, 20), kWhite);            // and past its bottom edge
    EXPECT_EQ(at(21, 5), kWhite);            // one pixel to the right and down only
    EXPECT_EQ(at(10, 15), kPieceColours[0]); // a neighbour's shadow stays under the tile
}

TEST_F(Paint, ACompleteBoardIsDrawnAsTheWholePictureWithoutTheTiles) {
    OwnedImage& whole = BoardBuilder::wholePicture(*board);
    whole.reset(createImage(20, 20, kFormatBgr24));
    fillImage(*whole, 0x808080);
    BoardBuilder::setShowWhole(*board, true);
    paint();
    EXPECT_EQ(at(5, 5), 0x808080u);
    EXPECT_EQ(at(15, 15), 0x808080u);
    EXPECT_EQ(at(25, 5), kWhite);
}

} // namespace
