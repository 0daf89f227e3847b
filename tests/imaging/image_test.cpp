// Tests of the Image record's operations and of the IMG reader: strides and layout of owned
// images, fills, pixel byte order, views, tiling, and what the reader accepts and refuses.
#include "imaging/image.h"
#include "imaging/img_resource.h"
#include "platform/system.h"
#include "tests/imaging/test_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using OwnedImage = std::unique_ptr<Image, decltype(&freeImage)>;

// Wraps createImage so that freeImage releases the image when the test ends.
OwnedImage makeImage(std::int32_t width, std::int32_t height, std::int32_t format) {
    return {createImage(width, height, format), &freeImage};
}

class ImageTest : public testing::Test {
  protected:
    // Installs the test allocator once, before any image in the suite is created.
    static void SetUpTestSuite() { installTestAllocator(); }
};

TEST_F(ImageTest, OwnedImagesPadRowsToFourBytesAndKeepBothPlanesInTheBlock) {
    struct Case {
        std::int32_t width, height, format, stride, alphaStride;
    };
    for (const Case& c :
         {Case{25, 25, 0x13, 76, 28}, Case{100, 104, 0x13, 300, 100}, Case{110, 144, 1, 112, 0}}) {
        const OwnedImage image = makeImage(c.width, c.height, c.format);
        EXPECT_EQ(image->stride, c.stride) << c.width;
        EXPECT_EQ(image->alphaStride, c.alphaStride) << c.width;
        // The pixel rows start just after the Image record in the same block, and the alpha rows
        // follow the last pixel row.
        EXPECT_EQ(image->pixels, reinterpret_cast<std::uint8_t*>(image.get()) + sizeof(Image));
        if (c.alphaStride) {
            EXPECT_EQ(image->alpha, image->pixels + c.height * c.stride);
        } else {
            EXPECT_EQ(image->alpha, nullptr);
        }
        // Every byte of both planes is inside the block (the sanitizer build checks).
        std::memset(image->pixels, 0xA5, std::size_t(c.height) * (c.stride + c.alphaStride));
    }
}

TEST_F(ImageTest, AnImageThatCannotBeMadeEndsTheProgram) {
    // A width whose rows cannot fit and a negative width both exit with code 1 and name the size
    // in the message.
    EXPECT_EXIT(createImage(0x7FFFFFFF, 2, kFormatBgr24), testing::ExitedWithCode(1),
                "Out of memory: an image of 2147483647 x 2 could not be made");
    EXPECT_EXIT(createImage(-4, 2, kFormatBgr24), testing::ExitedWithCode(1), "-4 x 2");
    EXPECT_EXIT(
        {
            installImageAllocator([](std::size_t) -> void* { return nullptr; }, std::free,
                                  std::realloc);
            createImage(10, 12, kFormatGray8);
        },
        testing::ExitedWithCode(1), "Out of memory: an image of 10 x 12 could not be made");
}

TEST_F(ImageTest, FillsPremultiplyIntoImagesWithAlpha) {
    const OwnedImage image = makeImage(5, 3, kFormatBgr24 | kFormatAlpha8);
    // Red 0xFF at alpha 0x80 is premultiplied to 128, and the alpha plane takes 0x80.
    fillImage(*image, 0x80FF0000);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* pixel = image->pixels + y * image->stride + 3 * x;
            EXPECT_EQ(pixel[0], 0);
            EXPECT_EQ(pixel[1], 0);
            EXPECT_EQ(pixel[2], 128);
            EXPECT_EQ(image->alpha[y * image->alphaStride + x], 128);
        }
    fillImage(*image, 0x4080C0FF); // A 64: 0x80 -> 32, 0xC0 -> 48, 0xFF -> 64
    // getPixel reports the stored colour bytes with 0xFF on top, not the alpha plane's value.
    EXPECT_EQ(getPixel(*image, 4, 2), std::int32_t(0xFF203040u));
    EXPECT_EQ(image->alpha[2 * image->alphaStride + 4], 0x40);
}

TEST_F(ImageTest, FillsWriteOnlyTheExtentOfAView) {
    const OwnedImage mask = makeImage(7, 6, kFormatGray8);
    std::memset(mask->pixels, 0x11, std::size_t(mask->stride) * 6);
    // The view covers columns 2 to 5 and rows 1 to 3.
    fillImage(imageView(*mask, 2, 1, 4, 3), 0x12345678); // only the low byte counts
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < mask->stride; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(mask->pixels[y * mask->stride + x], inside ? 0x78 : 0x11) << x << "," << y;
        }

    const OwnedImage picture = makeImage(3, 2, kFormatBgr24);
    std::memset(picture->pixels, 0, std::size_t(picture->stride) * 2);
    fillImage(*picture, 0xFF102030);
    // Three pixels of blue, green, red bytes, then the padding of the 12-byte row, which stays 0.
    const std::uint8_t row[12] = {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0, 0, 0};
    EXPECT_EQ(std::memcmp(picture->pixels + picture->stride, row, 12), 0);
}

TEST_F(ImageTest, PixelsReadAndWriteTheirColourBytesLowestFirst) {
    const OwnedImage grey = makeImage(4, 2, kFormatGray8);
    std::memset(grey->pixels, 0, std::size_t(grey->stride) * 2);
    // A grey pixel takes only the low byte, 0x40. The neighbouring byte stays 0.
    setPixel(*grey, 1, 1, 0xAABBCC40);
    EXPECT_EQ(grey->pixels[grey->stride + 1], 0x40);
    EXPECT_EQ(grey->pixels[grey->stride + 2], 0);
    EXPECT_EQ(getPixel(*grey, 1, 1), std::int32_t(0xFF000040u));

    const OwnedImage picture = makeImage(3, 2, kFormatBgr24 | kFormatAlpha8);
    std::memset(picture->pixels, 0, std::size_t(picture->stride + picture->alphaStride) * 2);
    // The top byte 0x7F does not reach the alpha plane, which the loop below checks stays zero.
    setPixel(*picture, 2, 1, 0x7F030201);
    const std::uint8_t* pixel = picture->pixels + picture->stride + 6;
    EXPECT_EQ(pixel[0], 1);
    EXPECT_EQ(pixel[1], 2);
    EXPECT_EQ(pixel[2], 3);
    EXPECT_EQ(getPixel(*picture, 2, 1), std::int32_t(0xFF030201u));
    for (int i = 0; i < 2 * picture->alphaStride; ++i)
        EXPECT_EQ(picture->alpha[i], 0) << "the alpha plane is not the pixel's";
}

TEST_F(ImageTest, ViewsOffsetEachPlaneAndKeepStridesAndAMissingAlpha) {
    const OwnedImage opaque = makeImage(10, 8, kFormatBgr24);
    const Image view = imageView(*opaque, 3, 2, 4, 5);
    // Row 2 at the stride, plus column 3 at three bytes.
    EXPECT_EQ(view.pixels, opaque->pixels + 2 * opaque->stride + 9);
    EXPECT_EQ(view.alpha, nullptr);
    EXPECT_EQ(view.alphaStride, 0);
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.height, 5);
    EXPECT_EQ(view.stride, opaque->stride);

    const OwnedImage sprite = makeImage(10, 8, kFormatBgr24 | kFormatAlpha8);
    const Image inner = imageView(*sprite, 3, 2, 4, 5);
    EXPECT_EQ(inner.alpha, sprite->alpha + 2 * sprite->alphaStride + 3);
    EXPECT_EQ(inner.format, sprite->format);

    // A bottom-up buffer seen top-down, as the back buffer is: row y lies below row y + 1.
    std::vector<std::uint8_t> rows(4 * 12);
    // The pixels point at the last stored row and the stride is -12, so image row y is stored row
    // 3 - y.
    const Image buffer{4, 4, kFormatBgr24, rows.data() + 3 * 12, -12, nullptr, 0};
    const Image corner = imageView(buffer, 1, 1, 2, 2);
    setPixel(corner, 1, 1, 0x00CCBBAA);
    // Corner (1, 1) is buffer (2, 2), stored row 1 at byte 6, where the blue byte 0xAA goes first.
    EXPECT_EQ(rows[1 * 12 + 2 * 3], 0xAA);
}

TEST_F(ImageTest, CopiesMoveTheSourceExtentOfBothPlanesBetweenStrides) {
    std::mt19937 rng(7);
    Canvas source = randomCanvas(rng, 5, 4, kFormatBgr24 | kFormatAlpha8);
    Canvas target = randomCanvas(rng, 9, 7, kFormatBgr24 | kFormatAlpha8);
    const Canvas before = target;
    Canvas original = before;
    const Image src = source.image(), dst = target.image(), old = original.image();
    // The 5 x 4 source lands at columns 2 to 6 and rows 3 to 6 of the 9 x 7 target, alpha plane
    // included.
    copyImage(imageView(dst, 2, 3, 5, 4), src);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 3;
            const std::uint8_t* got = dst.pixels + y * dst.stride + 3 * x;
            const std::uint8_t* want = inside ? src.pixels + (y - 3) * src.stride + 3 * (x - 2)
                                              : old.pixels + y * old.stride + 3 * x;
            const std::uint8_t wantAlpha = inside ? src.alpha[(y - 3) * src.alphaStride + x - 2]
                                                  : old.alpha[y * old.alphaStride + x];
            EXPECT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
            EXPECT_EQ(dst.alpha[y * dst.alphaStride + x], wantAlpha) << x << "," << y;
        }
}

// One record per tiling callback: where the destination view starts relative to the target's
// pixels, the view's size and the tile's size.
struct TileCall {
    std::ptrdiff_t offset;
    std::int32_t viewWidth, viewHeight, tileWidth, tileHeight;
};
// The callback is a plain function, so it records into these globals.
std::vector<TileCall> tileCalls;
const std::uint8_t* tileOrigin;

void recordTile(const Image& dst, const Image& src) {
    tileCalls.push_back({dst.pixels - tileOrigin, dst.width, dst.height, src.width, src.height});
}

// For a 25 x 15 target with a 10 x 10 pattern, each view runs from its tile's corner to the
// target's far edge. The last column of tiles is cut to 5 wide and the second row to 5 high. The
// grey stride s is 28.
TEST_F(ImageTest, TilingVisitsRowsLeftToRightAndCutsTheLastTiles) {
    const OwnedImage target = makeImage(25, 15, kFormatGray8);
    const OwnedImage pattern = makeImage(10, 10, kFormatGray8);
    tileCalls.clear();
    tileOrigin = target->pixels;
    tileApply(*target, *pattern, recordTile);
    const std::ptrdiff_t s = target->stride;
    const std::vector<std::vector<std::ptrdiff_t>> expected = {
        {0, 25, 15, 10, 10},    {10, 15, 15, 10, 10},        {20, 5, 15, 5, 10},
        {10 * s, 25, 5, 10, 5}, {10 * s + 10, 15, 5, 10, 5}, {10 * s + 20, 5, 5, 5, 5}};
    ASSERT_EQ(tileCalls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TileCall& call = tileCalls[i];
        EXPECT_EQ((std::vector<std::ptrdiff_t>{call.offset, call.viewWidth, call.viewHeight,
                                               call.tileWidth, call.tileHeight}),
                  expected[i])
            << "call " << i;
    }

    tileCalls.clear();
    const Image empty{0, 0, kFormatGray8, pattern->pixels, 12, nullptr, 0};
    tileApply(*target, empty, recordTile); // an empty pattern must not spin for ever
    EXPECT_TRUE(tileCalls.empty());
}

// The entry for alpha a and value v is v * (255 - a) / 255 rounded half up. For example, 50 * 155
// / 255 = 30.4 gives 30, 128 / 255 = 0.502 gives 1, and 127 / 255 = 0.498 gives 0.
TEST_F(ImageTest, TheBlendTableScalesByTheInverseAlphaRoundingHalfUp) {
    struct Entry {
        int alpha, value, scaled;
    };
    for (const Entry& e : {Entry{0, 0, 0}, Entry{0, 200, 200}, Entry{0, 255, 255},
                           Entry{255, 255, 0}, Entry{255, 1, 0}, Entry{1, 0, 0}, Entry{1, 255, 254},
                           Entry{128, 255, 127}, Entry{254, 127, 0}, Entry{254, 128, 1},
                           Entry{100, 50, 30}, Entry{50, 100, 80}, Entry{200, 3, 1}})
        EXPECT_EQ(BlendTable[e.alpha * 256 + e.value], e.scaled) << e.alpha << ", " << e.value;
}

// ---- IMG resources ------------------------------------------------------------------------

// An IMG file: header, then the pixel rows, then the alpha rows, written as the fields say.
struct ImgFile {
    // The eight header fields after the fixed first word, with the pixel rows starting right after
    // the 36-byte header by default.
    std::uint32_t width = 0, height = 0, code = 0, pixelOffset = 36, pixelStride = 0,
                  alphaOffset = 0, alphaStride = 0;
    std::vector<std::uint8_t> bytes;

    // A tight file of random pixels, as the art is stored.
    static ImgFile tight(std::uint32_t width, std::uint32_t height, std::uint32_t code,
                         std::mt19937& rng) {
        ImgFile file;
        file.width = width;
        file.height = height;
        file.code = code;
        // Colour bytes per pixel come from the low nibble of the mapped format. Bit 0x10 of the
        // code adds an alpha plane stored just after the pixel rows.
        const std::uint32_t colour = imgFormat(code) & 0x0F;
        file.pixelStride = width * colour;
        if (code & 0x10) {
            file.alphaOffset = 36 + height * file.pixelStride;
            file.alphaStride = width;
        }
        const std::size_t size = 36 + std::size_t(height) * (file.pixelStride + file.alphaStride);
        file.bytes.resize(size);
        for (std::size_t i = 36; i < size; ++i)
            file.bytes[i] = static_cast<std::uint8_t>(randomInt(rng, 0, 255));
        file.writeHeader();
        return file;
    }

    // Nine little-endian 32-bit words, lowest byte first, the last one zero. The vector grows to
    // 36 bytes if it is shorter.
    void writeHeader() {
        if (bytes.size() < 36) bytes.resize(36);
        const std::uint32_t fields[] = {0x00474D49,  width,       height,      code, pixelOffset,
                                        pixelStride, alphaOffset, alphaStride, 0};
        for (int i = 0; i < 9; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + b] = static_cast<std::uint8_t>(fields[i] >> (8 * b));
    }
};

OwnedImage decode(const std::vector<std::uint8_t>& bytes) {
    return {decodeImg(bytes), &freeImage};
}

// Every stored row of both planes arrives in the image, whatever the strides on either side.
void expectRowsMatch(const Image& image, std::span<const std::uint8_t> bytes) {
    ImgHeader header;
    ASSERT_TRUE(readImgHeader(bytes, header));
    const std::size_t colourRow = std::size_t(header.width) * colourBytes(image.format);
    for (int y = 0; y < header.height; ++y) {
        EXPECT_EQ(std::memcmp(image.pixels + y * image.stride,
                              bytes.data() + header.pixelOffset + y * header.pixelStride,
                              colourRow),
                  0)
            << "row " << y;
        if (hasAlpha(image.format)) {
            EXPECT_EQ(std::memcmp(image.alpha + y * image.alphaStride,
                                  bytes.data() + header.alphaOffset + y * header.alphaStride,
                                  std::size_t(header.width)),
                      0)
                << "alpha row " << y;
        }
    }
}

TEST_F(ImageTest, ImgResourcesLoadIntoPaddedImagesWithEveryByteKept) {
    std::mt19937 rng(106);
    const ImgFile sheet = ImgFile::tight(13, 5, 0x13, rng);
    const OwnedImage image = decode(sheet.bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 13);
    EXPECT_EQ(image->height, 5);
    EXPECT_EQ(image->format, 0x13);
    // 13 pixels of 39 bytes pad to 40, and the 13-byte alpha row pads to 16.
    EXPECT_EQ(image->stride, 40);
    EXPECT_EQ(image->alphaStride, 16);
    expectRowsMatch(*image, sheet.bytes);

    const ImgFile words = ImgFile::tight(110, 6, 0x01, rng);
    const OwnedImage mask = decode(words.bytes);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format, kFormatGray8);
    EXPECT_EQ(mask->stride, 112);
    EXPECT_EQ(mask->alpha, nullptr);
    expectRowsMatch(*mask, words.bytes);
}

TEST_F(ImageTest, ImgOffsetsAndStridesAreHonoured) {
    std::mt19937 rng(3);
    ImgFile file = ImgFile::tight(4, 3, 0x13, rng);
    // Alpha rows first, then padded colour rows.
    file.alphaOffset = 40;
    file.alphaStride = 6;
    file.pixelOffset = 60;
    file.pixelStride = 15;
    file.bytes.resize(60 + 3 * 15);
    for (std::size_t i = 36; i < file.bytes.size(); ++i)
        file.bytes[i] = static_cast<std::uint8_t>(i * 7);
    file.writeHeader();
    const OwnedImage image = decode(file.bytes);
    ASSERT_TRUE(image);
    expectRowsMatch(*image, file.bytes);
}

TEST_F(ImageTest, ImgFormatCodesBecomeColourBytesAndTheAlphaFlag) {
    struct Case {
        std::uint32_t code;
        std::int32_t format;
    };
    std::mt19937 rng(11);
    // Low nibbles 1 to 3 keep their colour bytes and 0x10 keeps the alpha flag. A nibble of 4, or
    // bit 0x20 set, leaves no colour bytes, as 0x23, 0x33, 0x04 and 0x14 show.
    for (const Case& c : {Case{0x01, 0x01}, Case{0x02, 0x02}, Case{0x03, 0x03}, Case{0x13, 0x13},
                          Case{0x11, 0x11}, Case{0x23, 0x00}, Case{0x10, 0x10}, Case{0x33, 0x10},
                          Case{0x04, 0x00}, Case{0x14, 0x10}}) {
        const ImgFile file = ImgFile::tight(3, 2, c.code, rng);
        const OwnedImage image = decode(file.bytes);
        ASSERT_TRUE(image) << c.code;
        EXPECT_EQ(image->format, c.format) << c.code;
        expectRowsMatch(*image, file.bytes);
    }
}

TEST_F(ImageTest, ImgHeadersThatReachOutsideTheirBytesAreRefused) {
    std::mt19937 rng(5);
    // The good file is 6 x 4 with alpha. Pixel rows of 18 bytes start at 36, alpha rows of 6 bytes
    // start at 108, and the file ends at 132.
    const ImgFile good = ImgFile::tight(6, 4, 0x13, rng);
    ImgHeader header;
    ASSERT_TRUE(readImgHeader(good.bytes, header));

    struct Case {
        const char* fault;
        void (*damage)(ImgFile&);
    };
    // A pixel offset of 109 puts the last row's end at 181. An alpha stride of 7 puts the last
    // alpha byte at 108 + 14 + 6 = 128, past... no wait: 108 + 21 + 6 = 135, past 132. 0x55555556
    // and 0x60400003 times three colour bytes both exceed 32 bits.
    const Case cases[] = {
        {"header cut short", [](ImgFile& f) { f.bytes.resize(35); }},
        {"last alpha byte missing", [](ImgFile& f) { f.bytes.pop_back(); }},
        {"pixel rows past the end", [](ImgFile& f) { f.pixelOffset = 37 + 4 * 18; }},
        {"pixel offset beyond the bytes", [](ImgFile& f) { f.pixelOffset = 0xFFFFFFF0; }},
        {"stride shorter than a row", [](ImgFile& f) { f.pixelStride = 17; }},
        {"negative stride", [](ImgFile& f) { f.pixelStride = 0xFFFFFFEE; }},
        {"alpha stride shorter than a row", [](ImgFile& f) { f.alphaStride = 5; }},
        {"alpha rows past the end", [](ImgFile& f) { f.alphaStride = 7; }},
        {"negative width", [](ImgFile& f) { f.width = 0xFFFFFFFA; }},
        {"negative height", [](ImgFile& f) { f.height = 0x80000000; }},
        {"rows that overflow", [](ImgFile& f) { f.height = 0x7FFFFFFF; }},
        {"width that overflows a row", [](ImgFile& f) { f.width = 0x55555556; }},
        {"no rows, but too wide for any image",
         [](ImgFile& f) {
             f.width = 0x60400003;
             f.height = 0;
         }},
    };
    for (const Case& c : cases) {
        ImgFile file = good;
        c.damage(file);
        // The header is rewritten with the damaged fields, except for the cut-short header, which
        // must stay cut.
        if (file.bytes.size() >= 36) file.writeHeader();
        EXPECT_FALSE(readImgHeader(file.bytes, header)) << c.fault;
        // The decoder returns null for a bad header instead of ending the program.
        EXPECT_EQ(decodeImg(file.bytes), nullptr) << c.fault;
    }
}

TEST_F(ImageTest, AMissingImgResourceEndsTheProgramNamingIt) {
    // A resource that cannot be found ends the program with code 1, naming the id and type.
    EXPECT_EXIT(loadImgResource(9999, "RT_RCDATA"), testing::ExitedWithCode(1),
                "IMG resource 9999 of type RT_RCDATA is missing");
}

TEST_F(ImageTest, TheProgramsArtLoadsWithItsDesignedSizesAndEveryByte) {
    struct Case {
        int id, width, height, format, stride;
    };
    for (const Case& c :
         {Case{106, 100, 104, 0x13, 300}, Case{107, 110, 144, 0x01, 112},
          Case{108, 50, 36, 0x13, 152}, Case{110, 25, 25, 0x13, 76}, Case{111, 25, 25, 0x13, 76}}) {
        const OwnedImage art{loadImgResource(c.id, "RT_RCDATA"), &freeImage};
        EXPECT_EQ((std::vector<int>{art->width, art->height, art->format, art->stride}),
                  (std::vector<int>{c.width, c.height, c.format, c.stride}))
            << "resource " << c.id;
        EXPECT_EQ(art->alpha == nullptr, !hasAlpha(c.format)) << "resource " << c.id;
        // Each image is compared against the raw resource bytes.
        expectRowsMatch(*art, platform::findResource(c.id, "RT_RCDATA"));
    }
}

} // namespace
