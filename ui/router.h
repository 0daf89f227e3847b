// The one entry that connects the client window to the widget tree.
#pragma once

#include "platform/window.h"

#include <cstdint>

// Handed to the router directly, never through the message queue.
constexpr std::uint32_t UM_DRAW = platform::kMsgUser + 100; // draw what is dirty
constexpr std::uint32_t UM_TICK =
    platform::kMsgUser + 101; // one frame period; wParam the game time

// Message 1 builds the tree (the client window's create), 2 tears it down (its destroy).
// Returns nonzero when the message was handled; result is never written.
int routeMessage(platform::Window* window, std::uint32_t message, platform::WParam wParam,
                 platform::LParam lParam, int* result);
