// Music: the looping background music and the closing music.
#pragma once

#include "platform/types.h"

// Stops the music and closes the music device.
void stopMusic();
// Handles the end-of-play notification (wParam flags, lParam device).
void onMusicNotify(platform::WParam flags, platform::LParam device);
