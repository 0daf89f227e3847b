// Small boards for the game's tests, laid out by hand without a picture.
#pragma once

#include "game/board.h"

#include <map>
#include <memory>

// A board of columns x rows tiles of 10 x 10 pixels, every tile at home and at rest except the
// blank cell; moveCounts gives chosen tiles (by cell) a count, the rest have 0.
inline std::unique_ptr<PuzzleBoard> handMadeBoard(int columns, int rows, CellCoords blank,
                                                  const std::map<int, int>& moveCounts = {}) {
    auto board = std::make_unique<PuzzleBoard>();
    board->columns = columns;
    board->rows = rows;
    board->tileShape.width = board->tileShape.height = 10;
    board->cells.resize(std::size_t(columns) * rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (CellCoords{column, row} == blank) continue;
            const int index = board->cellIndex(column, row);
            Tile& tile = board->placeTile(column, row, index);
            if (auto count = moveCounts.find(index); count != moveCounts.end()) {
                tile.moveCount = count->second;
            }
        }
    }
    return board;
}

// Lets every gliding tile arrive.
inline void settle(PuzzleBoard& board) {
    for (const auto& tile : board.cells) {
        while (tile && tile->isMoving())
            tile->step(1, 1);
    }
}
