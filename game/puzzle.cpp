// The one board of the process and its facade: what the board is built from and when it is
// read from the title, and the clock it runs by.
#include "game/puzzle.h"

#include "app/codec_binding.h"
#include "app/settings.h"
#include "game/board.h"
#include "game/click_seam.h"
#include "platform/system.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kFrameClassName = "RIVAVIDIDIZIV";
// Nominal picture sizes beyond this are surely typing mistakes.
constexpr int kMaxNominalSide = 1000000;
constexpr int kMinSide = 40;

std::unique_ptr<PuzzleBoard> board;
bool solvedFlag = false;

// The first game cuts the title's picture into the title's grid. Every tile must be at least
// one pixel wide and high, and the blank must lie in the grid.
void buildBoardFromTitle() {
    const std::unique_ptr<Image, decltype(&freePicture)> picture(loadPicture(), &freePicture);
    const BoardGrid grid = readBoardGrid(board->width(), board->height(), readSettingIntInRange);
    board->build(*picture, grid);
}

} // namespace

PictureSize readNominalSize(const IntSettingReader& read) {
    const int width = read("image_w", 1, kMaxNominalSide);
    return {width, read("image_h", 1, kMaxNominalSide)};
}

BoardGrid readBoardGrid(int boardWidth, int boardHeight, const IntSettingReader& read) {
    BoardGrid grid{};
    grid.columns = read("scr_cx", 1, boardWidth);
    grid.rows = read("scr_cy", 1, boardHeight);
    grid.blank = {read("scr_blank_x", 0, grid.columns - 1), read("scr_blank_y", 0, grid.rows - 1)};
    return grid;
}

bool setupPuzzle(int& width, int& height, char* className) {
    std::memcpy(className, kFrameClassName, std::strlen(kFrameClassName) + 1);
    solvedFlag = false;
    loadBoardClick();
    const PictureSize nominal = readNominalSize(readSettingIntInRange);
    int pictureWidth = nominal.width, pictureHeight = nominal.height;
    fitPictureSize(width, height, pictureWidth, pictureHeight);
    width = pictureWidth;
    height = pictureHeight;
    board = std::make_unique<PuzzleBoard>(width, height);
    return true;
}

// Later games put the same tiles back home: the settings are not read again, so editing them
// between games cannot lose a tile.
void puzzleNewGame() {
    solvedFlag = false;
    if (board->isBuilt())
        board->resetToSolved();
    else
        buildBoardFromTitle();
    board->newGame();
}

bool puzzleUpdate() {
    const BoardTime now{platform::clockMs(), std::uint32_t(platform::calendarSeconds())};
    const bool solved = board->update(now);
    if (solved) solvedFlag = true;
    return solved;
}

void puzzleDraw() {
    board->paint();
}

void puzzleClick(int px, int py) {
    board->click(px, py);
}

bool puzzleSolved() {
    return solvedFlag;
}

void puzzleShutdown() {
    board.reset();
}

PuzzleBoard* puzzleBoard() {
    return board.get();
}

void fitPictureSize(int maxWidth, int maxHeight, int& width, int& height) {
    const int w0 = width, h0 = height;
    const double factor = std::min(double(maxWidth) / w0, double(maxHeight) / h0);
    int w1 = int(w0 * factor), h1 = int(h0 * factor);
    if (double(w1) / w0 > 2.0) {
        w1 = 2 * w0;
        h1 = 2 * h0;
    }
    // A very long, thin picture would lose a side entirely; keep it one pixel wide so the
    // minimum-size rule below can still scale it.
    w1 = std::max(w1, 1);
    h1 = std::max(h1, 1);
    if (w1 < kMinSide || h1 < kMinSide) {
        const double k = double(kMinSide) / std::min(w1, h1);
        width = std::min(int(w1 * k + 0.5), maxWidth);
        height = std::min(int(h1 * k + 0.5), maxHeight);
        return;
    }
    width = w1;
    height = h1;
}

Image* loadPicture() {
    char name[kImageNameSize];
    readSettingString("image", name, sizeof name);
    Image* picture = codecLoadImage(name);
    if (!picture) fatalError("The picture \"%s\" could not be loaded: %s", name, codecLastError());
    return picture;
}

void freePicture(Image* picture) {
    codecFreeImage(picture);
}
