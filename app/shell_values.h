// What the shell publishes once for every layer above imaging: where the board and the client
// lie on screen, written by start-up before any window exists, and the client window, set when
// it is created.
#pragma once

#include <cstdint>

namespace platform {
struct Window;
}

struct ScreenLayout {
    std::int32_t clientWidth, clientHeight;
    std::int32_t boardWidth, boardHeight;
    std::int32_t boardX, boardY;
};

extern ScreenLayout screenLayout;

// The window everything is drawn in; owner of the game's boxes and receiver of the music's
// notifications. Null until it is created.
platform::Window* clientWindow();
void publishClientWindow(platform::Window* window);
