// The back buffer: a 24-bit bottom-up bitmap as large as the client window, in which everything
// on screen is composed, and the presenter that copies rectangles of it to the window.
#pragma once

#include "imaging/image.h"
#include "platform/gdi.h"
#include "platform/window.h"

// Published before every drawing pass: the memory context holding the back buffer, and the
// back buffer as a top-down view (negative stride).
extern platform::Dc* backBufferDc;
extern Image backBufferView;

void openPresenter();
bool createBackBuffer(int width, int height);
void publishView(platform::Dc** dc, Image* view);
// Queues a rectangle (client coordinates) for the next present; beyond 4096 waiting ones it is
// dropped.
void addPresentRect(const platform::Rect& rect);
// Copies every waiting rectangle to the window, through dc or, when dc is null, the window's own.
void present(platform::Window* window, platform::Dc* dc);
void releaseBackBuffer();
