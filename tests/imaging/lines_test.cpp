// Tests of clipped lines: which pixels a segment lights, how clipping rounds where it meets an
// edge, and that no segment, however far outside, writes outside the image.
#include "imaging/lines.h"
#include "tests/imaging/test_canvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Points = std::set<std::pair<int, int>>;

// A 24-bit image (top-down or bottom-up) with an alpha plane, all zero.
struct Picture {
    Canvas canvas;
    Image image;

    Picture(int width, int height, bool bottomUp = false) {
        std::mt19937 rng(0);
        canvas = randomCanvas(rng, width, height, 0x13);
        canvas.bottomUp = bottomUp;
        std::fill(canvas.colour.begin(), canvas.colour.end(), 0);
        std::fill(canvas.alpha.begin(), canvas.alpha.end(), 0);
        image = canvas.image();
    }

    Points lit() const {
        Points points;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (getPixel(image, x, y) != std::int32_t(0xFF000000u)) points.insert({x, y});
        return points;
    }
};

Points drawn(int width, int height, LineSegment s) {
    Picture picture(width, height);
    drawLine(picture.image, s.x0, s.y0, s.x1, s.y1, 0x00ABCDEF);
    return picture.lit();
}

Points span(int x0, int y0, int x1, int y1) {
    Points points;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            points.insert({x, y});
    return points;
}

TEST(Lines, SegmentsLightTheirBresenhamPixelsWithBothEnds) {
    EXPECT_EQ(drawn(10, 10, {4, 6, 4, 6}), (Points{{4, 6}}));
    EXPECT_EQ(drawn(10, 10, {0, 0, 4, 4}), (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    const Points shallow = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    EXPECT_EQ(drawn(10, 10, {0, 0, 5, 2}), shallow);
    EXPECT_EQ(drawn(10, 10, {5, 2, 0, 0}).size(), 6u) << "drawn backwards";
    EXPECT_EQ(drawn(10, 10, {2, 0, 0, 5}), (Points{{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}, {0, 5}}))
        << "mostly vertical, leftwards";
}

TEST(Lines, SegmentsAreClippedToTheImage) {
    EXPECT_TRUE(drawn(10, 10, {-10, 2, -1, 8}).empty()) << "wholly left";
    EXPECT_TRUE(drawn(10, 10, {3, 10, 8, 40}).empty()) << "wholly below";
    EXPECT_EQ(drawn(20, 10, {-10, 5, 10, 5}), span(0, 5, 10, 5));
    EXPECT_EQ(drawn(10, 10, {3, -5, 3, 20}), span(3, 0, 3, 9));
    EXPECT_EQ(drawn(10, 10, {-5, -5, 14, 14}), drawn(10, 10, {0, 0, 9, 9}));
}

TEST(Lines, ClippedEndsRoundHalfAwayFromZero) {
    struct Case {
        LineSegment segment;
        LineBounds bounds;
        LineSegment clipped;
    };
    const Case cases[] = {
        // Slope 2 meets the top edge at x = -0.5, which rounds to -1 (not 0).
        {{-3, -5, 2, 5}, {-10, 0, 10, 10}, {-1, 0, 2, 5}},
        // ... and at +0.5, which rounds to 1.
        {{0, -1, 2, 3}, {-10, 0, 10, 10}, {1, 0, 2, 3}},
        // Slope 1/3 meets the right edge at y = 2 + 4/3, which rounds down.
        {{0, 2, 9, 5}, {0, 0, 4, 9}, {0, 2, 4, 3}},
        // Both ends clipped, the first through two edges: the top at (-2, 0), then the left
        // at (0, 1); the second meets the right edge at y = 5.5.
        {{-4, -1, 12, 7}, {0, 0, 9, 9}, {0, 1, 9, 6}},
        // A second end clipped twice, the bottom edge first at (233, 170), then the right one:
        // y is taken from the first end, 14 + 20 x 0.975 = 33.5, and rounds to 34. From the
        // moved end, 170 - 140 x 0.975 comes out a hair under 33.5 in single precision.
        {{73, 14, 1819, 1717}, {0, 0, 93, 170}, {73, 14, 93, 34}},
    };
    for (const Case& c : cases) {
        LineSegment out{};
        ASSERT_TRUE(clipLine(out, c.segment, c.bounds)) << c.segment.x0 << "," << c.segment.y0;
        EXPECT_EQ((std::vector<int>{out.x0, out.y0, out.x1, out.y1}),
                  (std::vector<int>{c.clipped.x0, c.clipped.y0, c.clipped.x1, c.clipped.y1}));
    }
}

TEST(Lines, OnlyTheColourBytesOfEachPixelAreWritten) {
    std::uint8_t grey[2 * 8] = {};
    drawLine(Image{8, 2, kFormatGray8, grey, 8, nullptr, 0}, 0, 1, 7, 1, 0x11223344);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(grey[x], 0) << x;
        EXPECT_EQ(grey[8 + x], 0x44) << x;
    }

    Picture picture(6, 4, true);
    drawLine(picture.image, 0, 3, 5, 0, 0xFF010203);
    EXPECT_EQ(getPixel(picture.image, 5, 0), std::int32_t(0xFF010203u));
    EXPECT_EQ(picture.lit().size(), 6u);
    for (const std::uint8_t a : picture.canvas.alpha)
        EXPECT_EQ(a, 0);
}

TEST(Lines, NoSegmentWritesOutsideTheImage) {
    // Random segments, many far outside, on a view inside a larger picture: clipping always
    // ends with both points inside, and nothing outside the view changes.
    std::mt19937 rng(57);
    Picture outer(30, 24, true);
    const Image view = imageView(outer.image, 5, 4, 20, 15);
    for (int round = 0; round < 3000; ++round) {
        const auto coordinate = [&rng](int range) { return randomInt(rng, -range, range); };
        const int range = round % 3 == 0 ? 2000000000 : 60;
        const LineSegment s{coordinate(range), coordinate(range), coordinate(range),
                            coordinate(range)};
        LineSegment out{};
        if (clipLine(out, s, {0, 0, 19, 14})) {
            ASSERT_TRUE(out.x0 >= 0 && out.x0 <= 19 && out.y0 >= 0 && out.y0 <= 14) << round;
            ASSERT_TRUE(out.x1 >= 0 && out.x1 <= 19 && out.y1 >= 0 && out.y1 <= 14) << round;
        }
        drawLine(view, s.x0, s.y0, s.x1, s.y1, 0x00FFFFFF);
    }
    for (const auto& [x, y] : outer.lit())
        ASSERT_TRUE(x >= 5 && x < 25 && y >= 4 && y < 19) << x << "," << y;
    for (const std::uint8_t a : outer.canvas.alpha)
        ASSERT_EQ(a, 0);
}

} // namespace
