// The game screen's background texture: soft clouds over a fine linen weave, in grey, built
// from noise whose lattice wraps at the picture's edges so the tiles join without a seam.
#include "tools/asset_generator/assets.h"

#include <cmath>
#include <vector>

namespace art {
namespace {

constexpr int kSize = 256;
constexpr int kQuality = 90;

// A well-mixed 64-bit hash (the splitmix finaliser) made into a value in [-1, 1).
double hashedValue(std::uint64_t key) {
    key += 0x9E3779B97F4A7C15ull;
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    key ^= key >> 31;
    return double(key >> 11) / double(1ull << 52) - 1;
}

double latticeValue(int x, int y, int period, int layer) {
    const auto wrap = [&](int v) { return std::uint64_t((v % period + period) % period); };
    return hashedValue(wrap(x) | wrap(y) << 16 | std::uint64_t(layer) << 32);
}

double smootherStep(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Value noise with `period` lattice cells across the texture, wrapping at its edges.
double valueNoise(int px, int py, int period, int layer) {
    const double cell = double(kSize) / period;
    const double fx = px / cell, fy = py / cell;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double tx = smootherStep(fx - x0), ty = smootherStep(fy - y0);
    const auto row = [&](int y) {
        const double a = latticeValue(x0, y, period, layer),
                     b = latticeValue(x0 + 1, y, period, layer);
        return a + (b - a) * tx;
    };
    const double top = row(y0), bottom = row(y0 + 1);
    return top + (bottom - top) * ty;
}

double clouds(int x, int y) {
    double sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0, period = 4; octave < 5; ++octave, period *= 2, amplitude *= 0.5) {
        sum += amplitude * valueNoise(x, y, period, octave);
        weight += amplitude;
    }
    return sum / weight;
}

// Threads of slightly different brightness running across and down, softened over three
// neighbours; indices wrap, so the weave repeats with the texture.
std::vector<double> threads(int layer) {
    std::vector<double> raw(kSize), soft(kSize);
    for (int i = 0; i < kSize; ++i)
        raw[i] = hashedValue(std::uint64_t(i) | std::uint64_t(layer) << 32);
    for (int i = 0; i < kSize; ++i)
        soft[i] = (raw[(i + kSize - 1) % kSize] + 2 * raw[i] + raw[(i + 1) % kSize]) / 4;
    return soft;
}

} // namespace

Bytes backgroundTextureJpeg() {
    const std::vector<double> across = threads(10), down = threads(11);
    Bytes grey(std::size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double grain =
                hashedValue(std::uint64_t(x) | std::uint64_t(y) << 16 | 12ull << 32);
            const double value = 140 + 30 * clouds(x, y) + 7 * (across[y] + down[x]) + 3 * grain;
            grey[std::size_t(y) * kSize + x] = toByte(value);
        }
    return encodeJpegGray(kSize, kSize, grey, kQuality);
}

} // namespace art
