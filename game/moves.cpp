// The player's moves and the test for a finished picture.
#include "game/board.h"

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

// Clicks during the pause, the scramble or any glide are dropped, not queued.
void PuzzleBoard::click(int px, int py) {
    if (showWhole) return;
    const std::optional<CellCoords> pressed = tileUnder(px, py);
    if (!pressed || phase_ != BoardPhase::Playing || anyMoving()) return;
    Tile* tile = mutableTileAt(pressed->column, pressed->row);
    tile->soundOnArrival = true;
    slideToward(tile, pressed->column, pressed->row);
}

// Tiles change cells as soon as the slide starts, nearest the blank first; all of them glide
// from the same frame at the same step, so they keep their spacing.
bool PuzzleBoard::slideToward(Tile* tile, int tc, int tr) {
    bool moved = false;
    for (;;) {
        const CellCoords blank = findBlank();
        if (blank == CellCoords{tc, tr}) return moved;
        if (blank.column != tc && blank.row != tr) {
            if (tile) tile->soundOnArrival = false;
            return moved;
        }
        const int nx = blank.column + sign(tc - blank.column);
        const int ny = blank.row + sign(tr - blank.row);
        Tile* next = mutableTileAt(nx, ny);
        if (!next) return moved;
        cells[cellIndex(blank.column, blank.row)] = std::move(cells[cellIndex(nx, ny)]);
        next->moveTo(blank.column * shape.width, blank.row * shape.height);
        moved = true;
    }
}

bool PuzzleBoard::isSolved() {
    showWhole = true;
    for (int i = 0; i < int(cells.size()); ++i) {
        if (cells[i] && (cells[i]->isMoving() || cells[i]->homeIndex != i)) {
            showWhole = false;
            return false;
        }
    }
    return true;
}
