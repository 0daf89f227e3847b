// What the game asks of the user's desktop: the wallpaper, and opening a page in the user's own
// application for it. Outside programs are run without a shell and within a time limit.
#pragma once

#include <string>

namespace platform {

// Makes the picture file at path (a BMP) the desktop's wallpaper. False, with what failed in
// error, when it could not be done: an unknown desktop, its tool missing, failing or hanging.
// Setting the same path again shows the file's new contents.
bool setDesktopWallpaper(const char* path, std::string& error);
// Opens a file or web address in the user's preferred application for it. False, with the
// reason in error, when no opener could be started or it failed.
bool openWithDesktop(const char* target, std::string& error);

} // namespace platform
