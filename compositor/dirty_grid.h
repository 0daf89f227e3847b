// What is dirty on screen, and where drawing may go during a pass.
#pragma once

#include "platform/types.h"

void createDirtyGrid(int width, int height);
void freeDirtyGrid();
void setAllDirty();
void addDirtyRect(const platform::Rect& rect);
bool isAnyDirty();
// Starts drawing an element at the origin; true when anything inside clip is dirty.
bool beginDraw(int originX, int originY, const platform::Rect& clip);
// Hands the dirty area to the presenter and clears it.
void flushDirty();
