// The program's top-level window: a borderless frame that draws its caption band from a skin
// bitmap, takes its corner shapes from the same bitmap and carries its own caption buttons.
#pragma once

#include "platform/platform.h"

using FrameHook = platform::LResult (*)(platform::Window*, std::uint32_t, platform::WParam,
                                        platform::LParam);

// Registers the caption-button class and creates its shared font; later calls do nothing
// while the font exists.
void registerButtonClass(void* instance, platform::ColourRef background);
void releaseButtonFont();

// A button drawn from bitmap pieces that posts kMsgCommand (wParam id) to its parent when the
// left button is released over it.
platform::Window* createButton(platform::Window* parent, const char* text, int x, int y, int id);
// State 0 normal, 1 pointer over, 2 pressed. Setting state 0 also sizes the button to the
// image and, below it, its text.
void setButtonImage(platform::Window* button, int state, platform::Bitmap* bitmap, int x, int y,
                    int width, int height);

// Creates the frame; hook sees every message the frame receives, before the frame does.
platform::Window* createFrameWindow(void* instance, const char* className, const char* title,
                                    const platform::Rect& rect, platform::Bitmap* skin,
                                    platform::Icon* icon, FrameHook hook);
// The frame's client area below the caption band: where the client window goes.
platform::Rect frameClientRect(platform::Window* frame);
