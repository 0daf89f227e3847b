// Tests of colourising: the band's worked colours (which pin down the rounding of every step),
// the HLS pieces, and the whole-image pass against the one-colour function on random views.
#include "imaging/colourise.h"
#include "tests/imaging/test_canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixel colour as three ints. The defaulted equality lets EXPECT_EQ compare whole colours.
struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// gtest finds this overload and prints a failing Rgb as a red, green, blue triple instead of raw
// bytes.
void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// One pixel through the whole-image pass.
Rgb colourisePixel(Rgb colour, int hue, int lightPercent, int saturationPercent) {
    // A 24-bit pixel keeps its colour bytes blue first, so the channels are stored in reverse. The
    // stride of 4 is what a one-pixel 24-bit row padded to four bytes would have.
    std::uint8_t pixel[3] = {std::uint8_t(colour.blue), std::uint8_t(colour.green),
                             std::uint8_t(colour.red)};
    colourise(Image{1, 1, kFormatBgr24, pixel, 4, nullptr, 0}, hue, lightPercent,
              saturationPercent);
    // Read back in the same reversed byte order. The whole-image pass writes the result over the
    // pixel in place.
    return {pixel[2], pixel[1], pixel[0]};
}

// Cases go through the whole-image pass with percentages, so they cover the conversion of
// percentages as well as the colour arithmetic.
TEST(Colourise, TheBandsWorkedColoursComeOutExactly) {
    struct Case {
        int hue, lightPercent, saturationPercent;
        Rgb in, out;
    };
    const Rgb white{255, 255, 255}, midGrey{128, 128, 128}, blueish{64, 128, 192};
    const Case cases[] = {
        {225, -10, 74, white, {213, 222, 248}},
        {225, -10, 74, midGrey, {30, 73, 201}},
        {225, -10, 74, blueish, {27, 66, 182}},
        {225, -45, 74, white, {56, 98, 225}},
        {120, 0, 0, blueish, {116, 116, 116}}, // no saturation: the luminance as grey
        // m2 = l + 1 - l is exactly 1 only when the sum is kept in double before rounding.
        {0, 0, 100, midGrey, {255, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourisePixel(c.in, c.hue, c.lightPercent, c.saturationPercent), c.out)
            << "hue " << c.hue << ", light " << c.lightPercent << ", saturation "
            << c.saturationPercent;
}

// For any lightness of zero or below, black comes back black at every hue and saturation tried.
TEST(Colourise, BlackStaysBlackWhenNotLightened) {
    for (const int hue : {0, 90, 225, 359})
        for (const int light : {0, -10, -100})
            for (const int saturation : {0, 74, 100})
                EXPECT_EQ(colourisePixel({0, 0, 0}, hue, light, saturation), (Rgb{0, 0, 0}))
                    << hue << ", " << light << ", " << saturation;
}

// Negative percentages scale by 128 and others by 127, and saturation scales by 255, all divided
// by 100 truncating toward zero. So -10 gives -1280 / 100 = -12, -45 gives -57 rather than -58, 50
// gives 63, and saturation 74 gives 18870 / 100 = 188.
TEST(Colourise, PercentagesBecomeAShadeAndASaturationByTruncatingDivision) {
    struct Case {
        int percent, value;
    };
    const Case shades[] = {{-10, -12}, {100, 127}, {-100, -128}, {-45, -57}, {50, 63}, {0, 0}};
    const Case saturations[] = {{74, 188}, {100, 255}, {33, 84}, {0, 0}};
    // One row of 256 pixels, one for each grey level.
    std::vector<std::uint8_t> greys(256 * 3);
    for (const Case& shade : shades)
        for (const Case& saturation : saturations) {
            // Refilled for every combination because colourise overwrites the row in place.
            for (int g = 0; g < 256; ++g)
                greys[3 * g] = greys[3 * g + 1] = greys[3 * g + 2] = std::uint8_t(g);
            // The stride is 256 pixels of 3 bytes.
            colourise(Image{256, 1, kFormatBgr24, greys.data(), 768, nullptr, 0}, 225,
                      shade.percent, saturation.percent);
            for (std::uint32_t g = 0; g < 256; ++g) {
                // The grey is packed as 0xRRGGBB with all three channels equal, the form
                // colouriseColour takes.
                const std::uint32_t want =
                    colouriseColour(g << 16 | g << 8 | g, 225, shade.value, saturation.value);
                const std::uint32_t got =
                    std::uint32_t(greys[3 * g + 2]) << 16 | greys[3 * g + 1] << 8 | greys[3 * g];
                ASSERT_EQ(got, want) << "grey " << g << ", light " << shade.percent
                                     << "%, saturation " << saturation.percent << "%";
            }
        }
}

// With m1 = 0.25 and m2 = 0.75, hue 360 wraps to 0, 600 to 240 and -120 to 240, all of which give
// m1. Hue -300 wraps to 60, the start of the plateau at m2.
TEST(Colourise, HueWrapsByOneTurnAtMost) {
    const float m1 = 0.25f, m2 = 0.75f;
    EXPECT_EQ(hlsComponent(m1, m2, 360), m1);
    EXPECT_EQ(hlsComponent(m1, m2, 600), m1) << "600 wraps once, to 240";
    EXPECT_EQ(hlsComponent(m1, m2, -120), m1) << "-120 wraps to 240";
    EXPECT_EQ(hlsComponent(m1, m2, -300), m2) << "-300 wraps to 60";
    EXPECT_EQ(hlsComponent(m1, m2, 120), m2);
    // Hue 30 lies halfway up the first ramp and 210 halfway down the last. Hue 236 is 4 degrees
    // from the end of the ramp at 240.
    EXPECT_FLOAT_EQ(hlsComponent(m1, m2, 30), 0.5f);
    EXPECT_FLOAT_EQ(hlsComponent(m1, m2, 210), 0.5f);
    EXPECT_FLOAT_EQ(hlsComponent(m1, m2, 236), 0.25f + 0.5f * 4 / 60);
}

TEST(Colourise, HlsToRgbTruncatesEachChannel) {
    // Full lightness is white whatever the hue; lightness 0.5 with full saturation is the pure
    // hue: 0 is red, 120 green, 240 blue.
    EXPECT_EQ(hlsToRgb(77, 1.0f, 0.6f), 0xFFFFFFu);
    EXPECT_EQ(hlsToRgb(0, 0.5f, 1.0f), 0xFF0000u);
    EXPECT_EQ(hlsToRgb(120, 0.5f, 1.0f), 0x00FF00u);
    EXPECT_EQ(hlsToRgb(240, 0.5f, 1.0f), 0x0000FFu);
    // Lightness 0.3, saturation 0.5: m2 = 0.45, m1 = 0.15; 0.45 * 255 = 114.75, 0.15 * 255 =
    // 38.25; hue 30 puts green halfway, 76.5.
    EXPECT_EQ(hlsToRgb(30, 0.3f, 0.5f), 114u << 16 | 76u << 8 | 38u);
}

// Red, green and blue alone give 76, 150 and 29, which sum to 255 for white.
TEST(Colourise, LuminanceWeighsGreenMostAndBlueLeast) {
    EXPECT_EQ(luminance(0xFF0000), 76);
    EXPECT_EQ(luminance(0x00FF00), 150);
    EXPECT_EQ(luminance(0x0000FF), 29);
    EXPECT_EQ(luminance(0x4080C0), 116);
    EXPECT_EQ(luminance(0xFFFFFF), 255);
    EXPECT_EQ(luminance(0xAB000000), 0) << "the top byte is not a channel";
}

// The expected picture applies colouriseColour to each pixel of the view in a copy, using the same
// conversion of percentages. Comparing whole canvases also checks that pixels outside the view and
// the alpha plane of the 0x13 canvas are left untouched.
TEST(Colourise, WholeImagesMatchTheOneColourFunctionOnRandomViews) {
    std::mt19937 rng(225);
    for (int round = 0; round < 200; ++round) {
        // Zero widths and heights are allowed, so empty views are covered.
        const int width = randomInt(rng, 0, 40), height = randomInt(rng, 0, 5);
        const int x = randomInt(rng, 0, 4), y = randomInt(rng, 0, 2);
        // Hues run well past both ends of a turn to exercise the wrap.
        const int hue = randomInt(rng, -400, 760), light = randomInt(rng, -100, 100);
        const int saturation = randomInt(rng, 0, 100);
        Canvas picture = randomCanvas(rng, width + x, height + y, 0x13);
        Canvas expected = picture;
        const Image want = imageView(expected.image(), x, y, width, height);
        // The same truncating scale by 127 or 128 that the percentages test pins down.
        const int shade = light >= 0 ? light * 127 / 100 : light * 128 / 100;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                std::uint8_t* p = want.pixels + std::ptrdiff_t(row) * want.stride + 3 * column;
                const std::uint32_t colour =
                    colouriseColour(std::uint32_t(p[2]) << 16 | p[1] << 8 | p[0], hue, shade,
                                    saturation * 255 / 100);
                p[0] = std::uint8_t(colour);
                p[1] = std::uint8_t(colour >> 8);
                p[2] = std::uint8_t(colour >> 16);
            }
        colourise(imageView(picture.image(), x, y, width, height), hue, light, saturation);
        ASSERT_TRUE(picture == expected) << "round " << round;
    }
}

// A grey image has no three colour bytes, so colourise must leave every byte as it was.
TEST(Colourise, ImagesWithoutThreeColourBytesAreLeftAlone) {
    std::uint8_t grey[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    colourise(Image{8, 1, kFormatGray8, grey, 8, nullptr, 0}, 225, -10, 74);
    EXPECT_EQ(grey[7], 80);
    EXPECT_EQ(grey[0], 10);
}

} // namespace
