// Decoding times of the image-codec library on large pictures, from file to B, G, R rows, as
// load_image does it. The pictures come from bench/codec_compare.py, which makes them with
// ImageMagick and names their folder in CODEC_BENCH_DIR.
#include "codec/failure.h"
#include "codec/library.h"
#include "codec/picture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void loadPicture(benchmark::State& state, const char* name) {
    const char* folder = std::getenv("CODEC_BENCH_DIR");
    if (!folder) {
        state.SkipWithError("CODEC_BENCH_DIR is not set: run bench/codec_compare.py");
        return;
    }
    const std::string path = std::string(folder) + "/" + name;
    for (auto _ : state) {
        const codec::PicturePtr picture(
            codec::loadPictureFile(path.c_str(), codec::Accept::AnyPicture));
        if (!picture) {
            state.SkipWithError(codec::failureReason());
            return;
        }
        benchmark::DoNotOptimize(picture->pixels);
    }
}

} // namespace

// A 24-megapixel photograph (6000 x 4000), as stored and as a phone stores it turned.
BENCHMARK_CAPTURE(loadPicture, jpeg_24mp, "photo_24mp.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(loadPicture, jpeg_24mp_exif_turned, "photo_24mp_turned.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A 1920 x 1280 picture, lossless.
BENCHMARK_CAPTURE(loadPicture, png_1920, "picture_1920.png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(loadPicture, bmp_1920, "picture_1920.bmp")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
