// Times of the two hottest imaging kernels: Lanczos-3 resizing of pictures to the sizes the game
// asks for, and the Gaussian blur of a large, mostly flat mask. Each runs on the vector path
// and on the portable path. The inputs are raw files that bench/imaging_compare.py makes with
// ImageMagick and names the folder of in IMAGING_BENCH_DIR: B, G, R bytes for pictures, one
// byte per pixel for masks.
#include "imaging/blur.h"
#include "imaging/image.h"
#include "imaging/resampling.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct FreeImage {
    void operator()(Image* image) const { freeImage(image); }
};
using ImagePtr = std::unique_ptr<Image, FreeImage>;

// The raw input `name` of width x height in the given format, or null with the reason given to
// state.
ImagePtr loadRaw(benchmark::State& state, const char* name, int width, int height, int format) {
    const char* folder = std::getenv("IMAGING_BENCH_DIR");
    if (!folder) {
        state.SkipWithError("IMAGING_BENCH_DIR is not set: run bench/imaging_compare.py");
        return nullptr;
    }
    std::ifstream file(std::string(folder) + "/" + name, std::ios::binary);
    ImagePtr image(createImage(width, height, format));
    const std::streamsize rowBytes = std::streamsize(width) * colourBytes(format);
    for (int y = 0; y < height && file; ++y)
        file.read(reinterpret_cast<char*>(image->pixels + std::ptrdiff_t(y) * image->stride),
                  rowBytes);
    if (!file) {
        state.SkipWithError((std::string("cannot read ") + name).c_str());
        return nullptr;
    }
    return image;
}

struct ResizeCase {
    const char* file;
    int width, height, toWidth, toHeight;
};

void resize(benchmark::State& state, ResizeCase c, bool vector) {
    const ImagePtr src = loadRaw(state, c.file, c.width, c.height, kFormatBgr24);
    if (!src) return;
    const ImagePtr dst(createImage(c.toWidth, c.toHeight, kFormatBgr24));
    allowVectorResampling(vector);
    for (auto _ : state) {
        resizeImage(*dst, *src);
        benchmark::ClobberMemory();
    }
    allowVectorResampling(true);
}

// The blur works in place, so every round first puts the mask back; that copy is timed too.
void blurMask(benchmark::State& state, const char* file, double sigma, bool vector) {
    const ImagePtr mask = loadRaw(state, file, 1400, 1000, kFormatGray8);
    if (!mask) return;
    const ImagePtr work(createImage(mask->width, mask->height, kFormatGray8));
    allowVectorBlur(vector);
    for (auto _ : state) {
        copyImage(*work, *mask);
        blurBySigma(work.get(), sigma);
        benchmark::ClobberMemory();
    }
    allowVectorBlur(true);
}

const ResizeCase kShrinkPhoto{"photo_6000x4000.bgr", 6000, 4000, 1000, 667};
const ResizeCase kShrinkPicture{"picture_1920x1280.bgr", 1920, 1280, 1100, 733};
const ResizeCase kEnlargePicture{"picture_320x240.bgr", 320, 240, 960, 720};

} // namespace

// A 24-megapixel photograph to a board, a screen-sized picture to a board, and a small
// picture enlarged three times.
BENCHMARK_CAPTURE(resize, shrink_6000x4000_to_1000x667, kShrinkPhoto, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(resize, shrink_1920x1280_to_1100x733, kShrinkPicture, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(resize, enlarge_320x240_to_960x720, kEnlargePicture, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A 1400 x 1000 mask holding a white rectangle on black, as shadows and plates are, and the
// same size of noise, where no run is longer than a sample or two.
BENCHMARK_CAPTURE(blurMask, mask_sigma3, "mask_1400x1000.gray", 3.0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(blurMask, mask_sigma10, "mask_1400x1000.gray", 10.0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(blurMask, noise_sigma3, "noise_1400x1000.gray", 3.0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(blurMask, noise_sigma10, "noise_1400x1000.gray", 10.0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same on the portable code, for what the vector code gains.
BENCHMARK_CAPTURE(resize, portable_shrink_6000x4000_to_1000x667, kShrinkPhoto, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(resize, portable_shrink_1920x1280_to_1100x733, kShrinkPicture, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(resize, portable_enlarge_320x240_to_960x720, kEnlargePicture, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(blurMask, portable_mask_sigma3, "mask_1400x1000.gray", 3.0, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(blurMask, portable_mask_sigma10, "mask_1400x1000.gray", 10.0, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(blurMask, portable_noise_sigma3, "noise_1400x1000.gray", 3.0, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
