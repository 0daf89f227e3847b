// Soft edges for masks: a separable Gaussian blur with integer weights, applied in place.
//
// Every line is blurred to this result, with the 2r weights at offsets -r ... r - 1 (the
// weight at +r is left out) and samples beyond the line repeating its end samples:
//   out[k] = (sum of w[r + m] * in[clamp(k + m, 0, n - 1)] + total / 2) / total.
// Masks are mostly flat, so the kernels cut lines into runs of equal samples: a run meets the
// kernel in one multiplication by a difference of prefix sums of the weights, and an output
// whose whole window lies in one run equals that run's value, which needs no work at all in
// place. Where runs are short, direct convolution is cheaper; both give the same integers.
#include "imaging/blur.h"

#include "imaging/scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PUZZLE_BLUR_X86 1
#endif

namespace {

constexpr double kOneIn255 = 0.00392156862745098;

bool vectorAllowed = true;

std::uint8_t* imageRow(const Image& image, int y) {
    return image.pixels + std::ptrdiff_t(y) * image.stride;
}

// What every line of one blur shares. prefix[j] is the sum of the first j weights, so the
// weights at offsets m1 ... m2 - 1 sum to reach(m2) - reach(m1).
struct LineKernel {
    int radius = 0;
    const std::int32_t* weights = nullptr;
    std::int32_t* prefix = nullptr; // 2r + 1 entries
    std::int64_t total = 0;
    ScratchBlock prefixBlock;

    explicit LineKernel(const BlurKernel& kernel) : radius(kernel.radius), weights(kernel.weights) {
        prefix = scratchArray<std::int32_t>(prefixBlock, std::size_t(2 * radius + 1));
        prefix[0] = 0;
        for (int j = 1; j <= 2 * radius; ++j)
            prefix[j] = prefix[j - 1] + weights[j - 1];
        total = prefix[2 * radius];
    }
    // Sum of the weights at offsets below m.
    std::int32_t reach(std::int64_t m) const {
        return prefix[std::clamp<std::int64_t>(m + radius, 0, 2 * radius)];
    }
    std::uint8_t divide(std::int64_t sum) const {
        return static_cast<std::uint8_t>((sum + total / 2) / total);
    }
};

// ---- Portable kernels: one line at a time, gathered into a buffer first, so every input is
// read before the first output is written.

struct RunEntry {
    std::int32_t length; // samples from here to the end of the run
    std::int32_t value;
};

void blurLinePortable(const std::uint8_t* in, int n, std::uint8_t* out, const LineKernel& kernel,
                      RunEntry* runs) {
    const int r = kernel.radius;
    for (int q = n - 1; q >= 0; --q)
        runs[q] = {q + 1 < n && in[q + 1] == in[q] ? runs[q + 1].length + 1 : 1, in[q]};
    for (int k = 0; k < n; ++k) {
        const int start = std::max(-r, -k), end = std::min(r, n - 1 - k);
        std::int64_t sum = std::int64_t{in[0]} * kernel.reach(start);
        for (int m = start; m < end;) {
            const RunEntry& run = runs[k + m];
            const int next = std::min(m + run.length, end);
            sum += std::int64_t{kernel.reach(next) - kernel.reach(m)} * run.value;
            m = next;
        }
        sum += std::int64_t{kernel.total - kernel.reach(end)} * in[n - 1];
        out[k] = kernel.divide(sum);
    }
}

// The lines of n samples `step` bytes apart, starting at each of `starts`.
struct LineSet {
    int n;
    std::ptrdiff_t step;
};

struct PortableBuffers {
    std::uint8_t* in;
    std::uint8_t* out;
    RunEntry* runs;
    ScratchBlock blocks[3];

    explicit PortableBuffers(int longest) {
        in = scratchArray<std::uint8_t>(blocks[0], std::size_t(longest));
        out = scratchArray<std::uint8_t>(blocks[1], std::size_t(longest));
        runs = scratchArray<RunEntry>(blocks[2], std::size_t(longest));
    }
};

void blurStridedLine(std::uint8_t* first, LineSet line, const LineKernel& kernel,
                     PortableBuffers& buffers) {
    for (int i = 0; i < line.n; ++i)
        buffers.in[i] = first[i * line.step];
    blurLinePortable(buffers.in, line.n, buffers.out, kernel, buffers.runs);
    for (int i = 0; i < line.n; ++i)
        first[i * line.step] = buffers.out[i];
}

void blurColumnsPortable(const Image& image, const LineKernel& kernel, PortableBuffers& buffers) {
    const int rowBytes = image.width * colourBytes(image.format);
    for (int x = 0; x < rowBytes; ++x)
        blurStridedLine(image.pixels + x, {image.height, image.stride}, kernel, buffers);
}

void blurRowsPortable(const Image& image, const LineKernel& kernel, PortableBuffers& buffers) {
    const int channels = colourBytes(image.format);
    for (int y = 0; y < image.height; ++y)
        for (int c = 0; c < channels; ++c)
            blurStridedLine(imageRow(image, y) + c, {image.width, channels}, kernel, buffers);
}

#ifdef PUZZLE_BLUR_X86

// ---- AVX2 kernels. Sample pairs meet weight pairs in vpmaddwd, so every weight a kernel
// multiplies by (a tap, or a run's prefix difference, at most total) must fit 16 bits, and the
// final division goes through single precision: with sums below 2^24 and a divisor below 2^15
// the rounded quotient never crosses an integer, so truncating it is exact.

#define PUZZLE_AVX2 __attribute__((target("avx2")))

constexpr std::int64_t kLargestVectorTotal = 32767;
constexpr int kChunk = 16; // outputs per step along a row

std::uint32_t weightPair(std::int32_t first, std::int32_t second) {
    return std::uint32_t(std::uint16_t(first)) | std::uint32_t(std::uint16_t(second)) << 16;
}

// Runs of a line (of samples, or of 32-byte row strips): starts[0] = 0 < starts[1] < ... and
// starts[count] = n. The first run stretches back and the last run on forever, as the edge
// samples repeat.
struct Runs {
    std::int32_t* starts;
    int count;

    // Prefix-sum difference that output k gives run q.
    std::int32_t weightOf(int q, int k, const LineKernel& kernel) const {
        const std::int32_t upTo = q + 1 < count ? kernel.reach(starts[q + 1] - k) : kernel.total;
        const std::int32_t from = q > 0 ? kernel.reach(starts[q] - k) : 0;
        return upTo - from;
    }
};

// Walks the runs that the windows [k - r, k + r - 1 + extra] of increasing k meet.
class RunWindow {
  public:
    RunWindow(const Runs& runs, int radius, int extra) : runs_(runs), r_(radius), extra_(extra) {}
    // Moves to the window of k and tells how many runs it meets.
    int moveTo(int k) {
        while (first_ + 1 < runs_.count && runs_.starts[first_ + 1] <= k - r_)
            ++first_;
        end_ = std::max(end_, first_ + 1);
        while (end_ < runs_.count && runs_.starts[end_] <= k + r_ - 1 + extra_)
            ++end_;
        return end_ - first_;
    }
    int first() const { return first_; }

  private:
    const Runs& runs_;
    int r_, extra_;
    int first_ = 0;
    int end_ = 1; // the first run past the window
};

// The positions k (multiples of step) whose windows [k - r, k + r - 1 + extra] hold a run
// boundary, in increasing order: the only outputs that may differ from their inputs.
class BusyPositions {
  public:
    BusyPositions(const Runs& runs, int n, int radius, int extra, int step)
        : runs_(runs), n_(n), r_(radius), extra_(extra), step_(step) {}
    bool next(int& k) {
        while (next_ > last_ || next_ >= n_) {
            if (++boundary_ >= runs_.count) return false;
            const int start = runs_.starts[boundary_];
            const int lowest = std::max(start - r_ - extra_ + 1, 0);
            next_ = std::max(next_, (lowest + step_ - 1) / step_ * step_);
            last_ = start + r_ - 1;
        }
        k = next_;
        next_ += step_;
        return true;
    }

  private:
    const Runs& runs_;
    int n_, r_, extra_, step_;
    int boundary_ = 0; // run starts after the first are the boundaries
    int next_ = 0, last_ = -1;
};

struct VectorKernel {
    const LineKernel& line;
    std::uint32_t* tapPairs;     // r pairs of neighbouring taps, offsets -r ... r - 1
    std::int16_t* reversedReach; // [u] = reach(r + kChunk - u), u = 0 ... 2r + 2 kChunk - 1
    ScratchBlock blocks[2];

    explicit VectorKernel(const LineKernel& kernel) : line(kernel) {
        const int r = kernel.radius;
        tapPairs = scratchArray<std::uint32_t>(blocks[0], std::size_t(r));
        for (int p = 0; p < r; ++p)
            tapPairs[p] = weightPair(kernel.weights[2 * p], kernel.weights[2 * p + 1]);
        reversedReach = scratchArray<std::int16_t>(blocks[1], std::size_t(2 * r + 2 * kChunk));
        for (int u = 0; u < 2 * r + 2 * kChunk; ++u)
            reversedReach[u] = static_cast<std::int16_t>(kernel.reach(r + kChunk - u));
    }
    // reach(d - lane) for lanes 0 ... 15, from 16 consecutive entries of reversedReach.
    const std::int16_t* reachesBelow(std::int64_t d) const {
        const std::int64_t r = line.radius;
        return reversedReach + std::clamp<std::int64_t>(r + kChunk - d, 0, 2 * r + kChunk);
    }
};

PUZZLE_AVX2 inline __m256i divideByTotal(__m256i sums, const LineKernel& kernel) {
    const __m256 rounded = _mm256_cvtepi32_ps(
        _mm256_add_epi32(sums, _mm256_set1_epi32(std::int32_t(kernel.total / 2))));
    return _mm256_cvttps_epi32(_mm256_div_ps(rounded, _mm256_set1_ps(float(kernel.total))));
}

// -- Columns: 32-byte strips of rows, the rows of a strip cut into runs of equal strips.

// sums[0 ... 3] += weights x rows, pair by pair, for the 32 bytes at x; the unpacks leave
// bytes 0-3 and 16-19 in sums[0], 4-7 and 20-23 in sums[1], and so on.
PUZZLE_AVX2 inline void addRowPairs(__m256i* sums, const std::uint8_t* const* rows,
                                    const std::uint32_t* pairs, int count, std::ptrdiff_t x) {
    const __m256i zero = _mm256_setzero_si256();
    for (int p = 0; p < count; ++p) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + x));
        const __m256i front = _mm256_unpacklo_epi8(a, b), back = _mm256_unpackhi_epi8(a, b);
        const __m256i weights = _mm256_set1_epi32(std::int32_t(pairs[p]));
        sums[0] = _mm256_add_epi32(sums[0],
                                   _mm256_madd_epi16(_mm256_unpacklo_epi8(front, zero), weights));
        sums[1] = _mm256_add_epi32(sums[1],
                                   _mm256_madd_epi16(_mm256_unpackhi_epi8(front, zero), weights));
        sums[2] =
            _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(back, zero), weights));
        sums[3] =
            _mm256_add_epi32(sums[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(back, zero), weights));
    }
}

// The packs undo the unpacks' order within the same 128-bit lanes.
PUZZLE_AVX2 inline __m256i finishStrip(__m256i* sums, const LineKernel& kernel) {
    for (int k = 0; k < 4; ++k)
        sums[k] = divideByTotal(sums[k], kernel);
    return _mm256_packus_epi16(_mm256_packus_epi32(sums[0], sums[1]),
                               _mm256_packus_epi32(sums[2], sums[3]));
}

struct ColumnBuffers {
    const std::uint8_t** clampedRows; // row y - r for y = 0 ... height + 2r - 1, edges repeated
    std::int32_t* starts;
    std::uint8_t* results; // 32 bytes per blurred output row
    std::int32_t* resultRows;
    const std::uint8_t** runRows; // one window's runs, in pairs
    std::uint32_t* pairs;         // and their weights
    ScratchBlock blocks[6];

    ColumnBuffers(const Image& image, int radius) {
        const int height = image.height;
        clampedRows =
            scratchArray<const std::uint8_t*>(blocks[0], std::size_t(height + 2 * radius));
        for (int y = -radius; y < height + radius; ++y)
            clampedRows[y + radius] = imageRow(image, std::clamp(y, 0, height - 1));
        starts = scratchArray<std::int32_t>(blocks[1], std::size_t(height) + 1);
        results = scratchArray<std::uint8_t>(blocks[2], std::size_t(height) * 32);
        resultRows = scratchArray<std::int32_t>(blocks[3], std::size_t(height));
        runRows = scratchArray<const std::uint8_t*>(blocks[4], std::size_t(radius + 2));
        pairs = scratchArray<std::uint32_t>(blocks[5], std::size_t(radius + 1));
    }
    const std::uint8_t* const* windowRows(int k) const { return clampedRows + k; }
};

PUZZLE_AVX2 Runs findStripRuns(const Image& image, int x, std::int32_t* starts) {
    Runs runs{starts, 1};
    starts[0] = 0;
    const auto stripAt = [&](int y) { return imageRow(image, y) + x; };
    __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripAt(0)));
    for (int y = 1; y < image.height; ++y) {
        const __m256i strip = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stripAt(y)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(strip, previous)) != -1)
            starts[runs.count++] = y;
        previous = strip;
    }
    starts[runs.count] = image.height;
    return runs;
}

// The runs output k meets, as rows and weights in pairs; returns the number of pairs.
int gatherRunPairs(const Runs& runs, int first, int met, int k, const LineKernel& kernel,
                   ColumnBuffers& buffers) {
    const int pairs = (met + 1) / 2;
    for (int i = 0; i < 2 * pairs; ++i)
        buffers.runRows[i] =
            buffers.windowRows(runs.starts[first + std::min(i, met - 1)])[kernel.radius];
    for (int p = 0; p < pairs; ++p) {
        const int q = first + 2 * p;
        const std::int32_t second = 2 * p + 1 < met ? runs.weightOf(q + 1, k, kernel) : 0;
        buffers.pairs[p] = weightPair(runs.weightOf(q, k, kernel), second);
    }
    return pairs;
}

// Blurs the strip of 32 bytes at x down every row, writing back bytes from x + skip on: all
// outputs are worked out before any is written, and only those whose window meets more than
// one run, so may change. A window of few runs takes one weight per run, else one per row.
PUZZLE_AVX2 void blurColumnStrip(const Image& image, int x, int skip, const VectorKernel& vector,
                                 ColumnBuffers& buffers) {
    const LineKernel& kernel = vector.line;
    const int r = kernel.radius;
    const Runs runs = findStripRuns(image, x, buffers.starts);
    if (runs.count == 1) return;
    RunWindow window(runs, r, 0);
    BusyPositions busy(runs, image.height, r, 0, 1);
    int results = 0;
    for (int k; busy.next(k);) {
        const int met = window.moveTo(k);
        __m256i sums[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                           _mm256_setzero_si256()};
        if (met <= r) {
            const int pairs = gatherRunPairs(runs, window.first(), met, k, kernel, buffers);
            addRowPairs(sums, buffers.runRows, buffers.pairs, pairs, x);
        } else {
            addRowPairs(sums, buffers.windowRows(k), vector.tapPairs, r, x);
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(buffers.results + 32 * results),
                           finishStrip(sums, kernel));
        buffers.resultRows[results++] = k;
    }
    for (int i = 0; i < results; ++i)
        std::memcpy(imageRow(image, buffers.resultRows[i]) + x + skip,
                    buffers.results + 32 * i + skip, std::size_t(32 - skip));
}

// Strips of 32 bytes; a row whose length is no multiple of 32 ends in a strip that overlaps the
// one before it, blurred first, while its columns are still untouched, and written back only
// where the full strips do not reach.
void blurColumnsAvx2(const Image& image, const VectorKernel& vector) {
    const int rowBytes = image.width * colourBytes(image.format);
    ColumnBuffers buffers(image, vector.line.radius);
    const int fullStrips = rowBytes / 32;
    if (rowBytes % 32 != 0)
        blurColumnStrip(image, rowBytes - 32, 32 - rowBytes % 32, vector, buffers);
    for (int s = 0; s < fullStrips; ++s)
        blurColumnStrip(image, 32 * s, 0, vector, buffers);
}

// -- Rows: each channel of a row is copied into a line padded on both sides with its end
// samples, and blurred from there back into the row, 16 outputs at a time.

struct RowBuffers {
    int pad;
    std::uint8_t* line; // pad + width + pad samples; line[pad] is sample 0
    std::int32_t* starts;
    ScratchBlock blocks[2];

    RowBuffers(int width, int radius) : pad(radius + 32) {
        line = scratchArray<std::uint8_t>(blocks[0], std::size_t(width) + 2 * std::size_t(pad));
        starts = scratchArray<std::int32_t>(blocks[1], std::size_t(width) + 1);
    }
    std::uint8_t* samples() const { return line + pad; }
};

// The padding repeats the end samples, so comparing past the end finds no run boundary. Stops
// once more than `most` runs are found.
PUZZLE_AVX2 Runs findLineRuns(const std::uint8_t* samples, int n, int most, std::int32_t* starts) {
    Runs runs{starts, 1};
    starts[0] = 0;
    for (int x = 1; x < n && runs.count <= most; x += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + x));
        const __m256i before =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + x - 1));
        auto changes = ~std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, before)));
        while (changes != 0) {
            starts[runs.count++] = x + __builtin_ctz(changes);
            changes &= changes - 1;
        }
    }
    starts[runs.count] = n;
    return runs;
}

// Outputs k0 ... k0 + 15 as two sums of 8: 0-3 with 8-11, and 4-7 with 12-15.
struct ChunkSums {
    __m256i low;
    __m256i high;
};

PUZZLE_AVX2 inline void addPairs(ChunkSums& sums, __m256i first, __m256i second,
                                 std::uint32_t weights) {
    const __m256i pair = _mm256_set1_epi32(std::int32_t(weights));
    sums.low =
        _mm256_add_epi32(sums.low, _mm256_madd_epi16(_mm256_unpacklo_epi16(first, second), pair));
    sums.high =
        _mm256_add_epi32(sums.high, _mm256_madd_epi16(_mm256_unpackhi_epi16(first, second), pair));
}

PUZZLE_AVX2 void convolveChunk(ChunkSums& sums, const std::uint8_t* samples, int k0,
                               const VectorKernel& vector) {
    const int r = vector.line.radius;
    for (int p = 0; p < r; ++p) {
        const std::uint8_t* at = samples + k0 - r + 2 * p;
        const __m256i first =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        const __m256i second =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)));
        addPairs(sums, first, second, vector.tapPairs[p]);
    }
}

// Run q gives output k0 + lane the weights at offsets starts[q] - k ... starts[q + 1] - k - 1.
PUZZLE_AVX2 inline __m256i load16(const std::int16_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

PUZZLE_AVX2 inline __m256i runWeights(const Runs& runs, int q, int k0, const VectorKernel& vector) {
    const std::int64_t below = std::int64_t{runs.starts[0]} - (2 * vector.line.radius + 2 * kChunk);
    const std::int64_t from = q > 0 ? runs.starts[q] : below;
    const std::int64_t upTo = q + 1 < runs.count ? runs.starts[q + 1] : std::int64_t{INT32_MAX};
    return _mm256_sub_epi16(load16(vector.reachesBelow(upTo - k0)),
                            load16(vector.reachesBelow(from - k0)));
}

PUZZLE_AVX2 void addChunkRuns(ChunkSums& sums, const Runs& runs, int first, int met, int k0,
                              const std::uint8_t* samples, const VectorKernel& vector) {
    for (int i = 0; i < met; i += 2) {
        const int q = first + i;
        const bool pairFull = i + 1 < met;
        const __m256i second =
            pairFull ? runWeights(runs, q + 1, k0, vector) : _mm256_setzero_si256();
        const std::int32_t secondValue = pairFull ? samples[runs.starts[q + 1]] : 0;
        addPairs(sums, runWeights(runs, q, k0, vector), second,
                 weightPair(samples[runs.starts[q]], secondValue));
    }
}

PUZZLE_AVX2 void storeChunk(ChunkSums& sums, const LineKernel& kernel, std::uint8_t* out) {
    const __m256i words =
        _mm256_packus_epi32(divideByTotal(sums.low, kernel), divideByTotal(sums.high, kernel));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

void copyChannel(std::uint8_t* to, int toStep, const std::uint8_t* from, int fromStep, int n) {
    if (toStep == 1 && fromStep == 1) {
        std::memcpy(to, from, std::size_t(n));
        return;
    }
    for (int x = 0; x < n; ++x)
        to[x * toStep] = from[x * fromStep];
}

// Where a line's outputs go: a channel of an image row.
struct LineTarget {
    std::uint8_t* first;
    int step;
    int n;
};

// Outputs k0 ... k0 + 15 (those inside the line). Without the window of listed runs, by
// convolution.
PUZZLE_AVX2 void blurChunk(const std::uint8_t* samples, int k0, const Runs& runs, RunWindow* window,
                           const VectorKernel& vector, LineTarget target) {
    const int r = vector.line.radius;
    ChunkSums sums{_mm256_setzero_si256(), _mm256_setzero_si256()};
    const int met = window ? window->moveTo(k0) : 0;
    if (window && 2 * met <= r + 2)
        addChunkRuns(sums, runs, window->first(), met, k0, samples, vector);
    else
        convolveChunk(sums, samples, k0, vector);
    alignas(16) std::uint8_t chunk[kChunk];
    storeChunk(sums, vector.line, chunk);
    copyChannel(target.first + k0 * target.step, target.step, chunk, 1,
                std::min(kChunk, target.n - k0));
}

// Blurs the line samples[0 ... n - 1] into the row's channel that the samples were copied
// from, 16 outputs at a time, touching only outputs that may change. Windows of few runs take
// one weight per run, others one per sample; a line busy all along is convolved without
// listing its runs.
PUZZLE_AVX2 void blurLineAvx2(const std::uint8_t* samples, LineTarget target, std::int32_t* starts,
                              const VectorKernel& vector) {
    const int r = vector.line.radius, n = target.n;
    const int mostRuns = n / 8 + 1;
    const Runs runs = findLineRuns(samples, n, mostRuns, starts);
    if (runs.count > mostRuns) {
        for (int k0 = 0; k0 < n; k0 += kChunk)
            blurChunk(samples, k0, runs, nullptr, vector, target);
        return;
    }
    RunWindow window(runs, r, kChunk - 1);
    BusyPositions busy(runs, n, r, kChunk - 1, kChunk);
    for (int k0; busy.next(k0);)
        blurChunk(samples, k0, runs, &window, vector, target);
}

void blurRowsAvx2(const Image& image, const VectorKernel& vector) {
    const int channels = colourBytes(image.format), n = image.width;
    RowBuffers buffers(n, vector.line.radius);
    std::uint8_t* samples = buffers.samples();
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = imageRow(image, y);
        for (int c = 0; c < channels; ++c) {
            copyChannel(samples, 1, row + c, channels, n);
            std::memset(buffers.line, samples[0], std::size_t(buffers.pad));
            std::memset(samples + n, samples[n - 1], std::size_t(buffers.pad));
            blurLineAvx2(samples, {row + c, channels, n}, buffers.starts, vector);
        }
    }
}

bool vectorUsable(const LineKernel& kernel) {
    return vectorAllowed && kernel.total <= kLargestVectorTotal && __builtin_cpu_supports("avx2");
}

void blurPasses(const Image& image, const LineKernel& kernel) {
    const int rowBytes = image.width * colourBytes(image.format);
    if (!vectorUsable(kernel)) {
        PortableBuffers buffers(std::max(image.width, image.height));
        blurColumnsPortable(image, kernel, buffers);
        blurRowsPortable(image, kernel, buffers);
        return;
    }
    VectorKernel vector(kernel);
    if (rowBytes >= 32) {
        blurColumnsAvx2(image, vector);
    } else {
        PortableBuffers buffers(image.height);
        blurColumnsPortable(image, kernel, buffers);
    }
    blurRowsAvx2(image, vector);
}

#else

void blurPasses(const Image& image, const LineKernel& kernel) {
    PortableBuffers buffers(std::max(image.width, image.height));
    blurColumnsPortable(image, kernel, buffers);
    blurRowsPortable(image, kernel, buffers);
}

#endif

} // namespace

BlurKernel* makeBlurKernel(double sigma, std::int32_t& radius) {
    radius = 0;
    if (!std::isfinite(sigma)) return nullptr;
    const double spread = 2.0 * sigma * sigma;
    // How far the Gaussian stays above 1/255 of its peak, rounded up.
    const double reach = std::ceil(std::sqrt(-std::log(kOneIn255) * spread));
    if (!(reach <= kLargestBlurRadius)) return nullptr;
    const int r = static_cast<int>(reach);
    if (2 * r + 1 < 3) return nullptr;
    auto* kernel = static_cast<BlurKernel*>(allocateImageMemory(sizeof(BlurKernel)));
    kernel->radius = r;
    kernel->weights = static_cast<std::int32_t*>(
        allocateImageMemory(sizeof(std::int32_t) * std::size_t(2 * r + 1)));
    kernel->weights[r] = 255;
    for (int i = 1; i <= r; ++i) {
        const double falloff = std::exp(-(double(i) * double(i)) / spread);
        kernel->weights[r + i] = kernel->weights[r - i] =
            static_cast<std::int32_t>(falloff * 255.0 + 0.5);
    }
    radius = r;
    return kernel;
}

void freeBlurKernel(BlurKernel* kernel) {
    if (!kernel) return;
    releaseImageMemory(kernel->weights);
    releaseImageMemory(kernel);
}

void blurImage(const Image& image, const BlurKernel* kernel) {
    if (!kernel || image.width <= 0 || image.height <= 0 || colourBytes(image.format) == 0) return;
    const LineKernel line(*kernel);
    blurPasses(image, line);
}

std::int32_t blurBySigma(const Image* image, double sigma) {
    std::int32_t radius = 0;
    BlurKernel* kernel = makeBlurKernel(sigma, radius);
    if (image) blurImage(*image, kernel);
    freeBlurKernel(kernel);
    return radius;
}

void scaleBytes(const Image& image, double factor) {
    if (colourBytes(image.format) != 1) return;
    // A factor above 1 saturates at 255 rather than wrap; below 0 it clears.
    const double scaled = factor * 256.0;
    const std::int32_t k = !(scaled > 0.0) ? 0 : scaled >= 65536.0 ? 65536 : std::int32_t(scaled);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = imageRow(image, y);
        for (int x = 0; x < image.width; ++x)
            row[x] = static_cast<std::uint8_t>(std::min((row[x] * k) >> 8, 255));
    }
}

void allowVectorBlur(bool allowed) {
    vectorAllowed = allowed;
}
