// Region arithmetic.
#include "platform/region.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;
using platform::Region;
using platform::RegionOp;

// The sum equals the region's pixel count only while rects() holds no overlapping rectangles,
// which the expected counts assume.
int area(const Region& region) {
    int total = 0;
    for (const Rect& r : region.rects())
        total += r.width() * r.height();
    return total;
}

TEST(Region, BooleanOperationsCountTheRightPixels) {
    const Region a(Rect{0, 0, 10, 10}), b(Rect{5, 5, 15, 15});
    // Right and bottom are excluded, so a and b hold 100 pixels each and share the 5 x 5 square
    // from 5 to 10. That gives Or 100 + 100 - 25 = 175, Xor 175 - 25 = 150 and Diff 100 - 25 = 75.
    EXPECT_EQ(area(a.combine(b, RegionOp::And)), 25);
    EXPECT_EQ(area(a.combine(b, RegionOp::Or)), 175);
    EXPECT_EQ(area(a.combine(b, RegionOp::Xor)), 150);
    EXPECT_EQ(area(a.combine(b, RegionOp::Diff)), 75);
    EXPECT_TRUE(a.combine(Region(Rect{20, 20, 30, 30}), RegionOp::And).empty());
    EXPECT_EQ(a.combine(b, RegionOp::Or).bounds(), (Rect{0, 0, 15, 15}));
}

TEST(Region, XorWithAPixelPunchesAHoleAndXorAgainFillsIt) {
    const Region square(Rect{0, 0, 4, 4});
    // {1, 2, 2, 3} is the single pixel (1, 2), so 16 - 1 = 15 pixels remain.
    const Region holed = square.combine(Region(Rect{1, 2, 2, 3}), RegionOp::Xor);
    EXPECT_FALSE(holed.contains(1, 2));
    EXPECT_TRUE(holed.contains(0, 2));
    EXPECT_TRUE(holed.contains(2, 2));
    EXPECT_EQ(area(holed), 15);
    EXPECT_EQ(holed.combine(Region(Rect{1, 2, 2, 3}), RegionOp::Xor), square);
}

TEST(Region, AMaskBecomesMergedBands) {
    // A rounded corner: row 0 starts at x = 2, row 1 at x = 1, rows 2 and 3 are full.
    const int starts[] = {2, 1, 0, 0};
    const Region shape = Region::fromMask(4, 4, [&](int x, int y) { return x >= starts[y]; });
    // Rows 2 and 3 cover the same span, so they merge into one band.
    EXPECT_EQ(shape.rects(), (std::vector<Rect>{{2, 0, 4, 1}, {1, 1, 4, 2}, {0, 2, 4, 4}}));
    Region moved = shape;
    // Row 0's first pixel (2, 0) moves to (12, 20), while (11, 20) comes from (1, 0), which lies
    // outside the shape.
    moved.offset(10, 20);
    EXPECT_TRUE(moved.contains(12, 20));
    EXPECT_FALSE(moved.contains(11, 20));
}

} // namespace
