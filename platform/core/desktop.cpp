// Desktop services: handed to the backend, which knows the desktop it runs on.
#include "platform/desktop.h"

#include "platform/core/backend.h"

namespace platform {

bool setDesktopWallpaper(const char* path, std::string& error) {
    error.clear();
    return backend::setDesktopWallpaper(path, error);
}

bool openWithDesktop(const char* target, std::string& error) {
    error.clear();
    return backend::openWithDesktop(target, error);
}

} // namespace platform
