// Tests of the .ico reader (image choice, every colour depth, scaling, hostile files) and of
// drawing icons over a device context.
#include "platform/core/dc.h"
#include "platform/core/icon.h"
#include "platform/core/text.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<int, 4>; // blue, green, red, alpha, as the icon holds them

// Writes little-endian, as .ico and bitmap headers require.
void putLe16(Bytes& out, unsigned value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}
void putLe32(Bytes& out, std::uint32_t value) {
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}
// Overwrites four bytes of an already built file in place, so a valid file can be spoiled one
// field at a time.
void pokeLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// A bitmap image as .ico files hold it. pixel(x, y), with y = 0 the top row, gives a palette
// index at 1 to 8 bits and 0xAARRGGBB at 24 and 32 bits (alpha unused at 24); masked(x, y)
// sets the pixel's bit in the transparency mask.
struct TestDib {
    TestDib(int width, int height, int bits) : width(width), height(height), bits(bits) {}

    int width, height, bits;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    // Left unchanged, an image is opaque black everywhere and has no masked pixel.
    std::function<std::uint32_t(int, int)> pixel = [](int, int) { return 0xFF000000u; };
    std::function<bool(int, int)> masked = [](int, int) { return false; };
};

// Bits per row rounded up to a multiple of 32, returned in bytes: 5 pixels at 4 bits are 20 bits,
// giving 4 bytes; at 24 bits 120 bits give 16 bytes.
std::size_t rowBytes(int width, int bits) {
    return (std::size_t(width) * bits + 31) / 32 * 4;
}

// Writes a 40-byte bitmap header, then the palette, then colour rows and finally 1-bit mask rows,
// both bottom-up.
Bytes encode(const TestDib& dib) {
    Bytes out;
    putLe32(out, 40);
    putLe32(out, std::uint32_t(dib.width));
    // The stored height is doubled because it covers the colour rows and the mask rows together,
    // which is why the decoder refuses an odd height.
    putLe32(out, std::uint32_t(dib.height * 2));
    putLe16(out, 1);
    putLe16(out, unsigned(dib.bits));
    for (int i = 0; i < 4; ++i)
        putLe32(out, 0); // compression, image size, resolution
    // Colours used equals the palette's length; the following zero is the important-colours count.
    putLe32(out, std::uint32_t(dib.palette.size()));
    putLe32(out, 0);
    for (std::uint32_t colour : dib.palette)
        putLe32(out, colour);
    for (int y = dib.height - 1; y >= 0; --y) { // rows are stored bottom-up
        Bytes row(rowBytes(dib.width, dib.bits));
        for (int x = 0; x < dib.width; ++x) {
            const std::uint32_t value = dib.pixel(x, y);
            if (dib.bits <= 8) {
                // Small pixels are packed from the top bit down: at 4 bits, x = 3 falls in byte 1
                // with shift 8 - 4 - 4 = 0, the low nibble.
                row[std::size_t(x * dib.bits / 8)] |=
                    std::uint8_t(value << (8 - dib.bits - x * dib.bits % 8));
                continue;
            }
            // Wider pixels are written low byte first, so 24 bits give blue, green, red, and 32
            // bits add alpha as the fourth byte.
            for (int i = 0; i < dib.bits / 8; ++i)
                row[std::size_t(x * dib.bits / 8 + i)] = std::uint8_t(value >> (8 * i));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = dib.height - 1; y >= 0; --y) {
        Bytes row(rowBytes(dib.width, 1));
        for (int x = 0; x < dib.width; ++x)
            if (dib.masked(x, y)) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

struct Entry {
    int width, height, bits;
    Bytes data;
};

Entry entryOf(const TestDib& dib) {
    return {dib.width, dib.height, dib.bits, encode(dib)};
}

// Builds a 6-byte header of reserved 0, type 1 and the count, one 16-byte directory entry per
// image, then the images back to back; with two entries the first image starts at 6 + 32 = 38.
Bytes icoFile(const std::vector<Entry>& entries) {
    Bytes out;
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, unsigned(entries.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const Entry& entry : entries) {
        // The width and height fields are single bytes.
        out.push_back(std::uint8_t(entry.width)); // 256 is stored as 0
        out.push_back(std::uint8_t(entry.height));
        out.push_back(0);
        out.push_back(0);
        // Planes is 1; the depth, data size and offset follow.
        putLe16(out, 1);
        putLe16(out, unsigned(entry.bits));
        putLe32(out, std::uint32_t(entry.data.size()));
        putLe32(out, offset);
        offset += std::uint32_t(entry.data.size());
    }
    for (const Entry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

using IconPtr = std::unique_ptr<platform::Icon, decltype(&platform::destroyIcon)>;

// A null result reads as false, and any decoded icon is freed through destroyIcon.
IconPtr decode(const Bytes& file, int width, int height) {
    return {platform::core::decodeIcon(file, width, height), &platform::destroyIcon};
}

Pixel pixelOf(const platform::Icon& icon, int x, int y) {
    // Decoded pixels are top-down rows of four bytes: blue, green, red, alpha.
    const std::uint8_t* p = &icon.pixels[(std::size_t(y) * icon.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Pixel opaque(std::uint32_t rgb) {
    // Turns 0xRRGGBB into the decoded byte order with full alpha.
    return {int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF), 255};
}
constexpr Pixel kClear{0, 0, 0, 0};

// An image of one colour, opaque everywhere.
TestDib solid(int size, int bits, std::uint32_t rgb) {
    TestDib dib{size, size, bits};
    // At 8 bits or fewer palette index 1 carries the colour; deeper images get an alpha byte of
    // 0xFF.
    if (bits <= 8) {
        dib.palette = {0x000000, rgb};
        dib.pixel = [](int, int) { return 1u; };
    } else {
        dib.pixel = [rgb](int, int) { return 0xFF000000u | rgb; };
    }
    return dib;
}

void expectEveryPixel(const platform::Icon& icon, const Pixel& expected) {
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            ASSERT_EQ(pixelOf(icon, x, y), expected) << "at " << x << ", " << y;
}

// 2 x 2 pixels of 32 bits: opaque red, white at half alpha; transparent, opaque blue.
std::uint32_t quadrants(int x, int y) {
    // Index y * 2 + x takes top-left, top-right, bottom-left, bottom-right in that order.
    return std::array{0xFFFF0000u, 0x80FFFFFFu, 0x00000000u, 0xFF0000FFu}[std::size_t(y * 2 + x)];
}

TEST(IconDecode, ReadsEveryDepthWithItsMask) {
    // 5 x 3 so that rows need padding at every depth and a swapped axis or row order shows.
    std::vector<std::uint32_t> palette;
    // 200 distinct entries, so every index the 8-bit case produces maps to its own colour.
    for (std::uint32_t i = 0; i < 200; ++i)
        palette.push_back(i << 16 | (255 - i) << 8 | i / 2);
    const auto masked = [](int x, int y) { return (x + y) % 3 == 0; };
    // Each position gets a distinct colour with every channel under 256: at x = 4, y = 2 red is
    // 170, green 140 and blue 80.
    const auto direct = [](int x, int y) {
        return std::uint32_t(40 * x + 10) << 16 | std::uint32_t(60 * y + 20) << 8 |
               std::uint32_t(200 - 30 * x);
    };
    // Palette lengths suit each depth: 2 entries at 1 bit, 7 at 4 bits for values 0 to 6, and 200
    // at 8 bits, where 199 - 37x - 11y falls to 29 at worst.
    const struct {
        int bits;
        std::size_t paletteSize; // 0: no palette
        std::function<std::uint32_t(int, int)> pixel;
    } cases[] = {
        {1, 2, [](int x, int y) { return std::uint32_t(x + y) % 2; }},
        {4, 7, [](int x, int y) { return std::uint32_t(x + 2 * y) % 7; }},
        {8, 200, [](int x, int y) { return std::uint32_t(199 - 37 * x - 11 * y); }},
        {24, 0, direct},
        // 32 bits whose alpha bytes are all zero: the mask decides.
        {32, 0, direct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        TestDib dib{5, 3, c.bits};
        // Only the case's share of the palette is written, so the header's colour count matches
        // its depth.
        dib.palette.assign(palette.begin(), palette.begin() + std::ptrdiff_t(c.paletteSize));
        dib.pixel = c.pixel;
        dib.masked = masked;
        const IconPtr icon = decode(icoFile({entryOf(dib)}), 5, 3);
        ASSERT_TRUE(icon);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                SCOPED_TRACE(::testing::Message() << "at " << x << ", " << y);
                const std::uint32_t value = c.pixel(x, y);
                const std::uint32_t rgb = c.paletteSize ? palette[value] : value & 0xFFFFFF;
                // A masked pixel decodes as fully transparent black, whatever colour it holds.
                EXPECT_EQ(pixelOf(*icon, x, y), masked(x, y) ? kClear : opaque(rgb));
            }
        }
    }
}

TEST(IconDecode, UsesAlphaOverTheMaskAndPremultiplies) {
    TestDib dib{3, 2, 32};
    const std::uint32_t alphas[2][3] = {{255, 128, 0}, {64, 1, 200}};
    dib.pixel = [&](int x, int y) { return alphas[y][x] << 24 | 0x3264C8u; }; // R 50, G 100, B 200
    dib.masked = [](int, int) { return true; }; // ignored once any alpha is set
    const IconPtr icon = decode(icoFile({entryOf(dib)}), 3, 2);
    ASSERT_TRUE(icon);
    // Colours are premultiplied and rounded to nearest: at alpha 128, 200 becomes 100 and 50
    // becomes 25; at alpha 64, 50 becomes 12.55, rounded to 13; at alpha 200, 200 becomes 157.
    EXPECT_EQ(pixelOf(*icon, 0, 0), (Pixel{200, 100, 50, 255}));
    EXPECT_EQ(pixelOf(*icon, 1, 0), (Pixel{100, 50, 25, 128}));
    EXPECT_EQ(pixelOf(*icon, 2, 0), kClear);
    EXPECT_EQ(pixelOf(*icon, 0, 1), (Pixel{50, 25, 13, 64}));
    EXPECT_EQ(pixelOf(*icon, 1, 1), (Pixel{1, 0, 0, 1}));
    EXPECT_EQ(pixelOf(*icon, 2, 1), (Pixel{157, 78, 39, 200}));
}

TEST(IconDecode, ChoosesTheImageNearestTheSizeAskedFor) {
    constexpr std::uint32_t k16 = 0x112233, k32Deep = 0x445566, k32Shallow = 0x778899,
                            k48 = 0xAABBCC;
    // Both 32-pixel images share a size but differ in depth, and the deep one comes last, so
    // picking the first match would fail the 32 x 32 case.
    const Bytes file = icoFile({entryOf(solid(48, 24, k48)), entryOf(solid(32, 4, k32Shallow)),
                                entryOf(solid(16, 8, k16)), entryOf(solid(32, 32, k32Deep))});
    // For 16 x 40 only the 48 image covers both directions, so a candidate must be at least the
    // requested size in width and height.
    const struct {
        int width, height;
        std::uint32_t expected;
    } cases[] = {
        {16, 16, k16},     // the same size
        {32, 32, k32Deep}, // the same size, the deeper one of two
        {0, 0, k32Deep},   // the default size
        {8, 8, k16},       // the smallest larger one, scaled down
        {24, 24, k32Deep}, // likewise
        {64, 64, k48},     // the largest smaller one, scaled up
        {16, 40, k48},     // a request larger in one direction only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const IconPtr icon = decode(file, c.width, c.height);
        ASSERT_TRUE(icon);
        const int width = c.width ? c.width : platform::core::kDefaultIconSize;
        const int height = c.height ? c.height : platform::core::kDefaultIconSize;
        // The icon comes back at the requested size, not at the chosen image's size, so scaling
        // has taken place.
        EXPECT_EQ(platform::getIconSize(icon.get()), (platform::Size{width, height}));
        expectEveryPixel(*icon, opaque(c.expected));
    }
}

TEST(IconDecode, PassesOverImagesItCannotRead) {
    constexpr std::uint32_t kFallback = 0x00FF00;
    // An entry whose data starts with the PNG signature, padded with zeros; the decoder must skip
    // it and scale the 32-pixel image down.
    Entry png{16, 16, 32, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}};
    png.data.resize(200, 0);
    Bytes pastTheEnd =
        icoFile({entryOf(solid(16, 32, 0xFF0000)), entryOf(solid(32, 32, kFallback))});
    // The first directory entry starts at byte 6 and its offset field sits 12 bytes in; pointing
    // it at the end of the file leaves only the green image usable.
    pokeLe32(pastTheEnd, 6 + 12, std::uint32_t(pastTheEnd.size()));

    for (const Bytes& file : {icoFile({png, entryOf(solid(32, 32, kFallback))}), pastTheEnd}) {
        const IconPtr icon = decode(file, 16, 16);
        ASSERT_TRUE(icon);
        expectEveryPixel(*icon, opaque(kFallback));
    }
}

TEST(IconDecode, RejectsMalformedFiles) {
    TestDib dib = solid(4, 8, 0x123456);
    const Bytes valid = icoFile({entryOf(dib)});
    ASSERT_TRUE(decode(valid, 4, 4));
    // kEntry is where the only directory entry starts and kImage where its image data starts.
    constexpr std::size_t kEntry = 6, kImage = 6 + 16;
    // Directory offsets +8 and +12 hold the data size and offset; header offsets +4, +8, +14, +16
    // and +32 hold width, height, depth, compression and colours used; 0x10 in byte 5 claims 4096
    // entries.
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"empty", [](Bytes& f) { f.clear(); }},
        {"directory header only", [](Bytes& f) { f.resize(6); }},
        {"reserved field set", [](Bytes& f) { f[0] = 1; }},
        {"a cursor file", [](Bytes& f) { f[2] = 2; }},
        {"no images", [](Bytes& f) { f[4] = 0; }},
        {"more entries than the file holds", [](Bytes& f) { f[5] = 0x10; }},
        {"truncated pixels", [](Bytes& f) { f.pop_back(); }},
        {"entry shorter than its pixels",
         [](Bytes& f) { pokeLe32(f, kEntry + 8, std::uint32_t(f.size() - kImage - 1)); }},
        {"offset past the end",
         [](Bytes& f) { pokeLe32(f, kEntry + 12, std::uint32_t(f.size())); }},
        {"offset plus size wraps", [](Bytes& f) { pokeLe32(f, kEntry + 8, 0xFFFFFFFF); }},
        {"header larger than the image", [](Bytes& f) { pokeLe32(f, kImage, 0x7FFFFFFF); }},
        {"header smaller than the bitmap header", [](Bytes& f) { pokeLe32(f, kImage, 12); }},
        {"16 bits", [](Bytes& f) { f[kImage + 14] = 16; }},
        {"compressed", [](Bytes& f) { f[kImage + 16] = 1; }},
        {"zero width", [](Bytes& f) { pokeLe32(f, kImage + 4, 0); }},
        {"negative width", [](Bytes& f) { pokeLe32(f, kImage + 4, 0xFFFFFFFC); }},
        {"negative height", [](Bytes& f) { pokeLe32(f, kImage + 8, 0xFFFFFFF8); }},
        {"odd height", [](Bytes& f) { pokeLe32(f, kImage + 8, 7); }},
        {"huge width", [](Bytes& f) { pokeLe32(f, kImage + 4, 0x40000000); }},
        {"palette past its depth", [](Bytes& f) { pokeLe32(f, kImage + 32, 257); }},
        {"only a PNG",
         [](Bytes& f) {
             // With no other image to fall back on, an unreadable PNG entry makes the whole decode
             // fail.
             std::ranges::copy(std::array<std::uint8_t, 4>{0x89, 'P', 'N', 'G'}, &f[kImage]);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = valid;
        c.spoil(file);
        EXPECT_FALSE(decode(file, 4, 4));
    }
    // Negative or very large requested sizes are refused even for a valid file.
    EXPECT_FALSE(decode(valid, -1, 4));
    EXPECT_FALSE(decode(valid, 4, 100000));
}

TEST(IconDecode, ScalesPremultipliedPixelsByArea) {
    // Up by a whole factor: every source pixel becomes a block.
    TestDib small{2, 2, 32};
    small.pixel = quadrants;
    const Bytes smallFile = icoFile({entryOf(small)});
    // The same file decoded at its own size serves as the reference for each 2 x 2 block of the
    // upscaled icon.
    const IconPtr same = decode(smallFile, 2, 2), up = decode(smallFile, 4, 4);
    ASSERT_TRUE(same && up);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelOf(*up, x, y), pixelOf(*same, x / 2, y / 2));

    // Down by a whole factor: each block's average, where a transparent pixel's colour (green
    // in the file) must not bleed into its opaque neighbour.
    TestDib big{4, 4, 24};
    big.pixel = [](int x, int y) {
        if (x < 2 && y < 2) return x == 0 && y == 0 ? 0xFF0000u : 0x00FF00u;
        if (x >= 2 && y < 2) return 0xFFFFFFu;
        return (x + y) % 2 ? 0xFFFFFFu : 0x000000u;
    };
    big.masked = [](int x, int y) { return x < 2 && y < 2 && (x != 0 || y != 0); };
    const IconPtr down = decode(icoFile({entryOf(big)}), 2, 2);
    ASSERT_TRUE(down);
    EXPECT_EQ(pixelOf(*down, 0, 0), (Pixel{0, 0, 64, 64}));
    EXPECT_EQ(pixelOf(*down, 1, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(*down, 0, 1), (Pixel{128, 128, 128, 255}));
}

std::string testData(const char* name) {
    // Joins the PUZZLE_SOURCE_DIR macro with the test data folder.
    return std::string(PUZZLE_SOURCE_DIR) + "/tests/platform/data/" + name;
}

// The fixture was written by ImageMagick: a 16 x 16 image of 32 bits (red left half, blue
// right half, the top-left pixel transparent) and a 32 x 32 image of 4 bits (green top half,
// yellow bottom half).
TEST(IconFile, ReadsAnIconFromAnotherWriter) {
    const std::string path = testData("two_sizes.ico");
    // Asking for 16 x 16 picks the 16-pixel image, whose top-left pixel is transparent.
    const IconPtr caption(platform::loadIconFile(path.c_str(), 16, 16), &platform::destroyIcon);
    ASSERT_TRUE(caption) << path;
    EXPECT_EQ(platform::getIconSize(caption.get()), (platform::Size{16, 16}));
    EXPECT_EQ(pixelOf(*caption, 0, 0), kClear);
    EXPECT_EQ(pixelOf(*caption, 1, 0), opaque(0xFF0000));
    EXPECT_EQ(pixelOf(*caption, 15, 0), opaque(0x0000FF));
    EXPECT_EQ(pixelOf(*caption, 0, 15), opaque(0xFF0000));

    // A size of 0 x 0 picks the 32-pixel image here.
    const IconPtr large(platform::loadIconFile(path.c_str(), 0, 0), &platform::destroyIcon);
    ASSERT_TRUE(large);
    EXPECT_EQ(platform::getIconSize(large.get()), (platform::Size{32, 32}));
    EXPECT_EQ(pixelOf(*large, 31, 0), opaque(0x00FF00));
    EXPECT_EQ(pixelOf(*large, 0, 31), opaque(0xFFFF00));

    EXPECT_FALSE(platform::loadIconFile(testData("absent.ico").c_str(), 16, 16));
    // A null icon reports a zero size.
    EXPECT_EQ(platform::getIconSize(nullptr), (platform::Size{0, 0}));
}

IconPtr quadrantIcon() {
    TestDib dib{2, 2, 32};
    dib.pixel = quadrants;
    return decode(icoFile({entryOf(dib)}), 2, 2);
}

constexpr int kGrey = 100;
const std::array<int, 3> kBackground{kGrey, kGrey, kGrey};
// Arrays hold blue, green, red in stored order, so red is {0, 0, 255}.
const std::array<int, 3> kRed{0, 0, 255}, kBlue{255, 0, 0};
// Half-alpha white over grey: 128 + 100 * 127 / 255, rounded.
const std::array<int, 3> kBlend{178, 178, 178};

class IconDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        // No bits pointer is requested; at reads the pixels back through getBitmapInfo.
        bitmap_ = platform::createDibSection(4, 4, nullptr);
        platform::selectBitmap(dc_, bitmap_);
        platform::Brush* grey = platform::createSolidBrush(platform::rgb(kGrey, kGrey, kGrey));
        platform::fillRect(dc_, {0, 0, 4, 4}, grey);
        platform::deleteBrush(grey);
    }
    // The DC is deleted before the bitmap that is still selected into it; dc_ itself is created by
    // its member initializer, before SetUp runs.
    void TearDown() override {
        platform::deleteDc(dc_);
        platform::deleteBitmap(bitmap_);
    }
    std::array<int, 3> at(int x, int y) const {
        const platform::BitmapInfo info = platform::getBitmapInfo(bitmap_);
        const std::uint8_t* p =
            info.bits + std::size_t(info.height - 1 - y) * info.rowBytes + x * 3;
        return {p[0], p[1], p[2]};
    }

    platform::Dc* dc_ = platform::createMemoryDc();
    platform::Bitmap* bitmap_ = nullptr;
};

TEST_F(IconDraw, BlendsOverTheBackgroundAtItsOwnSize) {
    const IconPtr icon = quadrantIcon();
    ASSERT_TRUE(icon);
    // A size of 0, 0 draws at the icon's own 2 x 2 size, covering (1, 1) to (2, 2).
    platform::drawIcon(dc_, 1, 1, icon.get(), 0, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(::testing::Message() << "at " << x << ", " << y);
            // Pixels inside the icon get their quadrant index; the transparent quadrant 2 and
            // everything outside keep the grey.
            const int quadrant = x >= 1 && x <= 2 && y >= 1 && y <= 2 ? (y - 1) * 2 + (x - 1) : -1;
            const std::array<int, 3> expected = quadrant == 0   ? kRed
                                                : quadrant == 1 ? kBlend
                                                : quadrant == 3 ? kBlue
                                                                : kBackground;
            EXPECT_EQ(at(x, y), expected);
        }
    }
}

TEST_F(IconDraw, ScalesToTheSizeAsked) {
    const IconPtr icon = quadrantIcon();
    ASSERT_TRUE(icon);
    // Drawn at 4 x 4, each icon pixel becomes a 2 x 2 block, so (1, 2) lies in the transparent
    // bottom-left block.
    platform::drawIcon(dc_, 0, 0, icon.get(), 4, 4);
    EXPECT_EQ(at(1, 1), kRed);
    EXPECT_EQ(at(2, 1), kBlend);
    EXPECT_EQ(at(1, 2), kBackground);
    EXPECT_EQ(at(3, 3), kBlue);
}

TEST(IconDrawSurface, KeepsToTheClipAndLeavesTheFourthByte) {
    const IconPtr icon = quadrantIcon();
    ASSERT_TRUE(icon);
    // A 4 x 4 surface of 4-byte pixels with rows of 16 bytes; the fourth byte is set to 7 so that
    // any write to it shows.
    std::vector<std::uint8_t> pixels(4 * 4 * 4, kGrey);
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 7;
    platform::Dc dc;
    dc.surface = {pixels.data(), 16, 4, 4, 4};
    dc.bounds = dc.surface.bounds();
    // With origin {1, 0}, logical x = 0 lands on surface column 1, so the icon drawn at (0, 1)
    // covers surface columns 1 and 2, rows 1 and 2.
    dc.origin = {1, 0};
    platform::selectClipRegion(&dc, platform::Region({0, 0, 1, 4})); // surface column 1 only
    platform::drawIcon(&dc, 0, 1, icon.get(), 0, 0);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &pixels[std::size_t(y * 16 + x * 4)];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Only column 1 survives the clip: (1, 1) is red, (1, 2) stays grey under the transparent
    // quadrant, and column 2 is untouched.
    EXPECT_EQ(at(1, 1), (std::array<int, 4>{0, 0, 255, 7}));
    EXPECT_EQ(at(2, 1), (std::array<int, 4>{kGrey, kGrey, kGrey, 7}));
    EXPECT_EQ(at(2, 2), (std::array<int, 4>{kGrey, kGrey, kGrey, 7}));
    // drawn records the clipped surface rectangle the call covered, column 1 and rows 1 to 2.
    EXPECT_EQ(dc.drawn, (platform::Rect{1, 1, 2, 3}));
}

} // namespace
