// The back buffer's layout and presentation, the dirty grid's runs and the blits' confinement
// to dirty cells, checked pixel by pixel against the back buffer.
#include "compositor/back_buffer.h"
#include "compositor/blits.h"
#include "compositor/dirty_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

using platform::Rect;

namespace platform {
// Lets gtest print Rect values in failure messages as (left, top)-(right, bottom).
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
} // namespace platform

namespace {

// A bitmap in a memory context standing in for the window that presents land in.
struct PresentTarget {
    // The DIB is stored bottom-up. The view therefore starts at its last row with a negative
    // stride, so view row 0 is the window's top row.
    PresentTarget(int width, int height) : dc(platform::createMemoryDc()) {
        std::uint8_t* bits = nullptr;
        bitmap = platform::createDibSection(width, height, &bits);
        platform::selectBitmap(dc, bitmap);
        const int rowBytes = platform::getBitmapInfo(bitmap).rowBytes;
        view = {
            width,   height, kFormatBgr24, bits + std::ptrdiff_t(height - 1) * rowBytes, -rowBytes,
            nullptr, 0};
    }
    // The bitmap is deselected before it is deleted, and the context is deleted last.
    ~PresentTarget() {
        platform::selectBitmap(dc, nullptr);
        platform::deleteBitmap(bitmap);
        platform::deleteDc(dc);
    }
    platform::Dc* dc;
    platform::Bitmap* bitmap;
    Image view;
};

// Colours that blits and the back buffer's own pattern can never share: the red byte tells them
// apart.
std::uint32_t patternAt(int x, int y) {
    // The red byte is always 0x11, green is (x*7+y*3) mod 256 and blue is (x+y*5) mod 256. For
    // example, (1, 2) gives 0x110D0B. Source pixels always have red 0xEE, so the two can never be
    // confused.
    return 0x110000u | (std::uint32_t(x * 7 + y * 3) << 8 & 0xFF00u) |
           (std::uint32_t(x + y * 5) & 0xFFu);
}
std::uint32_t sourceAt(int x, int y) {
    // Green holds y and blue holds x, each truncated to 8 bits, so sourceAt(3, 4) is 0xEE0403 and
    // a drawn pixel reveals which source pixel it came from.
    return 0xEE0000u | std::uint32_t(y & 0xFF) << 8 | std::uint32_t(x & 0xFF);
}

Image* makeSource(int width, int height) {
    Image* image = createImage(width, height, kFormatBgr24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(*image, x, y, sourceAt(x, y));
    return image;
}

// Only the low 24 bits of getPixel are kept, so any byte above RGB cannot affect comparisons.
std::uint32_t rgbAt(const Image& image, int x, int y) {
    return std::uint32_t(getPixel(image, x, y)) & 0xFFFFFFu;
}

class Compositor : public testing::Test {
  protected:
    // Installs the malloc family as the image allocator once per suite, before any test creates an
    // image.
    static void SetUpTestSuite() { installImageAllocator(std::malloc, std::free, std::realloc); }

    // A buffer and grid of the client's size, published, with a clean grid.
    void open(int width, int height) {
        // The order is presenter, buffer, grid, then publishing the view. The flush and the
        // present to no window consume the grid's initial dirt, so each test starts with nothing
        // dirty.
        openPresenter();
        createBackBuffer(width, height);
        createDirtyGrid(width, height);
        publishView(&backBufferDc, &backBufferView);
        flushDirty();
        present(nullptr, nullptr);
    }
    // Frees the grid, then the buffer. Looping tests call it themselves to reset before the next
    // open.
    void TearDown() override {
        freeDirtyGrid();
        releaseBackBuffer();
    }

    static std::vector<Rect> runsIn(const Rect& r) {
        std::vector<Rect> runs;
        // The visitor appends each run as a Rect and returns true, so the walk goes on to the end.
        forEachDirtyRun(
            r.left, r.top, r.width(), r.height(),
            [](int x, int y, int w, int h, void* context) {
                static_cast<std::vector<Rect>*>(context)->push_back({x, y, x + w, y + h});
                return true;
            },
            &runs);
        return runs;
    }
    static std::vector<Rect> allRuns() {
        return runsIn({0, 0, backBufferView.width, backBufferView.height});
    }

    static void fillWithPattern() {
        for (int y = 0; y < backBufferView.height; ++y)
            for (int x = 0; x < backBufferView.width; ++x)
                setPixel(backBufferView, x, y, patternAt(x, y));
    }

    // Every back buffer pixel against the expectation: drawn pixels give their colour, the
    // rest must still hold the pattern. Stops at the first few mismatches.
    static void expectBuffer(const std::function<void(int, int, std::uint32_t&)>& drawn) {
        // Checking stops after five mismatches, so a wrong blit does not flood the log with
        // thousands of failures.
        int failures = 0;
        for (int y = 0; y < backBufferView.height && failures < 5; ++y)
            for (int x = 0; x < backBufferView.width && failures < 5; ++x) {
                std::uint32_t expected = patternAt(x, y);
                // The expectation starts as the pattern, and the drawn callback overwrites it only
                // where a blit should have drawn.
                drawn(x, y, expected);
                if (rgbAt(backBufferView, x, y) != expected) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << rgbAt(backBufferView, x, y) << ", expected " << expected;
                    ++failures;
                }
            }
    }
};

// ---- back buffer ----------------------------------------------------------------------------

TEST_F(Compositor, TheViewShowsTheBottomUpBitmapTopDownWithPaddedRows) {
    // 601 pixels take 1803 bytes, and DIB rows are padded to a multiple of 4, giving 1804. The
    // view starts at bits + 36*1804 with stride -1804.
    open(601, 37);
    // The bitmap is selected out only to read its info, then selected back in, so the context is
    // left as open built it.
    platform::Bitmap* dib = platform::selectBitmap(backBufferDc, nullptr);
    const platform::BitmapInfo info = platform::getBitmapInfo(dib);
    platform::selectBitmap(backBufferDc, dib);
    ASSERT_NE(info.bits, nullptr);
    EXPECT_EQ(info.rowBytes, 1804);
    EXPECT_EQ(backBufferView.width, 601);
    EXPECT_EQ(backBufferView.height, 37);
    EXPECT_EQ(backBufferView.format, kFormatBgr24);
    EXPECT_EQ(backBufferView.stride, -1804);
    EXPECT_EQ(backBufferView.pixels, info.bits + 36 * 1804);
    EXPECT_EQ(backBufferView.alpha, nullptr);
    // Every byte of a new buffer, padding included, must be zero.
    for (std::size_t i = 0; i < std::size_t(info.rowBytes) * 37; ++i)
        ASSERT_EQ(info.bits[i], 0) << "byte " << i << " of a new buffer";

    // What is drawn at the view's top left reaches the window's top left.
    setPixel(backBufferView, 0, 0, 0xFF0000);
    setPixel(backBufferView, 600, 36, 0x00FF00);
    PresentTarget window(601, 37);
    addPresentRect({0, 0, 601, 37});
    present(nullptr, window.dc);
    EXPECT_EQ(rgbAt(window.view, 0, 0), 0xFF0000u);
    EXPECT_EQ(rgbAt(window.view, 600, 36), 0x00FF00u);
    // The neighbouring pixel stays black, which shows that only the two set pixels moved and the
    // buffer's zero fill reached the window.
    EXPECT_EQ(rgbAt(window.view, 1, 0), 0u);
}

// 4097 single-pixel rectangles are added, but only the first 4096 are copied. Rectangle 4096, at
// (96, 40), stays black, and i = 4097 was never added, so it stays black too.
TEST_F(Compositor, PresentCopiesTheFirst4096RectanglesOnlyAndEmptiesTheList) {
    open(100, 50);
    fillWithPattern();
    PresentTarget window(100, 50);
    for (int i = 0; i <= 4096; ++i)
        addPresentRect({i % 100, i / 100, i % 100 + 1, i / 100 + 1});
    present(nullptr, window.dc);
    for (int i = 0; i <= 4097; ++i) {
        const int x = i % 100, y = i / 100;
        EXPECT_EQ(rgbAt(window.view, x, y), i < 4096 ? patternAt(x, y) : 0u) << "pixel " << i;
    }

    // The list is empty now: another present copies nothing.
    fillImage(window.view, 0);
    present(nullptr, window.dc);
    EXPECT_EQ(rgbAt(window.view, 0, 0), 0u);
}

TEST_F(Compositor, WithoutABitmapNothingIsDrawnOrPresentedAndNothingCrashes) {
    // With no bitmap, the view has zero width and null pixels and beginDraw refuses. The blit and
    // the present must then leave the window black without crashing.
    open(40000, 8); // wider than any bitmap can be
    EXPECT_EQ(backBufferView.pixels, nullptr);
    EXPECT_EQ(backBufferView.width, 0);
    setAllDirty();
    EXPECT_FALSE(beginDraw(0, 0, {0, 0, 40000, 8}));
    Image* picture = makeSource(64, 8);
    blitImage(*picture, 0, 0);
    freeImage(picture);
    PresentTarget window(64, 8);
    flushDirty();
    present(nullptr, window.dc);
    EXPECT_EQ(rgbAt(window.view, 0, 0), 0u);
}

// ---- dirty grid -----------------------------------------------------------------------------

TEST_F(Compositor, ANewGridIsWhollyDirtyAndItsFlushPresentsOneRunPerCellRow) {
    // 410 rows make 26 cell rows of 16 pixels, the last covering 400 to 410. Each cell row is
    // dirty across its full width, so the walk returns one run per row, cut to 600 on the right.
    open(600, 410);
    fillWithPattern();
    // Recreating the grid over an open buffer marks every cell dirty again.
    createDirtyGrid(600, 410);
    EXPECT_TRUE(isAnyDirty());
    const std::vector<Rect> runs = allRuns();
    ASSERT_EQ(runs.size(), 26u);
    for (int row = 0; row < 26; ++row)
        EXPECT_EQ(runs[row], (Rect{0, row * 16, 600, row == 25 ? 410 : row * 16 + 16}));

    PresentTarget window(600, 410);
    flushDirty();
    present(nullptr, window.dc);
    EXPECT_EQ(rgbAt(window.view, 599, 409), patternAt(599, 409));
    EXPECT_EQ(rgbAt(window.view, 300, 200), patternAt(300, 200));
    // The flush clears the grid, so afterwards no run remains.
    EXPECT_FALSE(isAnyDirty());
    EXPECT_TRUE(allRuns().empty());
}

struct MarkCase {
    const char* what;
    std::vector<Rect> areas; // x, y, right, bottom as given to addDirtyArea
    Rect query;
    std::vector<Rect> runs;
};

// Marked areas are rounded out to 16-pixel cells, then cut to the client and the query. For
// example, x 15 to 17 touches cells 0 and 1 and gives the run 0 to 32. The corner area gives 576
// to 600 by 400 to 410.
TEST_F(Compositor, MarkedAreasBecomeRunsCutToTheClientAndToTheQuery) {
    const Rect client{0, 0, 600, 410};
    const MarkCase cases[] = {
        {"straddling two cells", {{15, 0, 17, 1}}, client, {{0, 0, 32, 16}}},
        {"a clean cell between",
         {{0, 0, 1, 1}, {32, 0, 33, 1}},
         client,
         {{0, 0, 16, 16}, {32, 0, 48, 16}}},
        {"above and left of the client", {{-10, -10, 10, 10}}, client, {{0, 0, 16, 16}}},
        {"right of the client", {{700, 0, 710, 10}}, client, {}},
        {"over the bottom right corner", {{590, 400, 640, 450}}, client, {{576, 400, 600, 410}}},
        {"two cell rows are two runs",
         {{0, 10, 20, 20}},
         client,
         {{0, 0, 32, 16}, {0, 16, 32, 32}}},
        {"cut to a smaller query", {{0, 0, 600, 16}}, {5, 3, 45, 7}, {{5, 3, 45, 7}}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        open(600, 410);
        for (const Rect& a : c.areas)
            addDirtyArea(a.left, a.top, a.width(), a.height());
        EXPECT_EQ(runsIn(c.query), c.runs);
        // Every case that yields runs in its query also leaves some cell dirty in the client.
        // dirtyBounds agrees with whether the query holds any run.
        EXPECT_EQ(isAnyDirty(), !c.runs.empty());
        Rect bounds;
        EXPECT_EQ(dirtyBounds(c.query, &bounds), !c.runs.empty());
        // Resets the grid and buffer before the next case reopens them.
        TearDown();
    }
}

TEST_F(Compositor, BoundsCoverRunsOfSeveralRowsAndAStoppingVisitorEndsTheWalk) {
    open(600, 410);
    // The two points mark the cells (0,0)-(16,16) and (32,16)-(48,32), so the bounds are their
    // union, (0,0)-(48,32).
    addDirtyArea(0, 0, 1, 1);
    addDirtyArea(40, 20, 1, 1);
    Rect bounds;
    ASSERT_TRUE(dirtyBounds({0, 0, 600, 410}, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 0, 48, 32}));

    int visits = 0;
    // These are two runs on different cell rows. The visitor returns false, so the walk stops
    // after the first.
    forEachDirtyRun(
        0, 0, 600, 410,
        [](int, int, int, int, void* context) {
            ++*static_cast<int*>(context);
            return false;
        },
        &visits);
    EXPECT_EQ(visits, 1);
}

TEST_F(Compositor, AFlushLeavesNoMarkBehindForTheNextPass) {
    open(600, 410);
    addDirtyArea(0, 0, 600, 410);
    flushDirty();
    present(nullptr, nullptr);
    // With board origin (200, 16), board point (0, 0) lands at client (200, 16), which is in cell
    // column 12 (192 to 208) and row 1 (16 to 32). No other run means the earlier full mark was
    // cleared.
    setBoardOrigin(200, 16);
    addDirtyBoardArea(0, 0, 1, 1);
    EXPECT_EQ(allRuns(), (std::vector<Rect>{{192, 16, 208, 32}}));
}

// ---- drawing --------------------------------------------------------------------------------

TEST_F(Compositor, BeginDrawWithNothingDirtyInsideTheClipSkipsEveryBlit) {
    open(200, 100);
    fillWithPattern();
    Image* picture = makeSource(200, 100);
    const auto nothingDrawn = [](int, int, std::uint32_t&) {};

    // With nothing dirty, beginDraw returns false and the blits that follow must change nothing.
    EXPECT_FALSE(beginDraw(0, 0, {0, 0, 200, 100}));
    blitImage(*picture, 0, 0);
    expectBuffer(nothingDrawn);

    // Dirt outside the clip; then a pass that could draw, followed by one that cannot.
    addDirtyArea(150, 0, 10, 10);
    EXPECT_FALSE(beginDraw(0, 0, {0, 0, 100, 100}));
    blitImage(*picture, 0, 0);
    EXPECT_TRUE(beginDraw(0, 0, {0, 0, 200, 100}));
    // A refused beginDraw after an accepted one still suppresses the following blits. The only
    // dirt, at y 0 to 10, lies outside the clip starting at y 50.
    EXPECT_FALSE(beginDraw(0, 0, {0, 50, 200, 100}));
    blitTiled(*picture, 0, 0, 200, 100, 0, 0, 16, 16);
    blitShadow(*picture, 0, 0, 0, 0, 200, 100);
    expectBuffer(nothingDrawn);
    freeImage(picture);
}

// Whether (x, y) lies in a cell that one of the areas marked.
bool inMarkedCell(const std::vector<Rect>& areas, int x, int y) {
    // Cells are x/16 and y/16, and an area's right and bottom are rounded up with +15. For
    // example, {100,40,140,45} covers columns 6 to 8 and row 2.
    for (const Rect& a : areas)
        if (x / 16 >= a.left / 16 && x / 16 < (a.right + 15) / 16 && y / 16 >= a.top / 16 &&
            y / 16 < (a.bottom + 15) / 16)
            return true;
    return false;
}

TEST_F(Compositor, BlitsChangeOnlyDirtyCellsInsideTheirDestination) {
    const std::vector<Rect> marked{{20, 20, 30, 30}, {100, 40, 140, 45}, {300, 0, 310, 10}};
    Image* picture = makeSource(256, 256);
    Image* mask = createImage(256, 256, kFormatGray8);
    fillImage(*mask, 0xFF);
    // Origin (7, 5) and destination (3, 2): the area drawn is (10, 7) to (210, 107), from
    // source (4, 6).
    const Rect area{10, 7, 210, 107};
    // A pixel changes only if it is both inside the destination area and in a marked cell. The
    // area at x 300 lies beyond the area's right edge of 210, so nothing is drawn there.
    const auto drawnThere = [&](int x, int y) {
        return area.contains(x, y) && inMarkedCell(marked, x, y);
    };
    const std::function<void()> blits[] = {
        [&] { blit(*picture, 3, 2, 4, 6, 200, 100); },
        [&] { blitShadow(*mask, 3, 2, 4, 6, 200, 100); },
    };
    // Buffer pixel (10, 7) is the area's corner and takes source (4, 6), so the source offset is
    // x-10+4, y-7+6.
    const std::function<std::uint32_t(int, int)> colours[] = {
        [](int x, int y) { return sourceAt(x - 10 + 4, y - 7 + 6); },
        [](int, int) { return 0u; }, // a full mask darkens to black
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "blit" : "blitShadow");
        open(600, 410);
        fillWithPattern();
        for (const Rect& a : marked)
            addDirtyRect(a);
        // The origin (7, 5) is added to each destination (3, 2), which puts the area's corner at
        // (10, 7).
        ASSERT_TRUE(beginDraw(7, 5, {0, 0, 600, 410}));
        blits[i]();
        expectBuffer([&](int x, int y, std::uint32_t& colour) {
            if (drawnThere(x, y)) colour = colours[i](x, y);
        });
        TearDown();
    }
    freeImage(mask);
    freeImage(picture);
}

TEST_F(Compositor, ABlitReadsNothingOutsideItsSourceImage) {
    open(64, 64);
    fillWithPattern();
    setAllDirty();
    Image* picture = makeSource(20, 20);
    ASSERT_TRUE(beginDraw(0, 0, {0, 0, 64, 64}));
    // Source (10, 10) with size 50x50 in a 20x20 image has only 10x10 pixels, drawn at 0 to 10.
    // Source (-5, -5) with size 10x10 keeps only its part from source 0 to 5, drawn at 45 to 50.
    blit(*picture, 0, 0, 10, 10, 50, 50);
    blit(*picture, 40, 40, -5, -5, 10, 10);
    expectBuffer([](int x, int y, std::uint32_t& colour) {
        if (x < 10 && y < 10) colour = sourceAt(x + 10, y + 10);
        if (x >= 45 && x < 50 && y >= 45 && y < 50) colour = sourceAt(x - 45, y - 45);
    });
    freeImage(picture);
}

struct TileCase {
    const char* what;
    Rect dirty;
    int originX, originY, dx, dy, w, h, sx, sy, tileWidth, tileHeight;
};

// A tile's phase comes from the area's corner, not from the dirty cell. With 50-pixel tiles and
// dirt at x 48 to 64, pixel x 50 starts the second tile and takes source x 0.
TEST_F(Compositor, TiledBlitsKeepTheirTilesAnchoredAtTheUncutCorner) {
    Image* picture = makeSource(100, 100);
    const TileCase cases[] = {
        {"only x 32 to 47 dirty", {32, 0, 48, 16}, 0, 0, 0, 0, 120, 50, 0, 0, 50, 50},
        {"a dirty cell across a tile edge", {48, 16, 64, 32}, 0, 0, 0, 0, 120, 50, 0, 0, 50, 50},
        {"origin, offset source, small tiles",
         {0, 0, 600, 410},
         5,
         3,
         2,
         4,
         90,
         70,
         10,
         20,
         13,
         11},
        {"dirt far into the area", {96, 48, 120, 70}, 5, 3, 2, 4, 150, 70, 10, 20, 30, 17},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.what);
        open(200, 100);
        fillWithPattern();
        addDirtyRect(c.dirty);
        ASSERT_TRUE(beginDraw(c.originX, c.originY, {0, 0, 200, 100}));
        blitTiled(*picture, c.dx, c.dy, c.w, c.h, c.sx, c.sy, c.tileWidth, c.tileHeight);
        // The destination's top left is the origin plus the offset. The modulus below counts tile
        // positions from that corner.
        const int left = c.originX + c.dx, top = c.originY + c.dy;
        const Rect area{left, top, left + c.w, top + c.h};
        expectBuffer([&](int x, int y, std::uint32_t& colour) {
            if (area.contains(x, y) && inMarkedCell({c.dirty}, x, y))
                colour = sourceAt(c.sx + (x - left) % c.tileWidth, c.sy + (y - top) % c.tileHeight);
        });
        TearDown();
    }
    freeImage(picture);
}

// A tile width of 0 draws nothing. A source x of 20 lies outside the 20-pixel-wide image, so that
// tile is outside and draws nothing as well.
TEST_F(Compositor, AnEmptyOrOutsideTileDrawsNothing) {
    open(64, 64);
    fillWithPattern();
    setAllDirty();
    Image* picture = makeSource(20, 20);
    ASSERT_TRUE(beginDraw(0, 0, {0, 0, 64, 64}));
    blitTiled(*picture, 0, 0, 64, 64, 0, 0, 0, 10);
    blitTiled(*picture, 0, 0, 64, 64, 20, 0, 10, 10);
    expectBuffer([](int, int, std::uint32_t&) {});
    freeImage(picture);
}

} // namespace
