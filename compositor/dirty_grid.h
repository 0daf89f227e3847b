// What is dirty on screen: a grid of 16 x 16-pixel cells over the client, marked by whatever
// changes and turned into rectangles one cell row high for drawing and presentation.
#pragma once

#include "platform/types.h"

// Called once per run (client coordinates, cut to the asked rectangle); false stops the walk.
using DirtyRunVisitor = bool (*)(int x, int y, int width, int height, void* context);

// A new grid is wholly dirty, so the first pass draws and presents everything.
void createDirtyGrid(int width, int height);
void freeDirtyGrid();
void setAllDirty();
// Rectangles partly or wholly outside the client are cut; one wholly outside changes nothing.
void addDirtyArea(int x, int y, int w, int h);
void addDirtyRect(const platform::Rect& rect);
// Where the board's top-left corner lies on the client; (0, 0) until set.
void setBoardOrigin(int x, int y);
// In board coordinates: the board's origin on the client is added.
void addDirtyBoardArea(int x, int y, int w, int h);
bool isAnyDirty();
// Each run of horizontally neighbouring dirty cells inside (x, y, w, h), row by row from the
// top; runs in different cell rows are never merged.
void forEachDirtyRun(int x, int y, int w, int h, DirtyRunVisitor visitor, void* context);
// The bounding box of the dirty runs inside rect; false (out meaningless) when there are none.
bool dirtyBounds(const platform::Rect& rect, platform::Rect* out);
// Starts drawing one element (or a whole pass) at origin, within clip (client coordinates) and
// the published back buffer; false, and every blit (compositor/blits.h) until the next call
// draws nothing, when nothing there is dirty.
bool beginDraw(int originX, int originY, const platform::Rect& clip);
// Hands every dirty run to the presenter and leaves the grid clean.
void flushDirty();
