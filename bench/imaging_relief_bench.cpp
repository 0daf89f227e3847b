// Time to burn the relief of one 300 x 300 board tile into the picture, with the height field
// and depth the board uses for tiles of that size, and the same tile over a noisy height field,
// where every sample is sloped and lit.
#include "imaging/blur.h"
#include "imaging/relief.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

constexpr int kTile = 300;

// Tiles of 300 pixels get the largest relief: strength 100.
constexpr double kDepth = 100 * 0.05;
constexpr double kMaskSigma = 100 * 0.05 * 0.3333333333333333;

// The centre tile of a 3 x 3 picture of random colours, and the blurred plate mask the board
// makes for it; with noisy set, the mask's inner area holds random heights instead.
struct Board {
    explicit Board(bool noisy) {
        std::mt19937 rng(5);
        picture = createImage(3 * kTile, 3 * kTile, kFormatBgr24);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                storeColour(pixelAt(*picture, x, y), picture->format, rng());
        radius = blurBySigma(nullptr, kMaskSigma);
        mask = createImage(kTile + 2 * radius, kTile + 2 * radius, kFormatGray8);
        fillImage(*mask, 0);
        fillImage(heights(), 255);
        blurBySigma(mask, kMaskSigma);
        if (noisy)
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x)
                    *pixelAt(heights(), x, y) = static_cast<std::uint8_t>(rng());
    }
    ~Board() {
        freeImage(mask);
        freeImage(picture);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Image tile() const { return imageView(*picture, kTile, kTile, kTile, kTile); }
    Image heights() const { return imageView(*mask, radius, radius, kTile, kTile); }

    Image* picture = nullptr;
    Image* mask = nullptr;
    int radius = 0;
};

// Shading again and again changes the bytes but not the work: which samples are lit, and how,
// depends on the height field alone.
void shadeTile(benchmark::State& state, bool noisy) {
    const Board board(noisy);
    const Image tile = board.tile();
    const Image heights = board.heights();
    for (auto _ : state) {
        reliefShade(tile, heights, kDepth);
        benchmark::DoNotOptimize(tile.pixels);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK_CAPTURE(shadeTile, tile_300, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(shadeTile, noisy_heights_300, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
