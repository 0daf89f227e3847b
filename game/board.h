// The puzzle board: the grid of tiles over one picture, its phases from the pause through the
// scramble to play and completion, and its drawing. The board is a model: it is handed the
// picture and the grid when it is built and the time at every update, and reads neither the
// settings nor the clock, so a test can drive it with neither.
#pragma once

#include "game/tile.h"
#include "imaging/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class BoardPhase : std::int32_t { Waiting = 0, Scrambling = 1, Playing = 2, Solved = 3 };

struct CellCoords {
    int column;
    int row;
    bool operator==(const CellCoords&) const = default;
};

// How a title cuts its picture: columns x rows cells, one of them left blank.
struct BoardGrid {
    int columns;
    int rows;
    CellCoords blank;
};

// The moment an update runs at: the clock the phases are timed by, and the calendar time a
// scramble seeds the random numbers with.
struct BoardTime {
    std::uint32_t clockMs;
    std::uint32_t calendarSeconds;
};

// How fast the tiles glide.
struct BoardSpeeds {
    int scrambleCellMsX = 0, scrambleCellMsY = 0; // a scramble slide's time per cell
    int scrambleStepX = 1, scrambleStepY = 1;     // pixels per update while scrambling
    int playFrameDivisor = 1;                     // in play, tiles move on every n-th update
    int playStepX = 1, playStepY = 1;             // pixels per such update
};

// The speeds for a grid of columns x rows tiles of the given size.
BoardSpeeds computeSpeeds(int columns, int rows, const TileShape& shape);

class PuzzleBoard {
  public:
    // A board of width x height pixels, not yet cut into tiles.
    PuzzleBoard(int width, int height);
    PuzzleBoard(const PuzzleBoard&) = delete;
    PuzzleBoard& operator=(const PuzzleBoard&) = delete;

    // Cuts the picture, fitted to the board, into the grid's tiles, shades their relief and
    // makes their shadow; every tile at home. Done once: later games reuse the tiles.
    void build(const Image& picture, const BoardGrid& grid);
    bool isBuilt() const { return built; }
    // Every tile back home, with fresh scramble counters.
    void resetToSolved();
    // A game begins: the tiles hold still for a second, then the board scrambles itself.
    void newGame();

    // One frame at the given time; true once the puzzle is solved.
    bool update(BoardTime time);
    void paint() const;
    // A press at board pixel (px, py).
    void click(int px, int py);
    // Slides the blank towards (tc, tr) one cell at a time, each tile on the way moving one
    // cell; true when any tile moved.
    bool slideToward(Tile* tile, int tc, int tr);
    void scrambleStep();
    // Also decides whether the whole picture is drawn instead of the tiles.
    bool isSolved();

    int width() const { return width_; }
    int height() const { return height_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const TileShape& tileShape() const { return shape; }
    const BoardSpeeds& speeds() const { return speeds_; }
    BoardPhase phase() const { return phase_; }
    bool showsWhole() const { return showWhole; }
    // The picture at exactly the tiles' size, without relief; null until built.
    const Image* wholePicture() const { return whole.get(); }
    // The tile the last scramble slide chose; the next one passes it over.
    const Tile* lastMoved() const { return lastMoved_; }

    int cellCount() const { return int(cells.size()); }
    int cellIndex(int column, int row) const { return column + row * columns_; }
    CellCoords cellCoords(int index) const { return {index % columns_, index / columns_}; }
    // Null outside the grid and for the blank cell.
    const Tile* tileAt(int column, int row) const;
    const Tile* tileInCell(int index) const { return cells[std::size_t(index)].get(); }
    CellCoords findBlank() const;
    bool anyMoving() const;
    std::optional<CellCoords> tileUnder(int px, int py) const;

  private:
    // Tests lay boards out by hand through it.
    friend struct BoardBuilder;

    Tile* mutableTileAt(int column, int row);
    // A tile at (column, row) at rest in its place, belonging to that cell.
    Tile& placeTile(int column, int row, int homeIndex);
    void cutPicture(const Image& picture, int columns, int rows);
    void placeTiles(CellCoords blank);
    void buildShadow(double sigma);
    OwnedImage buildHeightMapMask(double sigma, int& margin) const;
    int runLength(CellCoords blank, int dx, int dy, const Tile& first) const;
    void startOrEndScramble(std::uint32_t now);

    int width_;
    int height_;
    OwnedImage whole;
    // The picture at the board's size with every tile's relief burned in.
    OwnedImage tilePicture;
    OwnedImage shadow;
    BoardSpeeds speeds_;
    BoardPhase phase_ = BoardPhase::Waiting;
    // Where the current phase's timing counts from; none: the next update's own time.
    std::optional<std::uint32_t> phaseStartMs;
    std::vector<std::unique_ptr<Tile>> cells;
    const Tile* lastMoved_ = nullptr;
    int columns_ = 0;
    int rows_ = 0;
    TileShape shape;
    bool showWhole = false;
    bool built = false;
    int stepX = 1, stepY = 1;
    int frameCounter = 0;
};
