// Building the board from the title's picture, the per-frame phase machine and drawing.
#include "game/board.h"

#include "app/settings.h"
#include "compositor/blits.h"
#include "compositor/dirty_grid.h"
#include "game/click_seam.h"
#include "game/puzzle.h"
#include "game/random.h"
#include "imaging/blur.h"
#include "imaging/relief.h"
#include "imaging/resampling.h"
#include "platform/system.h"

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

PuzzleBoard::PuzzleBoard() {
    loadBoardClick();
}

Tile* PuzzleBoard::tileAt(int column, int row) const {
    if (column < 0 || column >= columns || row < 0 || row >= rows) return nullptr;
    return cells[cellIndex(column, row)].get();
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
    auto tile = std::make_unique<Tile>(tileShape, home.column * tileShape.width,
                                       home.row * tileShape.height, homeIndex);
    tile->x = tile->targetX = column * tileShape.width;
    tile->y = tile->targetY = row * tileShape.height;
    cells[cellIndex(column, row)] = std::move(tile);
    return *cells[cellIndex(column, row)];
}

CellCoords PuzzleBoard::readBlankCell() const {
    return {readSettingIntInRange("scr_blank_x", 0, columns - 1),
            readSettingIntInRange("scr_blank_y", 0, rows - 1)};
}

// A picture with transparency is kept as its colour only: the tiles are opaque.
void PuzzleBoard::loadBoardPicture() {
    Image* picture = loadPicture();
    const std::int32_t format = colourBytes(picture->format);
    tilePicture.reset(createImage(width, height, format));
    fillFrom(*tilePicture, *picture);
    freePicture(picture);
    // Every tile must be at least one pixel wide and high.
    columns = readSettingIntInRange("scr_cx", 1, width);
    rows = readSettingIntInRange("scr_cy", 1, height);
    tileShape.width = width / columns;
    tileShape.height = height / rows;
    wholePicture.reset(
        createImage(columns * tileShape.width, rows * tileShape.height, tilePicture->format));
    fillFrom(*wholePicture, *tilePicture);
}

void PuzzleBoard::buildShadow(double sigma) {
    const int margin = blurBySigma(nullptr, sigma);
    shadow = makeMask(tileShape.width, tileShape.height, margin, 140);
    blurBySigma(shadow.get(), sigma);
    tileShape.shadowMargin = margin;
}

OwnedImage PuzzleBoard::buildHeightMapMask(double sigma, int& margin) const {
    margin = blurBySigma(nullptr, sigma);
    OwnedImage mask = makeMask(tileShape.width, tileShape.height, margin, 255);
    blurBySigma(mask.get(), sigma);
    return mask;
}

void PuzzleBoard::buildBoard() {
    if (!tilePicture) loadBoardPicture();
    cells.clear();
    lastMoved = nullptr;
    // Shadow and relief grow with the tiles, up to a point.
    const int size = std::min((tileShape.width + tileShape.height) / 2, kLargestReliefSize);
    const int offset = int(size * 0.047619047619047616 + 0.5);
    tileShape.shadowOffset = offset == 0 ? 1 : offset;
    buildShadow(size * 0.02857142857142857);
    const double depth = size * 0.05;
    const double maskSigma = std::max(size * 0.05 * 0.3333333333333333, 1.0);
    int maskMargin = 0;
    const OwnedImage mask = buildHeightMapMask(maskSigma, maskMargin);
    const Image heightMap =
        imageView(*mask, maskMargin, maskMargin, tileShape.width, tileShape.height);

    cells.resize(std::size_t(columns) * rows);
    const CellCoords blank = readBlankCell();
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            if (CellCoords{column, row} == blank) continue;
            Tile& tile = placeTile(column, row, cellIndex(column, row));
            tile.moveCount = nextRandom() % 3;
            reliefShade(imageView(*tilePicture, tile.x, tile.y, tileShape.width, tileShape.height),
                        heightMap, depth);
        }
    }
    computeSpeeds();
}

namespace {

// Pixels per frame for a tile side crossing one cell in cellMs; at least one.
int stepFor(int side, int cellMs) {
    if (cellMs <= 0) return 1;
    return std::max(side * 1000 / cellMs / kFramesPerSecond, 1);
}

} // namespace

// Tiny tiles would move zero pixels a frame; they move one pixel every few frames instead.
void PuzzleBoard::computeSpeeds() {
    const int n = columns * rows;
    const int cellMs = 100 + (12 - 3 * n) / 2;
    scrambleCellMsX = scrambleCellMsY = cellMs;
    scrambleStepX = stepFor(tileShape.width, cellMs);
    scrambleStepY = stepFor(tileShape.height, cellMs);
    const int a = tileShape.width * 1000 / kPlayCellMs;
    const int b = tileShape.height * 1000 / kPlayCellMs;
    const int slower = std::max(std::min(a, b), 1);
    playFrameDivisor = std::max((kFramesPerSecond + slower - 1) / slower, 1);
    playStepX = playFrameDivisor * a / kFramesPerSecond;
    playStepY = playFrameDivisor * b / kFramesPerSecond;
}

void PuzzleBoard::destroyBoard() {
    cells.clear();
    lastMoved = nullptr;
    tilePicture.reset();
    wholePicture.reset();
    shadow.reset();
}

// The scramble lasts at least 3 s, ending only on a frame that leaves no tile at home, and at
// most 5 s whatever the board looks like.
void PuzzleBoard::startOrEndScramble(std::uint32_t now) {
    stepX = scrambleStepX;
    stepY = scrambleStepY;
    scrambleStep();
    const std::uint32_t elapsed = now - *phaseStartMs;
    if (phase == BoardPhase::Playing && elapsed < kShortestScrambleMs) {
        phase = BoardPhase::Scrambling;
    }
    if (elapsed > kLongestScrambleMs) {
        phaseStartMs = now;
        phase = BoardPhase::Playing;
    }
}

bool PuzzleBoard::update() {
    const std::uint32_t now = platform::clockMs();
    if (!phaseStartMs) phaseStartMs = now;
    switch (phase) {
    case BoardPhase::Waiting:
        if (now - *phaseStartMs > kPauseMs) {
            phase = BoardPhase::Scrambling;
            phaseStartMs = now;
            reseedRandom(std::uint32_t(platform::calendarSeconds()));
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
    frameCounter = phase == BoardPhase::Scrambling ? playFrameDivisor : frameCounter + 1;
    if (frameCounter != playFrameDivisor) return false;
    frameCounter = 0;
    if (phase == BoardPhase::Playing) {
        stepX = playStepX;
        stepY = playStepY;
    }
    for (const auto& tile : cells) {
        if (tile) tile->step(stepX, stepY);
    }
    if (phase == BoardPhase::Playing && isSolved()) {
        addDirtyBoardArea(0, 0, columns * tileShape.width, rows * tileShape.height);
        phase = BoardPhase::Solved;
    }
    return false;
}

// All shadows first, so that they lie under every tile.
void PuzzleBoard::paint() const {
    if (showWhole && wholePicture) {
        blit(*wholePicture, 0, 0, 0, 0, columns * tileShape.width, rows * tileShape.height);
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
