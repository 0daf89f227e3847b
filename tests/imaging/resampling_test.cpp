// Resampling: the Lanczos filter, the edge rule for taps outside the line, and both kernel
// paths (vector and portable) against a plain two-pass resampler written from the formulas.
#include "imaging/resampling.h"

#include "tests/imaging/placed_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// ---- The plain resampler: contribution lists per output exactly as defined, applied tap by
// tap, rows into an intermediate picture, then each column through a packed copy.

double plainLanczos3(double x) {
    const double pi = 3.141592653589793;
    const double t = std::fabs(x);
    if (t >= 3) return 0;
    const double a = pi * t, b = t * 0.3333333333333333 * pi;
    return (a == 0 ? 1 : std::sin(a) / a) * (b == 0 ? 1 : std::sin(b) / b);
}

struct Tap {
    int offset;
    int weight;
};
using Lists = std::vector<std::vector<Tap>>;

Lists plainLists(int m, int n, int bytes, ResampleFilter filter, double support) {
    const double scale = double(m) / double(n);
    const bool enlarging = scale >= 1;
    const double w = enlarging ? support : support / scale;
    const double inv = enlarging ? 0 : 1 / scale;
    Lists lists(m);
    for (int i = 0; i < m; ++i) {
        const double centre = i / scale;
        const int lo = int(std::ceil(centre - w)), hi = int(std::floor(centre + w));
        int sum = 0, best = 0;
        for (int j = lo; j <= hi; ++j) {
            const double raw = enlarging ? filter(centre - j) : filter((centre - j) / inv) / inv;
            const int weight = int(raw * 65536);
            int index = j >= 0 && j < n ? j : j < 0 ? -j : 2 * n - 1 - j;
            if (index < 0 || index >= n) index = int(centre);
            lists[i].push_back({index * bytes, weight});
            sum += weight;
            if (weight > lists[i][best].weight) best = int(lists[i].size()) - 1;
        }
        lists[i][best].weight += 65536 - sum;
    }
    return lists;
}

// in and out step by `step` bytes between samples.
void plainApply(const Lists& lists, const std::uint8_t* in, std::uint8_t* out, int step) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::int64_t sum = 0;
        for (const Tap& tap : lists[i])
            sum += std::int64_t{in[tap.offset]} * tap.weight;
        out[i * step] =
            sum < 0 ? 0 : std::uint8_t(std::min<std::int64_t>((sum + 0x8000) >> 16, 255));
    }
}

// Tight rows in and out.
std::vector<std::uint8_t> plainResample(const std::vector<std::uint8_t>& src, int sw, int sh,
                                        int dw, int dh, int bytes, ResampleFilter filter,
                                        double support) {
    std::vector<std::uint8_t> tmp(std::size_t(dw) * bytes * sh), dst(std::size_t(dw) * bytes * dh);
    const Lists across = plainLists(dw, sw, bytes, filter, support);
    for (int y = 0; y < sh; ++y)
        for (int c = bytes - 1; c >= 0; --c)
            plainApply(across, &src[std::size_t(y) * sw * bytes + c],
                       &tmp[std::size_t(y) * dw * bytes + c], bytes);
    const Lists down = plainLists(dh, sh, bytes, filter, support);
    std::vector<std::uint8_t> column(std::size_t(sh) * bytes);
    for (int x = 0; x < dw; ++x) {
        for (int y = 0; y < sh; ++y)
            for (int c = 0; c < bytes; ++c)
                column[std::size_t(y) * bytes + c] = tmp[(std::size_t(y) * dw + x) * bytes + c];
        for (int c = bytes - 1; c >= 0; --c)
            plainApply(down, &column[c], &dst[std::size_t(x) * bytes + c], dw * bytes);
    }
    return dst;
}

// Source contents: noise, and hard black and white blocks, whose overshoot drives sums below 0
// and above 255.
void paint(std::mt19937& rng, Canvas& canvas) {
    if (rng() % 2 == 0) return;
    const int block = 1 + int(rng() % 6);
    const Image& image = canvas.image;
    const int bytes = colourBytes(image.format);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width * bytes; ++x)
            image.pixels[std::ptrdiff_t(y) * image.stride + x] =
                ((x / bytes / block + y / block) % 2) * 255;
}

class ResampleKernels : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override { allowVectorResampling(GetParam()); }
    void TearDown() override { allowVectorResampling(true); }
};

void expectResizeMatchesPlain(std::mt19937& rng, int sw, int sh, int dw, int dh) {
    const int formats[] = {kFormatGray8, kFormatBgr24, kFormatBgr24 | kFormatAlpha8};
    const int format = formats[rng() % 3];
    Canvas src = makeCanvas(rng, sw, sh, format, rng() % 4 != 0);
    paint(rng, src);
    Canvas dst = makeCanvas(rng, dw, dh, format, rng() % 4 != 0);
    const std::vector<std::uint8_t> srcBefore = src.colour, dstAlpha = dst.alpha;
    const std::vector<std::uint8_t> expected =
        withPixels(dst, plainResample(tightCopy(src.image), sw, sh, dw, dh, colourBytes(format),
                                      plainLanczos3, 3));

    resizeImage(dst.image, src.image);

    SCOPED_TRACE(testing::Message()
                 << sw << "x" << sh << " -> " << dw << "x" << dh << " format " << format
                 << " stride " << src.image.stride << " -> " << dst.image.stride);
    ASSERT_EQ(dst.colour, expected);
    ASSERT_EQ(src.colour, srcBefore);
    ASSERT_EQ(dst.alpha, dstAlpha);
}

// Sizes from 1 up to a few vector widths, shrinking, enlarging and keeping each dimension
// independently: every window length, row tail, short line and split-weight case comes up.
TEST_P(ResampleKernels, MatchPlainResamplerOnRandomPicturesAndViews) {
    std::mt19937 rng(20240611);
    const auto size = [&](int largest) { return 1 + int(rng() % largest); };
    for (int i = 0; i < 400; ++i)
        expectResizeMatchesPlain(rng, size(90), size(40), size(90), size(40));
    for (int i = 0; i < 12; ++i)
        expectResizeMatchesPlain(rng, size(400), size(300), size(150), size(120));
}

// The sizes the game asks for: large shrinks of a photograph, and enlargements.
TEST_P(ResampleKernels, MatchPlainResamplerOnPictureSizes) {
    std::mt19937 rng(7);
    const int cases[][4] = {
        {600, 400, 100, 67}, {192, 128, 110, 73}, {32, 24, 96, 72}, {257, 3, 1, 1}};
    for (const auto& c : cases)
        expectResizeMatchesPlain(rng, c[0], c[1], c[2], c[3]);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResampleKernels, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "Portable"; });

TEST(Lanczos3, IsOneAtZeroVanishesFromThreeAndEqualsItsFormula) {
    EXPECT_EQ(lanczos3(0), 1.0);
    for (double x : {3.0, -3.0, 3.5, 100.0})
        EXPECT_EQ(lanczos3(x), 0.0) << x;
    for (double x : {1.0, 2.0, -1.0})
        EXPECT_LT(std::fabs(lanczos3(x)), 1e-15) << x;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> within(-3.5, 3.5);
    for (int i = 0; i < 10000; ++i) {
        const double x = within(rng);
        ASSERT_EQ(lanczos3(x), plainLanczos3(x)) << x;
        ASSERT_EQ(lanczos3(x), lanczos3(-x)) << x;
    }
}

TEST(ResizeImage, SameSizeReproducesTheSource) {
    std::mt19937 rng(11);
    for (int format : {kFormatGray8, kFormatBgr24}) {
        Canvas src = makeCanvas(rng, 53, 37, format, true);
        Canvas dst = makeCanvas(rng, 53, 37, format, true);
        resizeImage(dst.image, src.image);
        EXPECT_EQ(tightCopy(dst.image), tightCopy(src.image)) << format;
    }
}

// A filter that is 1 at one distance and 0 elsewhere gives all weight to the single tap at
// that distance, so the output shows which source sample that tap reads.
double probeDistance;
double probe(double x) {
    return x == probeDistance ? 1.0 : 0.0;
}

struct ProbeCase {
    int n, m; // line lengths, source and destination
    int output;
    double distance; // of the probed tap from the output's centre, in filter units
    int sample;      // the source sample it must read
};

// Enlarging 2 to 4, output 3 (centre 1.5) has taps -1 ... 4: -1 reads 1, 2 reads 1, 3 reads 0
// and 4, mirrored to -1, falls back to the centre's own sample 1. Shrinking 1000 to 100 (taps
// stretched by 10), output 0 reads tap -5 at 5, and output 99 (centre 990) tap 1005 at 994.
// With no weight anywhere the whole unit goes to the first tap: output 4 of 8 at the same size
// has taps 1 ... 7. A single output sits at centre 0.
TEST(Resample, TapsOutsideTheLineReadMirroredSamples) {
    const ProbeCase cases[] = {
        {2, 4, 3, 2.5, 1},          {2, 4, 3, 1.5, 0},         {2, 4, 3, 0.5, 1},
        {2, 4, 3, -0.5, 1},         {2, 4, 3, -1.5, 0},        {2, 4, 3, -2.5, 1},
        {8, 8, 4, 0.25, 1},         {1000, 100, 0, 0.5, 5},    {1000, 100, 0, -0.5, 5},
        {1000, 100, 99, -1.5, 994}, {1000, 100, 99, 2.9, 961}, {5, 1, 0, -0.6, 3},
        {5, 1, 0, 0.6, 3},
    };
    for (bool vector : {true, false}) {
        allowVectorResampling(vector);
        for (const ProbeCase& c : cases) {
            std::vector<std::uint8_t> line(c.n), out(c.m, 0);
            for (int i = 0; i < c.n; ++i)
                line[i] = std::uint8_t(i * 37 + 11);
            const Image src{c.n, 1, kFormatGray8, line.data(), c.n, nullptr, 0};
            const Image dst{c.m, 1, kFormatGray8, out.data(), c.m, nullptr, 0};
            probeDistance = c.distance;
            resample(dst, src, probe, 3.0);
            EXPECT_EQ(out[c.output], line[c.sample])
                << c.n << " -> " << c.m << " output " << c.output << " distance " << c.distance;
        }
    }
    allowVectorResampling(true);
}

TEST(Resample, LeavesMismatchedFormatsAloneAndBlacksOutFromAnEmptySource) {
    std::vector<std::uint8_t> grey(16, 7), colour(48, 9);
    const Image greyImage{4, 4, kFormatGray8, grey.data(), 4, nullptr, 0};
    const Image colourImage{4, 4, kFormatBgr24, colour.data(), 12, nullptr, 0};
    resizeImage(colourImage, greyImage);
    EXPECT_EQ(colour, std::vector<std::uint8_t>(48, 9));
    const Image empty{0, 4, kFormatGray8, grey.data(), 4, nullptr, 0};
    resizeImage(greyImage, empty);
    EXPECT_EQ(grey, std::vector<std::uint8_t>(16, 0));
}

} // namespace
