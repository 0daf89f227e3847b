// The puzzle's set-up as start-up sees it.
#pragma once

#include "game/board.h"
#include "imaging/image.h"

#include <functional>

class PuzzleBoard;

// The longest "image" value read: longer names are cut to one byte less.
constexpr int kImageNameSize = 64;

// Reads one integer setting that must lie in [low, high]. The game passes the reader that ends
// the program on a bad value; the title check one that lists the problem and goes on.
using IntSettingReader = std::function<int(const char* key, int low, int high)>;
struct PictureSize {
    int width;
    int height;
};
// The title's rules for its integer settings, each key with its range, in the order the game
// reads them: the nominal picture size, then the grid on a board of the given size.
PictureSize readNominalSize(const IntSettingReader& read);
BoardGrid readBoardGrid(int boardWidth, int boardHeight, const IntSettingReader& read);

// Creates the process's board and fits the title's nominal picture size ("image_w" x
// "image_h") into the largest board area given in width x height, returns the board size in
// them, and writes the frame's window class name into className (at least 14 bytes). Always
// true.
bool setupPuzzle(int& width, int& height, char* className);

// A new game: the board is built the first time, reset to solved later, then pauses and
// scrambles itself before play.
void puzzleNewGame();
// One frame of the board; true once it is solved.
bool puzzleUpdate();
// Draws the board with the drawing origin at its top-left corner.
void puzzleDraw();
// A press at board-relative (px, py).
void puzzleClick(int px, int py);
bool puzzleSolved();
void puzzleShutdown();
// The process's board, null outside setupPuzzle ... puzzleShutdown.
PuzzleBoard* puzzleBoard();

// Loads the picture named by the setting "image". A picture that cannot be loaded ends the
// program with a message naming the file and the reason. Released with freePicture.
Image* loadPicture();
void freePicture(Image* picture);

// Scales (width, height) to fit (maxWidth, maxHeight), never enlarging more than twice, and
// keeps both sides at least 40 pixels where the maximum allows.
void fitPictureSize(int maxWidth, int maxHeight, int& width, int& height);
