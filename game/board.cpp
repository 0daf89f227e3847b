// Building the board from a picture, the per-frame phase machine and drawing.
#include "game/board.h"

#include "compositor/blits.h"
#include "compositor/dirty_grid.h"
#include "game/random.h"
#include "imaging/blur.h"
#include "imaging/relief.h"
#include "imaging/resampling.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kPauseMs = 1000;
constexpr std::uint32_t kShortestScrambleMs = 3000;
constexpr std::uint32_t kLongestScrambleMs = 5000;
constexpr int kLargestReliefSize = 100;
constexpr int kFramesPerSecond = 30;
constexpr int kPlayCellMs = 150;

// dst from src: copied when they agree, else resampled.
void fillFrom(const Image& dst, const Image& src) {
    if (dst.width == src.width && dst.height == src.height && dst.format == src.format) {
        copyImage(dst, src);
    } else {
        resizeImage(dst, src);
    }
}

OwnedImage makeMask(int width, int height, int margin, int level) {
    OwnedImage mask(createImage(width + 2 * margin, height + 2 * margin, kFormatGray8));
    fillImage(*mask, 0);
    fillImage(imageView(*mask, margin, margin, width, height), std::uint32_t(level));
    return mask;
}

} // namespace

PuzzleBoard::PuzzleBoard(int width, int height) : width_(width), height_(height) {}

const Tile* PuzzleBoard::tileAt(int column, int row) const {
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return nullptr;
    return cells[cellIndex(column, row)].get();
}

Tile* PuzzleBoard::mutableTileAt(int column, int row) {
    return const_cast<Tile*>(tileAt(column, row));
}

CellCoords PuzzleBoard::findBlank() const {
    const auto blank = std::find(cells.begin(), cells.end(), nullptr);
    return cellCoords(int(blank - cells.begin()));
}

bool PuzzleBoard::anyMoving() const {
    return std::any_of(cells.begin(), cells.end(),
                       [](const auto& tile) { return tile && tile->isMoving(); });
}

std::optional<CellCoords> PuzzleBoard::tileUnder(int px, int py) const {
    for (int i = 0; i < int(cells.size()); ++i) {
        if (cells[i] && cells[i]->contains(px, py)) return cellCoords(i);
    }
    return std::nullopt;
}

Tile& PuzzleBoard::placeTile(int column, int row, int homeIndex) {
    const CellCoords home = cellCoords(homeIndex);
    auto tile = std::make_unique<Tile>(shape, home.column * shape.width, home.row * shape.height,
                                       homeIndex);
    tile->x = tile->targetX = column * shape.width;
    tile->y = tile->targetY = row * shape.height;
    cells[cellIndex(column, row)] = std::move(tile);
    return *cells[cellIndex(column, row)];
}

// A picture with transparency is kept as its colour only: the tiles are opaque. A strip at the
// right and bottom that the tiles do not fill belongs to no tile; the whole picture is then the
// full picture squeezed a little, not cropped.
void PuzzleBoard::cutPicture(const Image& picture, int columns, int rows) {
    tilePicture.reset(createImage(width_, height_, colourBytes(picture.format)));
    fillFrom(*tilePicture, picture);
    columns_ = columns;
    rows_ = rows;
    shape.width = width_ / columns;
    shape.height = height_ / rows;
    whole.reset(createImage(columns * shape.width, rows * shape.height, tilePicture->format));
    fillFrom(*whole, *tilePicture);
}

void PuzzleBoard::buildShadow(double sigma) {
    const int margin = blurBySigma(nullptr, sigma);
    shadow = makeMask(shape.width, shape.height, margin, 140);
    blurBySigma(shadow.get(), sigma);
    shape.shadowMargin = margin;
}

OwnedImage PuzzleBoard::buildHeightMapMask(double sigma, int& margin) const {
    margin = blurBySigma(nullptr, sigma);
    OwnedImage mask = makeMask(shape.width, shape.height, margin, 255);
    blurBySigma(mask.get(), sigma);
    return mask;
}

void PuzzleBoard::build(const Image& picture, const BoardGrid& grid) {
    cutPicture(picture, grid.columns, grid.rows);
    placeTiles(grid.blank);
    speeds_ = computeSpeeds(columns_, rows_, shape);
    built = true;
}

// Each tile is shaded where it lies at home, so relief and shadow are computed once, never per
// frame. Its scramble counter comes from the game's random numbers in column order.
void PuzzleBoard::placeTiles(CellCoords blank) {
    cells.clear();
    lastMoved_ = nullptr;
    // Shadow and relief grow with the tiles, up to a point.
    const int size = std::min((shape.width + shape.height) / 2, kLargestReliefSize);
    const int offset = int(size * 0.047619047619047616 + 0.5);
    shape.shadowOffset = offset == 0 ? 1 : offset;
    buildShadow(size * 0.02857142857142857);
    const double depth = size * 0.05;
    const double maskSigma = std::max(size * 0.05 * 0.3333333333333333, 1.0);
    int maskMargin = 0;
    const OwnedImage mask = buildHeightMapMask(maskSigma, maskMargin);
    const Image heightMap = imageView(*mask, maskMargin, maskMargin, shape.width, shape.height);

    cells.resize(std::size_t(columns_) * rows_);
    for (int column = 0; column < columns_; ++column) {
        for (int row = 0; row < rows_; ++row) {
            if (CellCoords{column, row} == blank) continue;
            Tile& tile = placeTile(column, row, cellIndex(column, row));
            tile.moveCount = nextRandom() % 3;
            reliefShade(imageView(*tilePicture, tile.x, tile.y, shape.width, shape.height),
                        heightMap, depth);
        }
    }
}

namespace {

// Pixels per frame for a tile side crossing one cell in cellMs; at least one.
int stepFor(int side, int cellMs) {
    if (cellMs <= 0) return 1;
    return std::max(side * 1000 / cellMs / kFramesPerSecond, 1);
}

} // namespace

// Tiny tiles would move zero pixels a frame; they move one pixel every few frames instead.
BoardSpeeds computeSpeeds(int columns, int rows, const TileShape& shape) {
    BoardSpeeds speeds;
    const int n = columns * rows;
    const int cellMs = 100 + (12 - 3 * n) / 2;
    speeds.scrambleCellMsX = speeds.scrambleCellMsY = cellMs;
    speeds.scrambleStepX = stepFor(shape.width, cellMs);
    speeds.scrambleStepY = stepFor(shape.height, cellMs);
    const int a = shape.width * 1000 / kPlayCellMs;
    const int b = shape.height * 1000 / kPlayCellMs;
    const int slower = std::max(std::min(a, b), 1);
    speeds.playFrameDivisor = std::max((kFramesPerSecond + slower - 1) / slower, 1);
    speeds.playStepX = speeds.playFrameDivisor * a / kFramesPerSecond;
    speeds.playStepY = speeds.playFrameDivisor * b / kFramesPerSecond;
    return speeds;
}

// The scramble lasts at least 3 s, ending only on a frame that leaves no tile at home, and at
// most 5 s whatever the board looks like.
void PuzzleBoard::startOrEndScramble(std::uint32_t now) {
    stepX = speeds_.scrambleStepX;
    stepY = speeds_.scrambleStepY;
    scrambleStep();
    const std::uint32_t elapsed = now - *phaseStartMs;
    if (phase_ == BoardPhase::Playing && elapsed < kShortestScrambleMs) {
        phase_ = BoardPhase::Scrambling;
    }
    if (elapsed > kLongestScrambleMs) {
        phaseStartMs = now;
        phase_ = BoardPhase::Playing;
    }
}

bool PuzzleBoard::update(BoardTime time) {
    const std::uint32_t now = time.clockMs;
    if (!phaseStartMs) phaseStartMs = now;
    switch (phase_) {
    case BoardPhase::Waiting:
        if (now - *phaseStartMs > kPauseMs) {
            phase_ = BoardPhase::Scrambling;
            phaseStartMs = now;
            reseedRandom(time.calendarSeconds);
        }
        return false;
    case BoardPhase::Solved:
        return true;
    case BoardPhase::Scrambling:
        startOrEndScramble(now);
        break;
    case BoardPhase::Playing:
        break;
    }
    // The scramble moves every frame; play moves only every playFrameDivisor-th frame.
    const int divisor = speeds_.playFrameDivisor;
    frameCounter = phase_ == BoardPhase::Scrambling ? divisor : frameCounter + 1;
    if (frameCounter != divisor) return false;
    frameCounter = 0;
    if (phase_ == BoardPhase::Playing) {
        stepX = speeds_.playStepX;
        stepY = speeds_.playStepY;
    }
    for (const auto& tile : cells) {
        if (tile) tile->step(stepX, stepY);
    }
    if (phase_ == BoardPhase::Playing && isSolved()) {
        addDirtyBoardArea(0, 0, columns_ * shape.width, rows_ * shape.height);
        phase_ = BoardPhase::Solved;
    }
    return false;
}

// All shadows first, so that they lie under every tile.
void PuzzleBoard::paint() const {
    if (showWhole && whole) {
        blit(*whole, 0, 0, 0, 0, columns_ * shape.width, rows_ * shape.height);
        return;
    }
    if (shadow) {
        for (const auto& tile : cells) {
            if (tile) tile->drawShadow(*shadow);
        }
    }
    if (!tilePicture) return;
    for (const auto& tile : cells) {
        if (tile) tile->drawTile(*tilePicture);
    }
}
