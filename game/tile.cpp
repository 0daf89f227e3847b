// A tile's motion, hit area and drawing.
#include "game/tile.h"

#include "compositor/blits.h"
#include "compositor/dirty_grid.h"
#include "game/click_seam.h"

#include <algorithm>

// The picture corner it draws from is fixed to the starting position, so the tile shows the same
// part of the picture wherever it slides.
Tile::Tile(const TileShape& shape, int x, int y, int homeIndex)
    : homeIndex(homeIndex), x(x), y(y), targetX(x), targetY(y), sourceX(x), sourceY(y),
      shape(shape) {}

// Only the target is set; step glides the tile there frame by frame, and moveCount grows once per
// slide for the scramble to weigh.
void Tile::moveTo(int tx, int ty) {
    targetX = tx;
    targetY = ty;
    moving = true;
    ++moveCount;
}

// Strict on every side: with x 0 and width 50, px 0 and 50 miss, 1 to 49 hit.
bool Tile::contains(int px, int py) const {
    return x < px && px < x + shape.width && y < py && py < y + shape.height;
}

namespace {

// One axis of a glide: towards the target, never past it.
int advance(int position, int target, int stepSize) {
    if (position == target) return position;
    if (position < target) return std::min(position + stepSize, target);
    return std::max(position - stepSize, target);
}

} // namespace

void Tile::step(int stepX, int stepY) {
    if (!moving) return;
    // Marked before and after the move, so the old place is repainted as well as the new one.
    markDirty();
    x = advance(x, targetX, stepX);
    y = advance(y, targetY, stepY);
    markDirty();
    if (x != targetX || y != targetY) return;
    moving = false;
    if (soundOnArrival && boardClickLoaded()) {
        soundOnArrival = false;
        playBoardClick();
    }
}

// The tile and its shadow together; the shadow may stick out past the tile on any side.
void Tile::markDirty() const {
    // With shadowOffset 6, shadowMargin 2, x 10, width 50: reach 4, left 10, right max(60, 68) =
    // 68.
    const int reach = shape.shadowOffset - shape.shadowMargin;
    const int left = std::min(x, x + reach), top = std::min(y, y + reach);
    const int right = std::max(x + shape.width, x + reach + shape.width + 2 * shape.shadowMargin);
    const int bottom =
        std::max(y + shape.height, y + reach + shape.height + 2 * shape.shadowMargin);
    addDirtyBoardArea(left, top, right - left, bottom - top);
}

void Tile::drawShadow(const Image& shadow) const {
    const int reach = shape.shadowOffset - shape.shadowMargin;
    blitShadow(shadow, x + reach, y + reach, 0, 0, shadow.width, shadow.height);
}

void Tile::drawTile(const Image& picture) const {
    blit(picture, x, y, sourceX, sourceY, shape.width, shape.height);
}
