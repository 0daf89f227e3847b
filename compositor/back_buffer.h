// The back buffer: a 24-bit bottom-up bitmap as large as the client window, in which everything
// on screen is composed, and the presenter that copies rectangles of it to the window.
#pragma once

#include "imaging/image.h"
#include "platform/gdi.h"
#include "platform/window.h"

// Published before every drawing pass: the memory context holding the back buffer, and the
// back buffer as a top-down view (negative stride). Both are cleared when the buffer goes.
extern platform::Dc* backBufferDc;
extern Image backBufferView;

// Forgets any earlier buffer and empties the present list.
void openPresenter();
// Black at first. When the bitmap cannot be made the program runs on without one: the
// published view is then 0 x 0, so nothing is drawn, and presents copy nothing.
bool createBackBuffer(int width, int height);
void publishView(platform::Dc** dc, Image* view);
// Queues a rectangle (client coordinates) for the next present; beyond 4096 waiting ones it is
// dropped.
void addPresentRect(const platform::Rect& rect);
// Copies every waiting rectangle to the window, through dc or, when dc is null, the window's own,
// and empties the list. With nothing waiting no context is fetched.
void present(platform::Window* window, platform::Dc* dc);
void releaseBackBuffer();
