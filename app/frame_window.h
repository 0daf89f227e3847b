// The program's top-level window: a borderless frame with its own caption band and buttons.
#pragma once

#include "platform/platform.h"

using FrameHook = platform::LResult (*)(platform::Window*, std::uint32_t, platform::WParam,
                                        platform::LParam);

// Registers the caption-button class once per process, with the given background colour.
void registerButtonClass(void* instance, platform::ColourRef background);
void releaseButtonFont();
// Creates the frame; hook sees every message the frame receives, before the frame does.
platform::Window* createFrameWindow(void* instance, const char* className, const char* title,
                                    const platform::Rect& rect, platform::Bitmap* skin,
                                    platform::Icon* icon, FrameHook hook);
// The frame's client area below the caption band: where the client window goes.
platform::Rect frameClientRect(platform::Window* frame);
