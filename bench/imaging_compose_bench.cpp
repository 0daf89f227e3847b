// Time to composite a full-screen sprite (wholly opaque, and with soft alpha) and a shadow
// mask into a 1280 x 1000 back buffer seen through its bottom-up view, and to colourise the
// 256 x 1000 strip the game screen's band is made from.
#include "imaging/colourise.h"
#include "imaging/compositing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1000;

// The back buffer as the compositor publishes it: rows stored bottom-up, seen top-down through
// a view whose stride is negative.
struct BackBuffer {
    BackBuffer() : bytes(std::size_t(kWidth) * 3 * kHeight) {
        std::mt19937 rng(1);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(rng());
    }
    Image view() {
        return Image{kWidth,
                     kHeight,
                     kFormatBgr24,
                     bytes.data() + std::size_t(kHeight - 1) * kWidth * 3,
                     -kWidth * 3,
                     nullptr,
                     0};
    }
    std::vector<std::uint8_t> bytes;
};

// Coverage falling off from the centre: a solid middle, a soft rim, a clear outside, the shape
// of a panel's drop shadow or a round sprite.
std::uint8_t softCoverage(int x, int y) {
    const double dx = (x - kWidth / 2.0) / (kWidth / 2.0),
                 dy = (y - kHeight / 2.0) / (kHeight / 2.0);
    const double level = (1.1 - (dx * dx + dy * dy)) * 400;
    return static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
}

// A premultiplied full-screen sprite of random colour; opaque, or with soft coverage.
Image* makeSprite(bool opaque) {
    Image* sprite = createImage(kWidth, kHeight, kFormatBgr24 | kFormatAlpha8);
    std::mt19937 rng(2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t a = opaque ? 255 : softCoverage(x, y);
            *alphaAt(*sprite, x, y) = a;
            std::uint8_t* pixel = pixelAt(*sprite, x, y);
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>(rng() % (a + 1u));
        }
    return sprite;
}

void compositeSprite(benchmark::State& state, bool opaque) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    BackBuffer backBuffer;
    Image* sprite = makeSprite(opaque);
    for (auto _ : state) {
        compositeImage(backBuffer.view(), *sprite);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    freeImage(sprite);
}

void BM_CompositeOpaqueSprite(benchmark::State& state) {
    compositeSprite(state, true);
}
BENCHMARK(BM_CompositeOpaqueSprite)->Unit(benchmark::kMillisecond);

void BM_CompositeSoftAlphaSprite(benchmark::State& state) {
    compositeSprite(state, false);
}
BENCHMARK(BM_CompositeSoftAlphaSprite)->Unit(benchmark::kMillisecond);

void BM_ShadowThroughMask(benchmark::State& state) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    BackBuffer backBuffer;
    Image* mask = createImage(kWidth, kHeight, kFormatGray8);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *pixelAt(*mask, x, y) = softCoverage(x, y);
    for (auto _ : state) {
        shadowThroughMask(backBuffer.view(), *mask);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    freeImage(mask);
}
BENCHMARK(BM_ShadowThroughMask)->Unit(benchmark::kMillisecond);

// The band's strip: grey noise around mid grey, as the texture it is cut from has.
Image* makeStrip() {
    Image* strip = createImage(256, kHeight, kFormatBgr24);
    std::mt19937 rng(3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto grey = static_cast<std::uint32_t>(96 + rng() % 64);
            storeColour(pixelAt(*strip, x, y), kFormatBgr24, grey * 0x010101u);
        }
    return strip;
}

void BM_ColouriseStrip(benchmark::State& state) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    Image* original = makeStrip();
    Image* strip = makeStrip();
    for (auto _ : state) {
        state.PauseTiming();
        copyImage(*strip, *original);
        state.ResumeTiming();
        colourise(*strip, 225, -10, 74);
    }
    state.SetItemsProcessed(state.iterations() * 256 * kHeight);
    freeImage(strip);
    freeImage(original);
}
BENCHMARK(BM_ColouriseStrip)->Unit(benchmark::kMillisecond);

// As the game screen does it: each row on its own, darker towards the bottom.
void BM_ColouriseStripRowByRow(benchmark::State& state) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    Image* original = makeStrip();
    Image* strip = makeStrip();
    for (auto _ : state) {
        state.PauseTiming();
        copyImage(*strip, *original);
        state.ResumeTiming();
        for (int y = 0; y < kHeight; ++y) {
            const int light = static_cast<int>(-10 - double(y) / (kHeight - 1) * 35 + 0.5);
            colourise(imageView(*strip, 0, y, 256, 1), 225, light, 74);
        }
    }
    state.SetItemsProcessed(state.iterations() * 256 * kHeight);
    freeImage(strip);
    freeImage(original);
}
BENCHMARK(BM_ColouriseStripRowByRow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
