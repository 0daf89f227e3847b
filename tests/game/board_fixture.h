// Small boards for the game's tests, laid out by hand without a picture, and the tests' way
// into a board's state.
#pragma once

#include "game/board.h"

#include <map>
#include <memory>

struct BoardBuilder {
    // A board of columns x rows tiles of 10 x 10 pixels, every tile at home and at rest except
    // the blank cell; moveCounts gives chosen tiles (by cell) a count, the rest have 0.
    static std::unique_ptr<PuzzleBoard> handMade(int columns, int rows, CellCoords blank,
                                                 const std::map<int, int>& moveCounts = {}) {
        auto board = std::make_unique<PuzzleBoard>(columns * 10, rows * 10);
        board->columns_ = columns;
        board->rows_ = rows;
        board->shape.width = board->shape.height = 10;
        board->cells.resize(std::size_t(columns) * rows);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (CellCoords{column, row} == blank) continue;
                const int index = board->cellIndex(column, row);
                Tile& tile = board->placeTile(column, row, index);
                if (auto count = moveCounts.find(index); count != moveCounts.end())
                    tile.moveCount = count->second;
            }
        }
        return board;
    }

    static Tile* tile(PuzzleBoard& board, int column, int row) {
        return board.mutableTileAt(column, row);
    }
    static Tile* tileInCell(PuzzleBoard& board, int index) { return board.cells[index].get(); }
    // Puts the tile of one cell into another, which must be empty, where it rests.
    static void moveTile(PuzzleBoard& board, int from, int to) {
        board.cells[to] = std::move(board.cells[from]);
        const CellCoords at = board.cellCoords(to);
        board.cells[to]->x = at.column * board.shape.width;
        board.cells[to]->y = at.row * board.shape.height;
    }
    static void setPhase(PuzzleBoard& board, BoardPhase phase) { board.phase_ = phase; }
    static void setShowWhole(PuzzleBoard& board, bool show) { board.showWhole = show; }
    static void setLastMoved(PuzzleBoard& board, CellCoords cell) {
        board.lastMoved_ = board.tileAt(cell.column, cell.row);
    }
    static BoardSpeeds& speeds(PuzzleBoard& board) { return board.speeds_; }
    static OwnedImage& tilePicture(PuzzleBoard& board) { return board.tilePicture; }
    static OwnedImage& shadow(PuzzleBoard& board) { return board.shadow; }
    static OwnedImage& wholePicture(PuzzleBoard& board) { return board.whole; }
};

inline std::unique_ptr<PuzzleBoard> handMadeBoard(int columns, int rows, CellCoords blank,
                                                  const std::map<int, int>& moveCounts = {}) {
    return BoardBuilder::handMade(columns, rows, blank, moveCounts);
}

// Lets every gliding tile arrive.
inline void settle(PuzzleBoard& board) {
    for (int i = 0; i < board.cellCount(); ++i) {
        Tile* tile = BoardBuilder::tileInCell(board, i);
        while (tile && tile->isMoving())
            tile->step(1, 1);
    }
}
