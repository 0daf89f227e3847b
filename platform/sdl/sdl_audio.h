// The SDL backend's audio, seen from its event translation and its shutdown.
#pragma once

#include "platform/core/backend.h"

#include <SDL.h>

namespace platform::backend {

// Whether sdl is the report, from the mixer's thread, that the music came to its end.
bool isMusicFinishedEvent(const SDL_Event& sdl);
// False when the end is not to be reported (the music was halted first).
bool translateMusicEvent(const SDL_Event& sdl, Event& event);
void closeAudio();

} // namespace platform::backend
