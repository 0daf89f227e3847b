// Tests of compositing, mask shadows and mask tints: the worked figures, the choice of blend by
// format, and the fast row kernels held byte for byte against plain per-pixel formulas on
// random rows, strides, views and bottom-up back buffers.
#include "imaging/compositing.h"
#include "tests/imaging/test_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The test allocator is installed once for the whole suite, before any canvas or image is made.
class Compositing : public testing::Test {
  protected:
    static void SetUpTestSuite() { installTestAllocator(); }
};

// ---- plain references, straight from the formulas ------------------------------------------

// The byte v under coverage a: v * (255 - a) / 255, rounded half up, with the reciprocal as the
// double literal the blend table is defined with.
std::uint8_t attenuated(int a, int v) {
    // Adding 0.5 and truncating rounds half up. For a = 254 and v = 200, 200 / 255 + 0.5 = 1.28,
    // which keeps 1.
    return static_cast<std::uint8_t>((255 - a) * v * 0.00392156862745098 + 0.5);
}

// Three bytes per pixel. The stride is signed and widened to ptrdiff_t so bottom-up buffers with
// negative strides address correctly.
std::uint8_t* at(const Image& image, int x, int y) {
    return image.pixels + std::ptrdiff_t(y) * image.stride + std::ptrdiff_t(x) * 3;
}

// Coverage comes from the alpha plane, one byte per pixel.
std::uint8_t coverageAt(const Image& image, int x, int y) {
    return image.alpha[std::ptrdiff_t(y) * image.alphaStride + x];
}

// The reference for a source with alpha over a destination without: each channel is attenuated by
// the source's coverage and the source byte is added. The cast wraps the sum modulo 256, as the
// kernel's bytes do.
void referenceBlendOpaque(const Image& dst, const Image& src) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& d = at(dst, x, y)[c];
                d = static_cast<std::uint8_t>(attenuated(coverageAt(src, x, y), d) +
                                              at(src, x, y)[c]);
            }
}

// The mask's own colour bytes are the coverage, one per pixel, applied to all three destination
// channels.
void referenceShadow(const Image& dst, const Image& mask) {
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& d = at(dst, x, y)[c];
                d = attenuated(mask.pixels[std::ptrdiff_t(y) * mask.stride + x], d);
            }
}

std::vector<std::uint8_t> randomBytes(std::mt19937& rng, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(randomInt(rng, 0, 255));
    return bytes;
}

// A one-row image over caller-owned bytes.
Image row(std::uint8_t* colour, std::uint8_t* alpha, int width, int format) {
    // A tight row whose stride is width times the format's colour bytes. The alpha stride is the
    // width only when an alpha plane is given.
    return Image{width, 1, format, colour, width * colourBytes(format), alpha, alpha ? width : 0};
}

// ---- worked figures ------------------------------------------------------------------------

TEST_F(Compositing, WithoutAlphaOnEitherSideItIsAPlainCopyOfTheSourceExtent) {
    std::mt19937 rng(1);
    for (const int format : {kFormatGray8, kFormatBgr24}) {
        Canvas target = randomCanvas(rng, 8, 6, format);
        Canvas source = randomCanvas(rng, 5, 4, format);
        Canvas expected = target;
        const Image src = source.image(), want = expected.image();
        for (int y = 0; y < 4; ++y)
            std::memcpy(want.pixels + std::ptrdiff_t(y + 1) * want.stride + 2 * format,
                        src.pixels + std::ptrdiff_t(y) * src.stride, 5 * std::size_t(format));
        // The view is 6 x 5 but the source only 5 x 4, so only the source's extent is copied and
        // the rest of the view keeps its bytes.
        compositeImage(imageView(target.image(), 2, 1, 6, 5), src);
        EXPECT_TRUE(target == expected) << "format " << format;
    }
}

TEST_F(Compositing, TransparentSourcesLeaveAnOpaqueDestinationAndOpaqueOnesReplaceIt) {
    std::mt19937 rng(2);
    const int count = 23; // a group of sixteen, one of four and a tail of three
    // Four spare bytes after the row catch any write past the last pixel.
    std::vector<std::uint8_t> dst = randomBytes(rng, 3 * count + 4), before = dst;
    std::vector<std::uint8_t> src(3 * count, 0), alpha(count, 0);
    // A zero source under zero coverage must leave every destination byte as it was.
    blendRowOpaque(dst.data(), src.data(), alpha.data(), count);
    EXPECT_EQ(dst, before);

    src = randomBytes(rng, 3 * count);
    std::fill(alpha.begin(), alpha.end(), 255);
    // Full coverage attenuates the destination to 0, leaving exactly the source.
    blendRowOpaque(dst.data(), src.data(), alpha.data(), count);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
    EXPECT_TRUE(std::equal(dst.end() - 4, dst.end(), before.end() - 4)) << "wrote past the row";
}

TEST_F(Compositing, OpaqueGroupsCopyAndAnyTranslucentPixelSendsItsGroupThroughTheTable) {
    // Six pixels: one group of four, then two on their own. dst 200 under alpha 254 keeps
    // trunc(200 / 255 + 0.5) = 1.
    std::vector<std::uint8_t> dst(18 + 3, 200);
    const std::vector<std::uint8_t> src = {10, 20, 30, 11, 21, 31, 12, 22, 32,
                                           13, 23, 33, 14, 24, 34, 15, 25, 35};
    const std::uint8_t alpha[6] = {255, 255, 254, 255, 255, 254};
    blendRowOpaque(dst.data(), src.data(), alpha, 6);
    // Pixel 2 is 1 + 12 and pixel 5 is 1 + 15. Pixel 3 shares a group with the translucent pixel
    // 2, yet at alpha 255 it still comes out as the plain source 13. The last three bytes are the
    // untouched guard.
    const std::vector<std::uint8_t> expected = {10, 20, 30, 11, 21, 31, 13, 23,  33,  13, 23,
                                                33, 14, 24, 34, 16, 26, 36, 200, 200, 200};
    EXPECT_EQ(dst, expected);
}

TEST_F(Compositing, SumsOfSourcesThatAreNotPremultipliedWrapAsBytes) {
    // 255 under alpha 10 keeps 245; adding 200 stores 445 - 256.
    std::vector<std::uint8_t> dst(3 * 20, 255), src(3 * 20, 200), alpha(20, 10);
    blendRowOpaque(dst.data(), src.data(), alpha.data(), 20);
    EXPECT_EQ(dst, std::vector<std::uint8_t>(3 * 20, 189));
}

TEST_F(Compositing, OntoADestinationWithAlphaBothAlphasWeighTheOldColour) {
    struct Case {
        std::uint8_t dst, dstAlpha, src, srcAlpha, colour, alpha;
    };
    const Case cases[] = {
        {77, 0, 30, 60, 30, 60},       // a transparent destination takes the source as it is
        {200, 255, 50, 100, 172, 255}, // an opaque one: src + dst * (1 - 100 / 255)
        {100, 128, 30, 60, 68, 158},   // dst * a * b + src, 1 - a * (1 - b)
    };
    for (const Case& c : cases) {
        std::uint8_t dst[3] = {c.dst, c.dst, c.dst}, dstAlpha = c.dstAlpha;
        std::uint8_t src[3] = {c.src, c.src, c.src}, srcAlpha = c.srcAlpha;
        // Format 0x13 is three colour bytes with an alpha plane, so both sides carry alpha.
        compositeImage(row(dst, &dstAlpha, 1, 0x13), row(src, &srcAlpha, 1, 0x13));
        for (const std::uint8_t channel : dst)
            EXPECT_EQ(channel, c.colour) << int(c.dst) << " under " << int(c.src);
        EXPECT_EQ(dstAlpha, c.alpha) << int(c.dst) << " under " << int(c.src);
    }
}

TEST_F(Compositing, FormatsWithoutAMatchingBlendDrawNothing) {
    std::uint8_t dst[6] = {1, 2, 3, 4, 5, 6}, dstAlpha[2] = {9, 9};
    std::uint8_t src[6] = {50, 50, 50, 50, 50, 50}, srcAlpha[2] = {200, 200};
    const std::uint8_t before[6] = {1, 2, 3, 4, 5, 6};
    // A destination with alpha under a source without.
    compositeImage(row(dst, dstAlpha, 2, 0x13), row(src, nullptr, 2, 3));
    // A grey source with alpha has no three colour bytes to blend.
    compositeImage(row(dst, nullptr, 2, 3), row(src, srcAlpha, 2, 0x11));
    EXPECT_EQ(std::memcmp(dst, before, 6), 0);
    EXPECT_EQ(dstAlpha[0], 9);
}

TEST_F(Compositing, ShadowsDarkenByCoverageAndAddItToADestinationsAlpha) {
    std::uint8_t dst[9] = {200, 100, 50, 200, 100, 50, 255, 255, 255};
    std::uint8_t mask[3] = {255, 0, 128};
    // Coverage 255 blacks the pixel out, 0 leaves it, and 128 keeps 255 * 127 / 255 = 127.
    shadowThroughMask(row(dst, nullptr, 3, 3), row(mask, nullptr, 3, 1));
    const std::uint8_t opaque[9] = {0, 0, 0, 200, 100, 50, 127, 127, 127};
    EXPECT_EQ(std::memcmp(dst, opaque, 9), 0);

    // dst * (1 - m / 255) * dstAlpha / 255 and 1 - (1 - m / 255)(1 - dstAlpha / 255).
    std::uint8_t sprite[6] = {200, 200, 200, 0, 0, 0}, spriteAlpha[2] = {255, 0};
    std::uint8_t coverage[2] = {51, 100};
    // Pixel 0: 200 * (1 - 51 / 255) = 160, times an alpha of 255 / 255. Its alpha stays 255
    // because 1 - 0.8 * 0 = 1. Pixel 1: alpha 0 becomes 1 - (155 / 255) * 1, which is 100.
    shadowThroughMask(row(sprite, spriteAlpha, 2, 0x13), row(coverage, nullptr, 2, 1));
    const std::uint8_t withAlpha[6] = {160, 160, 160, 0, 0, 0};
    EXPECT_EQ(std::memcmp(sprite, withAlpha, 6), 0);
    EXPECT_EQ(spriteAlpha[0], 255);
    EXPECT_EQ(spriteAlpha[1], 100);

    std::uint8_t grey[3] = {90, 91, 92};
    // A grey destination is left as it was.
    shadowThroughMask(row(grey, nullptr, 3, 1), row(mask, nullptr, 3, 1));
    EXPECT_EQ(grey[0], 90);
}

// Each channel moves by (component - dst) * coverage >> 8. In C++20, right-shifting a negative int
// floors, so steps toward a smaller component round down. For example, -90 * 200 = -18000 shifts
// to -71, and 100 - 71 = 29.
TEST_F(Compositing, TintsStepTowardsTheColourWithAFlooringShift) {
    struct Case {
        int coverage, component, dst, result;
    };
    const Case cases[] = {
        {255, 0, 255, 0},   // 255 + floor(-255 * 255 / 256)
        {128, 255, 0, 127}, // 0 + 255 * 128 / 256
        {1, 0, 1, 0},       // floor(-1 / 256) is -1, not 0
        {200, 10, 100, 29}, // 100 + floor(-90 * 200 / 256)
        {0, 255, 40, 40},   // no coverage, no change
        {255, 255, 0, 254},
    };
    for (const Case& c : cases) {
        // The component in blue, a fixed red so the colour is never 0 (which means a shadow).
        std::uint8_t dst[3] = {std::uint8_t(c.dst), 70, 80};
        std::uint8_t mask = std::uint8_t(c.coverage);
        // The component goes in the low byte, which is the blue channel at dst[0]. 0x40 is the red
        // byte.
        const std::uint32_t colour = 0x00400000u | std::uint32_t(c.component);
        tintThroughMask(row(dst, nullptr, 1, 3), colour, row(&mask, nullptr, 1, 1));
        EXPECT_EQ(dst[0], c.result) << c.coverage << ", " << c.component << ", " << c.dst;
        // Red follows the same step toward 64 from 80. Zero coverage leaves it at 80.
        EXPECT_EQ(dst[2], c.coverage ? 80 + ((64 - 80) * c.coverage >> 8) : 80);
    }
}

TEST_F(Compositing, TintsOnlyDrawAGreyMaskIntoA24BitImageAtLeastItsSize) {
    std::mt19937 rng(9);
    Canvas target = randomCanvas(rng, 6, 4, kFormatBgr24);
    Canvas mask = randomCanvas(rng, 5, 3, kFormatGray8);
    const Canvas before = target;

    Canvas shadowed = target;
    // A tint colour of 0 must give exactly what the shadow gives.
    tintThroughMask(target.image(), 0, mask.image());
    shadowThroughMask(shadowed.image(), mask.image());
    EXPECT_TRUE(target == shadowed) << "colour 0 is a shadow";

    target = before;
    Image wrong = mask.image();
    // Mask formats other than plain grey are refused.
    wrong.format = 2;
    tintThroughMask(target.image(), 0x123456, wrong);
    wrong.format = 0x13;
    tintThroughMask(target.image(), 0x123456, wrong);
    // A destination narrower than the mask (4 against 5) is refused.
    tintThroughMask(imageView(target.image(), 0, 0, 4, 4), 0x123456, mask.image());
    Canvas sprite = randomCanvas(rng, 6, 4, kFormatBgr24 | kFormatAlpha8);
    const Canvas spriteBefore = sprite;
    // A destination with an alpha plane is refused.
    tintThroughMask(sprite.image(), 0x123456, mask.image());
    EXPECT_TRUE(target == before);
    EXPECT_TRUE(sprite == spriteBefore);
}

// ---- fast kernels against the formulas -----------------------------------------------------

TEST_F(Compositing, TheRowBlendMatchesTheFormulaForEveryAlphaAndDestinationByte) {
    std::mt19937 rng(65536);
    const int count = 65536;
    std::vector<std::uint8_t> dst(3 * count), src(3 * count), alpha(count);
    for (int i = 0; i < count; ++i) {
        alpha[i] = static_cast<std::uint8_t>(i >> 8);
        for (int c = 0; c < 3; ++c) {
            dst[3 * i + c] = static_cast<std::uint8_t>(i);
            src[3 * i + c] = static_cast<std::uint8_t>(randomInt(rng, 0, alpha[i]));
        }
    }
    const std::vector<std::uint8_t> original = dst;
    std::vector<std::uint8_t> expected = dst;
    referenceBlendOpaque(row(expected.data(), nullptr, count, 3),
                         row(src.data(), alpha.data(), count, 0x13));
    blendRowOpaque(dst.data(), src.data(), alpha.data(), count);
    EXPECT_EQ(dst, expected);

    // The same alpha bytes then serve as a shadow mask over the original destination bytes.
    std::vector<std::uint8_t> shadowed = original;
    expected = original;
    referenceShadow(row(expected.data(), nullptr, count, 3), row(alpha.data(), nullptr, count, 1));
    shadowThroughMask(row(shadowed.data(), nullptr, count, 3),
                      row(alpha.data(), nullptr, count, 1));
    EXPECT_EQ(shadowed, expected);
}

TEST_F(Compositing, TheRowBlendMatchesTheFormulaOnRandomRowsAndAlignments) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 400; ++round) {
        // Up to 90 pixels cover groups and tails. A skew of up to 15 bytes starts the destination
        // at every misalignment within 16.
        const int count = randomInt(rng, 0, 90), skew = randomInt(rng, 0, 15);
        // Every fourth round uses a source that is not premultiplied, where sums wrap.
        const bool premultiplied = round % 4 != 3;
        Canvas source = randomCanvas(rng, count, 1, 0x13, premultiplied);
        // Sixteen spare bytes after the row. The whole vector is compared, so writes before or
        // after the row would show.
        std::vector<std::uint8_t> dst = randomBytes(rng, skew + 3 * std::size_t(count) + 16);
        std::vector<std::uint8_t> expected = dst;
        const Image src = source.image();
        // The reference runs on the same skewed start in the copy.
        referenceBlendOpaque(row(expected.data() + skew, nullptr, count, 3), src);
        blendRowOpaque(dst.data() + skew, src.pixels, src.alpha, count);
        ASSERT_EQ(dst, expected) << "round " << round << ", " << count << " pixels";
    }
}

TEST_F(Compositing, SpritesOverBackBufferViewsMatchTheFormula) {
    std::mt19937 rng(1280);
    for (int round = 0; round < 300; ++round) {
        const int width = randomInt(rng, 0, 70), height = randomInt(rng, 0, 6);
        const int x = randomInt(rng, 0, 9), y = randomInt(rng, 0, 3);
        // The back buffer has up to five spare columns and one spare row, so the view never
        // reaches its far edges.
        Canvas backBuffer =
            randomCanvas(rng, width + x + randomInt(rng, 0, 5), height + y + 1, kFormatBgr24);
        // Sprites are premultiplied except on every fifth round.
        Canvas sprite = randomCanvas(rng, width, height, 0x13, round % 5 != 4);
        Canvas expected = backBuffer;
        const Image view = imageView(backBuffer.image(), x, y, width, height);
        referenceBlendOpaque(imageView(expected.image(), x, y, width, height), sprite.image());
        // A 24-bit destination without alpha under a sprite with alpha has to match the opaque
        // reference blend over the view.
        compositeImage(view, sprite.image());
        ASSERT_TRUE(backBuffer == expected) << "round " << round;
    }
}

TEST_F(Compositing, ShadowsMatchTheFormulaOnRandomMasksAndViews) {
    std::mt19937 rng(4096);
    for (int round = 0; round < 300; ++round) {
        const int width = randomInt(rng, 0, 70), height = randomInt(rng, 0, 6);
        const int x = randomInt(rng, 0, 9), y = randomInt(rng, 0, 3);
        Canvas target = randomCanvas(rng, width + x, height + y, kFormatBgr24);
        Canvas mask = randomCanvas(rng, width, height, kFormatGray8);
        // The mask's bytes are rewritten by fillCoverage after randomCanvas has filled them.
        fillCoverage(rng, mask.colour);
        Canvas expected = target;
        referenceShadow(imageView(expected.image(), x, y, width, height), mask.image());
        shadowThroughMask(imageView(target.image(), x, y, width, height), mask.image());
        ASSERT_TRUE(target == expected) << "round " << round;
    }
}

} // namespace
