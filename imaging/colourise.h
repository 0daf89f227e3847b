// Recolouring a 24-bit picture to one hue: each pixel keeps its luminance, darkened or
// lightened, as the lightness of an HLS colour. The game screen paints its blue band with it.
//
// The single-precision values here are held in floats, but every expression is worked out in
// double and rounded once when it is stored; the colours the band was tuned with depend on it
// (hue 0, full saturation, mid grey gives red 255 this way and 254 in float arithmetic).
#pragma once

#include "imaging/image.h"

#include <cstdint>

// Every pixel of a 24-bit image (or view) recoloured; lightPercent -100..100 darkens or
// lightens, saturationPercent 0..100. The alpha plane is left alone; other formats are left.
void colourise(const Image& image, int hue, int lightPercent, int saturationPercent);

// One colour 0x..RRGGBB recoloured to 0x00RRGGBB; shade -128..127 as shadeByte takes it,
// saturation255 0..255.
std::uint32_t colouriseColour(std::uint32_t colour, int hue, int shade, int saturation255);

// HLS to 0x00RRGGBB; hue in degrees, lightness and saturation 0..1. Channels truncate.
std::uint32_t hlsToRgb(float hue, float lightness, float saturation);

// One channel's level between m1 and m2 for a hue in degrees, wrapped by one turn at most.
float hlsComponent(float m1, float m2, float hue);

// Rounded 0.299 R + 0.587 G + 0.114 B of 0x..RRGGBB.
int luminance(std::uint32_t colour);
