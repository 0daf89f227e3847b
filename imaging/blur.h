// Soft edges for masks: a separable Gaussian blur with integer weights, applied in place.
#pragma once

#include "imaging/image.h"

#include <cstdint>

// Weights at offsets -radius ... radius, symmetric, 255 in the middle. Made by makeBlurKernel
// from the image allocator; released with freeBlurKernel.
struct BlurKernel {
    std::int32_t radius;
    std::int32_t* weights; // 2 * radius + 1 entries
};

// The kernel for sigma, reaching as far as the Gaussian stays above 1/255 of its peak, and its
// radius. Null with radius 0 when it would have fewer than three weights (sigma 0), and for a
// sigma that is not a finite number or whose radius would pass kLargestBlurRadius.
BlurKernel* makeBlurKernel(double sigma, std::int32_t& radius);
constexpr std::int32_t kLargestBlurRadius = 1 << 20;
// Null is accepted.
void freeBlurKernel(BlurKernel* kernel);

// Blurs every colour channel of image (an owned image or a view) in place: columns first, then
// rows; samples beyond the borders repeat the edge samples. The alpha plane is not touched.
// Does nothing when kernel is null.
void blurImage(const Image& image, const BlurKernel* kernel);

// Blurs image (when not null) with the kernel for sigma and returns that kernel's radius, so a
// caller can first ask how far the blur reaches, pad a mask by that much, draw, then blur.
std::int32_t blurBySigma(const Image* image, double sigma);

// Weakens a 1-byte image before it is blurred into a shadow: every byte becomes
// (byte * trunc(factor * 256)) >> 8, kept within 0 ... 255. Images of other formats are left
// alone.
void scaleBytes(const Image& image, double factor);

// The blur uses the processor's vector instructions (AVX2) when it has them. Tests and
// benchmarks switch them off to hold the vector code against the portable code.
void allowVectorBlur(bool allowed);
