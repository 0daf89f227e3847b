// Keyboard play beside the mouse: the arrows slide the tile next to the gap, Return and Escape
// close a message, and shortcuts press the menu's buttons. Every key goes the way a press with
// the pointer would, so the game's rules stay in one place.
#pragma once

#include "platform/window.h"

class GameScreen;

// A key that went down on the client window; held carries kKeyShift and kKeyControl. True when
// the key meant something to the game (even when the press it made changed nothing).
bool onGameKey(GameScreen& screen, platform::WParam key, platform::LParam held);
