// Everything that is not a plain copy reaches a picture through these: source-over compositing
// of premultiplied images, darkening through a mask (shadows) and tinting through a mask
// (caption words). Each covers the source's or mask's size from the destination's top-left
// corner; callers clip by building views.
#pragma once

#include "imaging/image.h"

#include <cstdint>

// Composites src over dst by their formats: a plain copy when neither has alpha, the table
// blend onto an opaque 24-bit dst, the floating-point blend onto a dst with its own alpha.
// A dst with alpha under a src without gets nothing, as does a src whose colour is not 24-bit
// when blending.
void compositeImage(const Image& dst, const Image& src);

// count B,G,R pixels: dst = BlendTable[a * 256 + dst] + src per channel, stored as a byte.
// The rows must not overlap.
void blendRowOpaque(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* srcAlpha,
                    std::int32_t count);

// count B,G,R pixels onto a dst with its own alpha, in double precision: the dst colour is
// weighted by its own alpha and by the source's transparency.
void blendRowAlpha(std::uint8_t* dst, std::uint8_t* dstAlpha, const std::uint8_t* src,
                   const std::uint8_t* srcAlpha, std::int32_t count);

// Darkens dst by the mask's coverage: every channel becomes dst * (255 - m) / 255, rounded.
// A dst with alpha also gains the mask as coverage; formats other than 3 and 0x13 are left.
void shadowThroughMask(const Image& dst, const Image& mask);

// Moves dst towards colour (0xAARRGGBB, alpha ignored) by m / 256 wherever the format-1 mask is
// non-zero; colour 0 is a shadow instead. Only a 24-bit dst at least the mask's size is tinted.
void tintThroughMask(const Image& dst, std::uint32_t colour, const Image& mask);
