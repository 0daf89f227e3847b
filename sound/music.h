// Music: the looping background music and the closing music, one at a time, with media errors
// shown to the player.
#pragma once

#include "platform/types.h"

#include <string>

namespace platform {
struct Window;
}

// Closes any music playing and plays the file; window gets the end-of-play notification, on
// which a looping music starts again from the beginning. An error is shown and play goes on.
void playMusic(platform::Window* window, const char* path, bool loop);
// Stops the music and closes the music device.
void stopMusic();
// Handles the end-of-play notification (wParam flags, lParam device).
void onMusicNotify(platform::WParam flags, platform::LParam device);
// Shows "mci_error: <what> - <reason>" in a message box with no owner.
void showMciError(const char* what, const std::string& reason);
