// Dirty tracking at the coarsest grain: any mark makes the whole client dirty. The cell grid
// replaces this when the game draws more than the empty screen.
#include "compositor/dirty_grid.h"

#include "compositor/back_buffer.h"

namespace {

struct WholeScreenDirt {
    int width = 0, height = 0;
    bool anyDirty = false;
};

WholeScreenDirt dirt;

platform::Rect clientRect() {
    return {0, 0, dirt.width, dirt.height};
}

} // namespace

void createDirtyGrid(int width, int height) {
    dirt = {width, height, false};
    setAllDirty();
}

void freeDirtyGrid() {
    dirt = {};
}
void setAllDirty() {
    dirt.anyDirty = true;
}

void addDirtyRect(const platform::Rect& rect) {
    const platform::Rect client = clientRect();
    if (rect.right > client.left && rect.left < client.right && rect.bottom > client.top &&
        rect.top < client.bottom)
        dirt.anyDirty = true;
}

bool isAnyDirty() {
    return dirt.anyDirty;
}

bool beginDraw(int, int, const platform::Rect& clip) {
    return dirt.anyDirty && !clip.empty();
}

void flushDirty() {
    if (dirt.anyDirty) addPresentRect(clientRect());
    dirt.anyDirty = false;
}
