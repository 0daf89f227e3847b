// Colourising: luminance, a shade, and HLS to RGB, with the rounding the band's colours need.
#include "imaging/colourise.h"

#include "imaging/relief.h"

#include <array>

namespace {

// Single-precision reciprocals, widened for each expression they appear in.
constexpr double kOneOver255 = 0.003921569f;
constexpr double kOneOver60 = 0.016666668f;

// lightPercent as a shade: 100 reaches 127 on the bright side, -100 reaches -128.
int shadeOfPercent(int lightPercent) {
    return lightPercent >= 0 ? lightPercent * 127 / 100 : lightPercent * 128 / 100;
}

// The colour a pixel of luminance level becomes.
std::uint32_t colourOfLevel(int level, int hue, int shade, int saturation255) {
    const auto lightness = static_cast<float>(shadeByte(level, shade) * kOneOver255);
    const auto saturation = static_cast<float>(saturation255 * kOneOver255);
    return hlsToRgb(static_cast<float>(hue), lightness, saturation);
}

// Recoloured colours by luminance, worked out the first time each level turns up: the result
// depends on nothing else, and a band row has far more pixels than distinct levels.
class LevelColours {
  public:
    LevelColours(int hue, int shade, int saturation255)
        : hue_(hue), shade_(shade), saturation255_(saturation255) {
        known_.fill(false);
    }

    std::uint32_t operator()(int level) {
        if (!known_[level]) {
            colours_[level] = colourOfLevel(level, hue_, shade_, saturation255_);
            known_[level] = true;
        }
        return colours_[level];
    }

  private:
    int hue_, shade_, saturation255_;
    std::array<bool, 256> known_;
    std::array<std::uint32_t, 256> colours_;
};

} // namespace

int luminance(std::uint32_t colour) {
    const int red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    return static_cast<int>(green * 0.587 + red * 0.299 + blue * 0.114 + 0.5);
}

float hlsComponent(float m1, float m2, float hue) {
    if (hue > 360)
        hue = static_cast<float>(double(hue) - 360);
    else if (hue < 0)
        hue = static_cast<float>(double(hue) + 360);
    const double low = m1, high = m2;
    if (hue < 60) return static_cast<float>(low + (high - low) * hue * kOneOver60);
    if (hue < 180) return m2;
    if (hue < 240) return static_cast<float>(low + (high - low) * (240.0 - hue) * kOneOver60);
    return m1;
}

std::uint32_t hlsToRgb(float hue, float lightness, float saturation) {
    const double l = lightness, s = saturation;
    const float m2 = static_cast<float>(lightness > 0.5 ? l + s - l * s : l * (s + 1));
    const float m1 = static_cast<float>(2 * l - m2);
    const auto channel = [m1, m2](double channelHue) {
        const float level = hlsComponent(m1, m2, static_cast<float>(channelHue));
        return static_cast<std::uint32_t>(double(level) * 255);
    };
    return channel(double(hue) + 120) << 16 | channel(hue) << 8 | channel(double(hue) - 120);
}

std::uint32_t colouriseColour(std::uint32_t colour, int hue, int shade, int saturation255) {
    return colourOfLevel(luminance(colour), hue, shade, saturation255);
}

void colourise(const Image& image, int hue, int lightPercent, int saturationPercent) {
    if (colourBytes(image.format) != 3) return;
    LevelColours recoloured(hue, shadeOfPercent(lightPercent), saturationPercent * 255 / 100);
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* pixel = pixelAt(image, 0, y);
        for (std::int32_t x = 0; x < image.width; ++x, pixel += 3) {
            const std::uint32_t colour = recoloured(
                luminance(std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0]));
            storeColour(pixel, kFormatBgr24, colour);
        }
    }
}
