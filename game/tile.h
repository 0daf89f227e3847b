// One piece of the picture on the board: where it is, where it glides to, and how it is drawn.
#pragma once

#include "imaging/image.h"

// What all tiles of a board share. The shadow margin is how far the shadow mask reaches past
// a tile on each side; the offset pushes the shadow right and down.
struct TileShape {
    int width = 0;
    int height = 0;
    int shadowMargin = 0;
    int shadowOffset = 1;
};

class Tile {
  public:
    // A tile at rest at (x, y), whose piece of the picture lies at the same place.
    Tile(const TileShape& shape, int x, int y, int homeIndex);

    void moveTo(int tx, int ty);
    bool isMoving() const { return moving; }
    // Strictly inside: the tile's own left column and top row do not count.
    bool contains(int px, int py) const;
    // One frame of gliding by (stepX, stepY) pixels; plays the click on landing when asked to.
    void step(int stepX, int stepY);
    void markDirty() const;
    void drawShadow(const Image& shadow) const;
    void drawTile(const Image& picture) const;

    // Prefers rarely moved tiles while scrambling: a random start of 0 ... 2, plus one per move.
    int moveCount = 0;
    int homeIndex;
    bool soundOnArrival = false;
    int x, y;
    int targetX, targetY;
    bool moving = false;
    int sourceX, sourceY;

  private:
    const TileShape& shape;
};
