// Resizing pictures: a separable Lanczos-3 filter with 16.16 fixed-point weights.
#pragma once

#include "imaging/image.h"

// A filter of the distance from an output position's centre, in source samples at scale 1.
using ResampleFilter = double (*)(double x);

// sinc(x) * sinc(x / 3) inside |x| < 3, else 0.
double lanczos3(double x);

// Fills dst, whatever its size, from src: every row is filtered to dst's width, then every
// column to dst's height, each output rounded to a byte. Only colour bytes take part (1 for a
// grey image, 3 for B, G, R); alpha planes are neither read nor written. Does nothing unless
// both images have the same colour-byte count, 1 or 3. An empty source gives a black dst.
void resample(const Image& dst, const Image& src, ResampleFilter filter, double support);

// resample with lanczos3, reaching 3 source samples at scale 1.
void resizeImage(const Image& dst, const Image& src);

// The resampler uses the processor's vector instructions (AVX2) when it has them. Tests and
// benchmarks switch them off to hold the vector code against the portable code.
void allowVectorResampling(bool allowed);
