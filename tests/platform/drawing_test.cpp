// Device contexts over memory bitmaps: copies, stretches, fills, lines and clipping.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using platform::Rect;

namespace {

// A memory context over a fresh bitmap, with a pixel reader.
class Canvas {
  public:
    // The bits pointer lands in bits_ for direct reads and writes, and info_ is cached once for
    // the row stride and height.
    Canvas(int width, int height) : dc_(platform::createMemoryDc()) {
        bitmap_ = platform::createDibSection(width, height, &bits_);
        platform::selectBitmap(dc_, bitmap_);
        info_ = platform::getBitmapInfo(bitmap_);
    }
    ~Canvas() {
        // The DC goes first, so the bitmap is no longer selected into a live context when it is
        // freed.
        platform::deleteDc(dc_);
        platform::deleteBitmap(bitmap_);
    }
    platform::Dc* dc() const { return dc_; }
    // 0xRRGGBB at (x, y), counted from the top row.
    std::uint32_t at(int x, int y) const {
        // Rows are stored bottom-up, three bytes per pixel in blue, green, red order; in a 20-row
        // canvas y = 0 is the stored row 19.
        const std::uint8_t* p =
            bits_ + std::ptrdiff_t(info_.height - 1 - y) * info_.rowBytes + x * 3;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    void set(int x, int y, std::uint32_t rgb) {
        std::uint8_t* p = bits_ + std::ptrdiff_t(info_.height - 1 - y) * info_.rowBytes + x * 3;
        // Stored blue first, so set and at are exact inverses.
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = rgb >> 16;
    }
    // Each fill makes and frees its own brush, so the canvas holds no brush between calls.
    void fill(const Rect& r, platform::ColourRef colour) {
        platform::Brush* brush = platform::createSolidBrush(colour);
        platform::fillRect(dc_, r, brush);
        platform::deleteBrush(brush);
    }

  private:
    platform::Dc* dc_;
    platform::Bitmap* bitmap_;
    std::uint8_t* bits_ = nullptr;
    platform::BitmapInfo info_;
};

TEST(Drawing, DibSectionsHaveRowsPaddedToFourBytesAndStartBlack) {
    std::uint8_t* bits = nullptr;
    platform::Bitmap* bitmap = platform::createDibSection(601, 3, &bits);
    const platform::BitmapInfo info = platform::getBitmapInfo(bitmap);
    // 601 pixels of 3 bytes make 1803 bytes, rounded up to the next multiple of four: 1804.
    EXPECT_EQ(info.rowBytes, 1804);
    EXPECT_EQ(info.bits, bits);
    for (int i = 0; i < info.rowBytes * 3; ++i)
        ASSERT_EQ(bits[i], 0);
    platform::deleteBitmap(bitmap);
    // A zero-width request yields null rather than an empty bitmap.
    EXPECT_EQ(platform::createDibSection(0, 5, &bits), nullptr);
}

TEST(Drawing, FillsStayInsideTheClipRegion) {
    Canvas canvas(20, 20);
    // The clip covers columns and rows 5 to 9; its right and bottom edges are excluded, so (10, 9)
    // stays black.
    platform::selectClipRegion(canvas.dc(), platform::Region(Rect{5, 5, 10, 10}));
    canvas.fill({0, 0, 20, 20}, platform::rgb(255, 0, 0));
    EXPECT_EQ(canvas.at(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas.at(9, 9), 0xFF0000u);
    EXPECT_EQ(canvas.at(4, 5), 0u);
    EXPECT_EQ(canvas.at(10, 9), 0u);
    platform::selectClipRegion(canvas.dc(), std::nullopt);
    canvas.fill({19, 19, 40, 40}, platform::rgb(0, 0, 255)); // cut at the bitmap's edge
    EXPECT_EQ(canvas.at(19, 19), 0x0000FFu);
}

TEST(Drawing, BitBltCopiesAndStretchBltPicksThePixelUnderEachCentre) {
    Canvas source(4, 1), target(8, 2);
    const std::uint32_t colours[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    for (int x = 0; x < 4; ++x)
        source.set(x, 0, colours[x]);
    // Arguments are target x, y, width, height, then the source and its x, y: source columns 1 and
    // 2 land at target columns 2 and 3, and column 4 is untouched.
    platform::bitBlt(target.dc(), 2, 0, 2, 1, source.dc(), 1, 0);
    EXPECT_EQ(target.at(2, 0), 0x445566u);
    EXPECT_EQ(target.at(3, 0), 0x778899u);
    EXPECT_EQ(target.at(4, 0), 0u);

    // Four source columns become eight; the centre of target column x falls at source (x + 0.5) /
    // 2, so x = 3 gives 1.75 and takes column 1, which is colours[x / 2].
    platform::stretchBlt(target.dc(), 0, 1, 8, 1, source.dc(), 0, 0, 4, 1);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(target.at(x, 1), colours[x / 2]) << x;
}

TEST(Drawing, LinesLeaveOutTheirEndPoint) {
    Canvas canvas(10, 10);
    platform::Pen* pen =
        platform::createPen(platform::PenStyle::Solid, 1, platform::rgb(0, 255, 0));
    platform::selectPen(canvas.dc(), pen);
    platform::moveTo(canvas.dc(), 1, 1);
    // The first segment paints x = 1 to 5 but not (6, 1); the second segment, starting there,
    // paints y = 1 to 3 and leaves out (6, 4).
    platform::lineTo(canvas.dc(), 6, 1);
    platform::lineTo(canvas.dc(), 6, 4);
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(canvas.at(x, 1), 0x00FF00u) << x;
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(canvas.at(6, y), 0x00FF00u) << y;
    EXPECT_EQ(canvas.at(6, 4), 0u);
    EXPECT_EQ(canvas.at(0, 1), 0u);
    platform::deletePen(pen);
}

TEST(Drawing, DrawDibCopiesABottomUpPictureCutToItsBounds) {
    // A 3 x 2 bottom-up picture: its top row is red, green, blue.
    const int rowBytes = 12;
    // Three pixels of 3 bytes need 9 bytes, padded to 12 per row; being bottom-up, the top row is
    // the second stored row, hence the copy at rowBytes.
    std::uint8_t picture[2 * rowBytes] = {};
    // Each pixel is written in blue, green, red byte order.
    const std::uint8_t top[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    std::memcpy(picture + rowBytes, top, sizeof top);
    Canvas canvas(4, 4);
    // Reading from column 1 of the top row leaves only two picture pixels, so target columns 1 and
    // 2 get green and blue although the width asked is 5.
    platform::drawDib(canvas.dc(), 1, 1, 5, 1, picture, 3, 2, rowBytes, 1, 0);
    EXPECT_EQ(canvas.at(1, 1), 0x00FF00u);
    EXPECT_EQ(canvas.at(2, 1), 0x0000FFu);
    EXPECT_EQ(canvas.at(3, 1), 0u); // past the picture's right edge: nothing
}

TEST(Drawing, AMemoryContextIs96DotsAnInchOverItsBitmapAndKeepsItsStretchMode) {
    Canvas canvas(37, 21);
    using platform::DeviceCap;
    // The resolution capabilities report the selected bitmap's size; a context with no bitmap
    // reports 0.
    EXPECT_EQ(platform::getDeviceCaps(canvas.dc(), DeviceCap::HorizontalRes), 37);
    EXPECT_EQ(platform::getDeviceCaps(canvas.dc(), DeviceCap::VerticalRes), 21);
    EXPECT_EQ(platform::getDeviceCaps(canvas.dc(), DeviceCap::LogPixelsX), 96);
    EXPECT_EQ(platform::getDeviceCaps(canvas.dc(), DeviceCap::LogPixelsY), 96);
    platform::Dc* empty = platform::createMemoryDc();
    EXPECT_EQ(platform::getDeviceCaps(empty, DeviceCap::HorizontalRes), 0);
    platform::deleteDc(empty);

    // setStretchBltMode returns the previous mode, starting from black-on-white; the unknown mode
    // 99 returns 0 and changes nothing, as the next call's result shows.
    EXPECT_EQ(platform::setStretchBltMode(canvas.dc(), platform::kStretchColourOnColour),
              platform::kStretchBlackOnWhite);
    EXPECT_EQ(platform::setStretchBltMode(canvas.dc(), 99), 0);
    EXPECT_EQ(platform::setStretchBltMode(canvas.dc(), platform::kStretchHalftone),
              platform::kStretchColourOnColour);
}

TEST(Drawing, StretchDibitsCountsSourceRowsFromTheTopAndTakesThePixelUnderEachCentre) {
    // A 3 x 2 bottom-up picture: its top row red, green, blue; its bottom row cyan, magenta,
    // yellow.
    const std::uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF},
                                         {0x00FFFF, 0xFF00FF, 0xFFFF00}};
    const int rowBytes = 12;
    std::uint8_t picture[2 * rowBytes] = {};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Picture row y is stored at row 1 - y, because the bytes are bottom-up.
            std::uint8_t* p = picture + (1 - y) * rowBytes + x * 3;
            p[0] = colours[y][x] & 0xFF;
            p[1] = (colours[y][x] >> 8) & 0xFF;
            p[2] = colours[y][x] >> 16;
        }
    // In "doubled" each source pixel becomes a 2 x 2 block; in "halved" the target centres 0.5 and
    // 1.5 map to source columns 0.75 and 2.25, and the row centre maps to 1.0, so columns 0 and 2
    // of the bottom row are taken; in the last case target column 2 maps past the picture's width
    // and is left unwritten.
    const struct {
        const char* name;
        Rect target, source;
        // Where the target's pixels come from in the picture (column, row); -1: left alone.
        std::vector<std::pair<int, int>> from;
    } cases[] = {
        {"doubled", {1, 1, 7, 5}, {0, 0, 3, 2}, {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0},
                                                 {0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0},
                                                 {0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1},
                                                 {0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}}},
        {"the bottom row's right part",
         {0, 0, 4, 1},
         {1, 1, 3, 2},
         {{1, 1}, {1, 1}, {2, 1}, {2, 1}}},
        {"halved: the centre's pixel", {2, 2, 4, 3}, {0, 0, 3, 2}, {{0, 1}, {2, 1}}},
        {"reaching past the picture's edge",
         {0, 0, 3, 1},
         {1, 0, 4, 1},
         {{1, 0}, {2, 0}, {-1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 6);
        // In every case, including the one reaching past the edge, the call reports the target's
        // height.
        EXPECT_EQ(platform::stretchDibits(canvas.dc(), c.target.left, c.target.top,
                                          c.target.width(), c.target.height(), c.source.left,
                                          c.source.top, c.source.width(), c.source.height(),
                                          picture, 3, 2, rowBytes),
                  c.target.height());
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint32_t expected = 0;
                if (c.target.contains(x, y)) {
                    // from is read row by row, indexed by the pixel's position inside the target
                    // rectangle.
                    const auto [column, row] = c.from[std::size_t(
                        (y - c.target.top) * c.target.width() + x - c.target.left)];
                    if (column >= 0) expected = colours[row][column];
                }
                EXPECT_EQ(canvas.at(x, y), expected) << x << ", " << y;
            }
    }
    Canvas canvas(2, 2);
    // A zero target width draws nothing and returns 0.
    EXPECT_EQ(platform::stretchDibits(canvas.dc(), 0, 0, 0, 2, 0, 0, 3, 2, picture, 3, 2, rowBytes),
              0);
    // A stride of 4 bytes cannot hold three 3-byte pixels, so the call refuses and returns 0.
    EXPECT_EQ(platform::stretchDibits(canvas.dc(), 0, 0, 2, 2, 0, 0, 3, 2, picture, 3, 2, 4), 0);
}

} // namespace
