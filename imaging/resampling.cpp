// Resizing pictures with a separable filter: rows first into an intermediate picture, then
// columns. Weights are worked out once per output position as 16.16 fixed point, so the pixel
// loops are integer multiply-adds; the vector kernels give the very same bytes as the portable
// ones, because integer sums do not depend on their order.
#include "imaging/resampling.h"

#include "imaging/scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PUZZLE_RESAMPLE_X86 1
#endif

namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::int32_t kUnitWeight = 65536;

// Above this sum of weight magnitudes for one output the 32-bit lanes of the vector kernels
// could overflow; only absurd shrinks (a huge line to a handful of samples) get there.
constexpr std::int64_t kLargestVectorWeightSum = 8'000'000;

bool vectorAllowed = true;

std::uint8_t toByte(std::int64_t sum) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>((sum + 0x8000) >> 16, 0, 255));
}

// How output positions of one dimension sit over its source samples.
struct Axis {
    int outputs;
    int inputs;
    double scale;
    double halfWidth;
    double inverse; // 1 / scale, used when shrinking
    bool shrinking;
};

Axis makeAxis(int outputs, int inputs, double support) {
    Axis axis{outputs, inputs, double(outputs) / double(inputs), support, 0.0, false};
    if (axis.scale < 1.0) {
        axis.shrinking = true;
        axis.halfWidth = support / axis.scale;
        axis.inverse = 1.0 / axis.scale;
    }
    return axis;
}

// No half-pixel offset: output 0 sits on source 0.
double centreOf(const Axis& axis, int output) {
    return double(output) / axis.scale;
}
int firstTap(const Axis& axis, double centre) {
    return static_cast<int>(std::ceil(centre - axis.halfWidth));
}
int lastTap(const Axis& axis, double centre) {
    return static_cast<int>(std::floor(centre + axis.halfWidth));
}

// Taps before the line mirror about sample 0 (-1 reads 1), taps past it mirror about the far
// edge (n reads n - 1); a tap that still falls outside reads the centre's own sample.
int sourceSample(const Axis& axis, int tap, double centre) {
    int sample = tap;
    if (tap < 0)
        sample = -tap;
    else if (tap >= axis.inputs)
        sample = 2 * axis.inputs - 1 - tap;
    if (sample < 0 || sample >= axis.inputs) sample = static_cast<int>(centre);
    return sample;
}

// When shrinking, the filter is stretched by 1 / scale and scaled down by as much.
std::int32_t tapWeight(const Axis& axis, ResampleFilter filter, double centre, int tap) {
    const double x = centre - double(tap);
    const double raw = axis.shrinking ? filter(x / axis.inverse) / axis.inverse : filter(x);
    return static_cast<std::int32_t>(raw * 65536.0);
}

// The weights of one pass as the kernels read them: output i takes `window` consecutive source
// samples from first[i], weighted by weights[i * window ...]. Taps that the edge rule sends to
// the same sample are added together, which leaves every sum as it was; the window is padded
// with zero weights to a multiple of the kernel's step and, when the line is long enough, held
// inside it.
struct PassWeights {
    int outputs = 0;
    int inputs = 0;
    int window = 0;
    std::int32_t* first = nullptr;
    std::int32_t* weights = nullptr;
    std::int64_t largestMagnitude = 0; // of one output's weights, summed
    bool fitsInt16 = true;
    ScratchBlock firstBlock;
    ScratchBlock weightBlock;

    const std::int32_t* weightsOf(int output) const {
        return weights + std::ptrdiff_t(output) * window;
    }
    // Source samples of output i that may carry weight; the rest of a padded window lies
    // beyond a short line.
    int samplesOf(int output) const { return std::min(window, inputs - first[output]); }
};

int longestMergedWindow(const Axis& axis) {
    int longest = 1;
    for (int i = 0; i < axis.outputs; ++i) {
        const double centre = centreOf(axis, i);
        int lowest = axis.inputs, highest = -1;
        for (int tap = firstTap(axis, centre), last = lastTap(axis, centre); tap <= last; ++tap) {
            const int sample = sourceSample(axis, tap, centre);
            lowest = std::min(lowest, sample);
            highest = std::max(highest, sample);
        }
        longest = std::max(longest, highest - lowest + 1);
    }
    return longest;
}

// Output i's taps in order, each weight truncated to 16.16; what truncation lost goes to the
// heaviest tap (the first of equals), so every output's weights sum to exactly 1.0.
void mergeOutputTaps(const Axis& axis, ResampleFilter filter, int output, PassWeights& pass) {
    const double centre = centreOf(axis, output);
    const int first = firstTap(axis, centre), last = lastTap(axis, centre);
    int lowest = axis.inputs;
    for (int tap = first; tap <= last; ++tap)
        lowest = std::min(lowest, sourceSample(axis, tap, centre));
    const int start = pass.window <= axis.inputs ? std::min(lowest, axis.inputs - pass.window) : 0;
    pass.first[output] = start;
    std::int32_t* merged = pass.weights + std::ptrdiff_t(output) * pass.window;
    std::int32_t sum = 0, heaviest = 0;
    int heaviestSample = -1;
    for (int tap = first; tap <= last; ++tap) {
        const std::int32_t weight = tapWeight(axis, filter, centre, tap);
        const int sample = sourceSample(axis, tap, centre);
        merged[sample - start] += weight;
        sum += weight;
        if (heaviestSample < 0 || weight > heaviest) {
            heaviest = weight;
            heaviestSample = sample;
        }
    }
    if (heaviestSample >= 0) merged[heaviestSample - start] += kUnitWeight - sum;
}

void buildPassWeights(PassWeights& pass, const Axis& axis, ResampleFilter filter, int step) {
    pass.outputs = axis.outputs;
    pass.inputs = axis.inputs;
    pass.window = (longestMergedWindow(axis) + step - 1) / step * step;
    const std::size_t count = std::size_t(axis.outputs) * std::size_t(pass.window);
    pass.first = scratchArray<std::int32_t>(pass.firstBlock, std::size_t(axis.outputs));
    pass.weights = scratchArray<std::int32_t>(pass.weightBlock, count);
    std::fill_n(pass.weights, count, 0);
    for (int i = 0; i < axis.outputs; ++i) {
        mergeOutputTaps(axis, filter, i, pass);
        std::int64_t magnitude = 0;
        for (int t = 0; t < pass.window; ++t) {
            const std::int32_t weight = pass.weightsOf(i)[t];
            magnitude += std::abs(std::int64_t{weight});
            pass.fitsInt16 = pass.fitsInt16 && weight >= -32768 && weight <= 32767;
        }
        pass.largestMagnitude = std::max(pass.largestMagnitude, magnitude);
    }
}

// The intermediate picture: src's rows at dst's width, padded so that kernels may store a few
// bytes past a row's end and load whole vectors from short rows.
struct Intermediate {
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int rows = 0;
    int rowBytes = 0;
    ScratchBlock block;

    std::uint8_t* row(int y) const { return pixels + std::ptrdiff_t(y) * stride; }
};

std::uint8_t* imageRow(const Image& image, int y) {
    return image.pixels + std::ptrdiff_t(y) * image.stride;
}

// ---- Portable kernels: each output straight from its window, summed in 64 bits.

void filterRowsPortable(const Image& src, const Intermediate& tmp, const PassWeights& pass,
                        int channels) {
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* in = imageRow(src, y);
        std::uint8_t* out = tmp.row(y);
        for (int i = 0; i < pass.outputs; ++i) {
            const std::uint8_t* samples = in + std::ptrdiff_t(pass.first[i]) * channels;
            const std::int32_t* weights = pass.weightsOf(i);
            const int count = pass.samplesOf(i);
            for (int c = 0; c < channels; ++c) {
                std::int64_t sum = 0;
                for (int t = 0; t < count; ++t)
                    sum += std::int64_t{weights[t]} * samples[t * channels + c];
                out[i * channels + c] = toByte(sum);
            }
        }
    }
}

void filterColumnsPortable(const Intermediate& tmp, const PassWeights& pass, const Image& dst) {
    ScratchBlock block;
    std::int64_t* sums = scratchArray<std::int64_t>(block, std::size_t(tmp.rowBytes));
    for (int i = 0; i < pass.outputs; ++i) {
        std::fill_n(sums, tmp.rowBytes, 0);
        const std::int32_t* weights = pass.weightsOf(i);
        for (int t = 0, count = pass.samplesOf(i); t < count; ++t) {
            const std::uint8_t* in = tmp.row(pass.first[i] + t);
            for (int x = 0; x < tmp.rowBytes; ++x)
                sums[x] += std::int64_t{weights[t]} * in[x];
        }
        std::uint8_t* out = imageRow(dst, i);
        for (int x = 0; x < tmp.rowBytes; ++x)
            out[x] = toByte(sums[x]);
    }
}

#ifdef PUZZLE_RESAMPLE_X86

// ---- AVX2 kernels. Pixels meet weights in vpmaddwd: pairs of 16-bit samples times pairs of
// 16-bit weights. Weights beyond 16 bits (enlarging, mild shrinking) are split into
// w = high * 256 + low with low in 0 ... 255, and the two sums joined at the end; the 32-bit
// lanes wrap exactly as the scalar sums would not overflow, so the joined sum is exact.

#define PUZZLE_AVX2 __attribute__((target("avx2")))

struct SplitWeight {
    std::int16_t high;
    std::int16_t low;
};
SplitWeight splitWeight(std::int32_t weight, bool split) {
    if (!split) return {static_cast<std::int16_t>(weight), 0};
    return {static_cast<std::int16_t>(weight >> 8), static_cast<std::int16_t>(weight & 0xFF)};
}

std::uint32_t weightPair(std::int16_t first, std::int16_t second) {
    return std::uint32_t(std::uint16_t(first)) | std::uint32_t(std::uint16_t(second)) << 16;
}

PUZZLE_AVX2 inline __m128i roundFixedPoint(__m128i sums) {
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(0x8000)), 16);
}
PUZZLE_AVX2 inline __m256i roundFixedPoint(__m256i sums) {
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(0x8000)), 16);
}

// Rows of B, G, R pixels. A 16-byte load holds four pixels of a window; a byte shuffle spreads
// taps 0, 1 into lane 0 as 16-bit (B0 B1 G0 G1 R0 R1 0 0) and taps 2, 3 likewise into lane 1.
// Near a row's end the load starts 4 bytes early so that it stays inside the row.
struct BgrTable {
    int outputs = 0;
    int groups = 0;           // of four taps
    std::int32_t* loadAt;     // byte offset of each output's first load
    std::uint8_t* loadsEarly; // 1 where that load starts 4 bytes early
    __m256i* weights;         // per output and group: (w0 w1) x 4 | (w2 w3) x 4, high then low
    ScratchBlock blocks[3];
};

PUZZLE_AVX2 __m256i bgrShuffle(char skip) {
    const char z = char(0x80);
    const char s = skip;
    return _mm256_setr_epi8(char(0 + s), z, char(3 + s), z, char(1 + s), z, char(4 + s), z,
                            char(2 + s), z, char(5 + s), z, z, z, z, z, char(6 + s), z, char(9 + s),
                            z, char(7 + s), z, char(10 + s), z, char(8 + s), z, char(11 + s), z, z,
                            z, z, z);
}

// The window of four taps from 16 bytes read at offset stays inside a row of rowBytes only
// with 4 spare bytes after it; otherwise the load starts 4 bytes before the window.
bool buildBgrTable(BgrTable& table, const PassWeights& pass, bool split) {
    const int rowBytes = pass.inputs * 3;
    table.outputs = pass.outputs;
    table.groups = pass.window / 4;
    table.loadAt = scratchArray<std::int32_t>(table.blocks[0], std::size_t(pass.outputs));
    table.loadsEarly = scratchArray<std::uint8_t>(table.blocks[1], std::size_t(pass.outputs));
    const int parts = split ? 2 : 1;
    table.weights = scratchArray<__m256i>(table.blocks[2], std::size_t(pass.outputs) *
                                                               std::size_t(table.groups) * parts);
    __m256i* packed = table.weights;
    for (int i = 0; i < pass.outputs; ++i) {
        const int start = pass.first[i] * 3;
        const bool early = start + pass.window * 3 + 4 > rowBytes;
        if (early && start < 4) return false;
        table.loadAt[i] = early ? start - 4 : start;
        table.loadsEarly[i] = early;
        const std::int32_t* weights = pass.weightsOf(i);
        for (int g = 0; g < table.groups; ++g) {
            SplitWeight w[4];
            for (int t = 0; t < 4; ++t)
                w[t] = splitWeight(weights[4 * g + t], split);
            const std::uint32_t highs[2] = {weightPair(w[0].high, w[1].high),
                                            weightPair(w[2].high, w[3].high)};
            const std::uint32_t lows[2] = {weightPair(w[0].low, w[1].low),
                                           weightPair(w[2].low, w[3].low)};
            std::uint32_t lanes[8];
            for (int part = 0; part < parts; ++part) {
                const std::uint32_t* pairs = part == 0 ? highs : lows;
                std::fill_n(lanes, 4, pairs[0]);
                std::fill_n(lanes + 4, 4, pairs[1]);
                std::memcpy(packed++, lanes, sizeof lanes);
            }
        }
    }
    return true;
}

// One output pixel for each of Rows rows; stores 4 bytes per row (B, G, R and a 0 the next
// output overwrites).
template <int Rows, bool Split>
PUZZLE_AVX2 void filterBgrRowsAvx2(const std::uint8_t* const* in, std::uint8_t* const* out,
                                   const BgrTable& table) {
    const __m256i inPlace = bgrShuffle(0), early = bgrShuffle(4);
    const __m256i* weights = table.weights;
    for (int i = 0; i < table.outputs; ++i) {
        std::ptrdiff_t at = table.loadAt[i];
        const __m256i shuffle = table.loadsEarly[i] ? early : inPlace;
        __m256i high[Rows], low[Rows];
        for (int r = 0; r < Rows; ++r)
            high[r] = low[r] = _mm256_setzero_si256();
        for (int g = 0; g < table.groups; ++g, at += 12) {
            const __m256i highWeights = _mm256_load_si256(weights++);
            const __m256i lowWeights = Split ? _mm256_load_si256(weights++) : highWeights;
            for (int r = 0; r < Rows; ++r) {
                const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[r] + at));
                const __m256i taps = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(raw), shuffle);
                high[r] = _mm256_add_epi32(high[r], _mm256_madd_epi16(taps, highWeights));
                if (Split) low[r] = _mm256_add_epi32(low[r], _mm256_madd_epi16(taps, lowWeights));
            }
        }
        __m128i pixel[4];
        for (int r = 0; r < 4; ++r)
            pixel[r] = _mm_setzero_si128();
        for (int r = 0; r < Rows; ++r) {
            __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(high[r]),
                                         _mm256_extracti128_si256(high[r], 1));
            if (Split) {
                const __m128i lows = _mm_add_epi32(_mm256_castsi256_si128(low[r]),
                                                   _mm256_extracti128_si256(low[r], 1));
                sums = _mm_add_epi32(_mm_slli_epi32(sums, 8), lows);
            }
            pixel[r] = roundFixedPoint(sums);
        }
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(pixel[0], pixel[1]),
                                               _mm_packus_epi32(pixel[2], pixel[3]));
        std::uint32_t words[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words), bytes);
        for (int r = 0; r < Rows; ++r)
            std::memcpy(out[r] + 3 * i, &words[r], 4);
    }
}

// Grey rows: 16 taps per load, widened to 16 bits; weights stored 16 taps at a time.
struct GreyTable {
    int outputs = 0;
    int groups = 0; // of sixteen taps
    const std::int32_t* first = nullptr;
    __m256i* weights = nullptr; // per output and group: 16 high weights, then 16 low ones
    ScratchBlock block;
};

void buildGreyTable(GreyTable& table, const PassWeights& pass, bool split) {
    table.outputs = pass.outputs;
    table.groups = pass.window / 16;
    table.first = pass.first;
    const int parts = split ? 2 : 1;
    table.weights = scratchArray<__m256i>(table.block, std::size_t(pass.outputs) *
                                                           std::size_t(table.groups) * parts);
    __m256i* packed = table.weights;
    for (int i = 0; i < pass.outputs; ++i) {
        const std::int32_t* weights = pass.weightsOf(i);
        for (int g = 0; g < table.groups; ++g) {
            std::int16_t highs[16], lows[16];
            for (int t = 0; t < 16; ++t) {
                const SplitWeight w = splitWeight(weights[16 * g + t], split);
                highs[t] = w.high;
                lows[t] = w.low;
            }
            std::memcpy(packed++, highs, sizeof highs);
            if (split) std::memcpy(packed++, lows, sizeof lows);
        }
    }
}

PUZZLE_AVX2 inline std::int32_t addLanes(__m256i v) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}

template <int Rows, bool Split>
PUZZLE_AVX2 void filterGreyRowsAvx2(const std::uint8_t* const* in, std::uint8_t* const* out,
                                    const GreyTable& table) {
    const __m256i* weights = table.weights;
    for (int i = 0; i < table.outputs; ++i) {
        std::ptrdiff_t at = table.first[i];
        __m256i high[Rows], low[Rows];
        for (int r = 0; r < Rows; ++r)
            high[r] = low[r] = _mm256_setzero_si256();
        for (int g = 0; g < table.groups; ++g, at += 16) {
            const __m256i highWeights = _mm256_load_si256(weights++);
            const __m256i lowWeights = Split ? _mm256_load_si256(weights++) : highWeights;
            for (int r = 0; r < Rows; ++r) {
                const __m256i taps = _mm256_cvtepu8_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[r] + at)));
                high[r] = _mm256_add_epi32(high[r], _mm256_madd_epi16(taps, highWeights));
                if (Split) low[r] = _mm256_add_epi32(low[r], _mm256_madd_epi16(taps, lowWeights));
            }
        }
        for (int r = 0; r < Rows; ++r) {
            std::uint32_t sum = std::uint32_t(addLanes(high[r]));
            if (Split) sum = (sum << 8) + std::uint32_t(addLanes(low[r]));
            out[r][i] = toByte(std::int32_t(sum));
        }
    }
}

// Four rows at a time share each weight load; the last rows go one by one.
template <class Table, void (*Four)(const std::uint8_t* const*, std::uint8_t* const*, const Table&),
          void (*One)(const std::uint8_t* const*, std::uint8_t* const*, const Table&)>
void filterAllRows(const Image& src, const Intermediate& tmp, const Table& table) {
    int y = 0;
    for (; y + 4 <= src.height; y += 4) {
        const std::uint8_t* in[4];
        std::uint8_t* out[4];
        for (int r = 0; r < 4; ++r) {
            in[r] = imageRow(src, y + r);
            out[r] = tmp.row(y + r);
        }
        Four(in, out, table);
    }
    for (; y < src.height; ++y) {
        const std::uint8_t* in = imageRow(src, y);
        std::uint8_t* out = tmp.row(y);
        One(&in, &out, table);
    }
}

template <bool Split>
void filterBgrRows(const Image& src, const Intermediate& tmp, const BgrTable& table) {
    filterAllRows<BgrTable, filterBgrRowsAvx2<4, Split>, filterBgrRowsAvx2<1, Split>>(src, tmp,
                                                                                      table);
}
template <bool Split>
void filterGreyRows(const Image& src, const Intermediate& tmp, const GreyTable& table) {
    filterAllRows<GreyTable, filterGreyRowsAvx2<4, Split>, filterGreyRowsAvx2<1, Split>>(src, tmp,
                                                                                         table);
}

// 32 bytes of one output row from pairs of intermediate rows: bytes of rows a and b
// interleave into 16-bit (a, b) pairs that meet the pair's weights.
template <bool Split>
PUZZLE_AVX2 __m256i filterColumnStrip(const std::uint8_t* const* rows, const std::uint32_t* highs,
                                      const std::uint32_t* lows, int pairs, std::ptrdiff_t x) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i high[4], low[4];
    for (int k = 0; k < 4; ++k)
        high[k] = low[k] = zero;
    for (int p = 0; p < pairs; ++p) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + x));
        const __m256i front = _mm256_unpacklo_epi8(a, b), back = _mm256_unpackhi_epi8(a, b);
        const __m256i taps[4] = {
            _mm256_unpacklo_epi8(front, zero), _mm256_unpackhi_epi8(front, zero),
            _mm256_unpacklo_epi8(back, zero), _mm256_unpackhi_epi8(back, zero)};
        const __m256i highWeights = _mm256_set1_epi32(std::int32_t(highs[p]));
        for (int k = 0; k < 4; ++k)
            high[k] = _mm256_add_epi32(high[k], _mm256_madd_epi16(taps[k], highWeights));
        if (Split) {
            const __m256i lowWeights = _mm256_set1_epi32(std::int32_t(lows[p]));
            for (int k = 0; k < 4; ++k)
                low[k] = _mm256_add_epi32(low[k], _mm256_madd_epi16(taps[k], lowWeights));
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (Split) high[k] = _mm256_add_epi32(_mm256_slli_epi32(high[k], 8), low[k]);
        high[k] = roundFixedPoint(high[k]);
    }
    // The unpacks interleaved within 128-bit lanes; the packs undo it in the same lanes.
    return _mm256_packus_epi16(_mm256_packus_epi32(high[0], high[1]),
                               _mm256_packus_epi32(high[2], high[3]));
}

template <bool Split>
PUZZLE_AVX2 void filterColumnsAvx2(const Intermediate& tmp, const PassWeights& pass,
                                   const Image& dst) {
    const int pairs = pass.window / 2;
    ScratchBlock rowBlock, weightBlock;
    const std::uint8_t** rows =
        scratchArray<const std::uint8_t*>(rowBlock, std::size_t(pass.window));
    std::uint32_t* highs = scratchArray<std::uint32_t>(weightBlock, std::size_t(pass.window));
    std::uint32_t* lows = highs + pairs;
    for (int i = 0; i < pass.outputs; ++i) {
        const std::int32_t* weights = pass.weightsOf(i);
        for (int t = 0; t < pass.window; ++t)
            rows[t] = tmp.row(std::min(pass.first[i] + t, tmp.rows - 1));
        for (int p = 0; p < pairs; ++p) {
            const SplitWeight a = splitWeight(weights[2 * p], Split);
            const SplitWeight b = splitWeight(weights[2 * p + 1], Split);
            highs[p] = weightPair(a.high, b.high);
            lows[p] = weightPair(a.low, b.low);
        }
        std::uint8_t* out = imageRow(dst, i);
        if (tmp.rowBytes < 32) {
            alignas(32) std::uint8_t strip[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(strip),
                               filterColumnStrip<Split>(rows, highs, lows, pairs, 0));
            std::memcpy(out, strip, std::size_t(tmp.rowBytes));
            continue;
        }
        // The last strip overlaps the one before it rather than run past the row.
        for (int x = 0; x < tmp.rowBytes; x += 32) {
            const int at = std::min(x, tmp.rowBytes - 32);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                                filterColumnStrip<Split>(rows, highs, lows, pairs, at));
        }
    }
}

bool vectorKernelsUsable(const PassWeights& pass) {
    return vectorAllowed && __builtin_cpu_supports("avx2") &&
           pass.largestMagnitude <= kLargestVectorWeightSum;
}

int rowStep(int channels) {
    if (!vectorAllowed || !__builtin_cpu_supports("avx2")) return 1;
    return channels == 3 ? 4 : 16;
}

void filterRows(const Image& src, const Intermediate& tmp, const PassWeights& pass, int channels) {
    if (!vectorKernelsUsable(pass)) return filterRowsPortable(src, tmp, pass, channels);
    const bool split = !pass.fitsInt16;
    if (channels == 3) {
        BgrTable table;
        if (!buildBgrTable(table, pass, split)) return filterRowsPortable(src, tmp, pass, 3);
        return split ? filterBgrRows<true>(src, tmp, table) : filterBgrRows<false>(src, tmp, table);
    }
    if (pass.window > pass.inputs) return filterRowsPortable(src, tmp, pass, 1);
    GreyTable table;
    buildGreyTable(table, pass, split);
    split ? filterGreyRows<true>(src, tmp, table) : filterGreyRows<false>(src, tmp, table);
}

int columnStep() {
    return vectorAllowed && __builtin_cpu_supports("avx2") ? 2 : 1;
}

void filterColumns(const Intermediate& tmp, const PassWeights& pass, const Image& dst) {
    if (!vectorKernelsUsable(pass)) return filterColumnsPortable(tmp, pass, dst);
    pass.fitsInt16 ? filterColumnsAvx2<false>(tmp, pass, dst)
                   : filterColumnsAvx2<true>(tmp, pass, dst);
}

#else

int rowStep(int) {
    return 1;
}
int columnStep() {
    return 1;
}
void filterRows(const Image& src, const Intermediate& tmp, const PassWeights& pass, int channels) {
    filterRowsPortable(src, tmp, pass, channels);
}
void filterColumns(const Intermediate& tmp, const PassWeights& pass, const Image& dst) {
    filterColumnsPortable(tmp, pass, dst);
}

#endif

void fillBlack(const Image& dst, int channels) {
    for (int y = 0; y < dst.height; ++y)
        std::memset(imageRow(dst, y), 0, std::size_t(dst.width) * std::size_t(channels));
}

// Gives 32 spare bytes after each row and at least 32 bytes per row.
void makeIntermediate(Intermediate& tmp, int width, int rows, int channels) {
    tmp.rows = rows;
    tmp.rowBytes = width * channels;
    tmp.stride = (std::ptrdiff_t(tmp.rowBytes) + 32 + 31) / 32 * 32;
    tmp.pixels = scratchArray<std::uint8_t>(tmp.block, std::size_t(tmp.stride) * std::size_t(rows));
}

} // namespace

double lanczos3(double x) {
    const double t = std::fabs(x);
    if (t >= 3.0) return 0.0;
    const double a = kPi * t;
    const double b = t * 0.3333333333333333 * kPi;
    const double sincA = a == 0.0 ? 1.0 : std::sin(a) / a;
    const double sincB = b == 0.0 ? 1.0 : std::sin(b) / b;
    return sincA * sincB;
}

void resample(const Image& dst, const Image& src, ResampleFilter filter, double support) {
    const int channels = colourBytes(src.format);
    if (colourBytes(dst.format) != channels || (channels != 1 && channels != 3)) return;
    if (dst.width <= 0 || dst.height <= 0) return;
    if (src.width <= 0 || src.height <= 0) return fillBlack(dst, channels);

    Intermediate tmp;
    makeIntermediate(tmp, dst.width, src.height, channels);
    {
        PassWeights across;
        buildPassWeights(across, makeAxis(dst.width, src.width, support), filter,
                         rowStep(channels));
        filterRows(src, tmp, across, channels);
    }
    PassWeights down;
    buildPassWeights(down, makeAxis(dst.height, src.height, support), filter, columnStep());
    filterColumns(tmp, down, dst);
}

void resizeImage(const Image& dst, const Image& src) {
    resample(dst, src, lanczos3, 3.0);
}

void allowVectorResampling(bool allowed) {
    vectorAllowed = allowed;
}
