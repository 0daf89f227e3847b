// The "Loading..." box that stands over the frame while the game is being built.
#pragma once

#include "platform/window.h"

platform::Window* showLoadingBox(void* instance, platform::Window* owner, int templateId,
                                 int iconControlId);
// Closes the box, waiting first until it has been up for 3000 ms.
void closeLoadingBox(platform::Window* dialog);
