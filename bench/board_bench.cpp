// Time and peak memory of building the puzzle board for a new game: decode, fit, resize, relief
// of every tile and the shadow, for a 24-megapixel photo at 4 x 4 and for the sample title.
#include "app/codec_binding.h"
#include "app/startup.h"
#include "game/puzzle.h"
#include "imaging/image.h"
#include "platform/headless/headless.h"

#include "tests/support/title_folder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

// A common desktop, so that the board is fitted to the size a player would get.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;


// Made once and kept in the build folder: ImageMagick takes seconds for a picture this large.
bool ensurePhoto() {
    if (fs::exists(BOARD_BENCH_PHOTO)) return true;
    const std::string command = std::string("convert '") + BOARD_BENCH_PICTURES +
                                "/astronaut.png' -resize '6000x4000!' -quality 90 '" +
                                BOARD_BENCH_PHOTO + "'";
    return std::system(command.c_str()) == 0 && fs::exists(BOARD_BENCH_PHOTO);
}

void preparePhotoTitle(const TitleFolder& folder) {
    fs::copy_file(BOARD_BENCH_PHOTO, folder.path() / "photo.jpg");
    folder.writeSettings("image=photo.jpg\nimage_w=6000\nimage_h=4000\nscr_cx=4\nscr_cy=4\n"
                         "scr_blank_x=3\nscr_blank_y=3\n");
}

void prepareSampleTitle(const TitleFolder& folder) {
    for (const auto& entry : fs::directory_iterator(BOARD_BENCH_SAMPLE_TITLE))
        fs::copy_file(entry.path(), folder.path() / entry.path().filename());
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Returns the fitted board's size.
std::pair<int, int> buildBoardOnce() {
    int width = 0, height = 0;
    largestBoardArea(width, height);
    char className[32];
    setupPuzzle(width, height, className);
    puzzleNewGame();
    benchmark::DoNotOptimize(puzzleBoard());
    puzzleShutdown();
    return {width, height};
}

template <void (*prepare)(const TitleFolder&)> void BM_BuildBoard(benchmark::State& state) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    headless::setDisplay({kScreenWidth, kScreenHeight}, {0, 0, kScreenWidth, kScreenHeight});
    TitleFolder folder;
    prepare(folder);
    bindCodecLibrary(nullptr);
    std::pair<int, int> boardSize;
    for (auto _ : state)
        boardSize = buildBoardOnce();
    unbindCodecLibrary();
    // The process's high-water mark: run one case alone for its own peak.
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.counters["board_w"] = boardSize.first;
    state.counters["board_h"] = boardSize.second;
}

void BM_BuildBoardSample(benchmark::State& state) {
    BM_BuildBoard<prepareSampleTitle>(state);
}
BENCHMARK(BM_BuildBoardSample)->Unit(benchmark::kMillisecond);

void BM_BuildBoard24MegapixelPhoto(benchmark::State& state) {
    if (!ensurePhoto()) {
        state.SkipWithError("could not make the 6000 x 4000 photo with ImageMagick's convert");
        return;
    }
    BM_BuildBoard<preparePhotoTitle>(state);
}
BENCHMARK(BM_BuildBoard24MegapixelPhoto)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
