// Source-over compositing, mask shadows and mask tints. The opaque-destination blend and the
// mask shadow run for every sprite and tile shadow at start-up, so they go through the blend
// table and whole groups of pixels; the alpha-destination blend is the rare, exact path.
#include "imaging/compositing.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PUZZLE_IMAGING_X86 1
#include <immintrin.h>
#endif

namespace {

constexpr double kOneOver255 = 0.00392156862745098;

bool allOpaque(const std::uint8_t* alpha) {
    std::uint32_t group;
    std::memcpy(&group, alpha, 4);
    return group == 0xFFFFFFFFu;
}

// One pixel through the table: the dst bytes attenuated by alpha, plus the source.
inline void blendPixel(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src,
                       std::uint8_t alpha) {
    const std::uint8_t* attenuate = BlendTable + alpha * 256;
    dst[0] = static_cast<std::uint8_t>(attenuate[dst[0]] + src[0]);
    dst[1] = static_cast<std::uint8_t>(attenuate[dst[1]] + src[1]);
    dst[2] = static_cast<std::uint8_t>(attenuate[dst[2]] + src[2]);
}

inline void shadowPixel(std::uint8_t* dst, std::uint8_t coverage) {
    const std::uint8_t* attenuate = BlendTable + coverage * 256;
    dst[0] = attenuate[dst[0]];
    dst[1] = attenuate[dst[1]];
    dst[2] = attenuate[dst[2]];
}

void blendRowOpaqueScalar(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src,
                          const std::uint8_t* __restrict srcAlpha, std::int32_t count) {
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4, dst += 12, src += 12, srcAlpha += 4) {
        if (allOpaque(srcAlpha)) {
            std::memcpy(dst, src, 12);
            continue;
        }
        for (int k = 0; k < 4; ++k)
            blendPixel(dst + 3 * k, src + 3 * k, srcAlpha[k]);
    }
    for (; i < count; ++i, dst += 3, src += 3, ++srcAlpha)
        blendPixel(dst, src, *srcAlpha);
}

void shadowRowScalar(std::uint8_t* __restrict dst, const std::uint8_t* __restrict mask,
                     std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        shadowPixel(dst + 3 * std::ptrdiff_t(i), mask[i]);
}

#ifdef PUZZLE_IMAGING_X86

// Sixteen pixels per step: their 48 colour bytes are three registers, and each pixel's coverage
// is spread over its three bytes with a byte shuffle, which needs SSSE3 (checked at run time).
// The table lookup becomes arithmetic: with t = v * (255 - a) + 128, (t + (t >> 8)) >> 8 is
// v * (255 - a) / 255 rounded half up, the table's entry for every a and v (the tests hold the
// two together over all 65536 pairs); t stays below 65536, so 16-bit lanes suffice.

bool hasSsse3() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return supported;
}

// Byte i of part p of sixteen pixels' colour belongs to pixel (16 p + i) / 3.
__attribute__((target("ssse3"))) inline __m128i spreadOverChannels(__m128i perPixel, int part) {
    alignas(16) static constexpr std::uint8_t kOrder[3][16] = {
        {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
        {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
        {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15}};
    return _mm_shuffle_epi8(perPixel,
                            _mm_load_si128(reinterpret_cast<const __m128i*>(kOrder[part])));
}

__attribute__((target("ssse3"))) inline __m128i attenuateHalf(__m128i value, __m128i keep) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(value, keep), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// value * keep / 255, rounded half up, for sixteen bytes.
__attribute__((target("ssse3"))) inline __m128i attenuate(__m128i value, __m128i keep) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(
        attenuateHalf(_mm_unpacklo_epi8(value, zero), _mm_unpacklo_epi8(keep, zero)),
        attenuateHalf(_mm_unpackhi_epi8(value, zero), _mm_unpackhi_epi8(keep, zero)));
}

__attribute__((target("ssse3"))) inline __m128i load16(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("ssse3"))) inline void store16(std::uint8_t* bytes, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

__attribute__((target("ssse3"))) inline bool allBytesAre(__m128i bytes, char value) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(value))) == 0xFFFF;
}

// Blends the leading multiple of sixteen pixels; returns how many. Opaque runs are copied.
__attribute__((target("ssse3"))) std::int32_t
blendRowOpaqueSsse3(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src,
                    const std::uint8_t* __restrict srcAlpha, std::int32_t count) {
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16, dst += 48, src += 48, srcAlpha += 16) {
        const __m128i alpha = load16(srcAlpha);
        if (allBytesAre(alpha, char(0xFF))) {
            std::memcpy(dst, src, 48);
            continue;
        }
        const __m128i keep = _mm_xor_si128(alpha, _mm_set1_epi8(char(0xFF))); // 255 - a
        for (int part = 0; part < 3; ++part) {
            const __m128i under =
                attenuate(load16(dst + 16 * part), spreadOverChannels(keep, part));
            store16(dst + 16 * part, _mm_add_epi8(under, load16(src + 16 * part)));
        }
    }
    return i;
}

// Shadows the leading multiple of sixteen pixels; returns how many. Clear runs are skipped and
// solid ones go black.
__attribute__((target("ssse3"))) std::int32_t shadowRowSsse3(std::uint8_t* __restrict dst,
                                                             const std::uint8_t* __restrict mask,
                                                             std::int32_t count) {
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16, dst += 48, mask += 16) {
        const __m128i coverage = load16(mask);
        if (allBytesAre(coverage, 0)) continue;
        if (allBytesAre(coverage, char(0xFF))) {
            std::memset(dst, 0, 48);
            continue;
        }
        const __m128i keep = _mm_xor_si128(coverage, _mm_set1_epi8(char(0xFF)));
        for (int part = 0; part < 3; ++part)
            store16(dst + 16 * part,
                    attenuate(load16(dst + 16 * part), spreadOverChannels(keep, part)));
    }
    return i;
}

#endif

void shadowRow(std::uint8_t* dst, const std::uint8_t* mask, std::int32_t count) {
    std::int32_t done = 0;
#ifdef PUZZLE_IMAGING_X86
    if (hasSsse3()) done = shadowRowSsse3(dst, mask, count);
#endif
    shadowRowScalar(dst + 3 * std::ptrdiff_t(done), mask + done, count - done);
}

void copyRows(const Image& dst, const Image& src) {
    const std::size_t rowBytes = std::size_t(src.width) * colourBytes(src.format);
    if (rowBytes == 0) return;
    for (std::int32_t y = 0; y < src.height; ++y)
        std::memcpy(pixelAt(dst, 0, y), pixelAt(src, 0, y), rowBytes);
}

void blendRowsOpaque(const Image& dst, const Image& src) {
    for (std::int32_t y = 0; y < src.height; ++y)
        blendRowOpaque(pixelAt(dst, 0, y), pixelAt(src, 0, y), alphaAt(src, 0, y), src.width);
}

void blendRowsAlpha(const Image& dst, const Image& src) {
    for (std::int32_t y = 0; y < src.height; ++y)
        blendRowAlpha(pixelAt(dst, 0, y), alphaAt(dst, 0, y), pixelAt(src, 0, y),
                      alphaAt(src, 0, y), src.width);
}

void shadowOpaque(const Image& dst, const Image& mask) {
    for (std::int32_t y = 0; y < mask.height; ++y)
        shadowRow(pixelAt(dst, 0, y), pixelAt(mask, 0, y), mask.width);
}

// A black source with the mask as its alpha.
void shadowWithAlpha(const Image& dst, const Image& mask) {
    const std::size_t rowBytes = std::size_t(mask.width) * 3;
    auto* black = static_cast<std::uint8_t*>(allocateImageMemory(rowBytes ? rowBytes : 1));
    std::memset(black, 0, rowBytes);
    for (std::int32_t y = 0; y < mask.height; ++y)
        blendRowAlpha(pixelAt(dst, 0, y), alphaAt(dst, 0, y), black, pixelAt(mask, 0, y),
                      mask.width);
    releaseImageMemory(black);
}

// dst + ((k - dst) * m >> 8): the shift floors, so a negative step rounds away from dst.
std::uint8_t tintByte(std::uint8_t dst, int component, int coverage) {
    return static_cast<std::uint8_t>(dst + (((component - dst) * coverage) >> 8));
}

void tintOpaque(const Image& dst, std::uint32_t colour, const Image& mask) {
    const int blue = colour & 0xFF, green = (colour >> 8) & 0xFF, red = (colour >> 16) & 0xFF;
    for (std::int32_t y = 0; y < mask.height; ++y) {
        const std::uint8_t* coverage = pixelAt(mask, 0, y);
        std::uint8_t* pixel = pixelAt(dst, 0, y);
        for (std::int32_t x = 0; x < mask.width; ++x, pixel += 3) {
            const int m = coverage[x];
            if (m == 0) continue;
            pixel[0] = tintByte(pixel[0], blue, m);
            pixel[1] = tintByte(pixel[1], green, m);
            pixel[2] = tintByte(pixel[2], red, m);
        }
    }
}

} // namespace

void blendRowOpaque(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* srcAlpha,
                    std::int32_t count) {
    std::int32_t done = 0;
#ifdef PUZZLE_IMAGING_X86
    if (hasSsse3()) done = blendRowOpaqueSsse3(dst, src, srcAlpha, count);
#endif
    blendRowOpaqueScalar(dst + 3 * std::ptrdiff_t(done), src + 3 * std::ptrdiff_t(done),
                         srcAlpha + done, count - done);
}

void blendRowAlpha(std::uint8_t* dst, std::uint8_t* dstAlpha, const std::uint8_t* src,
                   const std::uint8_t* srcAlpha, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i, dst += 3, src += 3) {
        const double a = 1 - srcAlpha[i] * kOneOver255;
        const double b = dstAlpha[i] * kOneOver255;
        for (int c = 0; c < 3; ++c)
            dst[c] = static_cast<std::uint8_t>(static_cast<int>(dst[c] * a * b + src[c] + 0.5));
        dstAlpha[i] = static_cast<std::uint8_t>((1 - a * (1 - b)) * 255 + 0.5);
    }
}

void compositeImage(const Image& dst, const Image& src) {
    if (!hasAlpha(dst.format) && !hasAlpha(src.format)) return copyRows(dst, src);
    // The blends read three colour bytes per source pixel; a grey source would be overrun.
    if (colourBytes(src.format) != 3) return;
    if (dst.format == kFormatBgr24) return blendRowsOpaque(dst, src);
    if (hasAlpha(src.format) && hasAlpha(dst.format) && colourBytes(dst.format) == 3)
        blendRowsAlpha(dst, src);
}

void shadowThroughMask(const Image& dst, const Image& mask) {
    if (dst.format == kFormatBgr24)
        shadowOpaque(dst, mask);
    else if (dst.format == (kFormatBgr24 | kFormatAlpha8))
        shadowWithAlpha(dst, mask);
}

void tintThroughMask(const Image& dst, std::uint32_t colour, const Image& mask) {
    if (mask.width > dst.width || mask.height > dst.height || mask.format != kFormatGray8) return;
    if (colour == 0) return shadowThroughMask(dst, mask);
    if (dst.format == kFormatBgr24) tintOpaque(dst, colour, mask);
}
