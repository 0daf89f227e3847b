// The left strip of the game screen: the menu and the goal picture, and the menu's commands.
#include "game/game_screen.h"

#include "game/puzzle.h"
#include "imaging/image.h"
#include "print/print.h"

namespace {

// Both panels are centred in the strip left of the board.
constexpr int kStripWidth = 200;
constexpr int kMenuTop = 30;
constexpr int kPictureTop = 180;
constexpr const char* kAfterCompletion =
    "This feature will become available after the puzzle has been completed.";

} // namespace

// Print and Wallpaper stay disabled until the first completion of the run.
void GameScreen::buildPanels() {
    menu.create(this);
    menu.addButton(kButtonScramble);
    menu.addButton(kButtonHelp);
    menu.addButton(kButtonPrint).setEnabled(false);
    menu.addButton(kButtonWallpaper).setEnabled(false);
    menu.layout();
    menu.move((kStripWidth - menu.getSize().width) / 2, kMenuTop);

    picturePanel.create(this);
    Image* picture = loadPicture();
    picturePanel.setPicture(*picture);
    freePicture(picture);
    picturePanel.move((kStripWidth - picturePanel.getSize().width) / 2, kPictureTop);
}

int GameScreen::onCommand(int id, int) {
    switch (id) {
    case kButtonScramble:
        startNewGame();
        break;
    case kButtonHelp:
        openHelp();
        break;
    case kButtonPrint:
        printFinishedPicture();
        break;
    case kButtonWallpaper:
        setWallpaper();
        break;
    default:
        break;
    }
    return 0;
}

// The picture prints at its file's full resolution, not at the board's size. The job works on
// a copy: a quit during the page set-up or the job takes the codec library down with the
// window, and the codec could then no longer release a picture of its own.
void GameScreen::printFinishedPicture() {
    Image* loaded = loadPicture();
    const OwnedImage picture(createImage(loaded->width, loaded->height, loaded->format));
    copyImage(*picture, *loaded);
    freePicture(loaded);
    printPicture("RovAzav", *picture);
}

int GameScreen::onDisabledCommand(int id, int) {
    if (id != kButtonPrint && id != kButtonWallpaper) return 0;
    showMessage(kAfterCompletion, 300, 200);
    return 1;
}
