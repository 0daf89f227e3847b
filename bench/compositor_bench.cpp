// Time of a drawing pass that repaints a whole 1280 x 1000 client (mark all, begin, blit a
// full-size picture through the dirty runs, flush) against one memcpy of the same bytes; the
// pass reports its time as a ratio to the copy's.
#include "compositor/back_buffer.h"
#include "compositor/blits.h"
#include "compositor/dirty_grid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1000;

Image* makePicture() {
    Image* picture = createImage(kWidth, kHeight, kFormatBgr24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            setPixel(*picture, x, y, std::uint32_t(x * 2654435761u ^ y * 40503u));
    return picture;
}

// Seconds per memcpy of the picture's bytes, measured outside the benchmark loop so that the
// pass can be reported against it.
double secondsPerCopy(const Image& picture, std::vector<std::uint8_t>& into) {
    const std::size_t bytes = std::size_t(picture.stride) * picture.height;
    constexpr int kRounds = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        std::memcpy(into.data(), picture.pixels, bytes);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           kRounds;
}

void BM_PlainCopy(benchmark::State& state) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    Image* picture = makePicture();
    std::vector<std::uint8_t> target(std::size_t(picture->stride) * kHeight);
    for (auto _ : state) {
        std::memcpy(target.data(), picture->pixels, target.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(target.size()));
    freeImage(picture);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_WholeClientPass(benchmark::State& state) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    Image* picture = makePicture();
    openPresenter();
    createBackBuffer(kWidth, kHeight);
    createDirtyGrid(kWidth, kHeight);
    publishView(&backBufferDc, &backBufferView);
    for (auto _ : state) {
        setAllDirty();
        beginDraw(0, 0, {0, 0, kWidth, kHeight});
        blitImage(*picture, 0, 0);
        flushDirty();
        present(nullptr, nullptr); // with no window this only empties the list
        benchmark::ClobberMemory();
    }
    std::vector<std::uint8_t> copy(std::size_t(picture->stride) * kHeight);
    state.counters["copy_ms"] = secondsPerCopy(*picture, copy) * 1e3;
    // copy time x iterations / elapsed time, inverted: the pass's time over the copy's.
    state.counters["pass_per_copy"] =
        benchmark::Counter(secondsPerCopy(*picture, copy),
                           benchmark::Counter::Flags(benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert));
    state.SetBytesProcessed(state.iterations() * std::int64_t(copy.size()));
    freeDirtyGrid();
    releaseBackBuffer();
    freeImage(picture);
}
BENCHMARK(BM_WholeClientPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
