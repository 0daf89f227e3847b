// The platform layer: the game's only door to the operating system.
#pragma once

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/region.h"
#include "platform/system.h"
#include "platform/types.h"
#include "platform/window.h"

namespace platform {

// Opens the display, audio and event source. Called once before anything else in the layer;
// false when no display can be had (the reason is on standard error).
bool initialise();
// Closes what initialise opened.
void shutdown();

} // namespace platform
