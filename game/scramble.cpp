// A new game: every tile back home, then a scramble that walks the blank greedily towards the
// tiles moved least so far. Only legal slides are made, so the result is always solvable.
#include "game/board.h"

#include "game/random.h"

#include <utility>

void PuzzleBoard::newGame() {
    showWhole = false;
    phase_ = BoardPhase::Waiting;
    phaseStartMs.reset();
}

// The blank goes back to the one cell no tile belongs in, the cell the board was built with,
// so that no tile can be lost whatever the settings file says by now.
void PuzzleBoard::resetToSolved() {
    std::vector<std::unique_ptr<Tile>> solved(cells.size());
    for (auto& tile : cells) {
        if (tile) {
            const int home = tile->homeIndex;
            solved[home] = std::move(tile);
        }
    }
    cells = std::move(solved);
    for (int column = 0; column < columns_; ++column) {
        for (int row = 0; row < rows_; ++row) {
            Tile* tile = mutableTileAt(column, row);
            if (!tile) continue;
            tile->x = tile->targetX = column * shape.width;
            tile->y = tile->targetY = row * shape.height;
            tile->moveCount = nextRandom() % 3;
        }
    }
}

// How many tiles from the blank outward in direction (dx, dy) move together: the first always,
// then on while a tile shares the first one's count or stands level with a tile beside the run
// moved at least as often.
int PuzzleBoard::runLength(CellCoords blank, int dx, int dy, const Tile& first) const {
    const int acrossX = dy != 0 ? 1 : 0, acrossY = dx != 0 ? 1 : 0;
    const auto movedAsOften = [](const Tile* beside, const Tile& tile) {
        return beside && beside->moveCount >= tile.moveCount;
    };
    int length = 0;
    const Tile* tile = &first;
    for (int k = 1; tile; ++k) {
        const int bx = blank.column + dx * (k + 1), by = blank.row + dy * (k + 1);
        const bool side = movedAsOften(tileAt(bx + acrossX, by + acrossY), *tile) ||
                          movedAsOften(tileAt(bx - acrossX, by - acrossY), *tile);
        if (tile->moveCount != first.moveCount && !side) break;
        ++length;
        tile = tileAt(bx, by);
    }
    return length;
}

void PuzzleBoard::scrambleStep() {
    if (anyMoving()) return;
    const CellCoords blank = findBlank();
    // Examined in this order; an earlier direction keeps a tie.
    constexpr std::pair<int, int> kDirections[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    int bestCount = 999, bestLength = 0;
    std::optional<CellCoords> target;
    for (const auto& [dx, dy] : kDirections) {
        const Tile* neighbour = tileAt(blank.column + dx, blank.row + dy);
        if (!neighbour || neighbour == lastMoved_ || neighbour->moveCount > bestCount) continue;
        if (neighbour->moveCount < bestCount) bestLength = 0;
        bestCount = neighbour->moveCount;
        const int length = runLength(blank, dx, dy, *neighbour);
        if (length > bestLength) {
            bestLength = length;
            target = CellCoords{blank.column + dx * length, blank.row + dy * length};
        }
    }
    // Only a single row or column can leave no choice; the scramble then waits for its time
    // limit.
    if (!target) return;
    Tile* chosen = mutableTileAt(target->column, target->row);
    lastMoved_ = chosen;
    chosen->soundOnArrival = true;
    slideToward(chosen, target->column, target->row);
    phase_ = BoardPhase::Playing;
    for (int i = 0; i < int(cells.size()); ++i) {
        if (cells[i] && cells[i]->homeIndex == i) phase_ = BoardPhase::Scrambling;
    }
}
