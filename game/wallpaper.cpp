// The Wallpaper command: the title's picture, fitted to the screen, saved as a bitmap in the
// game's own folder and handed to the desktop; the player is told what came of it.
#include "game/game_screen.h"

#include "app/codec_binding.h"
#include "game/puzzle.h"
#include "imaging/resampling.h"
#include "platform/desktop.h"
#include "platform/system.h"

#include <string>

namespace {

constexpr const char* kWallpaperFile = "rovazav.bmp";
constexpr const char* kChanged = "Your desktop wallpaper has been changed.";

// The picture scaled to the largest size that fits the screen, never enlarged more than twice.
OwnedImage fittedToScreen(const Image& picture) {
    const platform::Size screen = platform::screenSize();
    int width = picture.width, height = picture.height;
    fitPictureSize(screen.width, screen.height, width, height);
    OwnedImage fitted(createImage(width, height, picture.format));
    resizeImage(*fitted, picture);
    return fitted;
}

// Saves the picture (replacing an earlier one at once, never leaving half a file) and makes it
// the wallpaper; returns what to tell the player.
std::string saveAndSetWallpaper(Image& picture) {
    std::string path = platform::userDataDirectory();
    if (path.empty())
        return "The desktop wallpaper was not changed: the folder for the game's files could "
               "not be made.";
    path += '/';
    path += kWallpaperFile;
    if (!codecSaveBmp(&picture, path.c_str()))
        return "The desktop wallpaper was not changed: the picture could not be saved as " + path +
               " (" + codecLastError() + ").";
    std::string error;
    if (!platform::setDesktopWallpaper(path.c_str(), error))
        return "The desktop wallpaper could not be changed: " + error +
               "\nThe picture was saved as " + path + ".";
    return kChanged;
}

} // namespace

void GameScreen::setWallpaper() {
    Image* picture = loadPicture();
    OwnedImage fitted = fittedToScreen(*picture);
    freePicture(picture);
    const std::string outcome = saveAndSetWallpaper(*fitted);
    fitted.reset();
    const bool changed = outcome == kChanged;
    showMessage(outcome.c_str(), changed ? 300 : 400, changed ? 200 : 300);
}
