// The puzzle board: the grid of tiles over one picture, its phases from the pause through the
// scramble to play and completion, and its drawing.
#pragma once

#include "game/tile.h"
#include "imaging/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class BoardPhase : std::int32_t { Waiting = 0, Scrambling = 1, Playing = 2, Solved = 3 };

struct ImageDeleter {
    void operator()(Image* image) const { freeImage(image); }
};
using OwnedImage = std::unique_ptr<Image, ImageDeleter>;

struct CellCoords {
    int column;
    int row;
    bool operator==(const CellCoords&) const = default;
};

class PuzzleBoard {
  public:
    PuzzleBoard();
    PuzzleBoard(const PuzzleBoard&) = delete;
    PuzzleBoard& operator=(const PuzzleBoard&) = delete;

    // One frame; true once the puzzle is solved.
    bool update();
    void paint() const;
    void loadBoardPicture();
    void buildBoard();
    void computeSpeeds();
    void destroyBoard();

    void newGame();
    void resetToSolved();
    void scrambleStep();

    void click(int px, int py);
    // Slides the blank towards (tc, tr) one cell at a time, each tile on the way moving one cell;
    // true when any tile moved.
    bool slideToward(Tile* tile, int tc, int tr);
    // Also decides whether the whole picture is drawn instead of the tiles.
    bool isSolved();

    int cellIndex(int column, int row) const { return column + row * columns; }
    CellCoords cellCoords(int index) const { return {index % columns, index / columns}; }
    // Null outside the grid and for the blank cell.
    Tile* tileAt(int column, int row) const;
    CellCoords findBlank() const;
    bool anyMoving() const;
    std::optional<CellCoords> tileUnder(int px, int py) const;
    // A tile at (column, row) at rest in its place, belonging to that cell.
    Tile& placeTile(int column, int row, int homeIndex);

    OwnedImage wholePicture;
    OwnedImage tilePicture;
    int width = 0;
    int height = 0;
    int scrambleCellMsX = 0, scrambleCellMsY = 0;
    BoardPhase phase = BoardPhase::Waiting;
    OwnedImage shadow;
    // Where the current phase's timing counts from; none: the next update's own time.
    std::optional<std::uint32_t> phaseStartMs;
    std::vector<std::unique_ptr<Tile>> cells;
    // The tile the previous scramble slide chose; never chosen twice in a row.
    const Tile* lastMoved = nullptr;
    int columns = 0;
    int rows = 0;
    TileShape tileShape;
    int playFrameDivisor = 1;
    int playStepX = 1, playStepY = 1;
    int scrambleStepX = 1, scrambleStepY = 1;
    bool showWhole = false;
    bool boardBuilt = false;

  private:
    CellCoords readBlankCell() const;
    void buildShadow(double sigma);
    OwnedImage buildHeightMapMask(double sigma, int& margin) const;
    int runLength(CellCoords blank, int dx, int dy, const Tile& first) const;
    void startOrEndScramble(std::uint32_t now);

    int stepX = 1, stepY = 1;
    int frameCounter = 0;
};
