// The real game's desktop services, kept apart from SDL so that tests can run them against
// stand-in tools: telling the desktop apart, setting its wallpaper with its own tool, and opening
// a page with the desktop's opener. The SDL backend calls these and adds what needs X itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::desktop {

// A picture as the wallpaper file holds it: blue, green, red; rows of rowBytes, bottom row first.
struct Picture {
    int width = 0, height = 0, rowBytes = 0;
    const std::uint8_t* bits = nullptr;
};

// Makes the picture the background of the X display's root window; false with the reason.
using RootPainter = std::function<bool(const Picture& picture, std::string& failure)>;

// Makes the 24-bit BMP file at path the desktop's wallpaper, through the tool of the desktop the
// environment names. Where it names none this game knows, paintRoot (given by a backend running
// on X) paints the root window instead, as a plain X session wants; on Wayland it is not used.
// False, with a sentence for the player in error, when it could not be done.
bool setWallpaper(const char* path, const RootPainter& paintRoot, std::string& error);

// Opens a file or web address with xdg-open. False, with a sentence for the player in error, when
// there is no opener or it failed.
bool openWithOpener(const char* target, std::string& error);

} // namespace platform::desktop
