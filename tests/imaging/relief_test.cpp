// Tests of relief shading: the lighting figures, the byte shading, the bevel a tile gets, and
// the fast kernel held byte for byte against a plain per-pixel rendering of the formulas.
#include "imaging/blur.h"
#include "imaging/relief.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

int shadeOf(double intensity) {
    return static_cast<int>(intensity * 255 + 0.5) - 128;
}

LightModel defaults() {
    LightModel model;
    defaultLightModel(model);
    return model;
}

TEST(Phong, DefaultModelGivesTheDesignedShades) {
    EXPECT_NEAR(phongIntensity({0, 0, 1}), 0.5025, 1e-4);
    struct Case {
        Vector3 normal;
        int shade;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0},      {{-0.1, 0, 1}, 13}, {{0, 0.1, 1}, 13}, {{0.1, 0, 1}, -16},
        {{0, -0.1, 1}, -16}, {{-5, 0, 1}, -66},  {{5, 0, 1}, -77},  {{-0.325, 0.325, 0.888}, 55},
    };
    const LightModel model = defaults();
    for (const Case& c : cases) {
        const Vector3 n = normalise(c.normal);
        EXPECT_EQ(shadeOf(phongIntensity(n)), c.shade) << c.normal.x << ", " << c.normal.y;
        EXPECT_EQ(phongIntensity(n, &model), phongIntensity(n));
    }
}

TEST(ShadeByte, WorkedValuesAndEnds) {
    EXPECT_EQ(shadeByte(200, 0), 200);
    EXPECT_EQ(shadeByte(200, -64), 100);
    EXPECT_EQ(shadeByte(100, 127), 255);
    EXPECT_EQ(shadeByte(0, 1), 2);
    for (int value = 0; value < 256; ++value) {
        EXPECT_EQ(shadeByte(value, 0), value);
        EXPECT_EQ(shadeByte(value, -128), 0);
        EXPECT_EQ(shadeByte(value, 127), 255);
    }
}

// A picture placed inside a larger buffer the way views see one: shifted, with padded rows, or
// bottom-up with a negative stride. A tight canvas has nothing around it, so any read or write
// outside the picture leaves the buffer.
struct Canvas {
    Canvas(int w, int h, int f) : width(w), height(h), format(f) {}

    int width;
    int height;
    int format;
    std::vector<std::uint8_t> colour;
    std::vector<std::uint8_t> alpha;
    std::ptrdiff_t first = 0;
    int stride = 0;

    Image image() {
        const bool withAlpha = hasAlpha(format);
        return {width,
                height,
                format,
                colour.data() + first,
                stride,
                withAlpha ? alpha.data() : nullptr,
                withAlpha ? width : 0};
    }
};

Canvas tightCanvas(int width, int height, int format) {
    Canvas c(width, height, format);
    c.stride = width * colourBytes(format);
    c.colour.resize(static_cast<std::size_t>(c.stride) * height);
    if (hasAlpha(format)) c.alpha.resize(static_cast<std::size_t>(width) * height);
    return c;
}

Canvas placedCanvas(std::mt19937& rng, int width, int height, int format) {
    if (rng() % 4 == 0) return tightCanvas(width, height, format);
    const int bytes = colourBytes(format);
    const int left = static_cast<int>(rng() % 4);
    const int top = static_cast<int>(rng() % 3);
    const int rowBytes =
        (left + width + static_cast<int>(rng() % 4)) * bytes + static_cast<int>(rng() % 4);
    const int rows = top + height + static_cast<int>(rng() % 3);
    Canvas c(width, height, format);
    c.colour.resize(static_cast<std::size_t>(rowBytes) * rows);
    if (hasAlpha(format)) c.alpha.resize(static_cast<std::size_t>(width) * height);
    const bool bottomUp = rng() % 3 == 0;
    const int firstRow = bottomUp ? top + height - 1 : top;
    c.first = static_cast<std::ptrdiff_t>(firstRow) * rowBytes + left * bytes;
    c.stride = bottomUp ? -rowBytes : rowBytes;
    return c;
}

void fillRandom(std::mt19937& rng, std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(rng());
}

void setSample(Canvas& map, int x, int y, int value) {
    *pixelAt(map.image(), x, y) = static_cast<std::uint8_t>(value);
}

// Height fields the kernel meets: a raised plate with ramps of random steepness (long level
// runs, repeated slopes), a few levels in runs, and plain noise.
void fillHeights(std::mt19937& rng, Canvas& map) {
    const int kind = static_cast<int>(rng() % 3);
    const int ramp = 1 + static_cast<int>(rng() % 120);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            const int edge = std::min({x + 1, y + 1, map.width - x, map.height - y});
            const int levels[] = {0, 1, 254, 255};
            const int value = kind == 0 ? std::min(255, edge * ramp)
                              : kind == 1
                                  ? levels[(x / 5 + y / 3 + static_cast<int>(rng() % 8) / 7) % 4]
                                  : static_cast<int>(rng() % 256);
            setSample(map, x, y, value);
        }
}

// The shading written straight from its formulas, one pixel at a time, with no shortcut but
// the one the formulas define. Samples outside the map read as the nearest sample inside it.
void plainReliefShade(const Image& target, const Image& map, double depth,
                      const LightModel* model) {
    const LightModel m = model ? *model : defaults();
    const int flat = shadeOf(phongIntensity({0, 0, 1}, &m));
    const double k = depth * (1.0 / 255.0);
    const int w = map.width;
    const int h = map.height;
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<int>(*pixelAt(map, x, y));
    };
    const int bytes = colourBytes(target.format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vector3 n;
            if (x == 0 || y == 0) {
                const double ax =
                    x == w - 1 ? (at(x, y) - at(x - 1, y)) * k : (at(x + 1, y) - at(x, y)) * k;
                const double by =
                    y == h - 1 ? (at(x, y - 1) - at(x, y)) * k : (at(x, y) - at(x, y + 1)) * k;
                n = {-ax, -by, 1};
            } else if (x == w - 1 || y == h - 1) {
                n = {(at(x - 1, y) - at(x, y)) * k, (at(x, y) - at(x, y - 1)) * k, 1};
            } else {
                const double cL = (at(x - 1, y) - at(x, y)) * k;
                const double cU = (at(x, y) - at(x, y - 1)) * k;
                const double cR = (at(x + 1, y) - at(x, y)) * k;
                const double cD = (at(x, y) - at(x, y + 1)) * k;
                if (flat == 0 && cL == 0 && cU == 0 && cR == 0 && cD == 0) continue;
                const Vector3 n1 = normalise({cL, cU, 1});
                const Vector3 n2 = normalise({-cR, -cD, 1});
                n = {(n1.x + n2.x) * 0.5, (n1.y + n2.y) * 0.5, (n1.z + n2.z) * 0.5};
            }
            const int shade = shadeOf(phongIntensity(normalise(n), &m));
            std::uint8_t* pixel = pixelAt(target, x, y);
            for (int i = 0; i < bytes; ++i)
                pixel[i] = static_cast<std::uint8_t>(shadeByte(pixel[i], shade));
        }
}

// Models whose shades stay inside -128 .. 127: the default, a brighter one under which a level
// surface is no longer left alone, and one with a sharper highlight from another side.
std::vector<LightModel> testModels() {
    LightModel brighter = defaults();
    brighter.ambientCoef = 0.25;
    LightModel sharp = defaults();
    sharp.lightDir = normalise({0.3, 0.5, 0.8});
    sharp.specularExponent = 2.0;
    return {defaults(), brighter, sharp};
}

TEST(ReliefShade, MatchesThePlainFormulasByteForByte) {
    std::mt19937 rng(20240611);
    const std::vector<LightModel> models = testModels();
    const int sizes[] = {1, 2, 3, 9, 10, 17, 40};
    const int formats[] = {kFormatGray8, kFormatBgr24, kFormatBgr24 | kFormatAlpha8};
    const double depths[] = {0.0, 5.0, -3.0, 0.001, 40.0};
    for (int round = 0; round < 600; ++round) {
        const int w = sizes[rng() % std::size(sizes)];
        const int h = sizes[rng() % std::size(sizes)];
        const int format = formats[rng() % std::size(formats)];
        const double depth = rng() % 2 ? depths[rng() % std::size(depths)] : (rng() % 4000) / 100.0;
        const LightModel* model = rng() % 4 == 0 ? nullptr : &models[rng() % models.size()];

        Canvas map = placedCanvas(rng, w, h, kFormatGray8);
        fillRandom(rng, map.colour);
        fillHeights(rng, map);
        // The target may be larger than the map; only the map's extent is shaded.
        Canvas fast = placedCanvas(rng, w + static_cast<int>(rng() % 2), h, format);
        fillRandom(rng, fast.colour);
        fillRandom(rng, fast.alpha);
        Canvas plain = fast;
        const std::vector<std::uint8_t> mapBefore = map.colour;

        reliefShade(fast.image(), map.image(), depth, model);
        plainReliefShade(plain.image(), map.image(), depth, model);

        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << " x " << h
                                        << " format " << format << " depth " << depth);
        ASSERT_EQ(fast.colour, plain.colour);
        ASSERT_EQ(fast.alpha, plain.alpha);
        ASSERT_EQ(map.colour, mapBefore);
    }
}

Canvas randomPicture(std::mt19937& rng, int width, int height, int format) {
    Canvas c = tightCanvas(width, height, format);
    fillRandom(rng, c.colour);
    return c;
}

TEST(ReliefShade, LevelHeightsOrNoDepthLeaveThePictureAlone) {
    std::mt19937 rng(7);
    struct Case {
        int fill; // -1: random heights
        double depth;
    };
    for (const Case c : {Case{77, 5.0}, Case{255, 40.0}, Case{-1, 0.0}}) {
        Canvas map = randomPicture(rng, 23, 19, kFormatGray8);
        if (c.fill >= 0) std::fill(map.colour.begin(), map.colour.end(), c.fill);
        Canvas picture = randomPicture(rng, 23, 19, kFormatBgr24);
        const std::vector<std::uint8_t> before = picture.colour;
        reliefShade(picture.image(), map.image(), c.depth);
        EXPECT_EQ(picture.colour, before) << "fill " << c.fill << " depth " << c.depth;
    }
}

// One sample across means no slope across: a strip shades exactly like the first column (or
// row) of a map two samples across whose two columns (rows) are equal. The maps are tight, so
// a read beyond the strip leaves its buffer.
TEST(ReliefShade, MapsOneSampleAcrossHaveNoSlopeAcrossThem) {
    std::mt19937 rng(11);
    for (const int length : {1, 2, 3, 12}) {
        for (const bool vertical : {true, false}) {
            const int w = vertical ? 1 : length;
            const int h = vertical ? length : 1;
            Canvas strip = randomPicture(rng, w, h, kFormatGray8);
            Canvas doubled = tightCanvas(vertical ? 2 : w, vertical ? h : 2, kFormatGray8);
            for (int i = 0; i < length; ++i)
                for (int j = 0; j < 2; ++j)
                    setSample(doubled, vertical ? j : i, vertical ? i : j, strip.colour[i]);

            Canvas stripPicture = randomPicture(rng, w, h, kFormatBgr24);
            Canvas doubledPicture = tightCanvas(doubled.width, doubled.height, kFormatBgr24);
            for (int i = 0; i < length; ++i)
                for (int j = 0; j < 2; ++j)
                    std::copy_n(stripPicture.colour.begin() + 3 * i, 3,
                                doubledPicture.colour.begin() +
                                    3 * (vertical ? i * 2 + j : j * length + i));

            reliefShade(stripPicture.image(), strip.image(), 60.0);
            reliefShade(doubledPicture.image(), doubled.image(), 60.0);
            for (int i = 0; i < length; ++i) {
                const int inDoubled = vertical ? i * 2 : i;
                EXPECT_TRUE(std::equal(stripPicture.colour.begin() + 3 * i,
                                       stripPicture.colour.begin() + 3 * i + 3,
                                       doubledPicture.colour.begin() + 3 * inDoubled))
                    << (vertical ? "column" : "row") << " of " << length << ", sample " << i;
            }
        }
    }
}

// Nothing smaller than a pixel reaches the kernel from the board, but an empty map must still
// shade nothing and read nothing.
TEST(ReliefShade, EmptyMapsChangeNothing) {
    std::mt19937 rng(13);
    for (const auto& [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        Canvas map = tightCanvas(w, h, kFormatGray8);
        Canvas picture = randomPicture(rng, 3, 3, kFormatBgr24);
        const std::vector<std::uint8_t> before = picture.colour;
        reliefShade(picture.image(), map.image(), 5.0);
        EXPECT_EQ(picture.colour, before) << w << " x " << h;
    }
}

// A model brighter than white or darker than black must saturate the bytes, not wrap them.
TEST(ReliefShade, ShadesBeyondTheRangeSaturate) {
    LightModel glaring = defaults();
    glaring.ambientCoef = 2.0;
    LightModel unlit = defaults();
    unlit.ambientCoef = -1.0;
    for (const auto& [model, expected] : {std::pair{glaring, 255}, std::pair{unlit, 0}}) {
        Canvas map = tightCanvas(4, 4, kFormatGray8);
        Canvas picture = tightCanvas(4, 4, kFormatGray8);
        std::fill(picture.colour.begin(), picture.colour.end(), 100);
        reliefShade(picture.image(), map.image(), 5.0, &model);
        for (const std::uint8_t byte : picture.colour)
            EXPECT_EQ(byte, expected);
    }
}

// The tile a board builds: a plate whose height field is a blurred rectangle. Lit from the
// upper left, its top and left rims brighten, its bottom and right rims darken, and its
// plateau keeps the picture.
TEST(ReliefShade, TileGetsARaisedBevelLitFromTheUpperLeft) {
    const int tile = 60;
    const double sigma = 100 * 0.05 * 0.3333333333333333;
    const int r = blurBySigma(nullptr, sigma);
    Image* mask = createImage(tile + 2 * r, tile + 2 * r, kFormatGray8);
    fillImage(*mask, 0);
    fillImage(imageView(*mask, r, r, tile, tile), 255);
    blurBySigma(mask, sigma);

    Canvas picture = tightCanvas(tile, tile, kFormatGray8);
    std::fill(picture.colour.begin(), picture.colour.end(), 128);
    reliefShade(picture.image(), imageView(*mask, r, r, tile, tile), 100 * 0.05);
    freeImage(mask);
    const auto at = [&](int x, int y) { return picture.colour[y * tile + x]; };
    const int mid = tile / 2;
    EXPECT_GT(at(mid, 1), 128);
    EXPECT_GT(at(1, mid), 128);
    EXPECT_LT(at(mid, tile - 2), 128);
    EXPECT_LT(at(tile - 2, mid), 128);
    EXPECT_EQ(at(mid, mid), 128);
}

} // namespace
