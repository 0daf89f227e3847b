// Gaussian blur of masks: kernel weights, the worked lines, byte scaling, and both kernel paths
// (vector and portable) against a plain blur written from the defining formula.
#include "imaging/blur.h"

#include "tests/imaging/placed_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// ---- The plain blur: every output from its whole window, columns first, then rows.

std::vector<int> plainKernel(double sigma) {
    const double d = 2 * sigma * sigma;
    const int r = int(std::ceil(std::sqrt(-std::log(0.00392156862745098) * d)));
    if (2 * r + 1 < 3) return {};
    std::vector<int> weights(2 * r + 1);
    weights[r] = 255;
    for (int i = 1; i <= r; ++i)
        weights[r + i] = weights[r - i] = int(std::exp(-(i * i) / d) * 255 + 0.5);
    return weights;
}

// out[k] = (sum over m = -r ... r - 1 of w[r + m] * in[clamp(k + m)] + total / 2) / total.
void plainBlurLine(const std::vector<int>& w, std::uint8_t* first, int n, std::ptrdiff_t step) {
    const int r = int(w.size()) / 2;
    std::int64_t total = 0;
    for (int i = 0; i < 2 * r; ++i)
        total += w[i];
    std::vector<std::uint8_t> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = first[i * step];
    for (int k = 0; k < n; ++k) {
        std::int64_t sum = 0;
        for (int m = -r; m < r; ++m)
            sum += std::int64_t{w[r + m]} * in[std::clamp(k + m, 0, n - 1)];
        first[k * step] = std::uint8_t((sum + total / 2) / total);
    }
}

// Tight rows of `bytes` colour bytes per pixel, blurred in place.
void plainBlur(std::vector<std::uint8_t>& pixels, int width, int height, int bytes,
               const std::vector<int>& w) {
    if (w.empty()) return;
    const int rowBytes = width * bytes;
    for (int x = 0; x < rowBytes; ++x)
        plainBlurLine(w, &pixels[x], height, rowBytes);
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < bytes; ++c)
            plainBlurLine(w, &pixels[std::size_t(y) * rowBytes + c], width, bytes);
}

// ---- Masks placed inside larger buffers: with spare columns and rows around them, rows
// padded, and sometimes stored bottom-up (negative stride).

std::uint8_t& byteAt(const Image& image, int x, int y) {
    return image.pixels[std::ptrdiff_t(y) * image.stride + x];
}

// What masks hold: rectangles of one level on another (drop shadows, tile plates), a patch of
// noise (a picture's alpha plane), a level everywhere, or noise all over.
void paintMask(std::mt19937& rng, const Image& image) {
    const int rowBytes = image.width * colourBytes(image.format);
    const int kind = int(rng() % 4);
    const auto fill = [&](int x0, int y0, int x1, int y1, bool noisy, std::uint8_t level) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                byteAt(image, x, y) = noisy ? std::uint8_t(rng()) : level;
    };
    fill(0, 0, rowBytes, image.height, kind == 3, std::uint8_t(rng() % 3 == 0 ? rng() : 0));
    if (kind == 2 || kind == 3) return;
    for (int count = 1 + int(rng() % 3); count > 0; --count) {
        const int x0 = int(rng() % rowBytes), y0 = int(rng() % image.height);
        const int x1 = x0 + 1 + int(rng() % (rowBytes - x0)),
                  y1 = y0 + 1 + int(rng() % (image.height - y0));
        fill(x0, y0, x1, y1, kind == 1 && count == 1, rng() % 2 ? 255 : std::uint8_t(rng()));
    }
}

class BlurKernels : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override { allowVectorBlur(GetParam()); }
    void TearDown() override { allowVectorBlur(true); }
};

void expectBlurMatchesPlain(std::mt19937& rng, int width, int height, double sigma) {
    const int formats[] = {kFormatGray8, kFormatBgr24, kFormatBgr24 | kFormatAlpha8};
    const int format = formats[rng() % 3];
    Canvas canvas = makeCanvas(rng, width, height, format);
    paintMask(rng, canvas.image);
    std::vector<std::uint8_t> pixels = tightCopy(canvas.image);
    plainBlur(pixels, width, height, colourBytes(format), plainKernel(sigma));
    const std::vector<std::uint8_t> expected = withPixels(canvas, pixels), alpha = canvas.alpha;

    const int radius = blurBySigma(&canvas.image, sigma);

    SCOPED_TRACE(testing::Message() << width << "x" << height << " format " << format << " stride "
                                    << canvas.image.stride << " sigma " << sigma);
    ASSERT_EQ(radius, int(plainKernel(sigma).size()) / 2);
    ASSERT_EQ(canvas.colour, expected);
    ASSERT_EQ(canvas.alpha, alpha);
}

// Sizes from 1 up to a few vector widths and radii from 1 to 41: lines shorter than the
// radius, strips that overlap at the row's end, narrow masks, and every mixture of flat runs
// and busy stretches inside a window.
TEST_P(BlurKernels, MatchPlainBlurOnRandomMasksAndViews) {
    std::mt19937 rng(20240612);
    const double sigmas[] = {1.0 / 3, 0.5, 1, 100.0 / 35, 3, 10, 12};
    std::uniform_real_distribution<double> anySigma(0.2, 6);
    for (int i = 0; i < 300; ++i) {
        const double sigma = rng() % 3 == 0 ? anySigma(rng) : sigmas[rng() % 7];
        expectBlurMatchesPlain(rng, 1 + int(rng() % 70), 1 + int(rng() % 70), sigma);
    }
    for (int i = 0; i < 6; ++i)
        expectBlurMatchesPlain(rng, 150 + int(rng() % 150), 100 + int(rng() % 100),
                               sigmas[rng() % 7]);
    // Weights summing past 16 bits take the portable path whatever is allowed.
    expectBlurMatchesPlain(rng, 40, 30, 60);
}

TEST_P(BlurKernels, WorkedLinesComeOutAlongRowsAndDownColumns) {
    const struct {
        std::vector<std::uint8_t> in, out;
    } lines[] = {
        {{0, 0, 0, 0, 0, 255, 255, 255, 255, 255}, {0, 0, 1, 15, 77, 178, 240, 254, 255, 255}},
        {{0, 0, 0, 0, 255, 0, 0, 0, 0}, {0, 1, 14, 62, 101, 62, 14, 1, 0}},
    };
    for (const auto& line : lines) {
        const int n = int(line.in.size());
        std::vector<std::uint8_t> row = line.in;
        const Image wide{n, 1, kFormatGray8, row.data(), n, nullptr, 0};
        blurBySigma(&wide, 1);
        EXPECT_EQ(row, line.out);
        // 40 columns wide, so that the columns go through full and overlapping strips.
        const int width = 40;
        std::vector<std::uint8_t> columns, expected;
        for (int y = 0; y < n; ++y) {
            columns.insert(columns.end(), width, line.in[y]);
            expected.insert(expected.end(), width, line.out[y]);
        }
        const Image tall{width, n, kFormatGray8, columns.data(), width, nullptr, 0};
        blurBySigma(&tall, 1);
        EXPECT_EQ(columns, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BlurKernels, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "Portable"; });

TEST(MakeBlurKernel, WeightsFollowTheGaussianDownToOne255th) {
    const struct {
        double sigma;
        std::vector<int> weights;
    } kernels[] = {
        {1, {0, 3, 35, 155, 255, 155, 35, 3, 0}},
        {0.5, {0, 35, 255, 35, 0}},
        {1.0 / 3, {0, 3, 255, 3, 0}},
    };
    for (const auto& expected : kernels) {
        std::int32_t radius = -1;
        BlurKernel* kernel = makeBlurKernel(expected.sigma, radius);
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(radius, kernel->radius);
        EXPECT_EQ(std::vector<int>(kernel->weights, kernel->weights + 2 * radius + 1),
                  expected.weights)
            << expected.sigma;
        freeBlurKernel(kernel);
    }
    EXPECT_EQ(blurBySigma(nullptr, 100.0 / 35), 10);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> anySigma(0.05, 40);
    for (int i = 0; i < 500; ++i) {
        const double sigma = i == 0 ? 100.0 / 35 : anySigma(rng);
        std::int32_t radius = 0;
        BlurKernel* kernel = makeBlurKernel(sigma, radius);
        const std::vector<int> plain = plainKernel(sigma);
        ASSERT_EQ(std::vector<int>(kernel->weights, kernel->weights + 2 * radius + 1), plain)
            << sigma;
        freeBlurKernel(kernel);
    }
}

TEST(MakeBlurKernel, NoKernelForSigmaZeroOrNoNumber) {
    for (double sigma : {0.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1e300}) {
        std::int32_t radius = -1;
        EXPECT_EQ(makeBlurKernel(sigma, radius), nullptr) << sigma;
        EXPECT_EQ(radius, 0) << sigma;
        EXPECT_EQ(blurBySigma(nullptr, sigma), 0) << sigma;
    }
    std::vector<std::uint8_t> mask = {0, 255, 0, 9};
    const Image image{4, 1, kFormatGray8, mask.data(), 4, nullptr, 0};
    EXPECT_EQ(blurBySigma(&image, 0), 0);
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 255, 0, 9}));
    blurImage(image, nullptr);
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 255, 0, 9}));
}

// Factors 0.5 and 1 give k = 128 and 256; past 1 the bytes saturate, below 0 they clear.
// Only the image's own bytes of each row change.
TEST(ScaleBytes, ScalesEachByteOfTheRowsAndNothingElse) {
    const struct {
        double factor;
        std::uint8_t in, out;
    } cases[] = {{0.5, 255, 127}, {0.5, 3, 1},     {1.0, 201, 201}, {0.25, 100, 25}, {0.3, 100, 29},
                 {2.0, 100, 200}, {2.0, 200, 255}, {-1.0, 200, 0},  {0.0, 200, 0}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(12, c.in);
        const Image image{3, 2, kFormatGray8, bytes.data() + 1, 6, nullptr, 0};
        scaleBytes(image, c.factor);
        const std::vector<std::uint8_t> expected = {c.in, c.out, c.out, c.out, c.in, c.in,
                                                    c.in, c.out, c.out, c.out, c.in, c.in};
        EXPECT_EQ(bytes, expected) << c.factor << " of " << int(c.in);
    }
}

} // namespace
